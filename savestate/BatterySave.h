// The game's battery save (.srm), as every SNES emulator writes it: the
// cartridge's 8 KiB of save memory, holding three save slots ("files" 1 to 3)
// of 0x500 bytes, each followed 0xF00 bytes later by a mirror copy.
//
// A slot is a copy of the game's memory from $7EF000; the field bytes that a
// savestate holds at kFirstFieldPosition sit at slot offset 0x340, in the same
// order and coding. The game accepts a copy whose 16-bit words sum to 0x5A5A;
// at start it replaces a slot that fails by its mirror when the mirror passes,
// and erases both when both fail.
#pragma once

#include "FieldTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tovik::battery {

inline constexpr std::size_t kFileSize = 8192;
inline constexpr int kSlotCount = 3;
inline constexpr std::size_t kSlotSize = 0x500;
inline constexpr std::size_t kMirrorDistance = 0xF00;

inline constexpr std::size_t kFieldOffsetInSlot = 0x340; // kFirstFieldPosition's byte
inline constexpr std::size_t kInUseOffsetInSlot = 0x3E5; // a 16-bit word, low byte first
inline constexpr std::uint16_t kInUseMark = 0x55AA;
inline constexpr std::size_t kChecksumOffsetInSlot = 0x4FE; // the last word of the slot
inline constexpr std::uint16_t kChecksumTotal = 0x5A5A;

using FileBytes = std::array<std::uint8_t, kFileSize>;
using FileView = std::span<const std::uint8_t, kFileSize>;

// Where slot `slot` (0 to 2) and its mirror start in the file.
constexpr std::size_t slotOffset(int slot) { return static_cast<std::size_t>(slot) * kSlotSize; }
constexpr std::size_t mirrorOffset(int slot) { return slotOffset(slot) + kMirrorDistance; }

// Whether the copy of a slot starting at `copy` passes the game's checksum.
bool copyPasses(FileView file, std::size_t copy);

// The copy of `slot` that the game would use, or none when both fail.
std::optional<std::size_t> copyTheGameUses(FileView file, int slot);

// Whether the copy at `copy` is marked as holding a saved game; the game
// sees a slot as in use when the copy it uses is.
bool copyInUse(FileView file, std::size_t copy);

FieldBytes fieldBytesOf(FileView file, std::size_t copy);

// `file` after saving `fieldBytes` into `slot`, as the game itself would have
// saved them: a copy that fails its checksum is first replaced by the one
// that passes, then both get the field bytes and a checksum that passes.
// Every other byte stays as it is.
FileBytes withFieldBytes(FileView file, int slot, const FieldBytes& fieldBytes);

} // namespace tovik::battery
