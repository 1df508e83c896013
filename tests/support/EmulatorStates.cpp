#include "EmulatorStates.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace tovik::test {

namespace {

constexpr std::size_t kFieldsInWorkMemory = 0xF340;
constexpr std::size_t kInUseInWorkMemory = 0xF3E5;

void append(Bytes& bytes, const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

std::uint64_t lowFirst(const Bytes& bytes, std::size_t at, int size)
{
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
    return value;
}

void appendLowFirst(Bytes& bytes, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool startsWith(const Bytes& bytes, std::size_t at, std::string_view text)
{
    return at + text.size() <= bytes.size() && std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

// One zlib stream that must decode to exactly `size` bytes.
bool inflateExactly(const std::uint8_t* stream, std::size_t streamSize, std::uint8_t* out, std::size_t size)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(stream);
    z.avail_in = static_cast<uInt>(streamSize);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(size);
    const int status = inflate(&z, Z_FINISH);
    const bool whole = status == Z_STREAM_END && z.avail_out == 0 && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

void block(Bytes& state, const std::string& name, const Bytes& data)
{
    if (data.size() <= 999999) {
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

} // namespace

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
    Bytes workMemory = test::patternBytes(0x20000);
    std::copy(fieldBytes.begin(), fieldBytes.end(), workMemory.begin() + kFieldsInWorkMemory);
    workMemory[kInUseInWorkMemory] = layout.inPlay ? 0xAA : 0;
    workMemory[kInUseInWorkMemory + 1] = layout.inPlay ? 0x55 : 0;
    block(state, "RAM", workMemory);
    block(state, "SRA", test::patternBytes(0x2000));
    block(state, "FIL", test::patternBytes(16));
    return state;
}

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

Bytes gunzipped(const Bytes& stream)
{
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    Bytes out;
    int status = Z_OK;
    while (status == Z_OK) {
        const std::size_t done = out.size();
        out.resize(done + 256 * 1024);
        z.next_out = out.data() + done;
        z.avail_out = static_cast<uInt>(out.size() - done);
        status = inflate(&z, Z_NO_FLUSH);
        out.resize(out.size() - z.avail_out);
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? out : Bytes{};
}

Bytes unrzipped(const Bytes& file)
{
    constexpr std::size_t kHeaderSize = 20;
    if (file.size() < kHeaderSize || !startsWith(file, 0, "#RZIPv\x01#"))
        return {};
    const std::size_t chunkSize = lowFirst(file, 8, 4);
    const std::uint64_t total = lowFirst(file, 12, 8);
    if (chunkSize == 0 || total > (std::uint64_t{1} << 30))
        return {};
    Bytes decoded(total);
    std::size_t at = kHeaderSize;
    for (std::size_t done = 0; done < total; done += chunkSize) {
        if (at + 4 > file.size())
            return {};
        const std::size_t streamSize = lowFirst(file, at, 4);
        at += 4;
        if (streamSize > file.size() - at)
            return {};
        const std::size_t size = std::min<std::size_t>(chunkSize, total - done);
        if (!inflateExactly(file.data() + at, streamSize, decoded.data() + done, size))
            return {};
        at += streamSize;
    }
    return at == file.size() ? decoded : Bytes{};
}

Bytes rzipped(const Bytes& decoded, std::uint32_t chunkSize)
{
    Bytes file;
    append(file, "#RZIPv\x01#");
    appendLowFirst(file, chunkSize, 4);
    appendLowFirst(file, decoded.size(), 8);
    for (std::size_t done = 0; done < decoded.size(); done += chunkSize) {
        const std::size_t size = std::min<std::size_t>(chunkSize, decoded.size() - done);
        uLongf streamSize = compressBound(static_cast<uLong>(size));
        Bytes stream(streamSize);
        // Level 6, as RetroArch's own chunks are.
        compress2(stream.data(), &streamSize, decoded.data() + done, static_cast<uLong>(size), 6);
        appendLowFirst(file, streamSize, 4);
        file.insert(file.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(streamSize));
    }
    return file;
}

Bytes retroArchDecoded(const Bytes& file)
{
    return startsWith(file, 0, "#RZIPv") ? unrzipped(file) : file;
}

std::size_t retroArchCoreState(const Bytes& decoded)
{
    if (!startsWith(decoded, 0, "RASTATE\x01"))
        return kNotFound;
    for (std::size_t at = 8; at + 8 <= decoded.size();) {
        const std::size_t size = lowFirst(decoded, at + 4, 4);
        if (startsWith(decoded, at, "MEM "))
            return size <= decoded.size() - at - 8 ? at + 8 : kNotFound;
        if (startsWith(decoded, at, "END "))
            break;
        at = (at + 8 + size + 7) / 8 * 8;
    }
    return kNotFound;
}

std::size_t bsnesMercuryWorkMemory(const Bytes& decoded)
{
    const std::size_t core = retroArchCoreState(decoded);
    if (core == kNotFound || !startsWith(decoded, core, "BST1")
        || core + kBsnesMercuryWorkMemory + 0x20000 > decoded.size())
        return kNotFound;
    return core + kBsnesMercuryWorkMemory;
}

std::size_t mednafenWorkMemory(const Bytes& state)
{
    if (state.size() < 32 || !startsWith(state, 0, "MDFNSVST"))
        return kNotFound;
    const auto text = [&](std::size_t at, std::size_t size) {
        const char* first = reinterpret_cast<const char*>(state.data() + at);
        return std::string(first, strnlen(first, size));
    };
    const std::size_t preview = lowFirst(state, 24, 4) * lowFirst(state, 28, 4) * 3;
    for (std::size_t section = 32 + preview; section + 36 <= state.size();) {
        const std::string name = text(section, 32);
        const std::size_t end = std::min(section + 36 + lowFirst(state, section + 32, 4), std::uint64_t{state.size()});
        for (std::size_t variable = section + 36; variable < end && variable + 1 + state[variable] + 4 <= end;) {
            const std::size_t nameSize = state[variable];
            const std::string variableName = text(variable + 1, nameSize);
            const std::size_t data = variable + 1 + nameSize + 4;
            const std::size_t size = lowFirst(state, data - 4, 4);
            if (size > end - data)
                break;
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

std::size_t fieldsIn(const Bytes& state)
{
    const std::string text(state.begin(), state.end());
    return text.find("RAM:131072:") + 11 + kFieldsInWorkMemory;
}

Bytes withFields(Bytes state, const FieldBytes& fieldBytes)
{
    std::copy(fieldBytes.begin(), fieldBytes.end(), state.begin() + static_cast<std::ptrdiff_t>(fieldsIn(state)));
    return state;
}

} // namespace tovik::test
