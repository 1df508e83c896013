// gzip files (RFC 1952) through zlib, read as zlib's gzread reads them, which
// both Snes9x and mednafen load their states with: every member one after
// another as one stream, and bytes after the last member that do not start
// another one skipped. Decoded whole with a bound on the decoded size, so that
// a stream that would decode to gigabytes is refused rather than allocated;
// encoded again as one member with the first member's header, and the skipped
// bytes after it, so that a save writes back the whole state and all it had.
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

// What a file records of how it was written, to write it again alike: its
// first member's header as it stands (flags, time, system, name...), the
// compression its XFL byte asks for, and the bytes after the last member.
struct Layout {
    std::vector<std::uint8_t> header;
    int level = -1; // zlib's level; -1 its default
    std::vector<std::uint8_t> trailing;
};

enum class Failure {
    DoesNotDecode, // not gzip, damaged, cut short, a wrong CRC or length, a header with reserved flags set
    TooLarge,      // decodes to more than the bound
};

struct Decoded {
    std::vector<std::uint8_t> bytes; // every member's, one after another
    Layout layout;
};

// Decodes every member of `file`, up to `maxSize` bytes in all; with
// `startOnly`, only as much as fits in maxSize, or as the bytes given hold,
// without checking the ends.
std::optional<Decoded> decode(std::span<const std::uint8_t> file, std::size_t maxSize, Failure& failure,
                              bool startOnly = false);

// `bytes` as a gzip file of `layout`: one member, then layout.trailing.
std::vector<std::uint8_t> encode(std::span<const std::uint8_t> bytes, const Layout& layout);

} // namespace tovik::gzip
