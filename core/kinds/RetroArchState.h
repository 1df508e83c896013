// RetroArch's savestates (.state, .state1..., .state.auto).
//
// Outside, RetroArch compresses them by default in RZIP: a 20-byte header,
// "#RZIPv", a version byte, '#', a 32-bit chunk size and a 64-bit decoded
// size; then chunks, each a 32-bit compressed length and one whole stream of
// at most a chunk's decoded bytes: zlib in version 1, zstd in version 2.
// With compression off, the file is the state as it stands.
//
// Inside, "RASTATE" and the byte 1, then blocks of a 4-letter tag and a 32-bit
// length, each block's data padded to a multiple of 8: "MEM " holds the core's
// state, others (achievements, say) may come before or after, and "END " ends
// them. Without "RASTATE", the whole state is the core's. The core's state is
// Snes9x's, bsnes-mercury's or bsnes v115's, told apart by their own marks
// (the two bsnes by what follows "BST1").
#pragma once

#include "Savestate.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovik::retroarch {

inline constexpr std::string_view kRzipMark = "#RZIPv";
inline constexpr std::size_t kRzipHeaderSize = 20;
inline constexpr std::uint8_t kRzipZlib = 1;
inline constexpr std::uint8_t kRzipZstd = 2;
// RetroArch writes chunks of 128 KiB, so that its largest state here has 128
// of them. Each chunk costs a codec's set-up besides its bytes, so a file in
// more chunks (16 MiB in one-byte chunks would cost seconds) is refused.
inline constexpr std::uint64_t kMostRzipChunks = 4096;

inline constexpr std::string_view kStateMark = "RASTATE";
inline constexpr std::uint8_t kStateVersion = 1;

// RZIP around a RetroArch state.
const Container& inRzip();
// A RetroArch state: in blocks, or the core's state alone.
const StateFormat& format();

} // namespace tovik::retroarch
