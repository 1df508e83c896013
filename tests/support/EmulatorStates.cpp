/*
 * Builds savestates in the formats of several emulators for the tests and fuzzers, and reads them
 * back: Snes9x blocks, bsnes-mercury states inside RetroArch containers, RZIP with zlib or zstd,
 * and gzip through zlib. Each builder places a 128 KiB work memory from workMemoryWith inside its
 * format and fills the rest with patternBytes, so the fields land at known offsets. The locators
 * retroArchCoreState, bsnesMercuryWorkMemory and mednafenWorkMemory walk an image that is already
 * decoded. Each returns an offset or kNotFound, so an RZIP file must go through retroArchDecoded
 * first. Writers and readers share the little-endian helpers.
 */
#include "EmulatorStates.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace tovik::test {

namespace {


// Appends the characters of text one byte each, with no terminating zero.
void append(Bytes& bytes, const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

// Writes one Snes9x block as its name, a length header and the data. Up to 999999 bytes the length
// is six decimal digits, so 48 bytes of CPU give "CPU:000048:". Larger sizes write "--", four
// big-endian bytes and ':', so 1048576 bytes of VRA give "VRA:--", 00 10 00 00 and ":".
void block(Bytes& state, const std::string& name, const Bytes& data)
{
    if (data.size() <= 999999) {
        // Twelve bytes hold a three-letter name, two colons, six digits and the terminating zero.
        char header[12];
        std::snprintf(header, sizeof header, "%s:%06zu:", name.c_str(), data.size());
        append(state, header);
    } else {
        append(state, name + ":--");
        for (int shift : {24, 16, 8, 0})
            state.push_back(static_cast<std::uint8_t>(data.size() >> shift));
        append(state, ":");
    }
    state.insert(state.end(), data.begin(), data.end());
}

// The bounds test comes first, so a buffer too short for text gives false instead of reading past
// its end.
bool startsWith(const Bytes& bytes, std::size_t at, std::string_view text)
{
    return at + text.size() <= bytes.size() && std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

} // namespace

// Starts from the pattern. The field bytes are copied at kFieldsInWorkMemory and the in-use word
// is written only when size leaves room for that word, which lies after the fields. The word is
// 0xAA 0x55 in play and two zeros otherwise; a smaller buffer comes back as plain pattern.
Bytes workMemoryWith(const FieldBytes& fieldBytes, bool inPlay, std::size_t size)
{
    Bytes workMemory = test::patternBytes(size);
    if (workMemory.size() >= kInUseInWorkMemory + 2) {
        std::copy(fieldBytes.begin(), fieldBytes.end(), workMemory.begin() + kFieldsInWorkMemory);
        workMemory[kInUseInWorkMemory] = inPlay ? 0xAA : 0;
        workMemory[kInUseInWorkMemory + 1] = inPlay ? 0x55 : 0;
    }
    return workMemory;
}

// Writes the low size bytes of value, lowest first: 0x12345678 with size 4 becomes 78 56 34 12,
// and any higher bits are dropped.
void appendLittleEndian(Bytes& bytes, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Overwrites bytes in place instead of appending; at() throws std::out_of_range if the number
// would run past the end.
void putLittleEndian(Bytes& bytes, std::size_t at, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

// Reads from the highest byte down and shifts the result up 8 bits each step, so 78 56 34 12 gives
// 0x12345678 again.
std::uint64_t readLittleEndian(const Bytes& bytes, std::size_t at, int size)
{
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
    return value;
}

// The blocks go out in a fixed order, and version 11 gives the first line "#!s9xsnp:0011\n". RAM
// holds 0x20000 bytes, so its header reads "RAM:131072:", the text that fieldsIn searches for.
Bytes snes9xState(const FieldBytes& fieldBytes, const StateLayout& layout)
{
    char start[16];
    std::snprintf(start, sizeof start, "#!s9xsnp:%04d\n", layout.version);
    Bytes state;
    append(state, start);
    block(state, "NAM", test::patternBytes(layout.nameSize));
    block(state, "CPU", test::patternBytes(48));
    block(state, "REG", test::patternBytes(15));
    block(state, "PPU", test::patternBytes(3018));
    block(state, "DMA", test::patternBytes(128));
    block(state, "VRA", test::patternBytes(layout.videoSize));
    block(state, "RAM", workMemoryWith(fieldBytes, layout.inPlay));
    block(state, "SRA", test::patternBytes(0x2000));
    block(state, "FIL", test::patternBytes(16));
    return state;
}

// Window bits of 15 + 16 make zlib write a gzip header and trailer instead of a zlib wrapper. The
// output is sized from deflateBound with 32 bytes to spare, so one deflate with Z_FINISH can end
// the stream; the unused tail is then cut off.
Bytes gzipped(const Bytes& bytes)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, bytes.size()) + 32);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// Inflates into an output that grows 256 KiB at a time while inflate returns Z_OK, and trims the
// unused room after each pass. A stream that stops early ends on a status other than Z_STREAM_END
// and so gives an empty result.
Bytes gunzipped(const Bytes& stream)
{
    z_stream z{};
    // Window bits of 15 + 16 accept gzip format only, the format that gzipped writes.
    inflateInit2(&z, 15 + 16);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    Bytes out;
    int status = Z_OK;
    for (;;) {
        while (status == Z_OK) {
            const std::size_t done = out.size();
            out.resize(done + 256 * 1024);
            z.next_out = out.data() + done;
            z.avail_out = static_cast<uInt>(out.size() - done);
            status = inflate(&z, Z_NO_FLUSH);
            out.resize(out.size() - z.avail_out);
        }
        // Another member follows, or what follows is skipped.
        if (status != Z_STREAM_END || z.avail_in < 2 || z.next_in[0] != 0x1F || z.next_in[1] != 0x8B)
            break;
        // The reset keeps the output gathered so far and reads the next member from where the last
        // one ended.
        inflateReset(&z);
        status = Z_OK;
    }
    inflateEnd(&z);
    // The result is empty unless the last member read ended cleanly.
    return status == Z_STREAM_END ? out : Bytes{};
}

// Cuts the bytes at each split, with each split clamped to the size and never moving back, then
// gzips each piece, which always gives splits.size() + 1 members. Ten bytes with splits {4, 2}
// give [0,4), an empty [4,4) and [4,10), and an empty piece still becomes a full member.
Bytes gzippedInMembers(const Bytes& bytes, const std::vector<std::size_t>& splits)
{
    Bytes file;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= splits.size(); ++i) {
        const std::size_t to = i < splits.size() ? std::min(splits[i], bytes.size()) : bytes.size();
        const Bytes member = gzipped(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                           bytes.begin() + static_cast<std::ptrdiff_t>(std::max(from, to))));
        file.insert(file.end(), member.begin(), member.end());
        from = std::max(from, to);
    }
    return file;
}

// Sets the FHCRC bit in the flag byte before taking the CRC-32 of the first 10 bytes, so the check
// covers the changed flag. Its low 16 bits go in little-endian at offset 10, right after a header
// with no optional fields such as gzipped writes. With right false the lowest bit is flipped.
Bytes withGzipHeaderCrc(Bytes gzip, bool right)
{
    gzip.at(3) |= 0x02;
    const auto crc = static_cast<std::uint32_t>(crc32(0, gzip.data(), 10)) ^ (right ? 0 : 1);
    gzip.insert(gzip.begin() + 10, {static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8)});
    return gzip;
}

// Reads 64 KiB at a time and keeps only what each gzread delivered. It stops when gzread returns 0
// at the end or a negative value on error. An error drops everything read and returns empty, as
// does a path that gzopen cannot open.
Bytes gzreadFile(const std::string& path)
{
    const gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return {};
    Bytes out;
    int read = 0;
    do {
        const std::size_t done = out.size();
        out.resize(done + 65536);
        read = gzread(file, out.data() + done, 65536);
        out.resize(done + static_cast<std::size_t>(std::max(read, 0)));
    } while (read > 0);
    gzclose(file);
    return read < 0 ? Bytes{} : out;
}

// Only a file that starts with "#RZIPv" is decoded; anything else comes back unchanged.
Bytes retroArchDecoded(const Bytes& file)
{
    return startsWith(file, 0, "#RZIPv") ? unrzipped(file) : file;
}

// Walks the blocks after the 8-byte start, each an 8-byte tag and length before data padded to 8.
// A block at 8 with 21 data bytes puts the next at (8 + 8 + 21 + 7) / 8 * 8 = 40. Returns
// kNotFound on a wrong start, on END before MEM, or when the bytes run out.
std::size_t retroArchCoreState(const Bytes& decoded)
{
    if (!startsWith(decoded, 0, "RASTATE\x01"))
        return kNotFound;
    for (std::size_t at = 8; at + 8 <= decoded.size();) {
        const std::size_t size = readLittleEndian(decoded, at + 4, 4);
        if (startsWith(decoded, at, "MEM "))
            return size <= decoded.size() - at - 8 ? at + 8 : kNotFound;
        if (startsWith(decoded, at, "END "))
            break;
        at = (at + 8 + size + 7) / 8 * 8;
    }
    return kNotFound;
}

// The core state must begin with "BST1" and hold the whole 0x20000 bytes of work memory from
// kMercuryWorkMemory on, which is 19107 bytes in.
std::size_t bsnesMercuryWorkMemory(const Bytes& decoded)
{
    const std::size_t core = retroArchCoreState(decoded);
    if (core == kNotFound || !startsWith(decoded, core, "BST1") || core + kMercuryWorkMemory + 0x20000 > decoded.size())
        return kNotFound;
    return core + kMercuryWorkMemory;
}

// Skips the 32-byte header and a preview of width times height times 3 bytes, read at offsets 24
// and 28, so a 2 by 3 preview puts the first section at 50. Each section's end is clamped to the
// buffer.
std::size_t mednafenWorkMemory(const Bytes& state)
{
    if (state.size() < 32 || !startsWith(state, 0, "MDFNSVST"))
        return kNotFound;
    // Reads a name of at most size bytes, which stops early at a zero byte.
    const auto text = [&](std::size_t at, std::size_t size) {
        const char* first = reinterpret_cast<const char*>(state.data() + at);
        return std::string(first, strnlen(first, size));
    };
    const std::size_t preview = readLittleEndian(state, 24, 4) * readLittleEndian(state, 28, 4) * 3;
    for (std::size_t section = 32 + preview; section + 36 <= state.size();) {
        const std::string name = text(section, 32);
        const std::size_t end = std::min(section + 36 + readLittleEndian(state, section + 32, 4), std::uint64_t{state.size()});
        // The condition keeps the name and its four size bytes inside the section before they are
        // read.
        for (std::size_t variable = section + 36; variable < end && variable + 1 + state[variable] + 4 <= end;) {
            const std::size_t nameSize = state[variable];
            const std::string variableName = text(variable + 1, nameSize);
            const std::size_t data = variable + 1 + nameSize + 4;
            const std::size_t size = readLittleEndian(state, data - 4, 4);
            if (size > end - data)
                break;
            // The size tests make sure all 0x20000 bytes of work memory lie inside the variable
            // before an offset is returned.
            if (name == "DATA" && variableName == "OmniCat" && size >= 524 + 0x20000)
                return data + 524;
            if (name == "SNES" && variableName == "WRAM" && size == 0x20000)
                return data;
            variable = data + size;
        }
        section = end;
    }
    return kNotFound;
}

// Searches the whole state as text for the RAM header of a 128 KiB work memory; 11 is that
// header's length, so the result is the work memory's start plus kFieldsInWorkMemory.
std::size_t fieldsIn(const Bytes& state)
{
    const std::string text(state.begin(), state.end());
    return text.find("RAM:131072:") + 11 + kFieldsInWorkMemory;
}

// Overwrites only the field bytes, at the offset that fieldsIn finds.
Bytes withFields(Bytes state, const FieldBytes& fieldBytes)
{
    std::copy(fieldBytes.begin(), fieldBytes.end(), state.begin() + static_cast<std::ptrdiff_t>(fieldsIn(state)));
    return state;
}

// The header is "BST1", a 4-byte version, 64 characters, 512 zero bytes and the profile
// zero-padded to 16 bytes, 600 bytes in all. Pattern bytes follow up to kMercuryWorkMemory, then
// the work memory, then 90000 more pattern bytes.
Bytes bsnesMercuryState(const FieldBytes& fieldBytes, const MercuryLayout& layout)
{
    Bytes state;
    append(state, "BST1");
    appendLittleEndian(state, layout.version, 4);
    append(state, std::string(64, 'c')); // the ROM's SHA-256 in hex
    Bytes description(512, 0);
    state.insert(state.end(), description.begin(), description.end());
    Bytes profile(16, 0);
    std::copy(layout.profile.begin(), layout.profile.end(), profile.begin());
    state.insert(state.end(), profile.begin(), profile.end());
    // Padding from the end of the header to kMercuryWorkMemory puts work memory where
    // bsnesMercuryWorkMemory looks for it, measured from the start of the core state.
    const Bytes beforeWorkMemory = test::patternBytes(kMercuryWorkMemory - state.size());
    state.insert(state.end(), beforeWorkMemory.begin(), beforeWorkMemory.end());
    const Bytes workMemory = workMemoryWith(fieldBytes, layout.inPlay);
    state.insert(state.end(), workMemory.begin(), workMemory.end());
    const Bytes afterWorkMemory = test::patternBytes(90'000);
    state.insert(state.end(), afterWorkMemory.begin(), afterWorkMemory.end());
    return state;
}

// The 8-byte start and the padding of the whole state to a multiple of 8 after each block keep
// every tag on an 8-byte boundary, as retroArchCoreState expects when it rounds up. MEM follows
// the blocks in before, and END, with no data, closes the list.
Bytes retroArchBlocks(const Bytes& coreState, const std::vector<Block>& before, const std::vector<Block>& after)
{
    Bytes state;
    append(state, "RASTATE");
    state.push_back(1);
    const auto put = [&state](const Block& block) {
        append(state, block.tag);
        appendLittleEndian(state, block.data.size(), 4);
        state.insert(state.end(), block.data.begin(), block.data.end());
        state.resize((state.size() + 7) / 8 * 8, 0);
    };
    for (const Block& block : before)
        put(block);
    put({"MEM ", coreState});
    for (const Block& block : after)
        put(block);
    put({"END ", {}});
    return state;
}

// The header is "#RZIPv", the version, '#', the chunk size and the total size, 20 bytes in all.
// Each piece of up to chunkSize bytes is compressed on its own, with its compressed length first,
// so 300000 bytes give pieces of 131072, 131072 and 37856. Version 2 uses zstd and any other
// version zlib.
Bytes rzipped(const Bytes& bytes, const RzipLayout& layout)
{
    Bytes file;
    append(file, "#RZIPv");
    file.push_back(layout.version);
    file.push_back('#');
    appendLittleEndian(file, layout.chunkSize, 4);
    appendLittleEndian(file, bytes.size(), 8);
    for (std::size_t done = 0; done < bytes.size(); done += layout.chunkSize) {
        const std::size_t size = std::min<std::size_t>(layout.chunkSize, bytes.size() - done);
        Bytes chunk;
        if (layout.version == 2) {
            chunk.resize(ZSTD_compressBound(size));
            chunk.resize(ZSTD_compress(chunk.data(), chunk.size(), bytes.data() + done, size, layout.level));
        } else {
            uLongf length = compressBound(size);
            chunk.resize(length);
            compress2(chunk.data(), &length, bytes.data() + done, size, layout.level);
            chunk.resize(length);
        }
        appendLittleEndian(file, chunk.size(), 4);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

// Allocates the decoded size the header states and decodes each chunk straight into its place.
// Each chunk must fill exactly min(chunkSize, what remains), and a length past the end or a failed
// decode gives an empty result.
Bytes unrzipped(const Bytes& file)
{
    if (file.size() < 20 || std::string(file.begin(), file.begin() + 6) != "#RZIPv")
        return {};
    const std::uint8_t version = file[6];
    const std::size_t chunkSize = readLittleEndian(file, 8, 4);
    Bytes bytes(readLittleEndian(file, 12, 8));
    std::size_t at = 20;
    for (std::size_t done = 0; done < bytes.size(); done += chunkSize) {
        if (at + 4 > file.size())
            return {};
        const std::size_t length = readLittleEndian(file, at, 4);
        at += 4;
        if (at + length > file.size())
            return {};
        const std::size_t size = std::min(chunkSize, bytes.size() - done);
        if (version == 2) {
            if (ZSTD_decompress(bytes.data() + done, size, file.data() + at, length) != size)
                return {};
        } else {
            uLongf written = size;
            if (uncompress(bytes.data() + done, &written, file.data() + at, length) != Z_OK || written != size)
                return {};
        }
        at += length;
    }
    // Bytes left after the last chunk also make the file count as not decoding.
    return at == file.size() ? bytes : Bytes{};
}

// Takes the work memory's offset from the caller, such as the result of bsnesMercuryWorkMemory or
// mednafenWorkMemory.
Bytes withFieldsAt(Bytes state, std::size_t workMemory, const FieldBytes& fieldBytes)
{
    std::copy(fieldBytes.begin(), fieldBytes.end(),
              state.begin() + static_cast<std::ptrdiff_t>(workMemory + kFieldsInWorkMemory));
    return state;
}

} // namespace tovik::test
