// mednafen savestates (.mc0 to .mc9, and the autosave .mca): gzip, or as they
// stand when filesys.state_comp_level is -1. A 32-byte header: "MDFNSVST" and
// a 64-bit time (or, from older versions, "MEDNAFENSVESTATE"), then, 32-bit
// little-endian, the version, the whole state's length (its top bit marks
// variables stored big-endian) and a preview's width and height. Then the
// preview, width × height × 3 bytes (none in an autosave), then sections:
// a 32-byte name padded with zero bytes and a length, holding variables: a
// 1-byte name length, the name, a length and the data. Lengths are
// little-endian whatever the top bit says. The game's work memory is, with
// the snes module, the 128 KiB after the 524-byte header ("BST1", version 4,
// CRC, description) of the bsnes state in variable OmniCat of section DATA;
// with snes_faust, variable WRAM of section SNES.
#pragma once

#include "Savestate.h"

#include <string_view>

namespace tovik::mednafen {

inline constexpr std::string_view kMagic = "MDFNSVST";
inline constexpr std::string_view kOlderMagic = "MEDNAFENSVESTATE";
inline constexpr std::uint32_t kOldestVersion = 0x900; // mednafen itself refuses older ones

const StateFormat& format();

} // namespace tovik::mednafen
