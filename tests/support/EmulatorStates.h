// Emulators' savestates laid out from the emulators' own rules, and gzip
// through zlib's own gzip functions, for the tests and the fuzzers.
#pragma once

#include "FieldTable.h"
#include "GameFiles.h"

#include <cstddef>
#include <string>

namespace tovik::test {

// Snes9x: "#!s9xsnp:", a 4-digit version and a newline, then blocks of a
// 3-letter name, ':', a 6-digit length (or "--" and 4 bytes big-endian from a
// million up) and ':'; the game's work memory is the data of block RAM.
struct StateLayout {
    int version = 11;
    std::size_t nameSize = 41;   // NAM held the ROM's file name before version 1.63
    std::size_t videoSize = 0x10000;
    bool inPlay = true;
};

// A state whose work memory holds `fieldBytes`, among blocks of the pattern.
Bytes snes9xState(const FieldBytes& fieldBytes, const StateLayout& layout = {});
// `state` with `fieldBytes` in its work memory.
Bytes withFields(Bytes state, const FieldBytes& fieldBytes);
// Where the field bytes lie in a state that snes9xState made.
std::size_t fieldsIn(const Bytes& state);

// gzip as emulators write it, through zlib's own gzip header; and back,
// empty when the stream does not decode.
Bytes gzipped(const Bytes& bytes);
Bytes gunzipped(const Bytes& stream);

} // namespace tovik::test
