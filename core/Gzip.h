// gzip streams (RFC 1952) through zlib: decoding whole with a bound on the
// decoded size, so that a stream that would decode to gigabytes is refused
// rather than allocated, and encoding again with the stream's own header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tovik::gzip {

inline bool starts(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

// What a stream records of how it was written, to write it again alike: its
// header as it stands (flags, time, system, name...), and the compression
// its XFL byte asks for.
struct Header {
    std::vector<std::uint8_t> bytes;
    int level = -1; // zlib's level; -1 its default
};

enum class Failure {
    DoesNotDecode, // not gzip, damaged, cut short, or its CRC or length is wrong
    TooLarge,      // decodes to more than the bound
};

struct Decoded {
    std::vector<std::uint8_t> bytes;
    Header header;
};

// Decodes the first member of `stream`, up to `maxSize` bytes; with
// `startOnly`, only as much as fits in maxSize, without checking the end.
std::optional<Decoded> decode(std::span<const std::uint8_t> stream, std::size_t maxSize, Failure& failure,
                              bool startOnly = false);

// `bytes` as a gzip stream with `header`.
std::vector<std::uint8_t> encode(std::span<const std::uint8_t> bytes, const Header& header);

} // namespace tovik::gzip
