// Mesen 2 savestates laid out from Mesen 2's own rules (its SaveStateManager
// and Serializer), compressed and decoded through zlib's own compress2 and
// uncompress, for the tests and the fuzzers.
#pragma once

#include "game/FieldTable.h"
#include "GameFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovik::test {

// "MSS", Mesen's version, the layout's version (3 adds a 40-byte hash), the
// console, a screenshot (frame buffer size, width, height, scale times 100,
// a length and that much zlib), a length and the ROM's name; then a byte, 1
// when the body is compressed, followed by its decoded and compressed
// lengths and its zlib stream, or else by the body as it stands. The body is
// entries of a key ended by a zero byte, a 32-bit length and the value; work
// memory is the value of "memoryManager.workRam". All little-endian.
struct MesenLayout {
    std::uint32_t emulatorVersion = 0x020100; // 2.1.0
    std::uint32_t version = 4;
    std::uint32_t console = 0; // the SNES
    std::size_t frameBufferSize = 256 * 239 * 2;
    std::string romName = "Zelda.sfc";
    bool compressed = true;
    int level = 1; // Mesen's own
    std::size_t valueBeforeWorkMemory = 64; // the length of an entry's value before work memory
    std::string workMemoryKey = "memoryManager.workRam";
    std::size_t workMemorySize = 0x20000;
    bool inPlay = true;
};

struct MesenState {
    Bytes file;
    std::size_t bodyAt = 0; // the header, screenshot and name come before
    Bytes body;             // decoded
    std::size_t fields = 0; // where the field bytes lie in the body

    Bytes bodyWith(const FieldBytes& fieldBytes) const;
};

// A state whose work memory holds `fieldBytes`, among entries of the pattern.
MesenState mesenState(const FieldBytes& fieldBytes, const MesenLayout& layout = {});

// What a file holds from `bodyAt` on, read as Mesen reads it: the byte, the
// two lengths when it is compressed, and the body decoded by those lengths;
// an empty body when it does not decode.
struct MesenBody {
    std::uint8_t flag = 0;
    std::uint32_t decodedSize = 0;
    std::uint32_t compressedSize = 0;
    Bytes body;
};
MesenBody mesenBodyOf(const Bytes& file, std::size_t bodyAt);

// zlib's compress2 at `level`.
Bytes zlibCompressed(const Bytes& bytes, int level);

} // namespace tovik::test
