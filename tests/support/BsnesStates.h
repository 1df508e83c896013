// bsnes v115's states, laid out from bsnes's own rules for the tests, the
// fuzzers and the benchmarks: the core's state as the libretro core gives it
// to RetroArch, standalone bsnes's .bst files in its run-length code, and its
// .bsz archives of them, stored ZIPs.
#pragma once

#include "game/FieldTable.h"
#include "GameFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tovik::test {

// The core's state: a 538-byte header ("BST1", the state's size, the
// version padded with zeros to 16 bytes, 512 bytes of description, the
// synchronized and fast-PPU flags), the random generator (20 bytes), save
// memory, the 65816 (48), the CPU thread's frequency and clock (12), its PPU
// counter (26), work memory, and the rest of the console: less with the fast
// PPU than with the accurate one.
struct BsnesLayout {
    std::string version = "115";
    std::size_t saveMemory = 8192;
    bool fastPpu = true;
    bool pal = false;
    bool inPlay = true;
};
inline constexpr std::size_t kBsnesHeaderSize = 538;
inline constexpr std::size_t kBsnesSaveMemory = 558;
inline constexpr std::uint32_t kNtscFrequency = 21477272;
inline constexpr std::uint32_t kPalFrequency = 21281370;
// What follows work memory in the test ROM's real states: 290421 bytes in
// all with the fast PPU, 295805 with the accurate one.
inline constexpr std::size_t kBsnesFastPpuRest = 150513;
inline constexpr std::size_t kBsnesAccuratePpuRest = 155897;

constexpr std::size_t bsnesWorkMemory(std::size_t saveMemory) { return kBsnesSaveMemory + saveMemory + 86; }

Bytes bsnesState(const FieldBytes& fieldBytes, const BsnesLayout& layout = {});

// nall's run-length code of words of `wordSize` bytes (bsnes: 1 for the
// state, 2 for the preview), run for run as bsnes writes it; and back, empty
// when the code is damaged.
Bytes bsnesRle(const Bytes& bytes, int wordSize = 1);
Bytes bsnesUnrle(const Bytes& code, int wordSize = 1);

// A .bst: the mark 00 00 22 5A, the sizes of the coded state and preview,
// then both. The preview is a 256x240 picture of 16-bit pixels, coded.
Bytes bsnesPreview();
Bytes bsnesStateFile(const Bytes& state, const Bytes& previewCode = bsnesRle(bsnesPreview(), 2));
// The decoded state of a .bst, empty when it is none.
Bytes bsnesStateOf(const Bytes& stateFile);

// ZIP entries as nall's Encode::ZIP writes them: stored, with a CRC-32 and a
// DOS time and date; or deflated, as bsnes never writes them.
struct ZipEntry {
    std::string name;
    Bytes data;
    std::uint16_t time = 0x5A6B; // 11:19:22
    std::uint16_t date = 0x5B8D; // 2025-12-13
    bool deflated = false;
};
Bytes zipArchive(const std::vector<ZipEntry>& entries);
// The entries of an archive by its central directory, their data as it is
// stored; empty when it is not one.
std::vector<ZipEntry> zipEntries(const Bytes& archive);
// Where each entry's data starts, in order.
std::vector<std::size_t> zipDataOffsets(const Bytes& archive);

} // namespace tovik::test
