#include "EmulatorStates.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace tovik::test {

namespace {

constexpr std::size_t kFieldsInWorkMemory = 0xF340;
constexpr std::size_t kInUseInWorkMemory = 0xF3E5;

void append(Bytes& bytes, const std::string& text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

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
