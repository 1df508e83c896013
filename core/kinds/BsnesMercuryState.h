// bsnes-mercury's states, as its cores in RetroArch (accuracy, balanced,
// performance) write them: a 600-byte header, the 32-bit mark "BST1", a 32-bit
// version, 64 characters of the ROM's SHA-256, a 512-byte description and a
// 16-byte profile name; then the cartridge's save memory, the rest of the
// console, and its work memory. Version 27 is the one whose layout Tovik
// knows: work memory starts 10315 bytes after the save memory, which is
// 8 KiB for this game.
#pragma once

#include "Savestate.h"

#include <cstddef>
#include <cstdint>

namespace tovik::bsnesMercury {

inline constexpr std::uint32_t kVersion = 27;
inline constexpr std::size_t kHeaderSize = 600;
inline constexpr std::size_t kSaveMemorySize = 8192;
inline constexpr std::size_t kWorkMemoryOffset = kHeaderSize + kSaveMemorySize + 10315;

const StateFormat& format();

} // namespace tovik::bsnesMercury
