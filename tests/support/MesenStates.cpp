/*
 * Builds Mesen 2 savestates: a header with a zlib screenshot and the ROM's name, then a flag byte
 * and a compressed or raw body of key, length and value entries, one holding work memory with the
 * field bytes. The builder keeps the decoded body and the fields' offset in it for bodyWith;
 * mesenBodyOf reads a file back from the flag byte, giving an empty body when the lengths or the
 * stream do not hold up.
 */
#include "MesenStates.h"

#include "EmulatorStates.h"

#include <zlib.h>

#include <algorithm>

namespace tovik::test {

namespace {

void entry(Bytes& body, const std::string& key, const Bytes& value)
{
    body.insert(body.end(), key.begin(), key.end());
    body.push_back(0);
    appendLittleEndian(body, static_cast<std::uint32_t>(value.size()));
    body.insert(body.end(), value.begin(), value.end());
}

} // namespace

Bytes zlibCompressed(const Bytes& bytes, int level)
{
    // compressBound sizes the buffer for the largest stream; compress2 lowers size to the bytes
    // written, and the buffer is cut to that.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    Bytes stream(size);
    compress2(stream.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), level);
    stream.resize(size);
    return stream;
}

MesenState mesenState(const FieldBytes& fieldBytes, const MesenLayout& layout)
{
    MesenState state;
    Bytes& file = state.file;
    file = {'M', 'S', 'S'};
    appendLittleEndian(file, layout.emulatorVersion);
    appendLittleEndian(file, layout.version);
    if (layout.version <= 3) {
        const Bytes hash(40, '0');
        file.insert(file.end(), hash.begin(), hash.end());
    }
    appendLittleEndian(file, layout.console);
    const Bytes screenshot = zlibCompressed(patternBytes(layout.frameBufferSize), 6);
    appendLittleEndian(file, static_cast<std::uint32_t>(layout.frameBufferSize));
    // Width, height and a scale of 3 stored times 100.
    appendLittleEndian(file, 256);
    appendLittleEndian(file, 239);
    appendLittleEndian(file, 300);
    appendLittleEndian(file, static_cast<std::uint32_t>(screenshot.size()));
    file.insert(file.end(), screenshot.begin(), screenshot.end());
    appendLittleEndian(file, static_cast<std::uint32_t>(layout.romName.size()));
    file.insert(file.end(), layout.romName.begin(), layout.romName.end());
    // bodyAt is where the flag byte goes, and where mesenBodyOf starts reading.
    state.bodyAt = file.size();

    // In the order Mesen's SNES console streams its parts.
    Bytes& body = state.body;
    entry(body, "cpu.a", patternBytes(2));
    entry(body, "cpu.cycleCount", patternBytes(8));
    // This entry's length moves work memory's offset within the body.
    entry(body, "cpu.irqSource", patternBytes(layout.valueBeforeWorkMemory));
    entry(body, "memoryManager.masterClock", patternBytes(8));
    entry(body, "memoryManager.openBus", patternBytes(1));
    const Bytes workMemory = workMemoryWith(fieldBytes, layout.inPlay, layout.workMemorySize);
    entry(body, layout.workMemoryKey, workMemory);
    // Taken right after the work memory entry, so the body's size less the memory's length is
    // where its value starts.
    state.fields = body.size() - workMemory.size() + kFieldsInWorkMemory;
    entry(body, "memoryManager.registerHandlerB.wramPosition", patternBytes(4));
    entry(body, "ppu.vram", patternBytes(0x10000));
    entry(body, "ppu.cgram", patternBytes(512));
    entry(body, "spc.ram", patternBytes(0x10000));
    entry(body, "controlManager.pollCounter", patternBytes(4));

    file.push_back(layout.compressed ? 1 : 0);
    if (layout.compressed) {
        const Bytes stream = zlibCompressed(body, layout.level);
        appendLittleEndian(file, static_cast<std::uint32_t>(body.size()));
        appendLittleEndian(file, static_cast<std::uint32_t>(stream.size()));
        file.insert(file.end(), stream.begin(), stream.end());
    } else {
        file.insert(file.end(), body.begin(), body.end());
    }
    return state;
}

Bytes MesenState::bodyWith(const FieldBytes& fieldBytes) const
{
    // Only the decoded body changes; the file's stream and its lengths stay as built.
    Bytes changed = body;
    std::copy(fieldBytes.begin(), fieldBytes.end(), changed.begin() + static_cast<std::ptrdiff_t>(fields));
    return changed;
}

MesenBody mesenBodyOf(const Bytes& file, std::size_t bodyAt)
{
    MesenBody read;
    if (bodyAt >= file.size())
        return read;
    read.flag = file[bodyAt];
    // Any flag other than 1 means the rest of the file is the body as it stands.
    if (read.flag != 1) {
        read.body.assign(file.begin() + static_cast<std::ptrdiff_t>(bodyAt) + 1, file.end());
        return read;
    }
    // The flag and the two 32-bit lengths take 9 bytes; this check also keeps the subtraction
    // below from wrapping.
    if (file.size() - bodyAt < 9)
        return read;
    read.decodedSize = readLittleEndian(file, bodyAt + 1);
    read.compressedSize = readLittleEndian(file, bodyAt + 5);
    if (read.compressedSize > file.size() - bodyAt - 9)
        return read;
    Bytes body(read.decodedSize);
    uLongf size = read.decodedSize;
    // A declared decoded size that differs from zlib's output leaves the body empty: too small
    // fails uncompress, too large fails the size check.
    if (uncompress(body.data(), &size, file.data() + bodyAt + 9, read.compressedSize) == Z_OK && size == body.size())
        read.body = std::move(body);
    return read;
}

} // namespace tovik::test
