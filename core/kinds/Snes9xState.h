// Snes9x savestates, from Snes9x itself (.000 to .009, .oops, gzip) and from
// its core in RetroArch (not compressed): "#!s9xsnp:", a 4-digit version and
// a newline, then blocks, each a 3-letter name, ':', 6 decimal digits of
// length and ':' (a length of a million or more is "--" and 4 bytes big-endian
// in their place), then its data. The game's work memory is the whole data of
// block "RAM". The blocks before it change size from version to version, so
// they are walked, never skipped by a fixed offset.
#pragma once

#include "Savestate.h"

#include <string_view>

namespace tovik::snes9x {

inline constexpr std::string_view kMagic = "#!s9xsnp:";
inline constexpr int kNewestVersion = 14; // the layout below holds up to this one

const StateFormat& format();

} // namespace tovik::snes9x
