// Emulators' savestates laid out from the emulators' own rules, and gzip
// through zlib's own gzip functions, for the tests and the fuzzers.
#pragma once

#include "game/FieldTable.h"
#include "GameFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tovik::test {

// Where the game's field bytes and its in-use word lie in work memory.
inline constexpr std::size_t kFieldsInWorkMemory = 0xF340;
inline constexpr std::size_t kInUseInWorkMemory = 0xF3E5;

// Work memory (`size` bytes, 128 KiB unless told) of the pattern, holding
// `fieldBytes` and, in play, the in-use mark, where there is room for them.
Bytes workMemoryWith(const FieldBytes& fieldBytes, bool inPlay, std::size_t size = 0x20000);

// Little-endian numbers of `size` bytes, as the emulators write them.
void appendLittleEndian(Bytes& bytes, std::uint64_t value, int size = 4);
void putLittleEndian(Bytes& bytes, std::size_t at, std::uint64_t value, int size = 4);
std::uint64_t readLittleEndian(const Bytes& bytes, std::size_t at, int size = 4);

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

// gzip as emulators write it, through zlib's own gzip header; and back as
// zlib's gzread reads it, every member in turn and what follows the last one
// skipped, empty when it does not decode.
Bytes gzipped(const Bytes& bytes);
Bytes gunzipped(const Bytes& stream);
// gzip of `bytes` in several members, as `cat a.gz b.gz` joins gzip files:
// one member for each piece between the positions in `splits`, in order.
Bytes gzippedInMembers(const Bytes& bytes, const std::vector<std::size_t>& splits);
// `gzip` with a header CRC (flag FHCRC) after its 10-byte header, right or wrong.
Bytes withGzipHeaderCrc(Bytes gzip, bool right);
// What zlib's gzread itself, which Snes9x and mednafen load states with,
// reads from the file at `path`; empty when it fails.
Bytes gzreadFile(const std::string& path);

// bsnes-mercury, as its RetroArch cores write it: a 600-byte header ("BST1",
// the version, the ROM's SHA-256 in hex, a description, the profile), then
// the cartridge's 8 KiB of save memory and the console, with work memory
// from 600 + 8192 + 10315 on.
struct MercuryLayout {
    std::uint32_t version = 27;
    std::string profile = "Accuracy";
    bool inPlay = true;
};
inline constexpr std::size_t kMercuryWorkMemory = 600 + 8192 + 10315;

Bytes bsnesMercuryState(const FieldBytes& fieldBytes, const MercuryLayout& layout = {});

// RetroArch's state in blocks: "RASTATE" and 1, then each block a 4-letter
// tag, a 32-bit length and its data padded to 8 bytes; "MEM " holds the
// core's state; "END " ends them.
struct Block {
    std::string tag;
    Bytes data;
};
Bytes retroArchBlocks(const Bytes& coreState, const std::vector<Block>& before = {},
                      const std::vector<Block>& after = {{"ACHV", Bytes(21, 7)}});

// RZIP: "#RZIPv", the version, '#', the chunk size and the decoded size, then
// each chunk's compressed length and stream: zlib in version 1, zstd in 2.
struct RzipLayout {
    std::uint8_t version = 1;
    std::uint32_t chunkSize = 131072;
    int level = 6;
};
Bytes rzipped(const Bytes& bytes, const RzipLayout& layout = {});
// The decoded bytes, or none when the file does not decode.
Bytes unrzipped(const Bytes& file);

// `state` with `fieldBytes` from work memory's `workMemory`.
Bytes withFieldsAt(Bytes state, std::size_t workMemory, const FieldBytes& fieldBytes);

// A RetroArch savestate decoded from RZIP, or as it stands when written
// without compression; empty when it does not decode.
Bytes retroArchDecoded(const Bytes& file);
// Where the data of block "MEM " begins in a decoded RetroArch savestate.
inline constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
std::size_t retroArchCoreState(const Bytes& decoded);
// Where work memory begins in a decoded RetroArch savestate of bsnes-mercury.
std::size_t bsnesMercuryWorkMemory(const Bytes& decoded);

// mednafen's states, gzipped: "MDFNSVST", the time (64 bits), the version,
// the size, and a preview's width and height (32 bits each, low byte first),
// the preview's 3 bytes a pixel, then sections of a 32-byte name and a
// 32-bit size, each of variables of a 1-byte name length, the name, a 32-bit
// size and the data. Module snes keeps work memory 524 bytes into variable
// OmniCat of section DATA; snes_faust keeps it as variable WRAM of section
// SNES. Where work memory begins in a decoded state.
std::size_t mednafenWorkMemory(const Bytes& state);

} // namespace tovik::test
