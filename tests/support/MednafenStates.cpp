/*
 * Builds mednafen savestates byte by byte into one buffer: a 32-byte header, a preview, leading
 * input sections, then the module's sections with work memory holding the field bytes. A Section
 * writes its name and a zero length when built and patches that length when destroyed, so each
 * must end before the next begins. The builder records where the field bytes landed, for
 * MednafenState::with.
 */
#include "MednafenStates.h"

#include "EmulatorStates.h"

#include <algorithm>

namespace tovik::test {

namespace {

void text(Bytes& bytes, const std::string& letters) { bytes.insert(bytes.end(), letters.begin(), letters.end()); }

// Writes a section's variables; each returns where its data starts.
class Section {
public:
    // Writes the name padded with zero bytes to 32, then a 4-byte zero length whose offset m_size
    // keeps for the destructor.
    Section(Bytes& state, const std::string& name) : m_state(state)
    {
        Bytes padded(32, 0);
        std::copy(name.begin(), name.end(), padded.begin());
        text(m_state, std::string(padded.begin(), padded.end()));
        m_size = m_state.size();
        appendLittleEndian(m_state, 0);
    }
    // The length counts everything after its own 4 bytes, so every variable written before
    // destruction falls inside the section.
    ~Section() { putLittleEndian(m_state, m_size, static_cast<std::uint32_t>(m_state.size() - m_size - 4)); }
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;

    std::size_t variable(const std::string& name, const Bytes& data)
    {
        m_state.push_back(static_cast<std::uint8_t>(name.size()));
        text(m_state, name);
        appendLittleEndian(m_state, static_cast<std::uint32_t>(data.size()));
        m_state.insert(m_state.end(), data.begin(), data.end());
        return m_state.size() - data.size();
    }

private:
    Bytes& m_state;
    std::size_t m_size; // where the section's length goes
};

void variablesBefore(Section& section, const MednafenLayout& layout)
{
    // Each filler variable is 37 bytes longer than the last (2, 39, 76...), shifting work memory's
    // offset by uneven steps.
    for (std::size_t i = 0; i < layout.variablesBefore; ++i)
        section.variable("Latch" + std::to_string(i), patternBytes(2 + i * 37));
}

} // namespace

MednafenState mednafenState(const FieldBytes& fieldBytes, const MednafenLayout& layout)
{
    MednafenState built;
    Bytes& state = built.bytes;
    if (layout.olderMagic) {
        text(state, "MEDNAFENSVESTATE");
    } else {
        text(state, "MDFNSVST");
        // The 64-bit time goes out as two 32-bit words, the high one 0, so this magic and time
        // take 16 bytes, like the older magic.
        appendLittleEndian(state, 1765640000); // the time, 64-bit
        appendLittleEndian(state, 0);
    }
    appendLittleEndian(state, layout.version);
    appendLittleEndian(state, 0); // the length, once known
    appendLittleEndian(state, layout.previewWidth);
    appendLittleEndian(state, layout.previewHeight);
    // Widened before multiplying; a 256 × 224 preview is 172032 bytes.
    const Bytes preview = patternBytes(std::size_t{layout.previewWidth} * layout.previewHeight * 3);
    state.insert(state.end(), preview.begin(), preview.end());

    for (std::size_t i = 0; i < layout.sectionsBefore; ++i) {
        Section input(state, i == 0 ? "MDFNRINP" : "EXTRA" + std::to_string(i));
        input.variable("rinp_data", patternBytes(100 + i));
    }
    const Bytes workMemory = workMemoryWith(fieldBytes, layout.inPlay, layout.workMemorySize);
    switch (layout.module) {
    case MednafenModule::Snes: {
        Bytes bsnes{'B', 'S', 'T', '1'};
        appendLittleEndian(bsnes, layout.bsnesVersion);
        appendLittleEndian(bsnes, 0xD88C0849); // the cartridge's CRC
        bsnes.resize(bsnes.size() + 512, 0); // the description
        bsnes.insert(bsnes.end(), workMemory.begin(), workMemory.end());
        const Bytes rest = patternBytes(0x10000 + 3000); // the sound chip's memory and the rest
        bsnes.insert(bsnes.end(), rest.begin(), rest.end());
        Section data(state, "DATA");
        variablesBefore(data, layout);
        const std::string name = layout.workMemoryName.empty() ? "OmniCat" : layout.workMemoryName;
        // Work memory starts 524 bytes into this variable's data: "BST1", the version, the CRC and
        // the 512-byte description (4 + 4 + 4 + 512).
        built.fields = data.variable(name, bsnes) + 524 + kFieldsInWorkMemory;
        data.variable("PadLatch", patternBytes(16));
        data.variable("inpp->port[0].superscope.x", patternBytes(4));
        break;
    }
    case MednafenModule::SnesFaust: {
        {
            Section snes(state, "SNES");
            variablesBefore(snes, layout);
            const std::string name = layout.workMemoryName.empty() ? "WRAM" : layout.workMemoryName;
            built.fields = snes.variable(name, workMemory) + kFieldsInWorkMemory;
            snes.variable("WMAddr", patternBytes(4));
        }
        Section ppu(state, "PPU");
        ppu.variable("VRAM", patternBytes(0x10000));
        ppu.variable("CGRAM", patternBytes(512));
        break;
    }
    case MednafenModule::OtherConsole: {
        Section main(state, "MAIN");
        main.variable("RAM", workMemory);
        break;
    }
    }
    // Runs after the case's Section is destroyed, so the length at offset 20 counts every byte;
    // the top bit flags big-endian variables.
    putLittleEndian(state, 20, static_cast<std::uint32_t>(state.size()) | (layout.bigEndian ? 0x80000000u : 0));
    return built;
}

Bytes MednafenState::with(const FieldBytes& fieldBytes) const
{
    Bytes changed = bytes;
    std::copy(fieldBytes.begin(), fieldBytes.end(), changed.begin() + static_cast<std::ptrdiff_t>(fields));
    return changed;
}

} // namespace tovik::test
