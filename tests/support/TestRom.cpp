#include "TestRom.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace tovik::test {

namespace {

// LoROM: bank $00's $8000..$FFFF is the image's first 32 KiB.
constexpr std::uint16_t kCodeAddress = 0x8000;
constexpr std::uint16_t kFieldTableAddress = 0x8200; // the field bytes the program starts with
constexpr std::uint16_t kReturnAddress = 0x8300;     // an RTI, for every vector but reset
constexpr std::uint16_t kZeroAddress = 0x8301;       // a 0 byte that clears work memory
constexpr std::size_t fileOffsetOf(std::uint16_t address) { return address - 0x8000u; }

// Hand-assembled 65816 code laid into the image from an address on, with
// backward branches worked out from the addresses of earlier instructions.
class Code {
public:
    Code(Bytes& rom, std::uint16_t address) : m_rom(rom), m_address(address) {}

    std::uint16_t here() const { return m_address; }

    void op(std::initializer_list<std::uint8_t> bytes)
    {
        for (std::uint8_t byte : bytes)
            m_rom.at(fileOffsetOf(m_address++)) = byte;
    }

    // A two-byte relative branch back to `target`.
    void branch(std::uint8_t opcode, std::uint16_t target)
    {
        const int distance = target - (m_address + 2);
        if (distance < -128)
            throw std::logic_error("branch too far");
        op({opcode, static_cast<std::uint8_t>(distance & 0xFF)});
    }

private:
    Bytes& m_rom;
    std::uint16_t m_address;
};

constexpr std::uint8_t lo(std::uint32_t value) { return value & 0xFF; }
constexpr std::uint8_t hi(std::uint32_t value) { return (value >> 8) & 0xFF; }
constexpr std::uint8_t bank(std::uint32_t value) { return (value >> 16) & 0xFF; }

constexpr std::uint32_t kSaveMemory = 0x700000;

void writeProgram(Bytes& rom)
{
    Code code(rom, kCodeAddress);
    code.op({0x78});                                 // SEI              no interrupts
    code.op({0x18});                                 // CLC
    code.op({0xFB});                                 // XCE              native mode
    code.op({0xC2, 0x10});                           // REP #$10         16-bit X and Y
    code.op({0xE2, 0x20});                           // SEP #$20         8-bit A

    // Emulators fill work memory at random at power-on; zeros keep it alike
    // from run to run and let the states compress. DMA clears it in about
    // three frames, where a loop of the CPU's own takes some twenty-five.
    code.op({0x9C, 0x81, 0x21});                     // STZ $2181        work memory port's address: 0
    code.op({0x9C, 0x82, 0x21});                     // STZ $2182
    code.op({0x9C, 0x83, 0x21});                     // STZ $2183
    code.op({0xA9, 0x08});                           // LDA #$08
    code.op({0x8D, 0x00, 0x43});                     // STA $4300        DMA 0: one register, fixed source
    code.op({0xA9, 0x80});                           // LDA #$80
    code.op({0x8D, 0x01, 0x43});                     // STA $4301        to $2180, the work memory port
    code.op({0xA2, lo(kZeroAddress), hi(kZeroAddress)}); // LDX #zero
    code.op({0x8E, 0x02, 0x43});                     // STX $4302        from a 0 byte of the image
    code.op({0x9C, 0x04, 0x43});                     // STZ $4304        in bank $00
    code.op({0xA2, 0x00, 0x00});                     // LDX #$0000
    code.op({0x8E, 0x05, 0x43});                     // STX $4305        65536 bytes
    code.op({0xA9, 0x01});                           // LDA #$01
    code.op({0x8D, 0x0B, 0x42});                     // STA $420B        run DMA 0: $7E0000..$7EFFFF
    code.op({0x8E, 0x05, 0x43});                     // STX $4305        65536 bytes again
    code.op({0x8D, 0x0B, 0x42});                     // STA $420B        the port's address goes on: $7F0000..$7FFFFF

    code.op({0xA2, 0x00, 0x00});                     // LDX #$0000
    const std::uint16_t fill = code.here();
    code.op({0xBF, lo(kFieldTableAddress), hi(kFieldTableAddress), 0x00}); // LDA table,X
    code.op({0x9F, lo(kFirstFieldAddress), hi(kFirstFieldAddress), bank(kFirstFieldAddress)}); // STA $7EF340,X
    code.op({0xE8});                                 // INX
    code.op({0xE0, lo(kFieldByteCount), hi(kFieldByteCount)}); // CPX #60
    code.branch(0xD0, fill);                         // BNE fill

    // The in-use word, so that the game counts as one in play.
    code.op({0xA9, lo(kInUseMark)});                 // LDA #$AA
    code.op({0x8F, lo(kInUseAddress), hi(kInUseAddress), bank(kInUseAddress)}); // STA $7EF3E5
    code.op({0xA9, hi(kInUseMark)});                 // LDA #$55
    code.op({0x8F, lo(kInUseAddress + 1), hi(kInUseAddress + 1), bank(kInUseAddress + 1)}); // STA $7EF3E6

    // Forever: work memory's field bytes to save memory, so that a state
    // loaded with other field bytes reaches the battery save.
    const std::uint16_t copy = code.here();
    code.op({0xA2, 0x00, 0x00});                     // LDX #$0000
    const std::uint16_t next = code.here();
    code.op({0xBF, lo(kFirstFieldAddress), hi(kFirstFieldAddress), bank(kFirstFieldAddress)}); // LDA $7EF340,X
    code.op({0x9F, lo(kSaveMemory + kFieldsInTestRomSave), hi(kSaveMemory + kFieldsInTestRomSave),
             bank(kSaveMemory)});                    // STA $700000,X
    code.op({0xE8});                                 // INX
    code.op({0xE0, lo(kFieldByteCount), hi(kFieldByteCount)}); // CPX #60
    code.branch(0xD0, next);                         // BNE next
    code.branch(0x80, copy);                         // BRA copy

    if (code.here() > kFieldTableAddress)
        throw std::logic_error("the program runs into its field table");

    Code(rom, kReturnAddress).op({0x40});            // RTI
    Code(rom, kZeroAddress).op({0x00});
}

void writeHeader(Bytes& rom)
{
    std::copy_n(kTestRomTitle, 21, rom.begin() + kTestRomHeader);
    rom[0x7FD5] = 0x20; // map mode: LoROM, slow ROM
    rom[0x7FD6] = 0x02; // cartridge: ROM, save memory and battery
    rom[0x7FD7] = 0x07; // ROM size: 1 KiB << 7 = 128 KiB
    rom[0x7FD8] = 0x03; // save memory size: 1 KiB << 3 = 8 KiB
    rom[0x7FD9] = 0x01; // region: North America
    rom[0x7FDA] = 0x00; // maker
    rom[0x7FDB] = 0x00; // version

    // Native vectors at $FFE4.. and emulation ones at $FFF4..: reset is the
    // only one that runs, the rest return.
    for (std::size_t vector = 0x7FE4; vector < 0x8000; vector += 2) {
        rom[vector] = lo(kReturnAddress);
        rom[vector + 1] = hi(kReturnAddress);
    }
    rom[0x7FFC] = lo(kCodeAddress);
    rom[0x7FFD] = hi(kCodeAddress);
}

} // namespace

std::uint16_t romChecksum(const Bytes& rom)
{
    unsigned sum = 0;
    for (std::uint8_t byte : rom)
        sum += byte;
    return static_cast<std::uint16_t>(sum);
}

Bytes testRom(const FieldBytes& fieldBytes)
{
    Bytes rom(kTestRomSize, 0x00);
    writeProgram(rom);
    std::copy(fieldBytes.begin(), fieldBytes.end(), rom.begin() + fileOffsetOf(kFieldTableAddress));
    writeHeader(rom);

    // The checksum is summed with complement 0xFFFF and checksum 0 in place,
    // whose bytes add up to what the final pair's do.
    rom[0x7FDC] = 0xFF;
    rom[0x7FDD] = 0xFF;
    rom[0x7FDE] = 0x00;
    rom[0x7FDF] = 0x00;
    const std::uint16_t sum = romChecksum(rom);
    const std::uint16_t complement = sum ^ 0xFFFF;
    rom[0x7FDC] = lo(complement);
    rom[0x7FDD] = hi(complement);
    rom[0x7FDE] = lo(sum);
    rom[0x7FDF] = hi(sum);
    return rom;
}

} // namespace tovik::test
