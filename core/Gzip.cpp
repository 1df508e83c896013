/*
 * Reads a gzip stream's header by hand, then inflates its raw deflate data through zlib in pieces
 * of at most 64 KiB so that the decoded size never passes the caller's bound, and checks the
 * trailer's CRC-32 and length. encode deflates again behind the header bytes that decode kept, at
 * the level the XFL byte asked for, and appends a new trailer, so a stream decoded and encoded
 * keeps its name, time and flags.
 */
#include "Gzip.h"

#include "LittleEndian.h"

#include <zlib.h>

#include <algorithm>

namespace tovik::gzip {

namespace {

// Bits of the FLG byte, the header's fourth byte, saying which optional fields follow the ten
// fixed bytes, in the order extra, name, comment, header CRC.
constexpr std::uint8_t kHasCrc = 0x02;
constexpr std::uint8_t kHasExtra = 0x04;
constexpr std::uint8_t kHasName = 0x08;
constexpr std::uint8_t kHasComment = 0x10;

// The length of the header at the start of `stream`, or nothing when it is
// not a whole gzip header.
std::optional<std::size_t> headerLength(std::span<const std::uint8_t> stream)
{
    if (stream.size() < 10 || !starts(stream) || stream[2] != 8) // 8: deflate, the only method
        return std::nullopt;
    const std::uint8_t flags = stream[3];
    std::size_t at = 10;
    if (flags & kHasExtra) {
        if (at + 2 > stream.size())
            return std::nullopt;
        // The extra field is a two-byte little-endian length, then that many bytes: length bytes
        // 05 00 at offset 10 move `at` to 17. It may run past the end, which the check below
        // catches.
        at += 2 + (stream[at] | stream[at + 1] << 8);
    }
    for (std::uint8_t text : {kHasName, kHasComment}) {
        if (!(flags & text))
            continue;
        while (at < stream.size() && stream[at] != 0)
            ++at;
        // Steps over the terminator even when the loop stopped at the end, leaving `at` past the
        // size, so that a name or comment with no zero byte is refused below.
        ++at; // the zero byte
    }
    if (flags & kHasCrc)
        at += 2;
    if (at > stream.size())
        return std::nullopt;
    return at;
}

// XFL 2 asks for the slowest, best compression and 4 for the fastest; any other value gets zlib's
// default.
int levelOf(std::uint8_t xfl) { return xfl == 2 ? 9 : xfl == 4 ? 1 : Z_DEFAULT_COMPRESSION; }


} // namespace

std::optional<Decoded> decode(std::span<const std::uint8_t> stream, std::size_t maxSize, Failure& failure,
                              bool startOnly)
{
    failure = Failure::DoesNotDecode;
    const std::optional<std::size_t> header = headerLength(stream);
    if (!header)
        return std::nullopt;
    Decoded decoded;
    decoded.header.bytes.assign(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(*header));
    decoded.header.level = levelOf(stream[8]);

    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) // raw deflate: the header is read above
        return std::nullopt;
    z.next_in = const_cast<Bytef*>(stream.data() + *header);
    z.avail_in = static_cast<uInt>(stream.size() - *header);
    int status = Z_OK;
    // Decoded a piece at a time, so that a bomb stops at the bound.
    while (status == Z_OK) {
        const std::size_t done = decoded.bytes.size();
        if (done >= maxSize) {
            // Reaching the bound ends a startOnly decode with what it has; otherwise the stream is
            // refused as TooLarge, since its end was never seen.
            failure = startOnly ? failure : Failure::TooLarge;
            break;
        }
        decoded.bytes.resize(std::min(maxSize, done + 65536));
        z.next_out = decoded.bytes.data() + done;
        z.avail_out = static_cast<uInt>(decoded.bytes.size() - done);
        status = inflate(&z, Z_NO_FLUSH);
        decoded.bytes.resize(decoded.bytes.size() - z.avail_out);
        // zlib cannot go on because all input is used, yet the stream has not ended.
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            break; // cut short
    }
    // Where the deflate data ended, which is where the eight-byte trailer should start.
    const std::size_t used = *header + (stream.size() - *header - z.avail_in);
    inflateEnd(&z);
    if (startOnly)
        return status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR ? std::optional(decoded) : std::nullopt;
    if (status != Z_STREAM_END)
        return std::nullopt;

    // The trailer: the CRC-32 of the decoded bytes and their length modulo 2^32.
    if (used + 8 > stream.size())
        return std::nullopt;
    const auto crc = static_cast<std::uint32_t>(crc32(0, decoded.bytes.data(), static_cast<uInt>(decoded.bytes.size())));
    if (littleEndian32(stream, used) != crc || littleEndian32(stream, used + 4) != static_cast<std::uint32_t>(decoded.bytes.size()))
        return std::nullopt;
    return decoded;
}

std::vector<std::uint8_t> encode(std::span<const std::uint8_t> bytes, const Header& header)
{
    std::vector<std::uint8_t> stream = header.bytes;
    z_stream z{};
    deflateInit2(&z, header.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const std::size_t start = stream.size();
    stream.resize(start + deflateBound(&z, static_cast<uLong>(bytes.size())));
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = stream.data() + start;
    z.avail_out = static_cast<uInt>(stream.size() - start);
    deflate(&z, Z_FINISH);
    stream.resize(stream.size() - z.avail_out);
    deflateEnd(&z);
    appendLittleEndian(stream, crc32(0, bytes.data(), static_cast<uInt>(bytes.size())), 4);
    appendLittleEndian(stream, bytes.size(), 4);
    return stream;
}

} // namespace tovik::gzip
