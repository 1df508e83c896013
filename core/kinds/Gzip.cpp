#include "Gzip.h"

#include "game/LittleEndian.h"

#include <zlib.h>

#include <algorithm>

namespace tovik::gzip {

namespace {

constexpr std::uint8_t kHasHeaderCrc = 0x02;
constexpr std::uint8_t kHasExtra = 0x04;
constexpr std::uint8_t kHasName = 0x08;
constexpr std::uint8_t kHasComment = 0x10;
constexpr std::uint8_t kReservedFlags = 0xE0; // zlib refuses a member that sets any
constexpr std::size_t kTrailerSize = 8;       // the CRC-32 of the member's bytes and their length modulo 2^32

// The length of the member header at the start of `member`, or nothing when
// it is not a whole gzip header. `checked` refuses one that zlib's gzread
// refuses: reserved flags set, or a header CRC that does not match.
std::optional<std::size_t> headerLength(std::span<const std::uint8_t> member, bool checked)
{
    if (member.size() < 10 || !starts(member) || member[2] != 8) // 8: deflate, the only method
        return std::nullopt;
    const std::uint8_t flags = member[3];
    if (checked && (flags & kReservedFlags))
        return std::nullopt;
    std::size_t at = 10;
    if (flags & kHasExtra) {
        if (at + 2 > member.size())
            return std::nullopt;
        at += 2 + (member[at] | member[at + 1] << 8);
    }
    for (std::uint8_t text : {kHasName, kHasComment}) {
        if (!(flags & text))
            continue;
        while (at < member.size() && member[at] != 0)
            ++at;
        ++at; // the zero byte
    }
    if (flags & kHasHeaderCrc) {
        if (at + 2 > member.size())
            return std::nullopt;
        const auto crc = static_cast<std::uint32_t>(crc32(0, member.data(), static_cast<uInt>(at)));
        if (checked && (crc & 0xFFFF) != static_cast<std::uint32_t>(member[at] | member[at + 1] << 8))
            return std::nullopt;
        at += 2;
    }
    if (at > member.size())
        return std::nullopt;
    return at;
}

int levelOf(std::uint8_t xfl) { return xfl == 2 ? 9 : xfl == 4 ? 1 : Z_DEFAULT_COMPRESSION; }

// decode() with a raw inflater, reset for each member.
std::optional<Decoded> decodeMembers(z_stream& z, std::span<const std::uint8_t> file, std::size_t maxSize,
                                     Failure& failure, bool startOnly)
{
    Decoded decoded;
    std::vector<std::uint8_t>& out = decoded.bytes; // its size is the room; `filled` bytes of it are decoded
    std::size_t filled = 0;
    // One byte past the bound, so that a stream of exactly maxSize bytes ends within the room.
    const std::size_t room = startOnly ? maxSize : maxSize + 1;
    const auto decodedSoFar = [&]() {
        out.resize(filled);
        return std::optional(std::move(decoded));
    };
    std::size_t at = 0;
    do {
        const auto member = file.subspan(at);
        const std::optional<std::size_t> header = headerLength(member, !startOnly);
        if (!header)
            return std::nullopt;
        if (at == 0) {
            decoded.layout.header.assign(member.begin(), member.begin() + static_cast<std::ptrdiff_t>(*header));
            decoded.layout.level = levelOf(member[8]);
        }
        if (inflateReset(&z) != Z_OK)
            return std::nullopt;
        z.next_in = const_cast<Bytef*>(member.data() + *header);
        z.avail_in = static_cast<uInt>(member.size() - *header);
        const std::size_t memberStart = filled;
        int status = Z_OK;
        // Decoded a piece at a time into room that doubles, so that a bomb
        // stops at the bound and many small members cost only their bytes.
        while (status == Z_OK) {
            if (filled == out.size()) {
                if (filled >= room) {
                    if (startOnly)
                        return decodedSoFar();
                    failure = Failure::TooLarge;
                    return std::nullopt;
                }
                out.resize(std::min(room, std::max<std::size_t>(2 * filled, 65536)));
            }
            z.next_out = out.data() + filled;
            z.avail_out = static_cast<uInt>(out.size() - filled);
            status = inflate(&z, Z_NO_FLUSH);
            filled = out.size() - z.avail_out;
            if (status == Z_BUF_ERROR && z.avail_in == 0)
                break; // cut short
        }
        if (filled > maxSize) {
            failure = Failure::TooLarge;
            return std::nullopt;
        }
        const std::size_t trailer = at + (member.size() - z.avail_in);
        if (startOnly && (status != Z_STREAM_END || file.size() - trailer < kTrailerSize))
            return status == Z_STREAM_END || status == Z_BUF_ERROR ? decodedSoFar() : std::nullopt;
        if (status != Z_STREAM_END || file.size() - trailer < kTrailerSize)
            return std::nullopt;
        if (!startOnly) {
            const std::size_t memberSize = filled - memberStart;
            const auto crc = static_cast<std::uint32_t>(crc32(0, out.data() + memberStart, static_cast<uInt>(memberSize)));
            if (littleEndian32(file, trailer) != crc || littleEndian32(file, trailer + 4) != static_cast<std::uint32_t>(memberSize))
                return std::nullopt;
        }
        at = trailer + kTrailerSize;
    } while (starts(file.subspan(at)));
    decoded.layout.trailing.assign(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
    return decodedSoFar();
}

} // namespace

std::optional<Decoded> decode(std::span<const std::uint8_t> file, std::size_t maxSize, Failure& failure,
                              bool startOnly)
{
    failure = Failure::DoesNotDecode;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) // raw deflate: the headers are read above
        return std::nullopt;
    std::optional<Decoded> decoded = decodeMembers(z, file, maxSize, failure, startOnly);
    inflateEnd(&z);
    return decoded;
}

std::vector<std::uint8_t> encode(std::span<const std::uint8_t> bytes, const Layout& layout)
{
    std::vector<std::uint8_t> file = layout.header;
    z_stream z{};
    deflateInit2(&z, layout.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const std::size_t start = file.size();
    file.resize(start + deflateBound(&z, static_cast<uLong>(bytes.size())));
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = file.data() + start;
    z.avail_out = static_cast<uInt>(file.size() - start);
    deflate(&z, Z_FINISH);
    file.resize(file.size() - z.avail_out);
    deflateEnd(&z);
    appendLittleEndian(file, crc32(0, bytes.data(), static_cast<uInt>(bytes.size())), 4);
    appendLittleEndian(file, bytes.size(), 4);
    file.insert(file.end(), layout.trailing.begin(), layout.trailing.end());
    return file;
}

} // namespace tovik::gzip
