// ares's states, laid out from ares's own rules for the tests, the fuzzers
// and the benchmarks: the serializer's output as ares 126 writes it to
// GAME.bs1, with no size, checksum or preview.
#pragma once

#include "game/FieldTable.h"
#include "GameFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovik::test {

// A 533-byte header ("BST1", the synchronize flag, the version padded with
// zeros to 16 bytes, 512 bytes of description), the random generator (20
// bytes), save memory, the 65816 (48), the CPU thread's frequency and two
// counters (24), its PPU counter (26), work memory, and the rest of the
// console.
struct AresLayout {
    std::string version = "125";
    std::size_t saveMemory = 8192;
    bool pal = false;
    bool inPlay = true;
    std::uint8_t synchronize = 1;
};
inline constexpr std::size_t kAresHeaderSize = 533;
inline constexpr std::size_t kAresSaveMemory = 553;
inline constexpr std::uint64_t kAresNtscFrequency = 21477273;
inline constexpr std::uint64_t kAresPalFrequency = 21281370;
// What follows work memory in a real state of the test cartridge: 274140
// bytes in all.
inline constexpr std::size_t kAresRest = 134225;

constexpr std::size_t aresWorkMemory(std::size_t saveMemory) { return kAresSaveMemory + saveMemory + 98; }

Bytes aresState(const FieldBytes& fieldBytes, const AresLayout& layout = {});

} // namespace tovik::test
