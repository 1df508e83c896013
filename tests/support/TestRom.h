// A tiny SNES cartridge image of our own for the round trips through real
// emulators, so that no game image is ever needed: it puts a game's field
// bytes and the in-use word where A Link to the Past keeps them in its work
// memory, and then keeps copying the field bytes to its save memory, so that
// an edit of a savestate shows in the battery save the emulator writes.
#pragma once

#include "game/FieldTable.h"
#include "GameFiles.h"

#include <cstddef>
#include <cstdint>

namespace tovik::test {

// LoROM, 128 KiB, with 8 KiB of battery-backed save memory.
inline constexpr std::size_t kTestRomSize = 128 * 1024;
inline constexpr std::size_t kTestRomSaveSize = 8 * 1024;
inline constexpr std::size_t kTestRomHeader = 0x7FC0; // file offset of the cartridge header
inline constexpr char kTestRomTitle[] = "TOVIK TEST CARTRIDGE "; // 21 bytes

// Where the running program copies the field bytes in save memory ($70:0000).
inline constexpr std::size_t kFieldsInTestRomSave = 0;

// At reset the program clears all of work memory ($7E0000 to $7FFFFF), then
// writes `fieldBytes` at $7EF340 and the in-use word 0x55AA at $7EF3E5, and
// from then on copies $7EF340..$7EF37B to save memory $70:0000 forever.
Bytes testRom(const FieldBytes& fieldBytes);

// The 16-bit sum of the image, as the header's checksum holds it.
std::uint16_t romChecksum(const Bytes& rom);

} // namespace tovik::test
