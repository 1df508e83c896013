// Mesen 2 savestates (.mss), little-endian: "MSS", Mesen's version, the
// layout's version (3 or 4; 3 has a 40-byte hash next), the console (0 for
// this one), a screenshot (its frame buffer size, width, height, scale times
// 100 and a length, then that many bytes of zlib), a length and the ROM's name.
// Then the body: a byte, 1 when it is compressed, with its decoded and
// compressed lengths and the zlib stream, or else the body as it stands to
// the end of the file. The body is a list of entries, each a key ended by a
// zero byte, a length and the value; the game's work memory is the value of
// "memoryManager.workRam". A save keeps everything before the body as it was
// and compresses the body again, as Mesen does, with zlib at its level.
#pragma once

#include "Savestate.h"

#include <string_view>

namespace tovik::mesen {

inline constexpr std::string_view kMagic = "MSS";
inline constexpr std::string_view kWorkMemoryKey = "memoryManager.workRam";
inline constexpr std::uint32_t kOldestVersion = 3;
inline constexpr std::uint32_t kNewestVersion = 4; // the layout below holds up to this one
inline constexpr std::uint32_t kThisConsole = 0;   // Mesen's ConsoleType::Snes

// The file around the body: its header, screenshot and name.
const Container& container();
// The body, once decoded.
const StateFormat& format();

} // namespace tovik::mesen
