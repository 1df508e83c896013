/*
 * Recognises Snes9x states by their magic, and finds work memory by walking the named blocks after
 * the start line. findWorkMemory checks the magic, the four-digit version and the newline, and
 * refuses versions above kNewestVersion. It then steps block by block by each header's length
 * until it reaches block RAM. origin parses the same version again, only to name a newer one in a
 * refusal. format() bundles the three functions.
 */
#include "Snes9xState.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

namespace tovik::snes9x {

namespace {

constexpr std::size_t kStartSize = kMagic.size() + 5; // the version's 4 digits and a newline
// A header is a 3-letter name, ':', six characters of length and ':', which is 3 + 1 + 6 + 1 = 11
// bytes.
constexpr std::size_t kBlockHeaderSize = 11;

bool isDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

bool startsWithMagic(std::span<const std::uint8_t> bytes) { return startsWithText(bytes, kMagic); }

// The length that a block header gives.
std::optional<std::size_t> blockLength(std::span<const std::uint8_t> header)
{
    if (header[3] != ':' || header[10] != ':')
        return std::nullopt;
    // For example, "RAM:131072:" gives 131072, which is kWorkMemorySize.
    if (std::all_of(header.begin() + 4, header.begin() + 10, isDigit)) {
        std::size_t length = 0;
        for (std::size_t i = 4; i < 10; ++i)
            length = length * 10 + static_cast<std::size_t>(header[i] - '0');
        return length;
    }
    // In the long form, "--" is followed by four big-endian bytes, so 00 10 00 00 gives 1048576.
    if (header[4] == '-' && header[5] == '-')
        return static_cast<std::size_t>(header[6]) << 24 | static_cast<std::size_t>(header[7]) << 16
            | static_cast<std::size_t>(header[8]) << 8 | header[9];
    return std::nullopt;
}

std::optional<std::size_t> findWorkMemory(const StateBytes& state, Damage& damage)
{
    // Every early return below reports LengthPastEnd unless damage is changed first.
    damage = Damage::LengthPastEnd;
    if (state.size() < kStartSize)
        return std::nullopt;
    const StatePiece start = state.bytes(0, kStartSize);
    if (!startsWithMagic(start) || start[kStartSize - 1] != '\n'
        || !std::all_of(start.begin() + kMagic.size(), start.begin() + kStartSize - 1, isDigit))
        return std::nullopt;
    int version = 0;
    for (std::size_t i = kMagic.size(); i < kStartSize - 1; ++i)
        version = version * 10 + (start[i] - '0');
    if (version > kNewestVersion) {
        damage = Damage::NewerVersion;
        return std::nullopt;
    }
    for (std::size_t at = kStartSize; at + kBlockHeaderSize <= state.size();) {
        const StatePiece header = state.bytes(at, kBlockHeaderSize);
        const std::optional<std::size_t> length = blockLength(header);
        const std::size_t data = at + kBlockHeaderSize;
        // The length is checked against the bytes left after the header, so data + length can
        // neither overflow nor run past the end.
        if (!length || *length > state.size() - data)
            return std::nullopt;
        if (startsWithText(header, "RAM")) {
            // A RAM block of any other size does not count as work memory, and leaving the loop
            // reports NoWorkMemory.
            if (*length != kWorkMemorySize)
                break;
            damage = Damage::None;
            return data;
        }
        at = data + *length;
    }
    // This is also reached when fewer than 11 bytes remain after the last block.
    damage = Damage::NoWorkMemory;
    return std::nullopt;
}

// The version of a state newer than Tovik knows, without its leading zeros.
std::optional<StateOrigin> origin(const StateBytes& state)
{
    if (state.size() < kStartSize)
        return std::nullopt;
    const StatePiece start = state.bytes(0, kStartSize);
    if (!std::all_of(start.begin() + kMagic.size(), start.begin() + kStartSize - 1, isDigit))
        return std::nullopt;
    int version = 0;
    for (std::size_t i = kMagic.size(); i < kStartSize - 1; ++i)
        version = version * 10 + (start[i] - '0');
    // A version Tovik reads names nothing. Parsing as a number drops leading zeros, so "0015" is
    // reported as "15".
    if (version <= kNewestVersion)
        return std::nullopt;
    return StateOrigin{"Snes9x", std::to_string(version)};
}

} // namespace

const StateFormat& format()
{
    static const StateFormat format{startsWithMagic, findWorkMemory, origin};
    return format;
}

} // namespace tovik::snes9x
