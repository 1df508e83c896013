// Snes9x savestates, from Snes9x itself (.000 to .009, .oops, gzip) and from
// its core in RetroArch (not compressed): "#!s9xsnp:", a 4-digit version and
// a newline, then blocks, each a 3-letter name, ':', 6 decimal digits of
// length and ':' (a length of a million or more is "--" and 4 bytes big-endian
// in their place), then its data. The game's work memory is the whole data of
// block "RAM". The blocks before it change size from version to version, so
// they are walked, never skipped by a fixed offset.
//
// Two kinds: a state as it stands is patched in place; a gzip one is decoded
// whole, patched, encoded again with its own gzip header and replaced whole.
#pragma once

#include "FileKind.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace tovik {

namespace snes9x {

inline constexpr std::string_view kMagic = "#!s9xsnp:";
inline constexpr int kNewestVersion = 14; // the layout below holds up to this one
inline constexpr std::size_t kWorkMemorySize = 0x20000;
// No state of this console comes near this; a file or stream beyond it is refused.
inline constexpr std::size_t kLargestState = 16 * 1024 * 1024;

bool startsWithMagic(std::span<const std::uint8_t> bytes);

// Where the data of block RAM starts in `state`, or what is wrong with it.
std::optional<std::size_t> findWorkMemory(std::span<const std::uint8_t> state, Damage& damage);

} // namespace snes9x

const FileKind& snes9xState();
const FileKind& snes9xGzipState();

} // namespace tovik
