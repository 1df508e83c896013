// Emulators' savestates laid out from the emulators' own rules, and gzip
// through zlib's own gzip functions, for the tests and the fuzzers.
#pragma once

#include "FieldTable.h"
#include "GameFiles.h"

#include <cstddef>
#include <cstdint>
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

// RetroArch's RZIP: "#RZIPv", version 1, '#', the chunk size (32 bits) and
// the decoded size (64 bits), low byte first; then each chunk of the decoded
// bytes as its 32-bit compressed size and a zlib stream of its own.
inline constexpr std::uint32_t kRzipChunkSize = 128 * 1024; // what RetroArch writes
// Empty when the file is no RZIP or does not decode to the size it gives.
Bytes unrzipped(const Bytes& file);
Bytes rzipped(const Bytes& decoded, std::uint32_t chunkSize = kRzipChunkSize);

// A RetroArch savestate as RZIP holds it, or as it stands when written
// without compression: "RASTATE", 1, then blocks of a 4-letter name and a
// 32-bit size, each padded to 8 bytes, up to "END ". Block "MEM " is the
// core's own state.
Bytes retroArchDecoded(const Bytes& file);
inline constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
std::size_t retroArchCoreState(const Bytes& decoded);

// bsnes-mercury's state: "BST1", a 32-bit version, the image's SHA-256 in hex
// (64 bytes), a description (512) and the profile's name (16), then the
// cartridge's save memory and the machine. For a cartridge of 8 KiB of save
// memory, as the game's and the test cartridge's, work memory starts 0x4AA3
// bytes in, so that $7EF340 lies at 0x13DE3.
inline constexpr std::size_t kBsnesMercuryWorkMemory = 0x4AA3;

// Where work memory starts in a decoded RetroArch state of bsnes-mercury.
std::size_t bsnesMercuryWorkMemory(const Bytes& decoded);

// mednafen's states, gzipped: "MDFNSVST", the time (64 bits), the version,
// the size, and a preview's width and height (32 bits each, low byte first),
// the preview's 3 bytes a pixel, then sections of a 32-byte name and a
// 32-bit size, each of variables of a 1-byte name length, the name, a 32-bit
// size and the data. Module snes keeps work memory 524 bytes into variable
// OmniCat of section DATA; snes_faust keeps it as variable WRAM of section SNES.
std::size_t mednafenWorkMemory(const Bytes& state);

} // namespace tovik::test
