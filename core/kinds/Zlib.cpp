#include "Zlib.h"

#include <zlib.h>

#include <new>

namespace tovik::zlib {

int levelOf(std::span<const std::uint8_t> stream)
{
    if (stream.size() < 2)
        return Z_DEFAULT_COMPRESSION;
    constexpr int kLevels[] = {1, 5, Z_DEFAULT_COMPRESSION, 9}; // fastest, fast, default, best
    return kLevels[stream[1] >> 6];
}

bool decodeExactly(std::span<const std::uint8_t> stream, std::span<std::uint8_t> out, std::size_t& used)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // With no room past `out`, a stream of more bytes stops short of its end.
    const int status = inflate(&z, Z_FINISH);
    used = stream.size() - z.avail_in;
    const bool whole = status == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    return whole;
}

std::vector<std::uint8_t> encode(std::span<const std::uint8_t> bytes, int level)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> stream(size);
    if (compress2(stream.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), level) != Z_OK)
        throw std::bad_alloc(); // with room enough and a valid level, zlib fails only for want of memory
    stream.resize(size);
    return stream;
}

} // namespace tovik::zlib
