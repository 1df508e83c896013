// The battery save of a randomizer game (the widely played randomizer's
// patch of the Japanese game): 32 KiB of save memory, one game in the
// Japanese layout at its start, with a checksum over more than the save
// block, a whole copy at 0x4000 that the game puts back when the checksum
// fails, and the ROM's name at 0x2000, against which the game erases a save
// of another ROM. The original game's rules would have an edit undone or
// the game erased, so such a file is recognised and refused, never edited.
#pragma once

#include "FileKind.h"

#include <cstddef>
#include <cstdint>

namespace tovik {

namespace randomizer {

inline constexpr std::uint64_t kSaveMemorySize = 0x8000;
inline constexpr std::size_t kRomNameOffset = 0x2000;
inline constexpr std::size_t kRomNameLength = 21; // the ROM header's title, from $FFC0

// A game of the Japanese layout in work memory is a randomizer's when this
// byte, which the original games leave 0, holds its mark.
inline constexpr std::uint32_t kMarkAddress = 0x7EF4F0;
inline constexpr std::uint8_t kMark = 0xFF;

} // namespace randomizer

const FileKind& randomizerSave();

} // namespace tovik
