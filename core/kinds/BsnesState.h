// The states of bsnes v115 and its heirs: the libretro core "bsnes" that
// RetroArch runs, standalone bsnes, and bsnes-hd. All of them write the same
// serializer, little-endian:
//
// a 538-byte header: "BST1", a 32-bit size of the whole state, the serializer's
// version as text padded with zeros to 16 bytes ("115", "115.1" of later
// bsnes, "114.2" of bsnes-hd), a 512-byte description, and two flags (made
// synchronized; made with the fast PPU). The emulator loads a state only when
// the size, the version and the flags are its own, so a save keeps them and
// the state's length.
//
// Then a random generator's 20 bytes, the cartridge's whole save memory (of a
// size that the state does not record), the 65816's 48 bytes, the CPU
// thread's frequency and clock (12 bytes), its PPU counter (26 bytes), and
// the console's work memory. The frequency, 38 bytes before work memory, is
// that of an NTSC or a PAL console: the one save-memory size for which it is
// tells where work memory lies; a state where no size or more than one fits
// is refused rather than guessed at.
//
// Standalone bsnes keeps each state in a .bst: a 12-byte header (the mark
// 00 00 22 5A, the sizes of the two parts that follow), the state in bsnes's
// run-length code of bytes, and a preview picture in the same code of
// 16-bit words, which a save keeps as it was.
#pragma once

#include "Savestate.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tovik::bsnes {

inline constexpr std::string_view kMark = "BST1";
inline constexpr std::size_t kHeaderSize = 538;
inline constexpr std::size_t kVersionAt = 8;
inline constexpr std::size_t kVersionSize = 16;
inline constexpr std::size_t kSaveMemoryAt = 558;
// From the end of save memory to work memory: the 65816, the CPU thread and
// its PPU counter.
inline constexpr std::size_t kSaveMemoryToWorkMemory = 48 + 12 + 26;
inline constexpr std::size_t kFrequencyBeforeWorkMemory = 38;
inline constexpr std::uint32_t kNtscFrequency = 21477272;
inline constexpr std::uint32_t kPalFrequency = 21281370;
// The serializer versions whose layout up to work memory is the one above.
inline constexpr std::array<std::string_view, 3> kVersions = {"115", "115.1", "114.2"};

// A .bst file of standalone bsnes.
inline constexpr std::array<std::uint8_t, 4> kStateFileMark = {0x00, 0x00, 0x22, 0x5A};
inline constexpr std::size_t kStateFileHeaderSize = 12;

// The core's state as it stands.
const StateFormat& format();

// A .bst file around it.
const Container& inStateFile();

// bsnes's run-length code of bytes: an 8-byte decoded length, then runs,
// each a byte c and either c + 1 bytes as they are (c < 128) or one byte
// that stands for c - 124 of it (c >= 128).
namespace rle {

// The decoded bytes of `code`, which must use all of it; nothing when a run
// passes the decoded length, the code ends first, or the length exceeds
// `largest`.
std::optional<std::vector<std::uint8_t>> decode(std::span<const std::uint8_t> code, std::size_t largest);

// The length that `code` says it decodes to, when it holds one.
std::optional<std::uint64_t> decodedLength(std::span<const std::uint8_t> code);

// The first `count` decoded bytes of `code` (fewer when it ends first).
std::vector<std::uint8_t> decodeStart(std::span<const std::uint8_t> code, std::size_t count);

// `bytes` in the code, run for run as bsnes writes them.
std::vector<std::uint8_t> encode(std::span<const std::uint8_t> bytes);

} // namespace rle

// A .bst file's parts.
struct StateFile {
    std::vector<std::uint8_t> state;   // decoded
    std::vector<std::uint8_t> preview; // as the file holds it, coded
};

// Reads a .bst file; nothing, with `damage` set, when its header, sizes or
// code are wrong.
std::optional<StateFile> readStateFile(std::span<const std::uint8_t> file, Damage& damage);

// The .bst file of `state` with `preview` as it was.
std::vector<std::uint8_t> writeStateFile(std::span<const std::uint8_t> state, std::span<const std::uint8_t> preview);

// Whether `head` starts a .bst file whose decoded state starts as `format` says.
bool startsStateFile(std::span<const std::uint8_t> head, const StateFormat& format);

} // namespace tovik::bsnes
