// Whole zlib streams (RFC 1950), as RetroArch's chunks and Mesen's state
// hold them: decoded to a size known beforehand, so that a stream that would
// decode to more is refused rather than allocated, and encoded again at the
// level its header records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tovik::zlib {

// The compression level that a stream's header records (its FLEVEL bits),
// as zlib's level that writes it.
int levelOf(std::span<const std::uint8_t> stream);

// Decodes `stream` into exactly `out.size()` bytes; false when it is damaged
// or decodes to fewer or more. `used` gets how many bytes of `stream` it took.
bool decodeExactly(std::span<const std::uint8_t> stream, std::span<std::uint8_t> out, std::size_t& used);

// `bytes` as one zlib stream at `level`.
std::vector<std::uint8_t> encode(std::span<const std::uint8_t> bytes, int level);

} // namespace tovik::zlib
