// mednafen savestates laid out from mednafen 1.29's own rules (its
// state.cpp, and the snes and snes_faust modules' sections), for the tests
// and the fuzzers; gzip through EmulatorStates.h.
#pragma once

#include "game/FieldTable.h"
#include "GameFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovik::test {

// A 32-byte header: "MDFNSVST" and a 64-bit time, or "MEDNAFENSVESTATE";
// then the version, the whole state's length (top bit: big-endian
// variables) and the preview's width and height. The preview, 3 bytes a
// pixel, then sections: a 32-byte name padded with zero bytes, a length,
// and variables of a 1-byte name length, the name, a length and the data.
// All little-endian. Work memory: with the snes module, the 128 KiB after
// the 524-byte bsnes header ("BST1", 4, a CRC, a description) that starts
// variable OmniCat of section DATA; with snes_faust, variable WRAM of section
// SNES. Another console's state has neither section.
enum class MednafenModule { Snes, SnesFaust, OtherConsole };

struct MednafenLayout {
    MednafenModule module = MednafenModule::Snes;
    std::uint32_t previewWidth = 0; // an autosave has none; a numbered state 256 × 224
    std::uint32_t previewHeight = 0;
    bool olderMagic = false;
    bool bigEndian = false;
    std::uint32_t version = 0x102900; // 1.29.0
    std::size_t sectionsBefore = 1;   // sections before the module's own
    std::size_t variablesBefore = 0;  // variables before work memory in its section
    std::string workMemoryName = {};  // empty: the module's own
    std::size_t workMemorySize = 0x20000;
    std::uint32_t bsnesVersion = 4;
    bool inPlay = true;
};

struct MednafenState {
    Bytes bytes;
    std::size_t fields = 0; // where the field bytes lie

    Bytes with(const FieldBytes& fieldBytes) const;
};

// A state whose work memory holds `fieldBytes`, among variables of the pattern.
MednafenState mednafenState(const FieldBytes& fieldBytes, const MednafenLayout& layout = {});

} // namespace tovik::test
