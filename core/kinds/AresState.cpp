#include "AresState.h"

#include <algorithm>
#include <string>

namespace tovik::ares {

namespace {

bool isVersionLetter(std::uint8_t byte) { return (byte >= '0' && byte <= '9') || byte == '.'; }

// The version text, as far as `bytes` hold it: digits and dots, then zeros
// to the end of its 16 bytes; nothing when it is not so.
std::optional<std::string_view> versionText(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() <= kVersionAt)
        return std::nullopt;
    const auto field = bytes.subspan(kVersionAt, std::min(kVersionSize, bytes.size() - kVersionAt));
    const auto end = std::find_if_not(field.begin(), field.end(), isVersionLetter);
    if (end == field.begin() || std::any_of(end, field.end(), [](std::uint8_t byte) { return byte != 0; }))
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(field.data()), static_cast<std::size_t>(end - field.begin()));
}

bool startsAsState(std::span<const std::uint8_t> bytes)
{
    return startsWithText(bytes, kMark) && bytes.size() > kSynchronizeAt && bytes[kSynchronizeAt] <= 1
        && versionText(bytes).has_value();
}

// The save-memory sizes that a cartridge has: none, or 1 KiB shifted by the
// ROM header's size byte up to 256 KiB. This game's 8 KiB comes first.
constexpr std::array<std::size_t, 10> kSaveMemorySizes = {8192, 0, 1024, 2048, 4096, 16384, 32768, 65536, 131072, 262144};

std::optional<std::size_t> findWorkMemory(const StateBytes& state, Damage& damage)
{
    damage = Damage::LengthPastEnd;
    if (state.size() < kHeaderSize)
        return std::nullopt;
    const StatePiece header = state.bytes(0, kHeaderSize);
    const std::optional<std::string_view> version = versionText(header);
    if (!startsAsState(header) || !version)
        return std::nullopt;
    if (std::find(kVersions.begin(), kVersions.end(), *version) == kVersions.end()) {
        damage = Damage::OtherVersion;
        return std::nullopt;
    }
    std::optional<std::size_t> found;
    for (const std::size_t saveMemory : kSaveMemorySizes) {
        const std::size_t workMemory = kSaveMemoryAt + saveMemory + kSaveMemoryToWorkMemory;
        if (workMemory + kWorkMemorySize > state.size())
            continue;
        const std::uint64_t frequency = littleEndian64(state.bytes(workMemory - kFrequencyBeforeWorkMemory, 8), 0);
        if (frequency != kNtscFrequency && frequency != kPalFrequency)
            continue;
        if (found) { // two places fit: not certain
            damage = Damage::NoWorkMemory;
            return std::nullopt;
        }
        found = workMemory;
    }
    damage = found ? Damage::None : Damage::NoWorkMemory;
    return found;
}

std::optional<StateOrigin> origin(const StateBytes& state)
{
    const StatePiece head = state.head();
    const std::optional<std::string_view> version = versionText(head);
    if (!version || std::find(kVersions.begin(), kVersions.end(), *version) != kVersions.end())
        return std::nullopt;
    return StateOrigin{"ares", std::string(*version)};
}

} // namespace

const StateFormat& format()
{
    static const StateFormat format{startsAsState, findWorkMemory, origin};
    return format;
}

} // namespace tovik::ares
