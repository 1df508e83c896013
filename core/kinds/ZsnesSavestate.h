// ZSNES savestates: the text "ZSNES Save State File V", ZSNES's version, then
// the console's state, in which the game's work memory ($7E0000 on) starts at
// file offset 0xC13 in every version. One game, patched in place.
#pragma once

#include "FileKind.h"

#include <cstdint>
#include <string_view>

namespace tovik {

namespace zsnes {

inline constexpr std::string_view kSignature = "ZSNES Save State File V";
inline constexpr std::uint64_t kWorkMemoryOffset = 0xC13;

// Where a byte of the game's work memory lies in the file.
constexpr std::uint64_t fileOffsetOf(std::uint32_t address) { return kWorkMemoryOffset + (address - kWorkMemoryAddress); }

// The smallest savestate that holds every field.
inline constexpr std::uint64_t kMinimumSize = fileOffsetOf(kLastFieldAddress) + 1;

} // namespace zsnes

const FileKind& zsnesSavestate();

} // namespace tovik
