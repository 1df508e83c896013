// The tests' own cartridge image, as the emulators read its header: without
// an emulator, so that it runs with every test.
#include "TestRom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tovik::test {
namespace {

constexpr std::uint16_t wordAt(const Bytes& rom, std::size_t offset)
{
    return static_cast<std::uint16_t>(rom[offset] | rom[offset + 1] << 8);
}

TEST(TestRom, HeaderSaysLoRomWithBatteryBackedSaveMemory)
{
    const Bytes rom = testRom(game({.money = 500, .arrows = 30}));
    ASSERT_EQ(rom.size(), kTestRomSize);
    EXPECT_EQ(std::string(rom.begin() + kTestRomHeader, rom.begin() + kTestRomHeader + 21), kTestRomTitle);
    EXPECT_EQ(rom[0x7FD5], 0x20); // LoROM
    EXPECT_EQ(rom[0x7FD6], 0x02); // ROM, save memory, battery
    EXPECT_EQ(1024u << rom[0x7FD7], kTestRomSize);
    EXPECT_EQ(1024u << rom[0x7FD8], kTestRomSaveSize);
    EXPECT_GE(wordAt(rom, 0x7FFC), 0x8000); // reset, in emulation mode
}

TEST(TestRom, ChecksumAndItsComplementAreRight)
{
    for (const FieldBytes& fieldBytes : {game({}), game({.money = 500, .maxLife = 24, .arrows = 30}), playerFields()}) {
        const Bytes rom = testRom(fieldBytes);
        const std::uint16_t checksum = wordAt(rom, 0x7FDE);
        EXPECT_EQ(wordAt(rom, 0x7FDC), checksum ^ 0xFFFF);
        EXPECT_EQ(romChecksum(rom), checksum);
    }
}

TEST(TestRom, HoldsTheFieldBytesItStartsWith)
{
    const FieldBytes fieldBytes = playerFields();
    const Bytes rom = testRom(fieldBytes);
    EXPECT_NE(std::search(rom.begin(), rom.end(), fieldBytes.begin(), fieldBytes.end()), rom.end());
}

} // namespace
} // namespace tovik::test
