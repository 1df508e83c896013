/*
 * Writes and reads the bsnes formats the tests use. bsnesState assembles a core state in the
 * header's order and patches in its own size last. bsnesRle and bsnesUnrle convert between a raw
 * image and nall's run-length code. bsnesStateFile wraps the coded state and preview into a .bst,
 * and bsnesStateOf takes the state back out. zipArchive, zipEntries and zipDataOffsets build and
 * read the archives. The readers return empty when one of their checks fails instead of throwing.
 */
#include "BsnesStates.h"

#include "EmulatorStates.h"

#include <zlib.h>

#include <algorithm>

namespace tovik::test {

namespace {

void append(Bytes& bytes, const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

std::uint32_t crcOf(const Bytes& bytes)
{
    // crc32(0, nullptr, 0) gives zlib's starting value, so this is the CRC-32 of the whole buffer
    // that ZIP records store.
    return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

Bytes deflated(const Bytes& bytes)
{
    z_stream z{};
    // windowBits of -15 selects raw deflate, with no zlib header or trailer, which is what a ZIP
    // entry of method 8 holds.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound sizes the output for the whole input so that one Z_FINISH call completes; the
    // resize below trims it to what was written.
    Bytes out(deflateBound(&z, bytes.size()));
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

} // namespace

Bytes bsnesState(const FieldBytes& fieldBytes, const BsnesLayout& layout)
{
    Bytes state{'B', 'S', 'T', '1'};
    // Zero for now; it is patched at offset 4 once every section is appended, and the count
    // includes the header itself.
    appendLittleEndian(state, 0, 4); // the size, once known
    Bytes version(16, 0);
    std::copy(layout.version.begin(), layout.version.end(), version.begin());
    append(state, version);
    append(state, Bytes(512, 0));
    state.push_back(1); // synchronized
    // The header ends here at 4 + 4 + 16 + 512 + 2 = 538 bytes, kBsnesHeaderSize.
    state.push_back(layout.fastPpu ? 1 : 0);
    // Four bytes plus the 16 below make the 20-byte generator, so save memory starts at 558.
    appendLittleEndian(state, 1, 4); // random: entropy Low, then its state and increment
    append(state, patternBytes(16));
    append(state, patternBytes(layout.saveMemory));
    append(state, patternBytes(48)); // the 65816
    // The frequency takes 4 bytes here, against ares's 8, so the thread takes 12. Work memory then
    // starts 48 + 12 + 26 = 86 bytes after save memory: 558 + 8192 + 86 = 8836.
    appendLittleEndian(state, layout.pal ? kPalFrequency : kNtscFrequency, 4);
    appendLittleEndian(state, 0x0000'0123'4567'89ABull, 8); // the thread's clock
    append(state, Bytes{0, 1});     // the PPU counter's two flags, then six numbers
    append(state, patternBytes(24));
    append(state, workMemoryWith(fieldBytes, layout.inPlay));
    append(state, patternBytes(layout.fastPpu ? kBsnesFastPpuRest : kBsnesAccuratePpuRest));
    putLittleEndian(state, 4, state.size(), 4);
    return state;
}

Bytes bsnesRle(const Bytes& bytes, int wordSize)
{
    const std::size_t size = static_cast<std::size_t>(wordSize);
    const std::size_t words = bytes.size() / size;
    // The shortest run worth coding, in words: 4 single bytes, or 2 two-byte words.
    const std::size_t shortest = 4 / size;
    std::vector<std::uint64_t> values(words);
    for (std::size_t index = 0; index < words; ++index) {
        // Assembles each word little-endian from its bytes.
        for (std::size_t i = size; i-- > 0;)
            values[index] = values[index] << 8 | bytes[index * size + i];
    }
    const auto word = [&](std::size_t index) { return values[index]; };
    Bytes code;
    appendLittleEndian(code, bytes.size(), 8);
    std::size_t base = 0, skip = 0;
    const auto flush = [&] {
        code.push_back(static_cast<std::uint8_t>(skip - 1));
        for (; skip > 0; --skip, ++base)
            appendLittleEndian(code, word(base), wordSize);
    };
    // skip counts the literal words waiting from base. Runs are measured from base + skip, so
    // literals build up until a long enough run appears. Example: bytes 5 5 5 5 5 7 code as the
    // length, 81 05 (a run of five), then 00 07 (one literal).
    while (base + skip < words) {
        std::size_t same = 1;
        for (std::size_t index = base + skip + 1; index < words; ++index) {
            if (word(index) != word(base + skip))
                break;
            // 127 + shortest is the longest run a control byte can hold, 128 | 127.
            if (++same == 127 + shortest)
                break;
        }
        if (same < shortest) {
            // 128 literals is the most one control byte can carry, since it stores count - 1.
            if (++skip == 128)
                flush();
        } else {
            if (skip)
                flush();
            // The run length is stored less shortest, so the decoder adds 4 / size back.
            code.push_back(static_cast<std::uint8_t>(128 | (same - shortest)));
            appendLittleEndian(code, word(base), wordSize);
            base += same;
        }
    }
    if (skip)
        flush();
    return code;
}

Bytes bsnesUnrle(const Bytes& code, int wordSize)
{
    const std::size_t size = static_cast<std::size_t>(wordSize);
    if (code.size() < 8)
        return {};
    const std::uint64_t length = readLittleEndian(code, 0, 8);
    // The 64 MiB cap keeps a damaged length from growing the output without limit.
    if (length > 64 * 1024 * 1024)
        return {};
    Bytes bytes;
    std::size_t at = 8;
    while (bytes.size() < length) {
        if (at >= code.size())
            return {};
        const std::uint8_t control = code[at++];
        const bool run = control >= 128;
        // Mirrors the coder: a run repeats one word (control & 127) + 4 / size times, and a
        // literal copies control + 1 words.
        const std::size_t count = run ? (control & 127) + 4 / size : control + 1u;
        for (std::size_t i = 0; i < count; ++i) {
            if (at + size > code.size())
                return {};
            bytes.insert(bytes.end(), code.begin() + static_cast<std::ptrdiff_t>(at),
                         code.begin() + static_cast<std::ptrdiff_t>(at + size));
            if (!run)
                at += size;
        }
        // A run reads the same word on each pass and steps past it once, here; a literal steps
        // after every word.
        if (run)
            at += size;
    }
    // Output longer than the length, or code left over after it, makes the whole result empty.
    return bytes.size() == length && at == code.size() ? bytes : Bytes{};
}

Bytes bsnesPreview()
{
    Bytes picture;
    for (std::size_t y = 0; y < 240; ++y) {
        for (std::size_t x = 0; x < 256; ++x)
            appendLittleEndian(picture, 0x8000 | (y / 8) << 10 | (x / 32) << 5, 2);
    }
    return picture;
}

Bytes bsnesStateFile(const Bytes& state, const Bytes& previewCode)
{
    const Bytes code = bsnesRle(state);
    // Read little-endian, these four bytes are the 0x5A220000 that bsnesStateOf checks. The two
    // sizes follow at offsets 4 and 8, and the code starts at 12.
    Bytes file{0x00, 0x00, 0x22, 0x5A};
    appendLittleEndian(file, code.size(), 4);
    appendLittleEndian(file, previewCode.size(), 4);
    append(file, code);
    append(file, previewCode);
    return file;
}

Bytes bsnesStateOf(const Bytes& stateFile)
{
    if (stateFile.size() < 12 || readLittleEndian(stateFile, 0, 4) != 0x5A22'0000)
        return {};
    // Only the coded state's size is used; the preview after it is not read.
    const std::size_t size = readLittleEndian(stateFile, 4, 4);
    if (12 + size > stateFile.size())
        return {};
    return bsnesUnrle(Bytes(stateFile.begin() + 12, stateFile.begin() + 12 + static_cast<std::ptrdiff_t>(size)));
}

Bytes zipArchive(const std::vector<ZipEntry>& entries)
{
    Bytes archive, directory;
    for (const ZipEntry& entry : entries) {
        const Bytes data = entry.deflated ? deflated(entry.data) : entry.data;
        const std::uint32_t offset = static_cast<std::uint32_t>(archive.size());
        // Local and central records share these 26 bytes: a local header is 4 + 26 = 30 bytes and
        // a central record 4 + 2 + 26 + 16 = 46, each followed by the name.
        const auto fields = [&](Bytes& out) {
            appendLittleEndian(out, 0x0014, 2); // version needed: 2.0
            appendLittleEndian(out, 0, 2);      // flags
            appendLittleEndian(out, entry.deflated ? 8 : 0, 2);
            appendLittleEndian(out, entry.time, 2);
            appendLittleEndian(out, entry.date, 2);
            // The CRC and the second size are of the uncompressed data, the first size is of the
            // bytes stored; for stored entries the two sizes match.
            appendLittleEndian(out, crcOf(entry.data), 4);
            appendLittleEndian(out, data.size(), 4);
            appendLittleEndian(out, entry.data.size(), 4);
            appendLittleEndian(out, entry.name.size(), 2);
            appendLittleEndian(out, 0, 2); // extra field
        };
        appendLittleEndian(archive, 0x04034B50, 4);
        fields(archive);
        archive.insert(archive.end(), entry.name.begin(), entry.name.end());
        append(archive, data);

        appendLittleEndian(directory, 0x02014B50, 4);
        appendLittleEndian(directory, 0x0014, 2); // made by 2.0
        fields(directory);
        appendLittleEndian(directory, 0, 2); // comment
        appendLittleEndian(directory, 0, 2); // disk
        appendLittleEndian(directory, 0, 2); // internal attributes
        appendLittleEndian(directory, 0, 4); // external attributes
        appendLittleEndian(directory, offset, 4);
        directory.insert(directory.end(), entry.name.begin(), entry.name.end());
    }
    const std::size_t directoryAt = archive.size();
    append(archive, directory);
    // A 22-byte end record with no comment, so zipEntries can find it at exactly size - 22.
    appendLittleEndian(archive, 0x06054B50, 4);
    appendLittleEndian(archive, 0, 2);
    appendLittleEndian(archive, 0, 2);
    appendLittleEndian(archive, entries.size(), 2);
    appendLittleEndian(archive, entries.size(), 2);
    appendLittleEndian(archive, directory.size(), 4);
    appendLittleEndian(archive, directoryAt, 4);
    appendLittleEndian(archive, 0, 2);
    return archive;
}

std::vector<ZipEntry> zipEntries(const Bytes& archive)
{
    std::vector<ZipEntry> entries;
    if (archive.size() < 22 || readLittleEndian(archive, archive.size() - 22, 4) != 0x06054B50)
        return {};
    // The directory's offset sits at size - 6 and its entry count at size - 12, both measured from
    // that fixed end record.
    std::size_t at = readLittleEndian(archive, archive.size() - 6, 4);
    for (std::size_t i = 0; i < readLittleEndian(archive, archive.size() - 12, 2); ++i) {
        if (at + 46 > archive.size() || readLittleEndian(archive, at, 4) != 0x02014B50)
            return {};
        ZipEntry entry;
        entry.deflated = readLittleEndian(archive, at + 10, 2) == 8;
        entry.time = static_cast<std::uint16_t>(readLittleEndian(archive, at + 12, 2));
        entry.date = static_cast<std::uint16_t>(readLittleEndian(archive, at + 14, 2));
        // Offset 20 holds the stored size, so deflated entries come back with their compressed
        // bytes.
        const std::size_t size = readLittleEndian(archive, at + 20, 4);
        const std::size_t nameSize = readLittleEndian(archive, at + 28, 2);
        entry.name.assign(archive.begin() + static_cast<std::ptrdiff_t>(at + 46),
                          archive.begin() + static_cast<std::ptrdiff_t>(at + 46 + nameSize));
        const std::size_t local = readLittleEndian(archive, at + 42, 4);
        // The data follows the local header's own 30 bytes, name and extra field, whose lengths
        // can differ from the central record's.
        const std::size_t data = local + 30 + readLittleEndian(archive, local + 26, 2) + readLittleEndian(archive, local + 28, 2);
        if (data + size > archive.size())
            return {};
        entry.data.assign(archive.begin() + static_cast<std::ptrdiff_t>(data), archive.begin() + static_cast<std::ptrdiff_t>(data + size));
        // The CRC covers uncompressed data, so it is checked only for stored entries.
        if (!entry.deflated && crcOf(entry.data) != readLittleEndian(archive, at + 16, 4))
            return {};
        entries.push_back(std::move(entry));
        // Skips the 46-byte record, then its name, extra field and comment, whose lengths sit at
        // 28, 30 and 32.
        at += 46 + nameSize + readLittleEndian(archive, at + 30, 2) + readLittleEndian(archive, at + 32, 2);
    }
    return entries;
}

std::vector<std::size_t> zipDataOffsets(const Bytes& archive)
{
    std::vector<std::size_t> offsets;
    // Walks the local headers from the front instead of the directory, and stops at the first
    // other signature, which in zipArchive's output is the central directory.
    for (std::size_t at = 0; at + 30 <= archive.size() && readLittleEndian(archive, at, 4) == 0x04034B50;) {
        const std::size_t data = at + 30 + readLittleEndian(archive, at + 26, 2) + readLittleEndian(archive, at + 28, 2);
        offsets.push_back(data);
        // Offset 18 holds the stored size, so the next header starts right after the entry's
        // bytes.
        at = data + readLittleEndian(archive, at + 18, 4);
    }
    return offsets;
}

} // namespace tovik::test
