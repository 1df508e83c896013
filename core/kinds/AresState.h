// ares's states (GAME.bs1 to GAME.bs9), as ares 126 writes them: the
// serializer's output as it stands, with no size, checksum or preview.
//
// A 533-byte header: "BST1", the synchronize flag (0 or 1), the serializer's
// version as text padded with zeros to 16 bytes ("125"), and a 512-byte
// description. Then the random generator's 20 bytes, the cartridge's whole
// save memory (of a size that the state does not record), the 65816, the CPU
// thread (a 64-bit frequency, then two 64-bit counters) and its PPU counter,
// 98 bytes in all, and the console's work memory. The frequency, 50 bytes
// before work memory, is that of an NTSC or a PAL console: the one
// save-memory size for which it is tells where work memory lies; a state
// where no size or more than one fits is refused rather than guessed at.
//
// ares loads a state only of its own version, and checks no length, so a
// save keeps the version, the length and every byte but the game's.
//
// bsnes v115 writes "BST1" too, then a 32-bit size where ares has the flag
// and the version's first bytes: its version text starts at byte 8, after
// the size's top byte, always 0; ares's is over by then, and zeros follow it.
#pragma once

#include "Savestate.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovik::ares {

inline constexpr std::string_view kMark = "BST1";
inline constexpr std::size_t kHeaderSize = 533;
inline constexpr std::size_t kSynchronizeAt = 4;
inline constexpr std::size_t kVersionAt = 5;
inline constexpr std::size_t kVersionSize = 16;
inline constexpr std::size_t kSaveMemoryAt = 553;
// From the end of save memory to work memory: the 65816, the CPU thread and
// its PPU counter.
inline constexpr std::size_t kSaveMemoryToWorkMemory = 98;
inline constexpr std::size_t kFrequencyBeforeWorkMemory = 50;
// ares keeps a thread's frequency as a whole number of hertz, rounded.
inline constexpr std::uint64_t kNtscFrequency = 21477273;
inline constexpr std::uint64_t kPalFrequency = 21281370;
// The serializer versions whose layout up to work memory is the one above.
inline constexpr std::array<std::string_view, 1> kVersions = {"125"};

// The state as it stands.
const StateFormat& format();

} // namespace tovik::ares
