/*
 * Assembles an ares state of the test cartridge section by section, in the order AresStates.h
 * gives, with patternBytes filling the sections the tests do not inspect.
 */
#include "AresStates.h"

#include "EmulatorStates.h"

#include <algorithm>

namespace tovik::test {

namespace {

void append(Bytes& bytes, const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

} // namespace

Bytes aresState(const FieldBytes& fieldBytes, const AresLayout& layout)
{
    Bytes state{'B', 'S', 'T', '1', layout.synchronize};
    Bytes version(16, 0);
    std::copy(layout.version.begin(), layout.version.end(), version.begin());
    append(state, version);
    append(state, Bytes(512, 0));
    append(state, patternBytes(20)); // random
    // Save memory starts at 533 + 20 = 553, which is kAresSaveMemory.
    append(state, patternBytes(layout.saveMemory));
    append(state, patternBytes(48)); // the 65816
    appendLittleEndian(state, layout.pal ? kAresPalFrequency : kAresNtscFrequency, 8);
    appendLittleEndian(state, 0x0000'0000'0000'3200ull, 8); // the thread's scalar
    appendLittleEndian(state, 0x0000'0123'4567'89ABull, 8); // and clock
    append(state, Bytes{0, 1}); // the PPU counter's two flags, then six numbers
    append(state, patternBytes(24));
    // Work memory starts 98 bytes after save memory (48 + 24 + 26), as aresWorkMemory computes:
    // 553 + 8192 + 98 = 8843 with the defaults.
    append(state, workMemoryWith(fieldBytes, layout.inPlay));
    append(state, patternBytes(kAresRest));
    return state;
}

} // namespace tovik::test
