// The game's battery save (.srm), as every SNES emulator writes it: the
// cartridge's 8 KiB of save memory, holding three save slots ("files" 1 to 3)
// of 0x500 bytes, each followed 0xF00 bytes later by a mirror copy.
//
// A slot is a copy of the game's memory from $7EF000; the field bytes that a
// savestate holds at kFirstFieldPosition sit at slot offset 0x340, in the same
// order and coding. The game accepts a copy whose 16-bit words sum to 0x5A5A.
// At power-on it first sets each slot's in-use word that is not 0x55AA to 0
// (in the slots only, never in the mirrors, and without mending the
// checksum); only then does it check each slot: one that fails is replaced by
// its mirror when the mirror passes, and both are erased when both fail. A
// file shows on the file-select screen when its slot's in-use word is 0x55AA.
// Everything here judges a file as the game will after those steps.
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
inline constexpr std::size_t kChecksumOffsetInSlot = 0x4FE; // the last word of the slot
inline constexpr std::uint16_t kChecksumTotal = 0x5A5A;

using FileBytes = std::array<std::uint8_t, kFileSize>;
using FileView = std::span<const std::uint8_t, kFileSize>;

// Where slot `slot` (0 to 2) and its mirror start in the file.
constexpr std::size_t slotOffset(int slot) { return static_cast<std::size_t>(slot) * kSlotSize; }
constexpr std::size_t mirrorOffset(int slot) { return slotOffset(slot) + kMirrorDistance; }

// Whether the copy starting at `copy` passes the game's checksum as it stands
// in the file, without the power-on step.
bool copyPasses(FileView file, std::size_t copy);

// The copy of `slot` (0 to 2) that the game would use after its power-on
// steps, or none when it would erase the slot.
std::optional<std::size_t> copyTheGameUses(FileView file, int slot);

// Whether the game would show `slot` as holding a saved game.
bool slotInUse(FileView file, int slot);

FieldBytes fieldBytesOf(FileView file, std::size_t copy);

// `file` after saving `fieldBytes` into `slot`, which must be in use, as the
// game's own save leaves it: the slot and its mirror both become the copy
// the game uses with the new field bytes and a checksum that passes. Every
// byte outside the slot and its mirror stays as it is.
FileBytes withFieldBytes(FileView file, int slot, const FieldBytes& fieldBytes);

} // namespace tovik::battery
