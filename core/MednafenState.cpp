#include "MednafenState.h"

#include <algorithm>
#include <optional>
#include <span>

namespace tovik::mednafen {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kSectionNameSize = 32;
constexpr std::uint32_t kBigEndianMark = 0x80000000;
// The bsnes 0.59 state in OmniCat: "BST1", a version, a CRC and a
// 512-byte description, then work memory.
constexpr std::string_view kBsnesMark = "BST1";
constexpr std::uint32_t kBsnesVersion = 4;
constexpr std::size_t kBsnesHeaderSize = 524;

bool startsWithMagic(std::span<const std::uint8_t> bytes)
{
    return startsWithText(bytes, kMagic) || startsWithText(bytes, kOlderMagic);
}

// Whether a name padded with zero bytes is `name`, as mednafen compares them.
bool named(std::span<const std::uint8_t> padded, std::string_view name)
{
    return startsWithText(padded, name) && (padded.size() == name.size() || padded[name.size()] == 0);
}

// The data of variable `name` in a section's bytes; nothing when it is not
// there, or when a variable runs past the section, with `pastEnd` set.
std::optional<std::span<const std::uint8_t>> variable(std::span<const std::uint8_t> section, std::string_view name,
                                                      bool& pastEnd)
{
    for (std::size_t at = 0; at < section.size();) {
        const std::size_t nameSize = section[at];
        const std::size_t sizeAt = at + 1 + nameSize;
        if (sizeAt > section.size() || section.size() - sizeAt < 4) {
            pastEnd = true;
            return std::nullopt;
        }
        const std::size_t size = littleEndian32(section, sizeAt);
        const std::size_t data = sizeAt + 4;
        if (size > section.size() - data) {
            pastEnd = true;
            return std::nullopt;
        }
        if (nameSize == name.size() && startsWithText(section.subspan(at + 1), name))
            return section.subspan(data, size);
        at = data + size;
    }
    return std::nullopt;
}

std::optional<std::size_t> findWorkMemory(std::span<const std::uint8_t> state, Damage& damage)
{
    damage = Damage::LengthPastEnd;
    if (state.size() < kHeaderSize || !startsWithMagic(state))
        return std::nullopt;
    if (littleEndian32(state, 16) < kOldestVersion) {
        damage = Damage::OtherVersion;
        return std::nullopt;
    }
    // Work memory is bytes: the big-endian mark does not move or turn them.
    const std::size_t length = littleEndian32(state, 20) & ~kBigEndianMark;
    const std::uint64_t pixels = std::uint64_t{littleEndian32(state, 24)} * littleEndian32(state, 28);
    if (length > state.size() || length < kHeaderSize || pixels > (length - kHeaderSize) / 3)
        return std::nullopt;
    const std::size_t preview = static_cast<std::size_t>(pixels) * 3;
    const std::span<const std::uint8_t> sections = state.first(length);
    bool snesModule = false; // a section of the snes or snes_faust module
    bool pastEnd = false;
    for (std::size_t at = kHeaderSize + preview; at < length;) {
        if (length - at < kSectionNameSize + 4)
            return std::nullopt;
        const std::size_t size = littleEndian32(sections, at + kSectionNameSize);
        const std::size_t data = at + kSectionNameSize + 4;
        if (size > length - data)
            return std::nullopt;
        const auto name = sections.subspan(at, kSectionNameSize);
        const auto section = sections.subspan(data, size);
        if (named(name, "SNES")) {
            snesModule = true;
            const auto workMemory = variable(section, "WRAM", pastEnd);
            if (pastEnd)
                return std::nullopt;
            if (workMemory && workMemory->size() == kWorkMemorySize) {
                damage = Damage::None;
                return static_cast<std::size_t>(workMemory->data() - state.data());
            }
        } else if (named(name, "DATA")) {
            snesModule = true;
            const auto bsnes = variable(section, "OmniCat", pastEnd);
            if (pastEnd)
                return std::nullopt;
            if (bsnes && bsnes->size() >= kBsnesHeaderSize + kWorkMemorySize && startsWithText(*bsnes, kBsnesMark)) {
                if (littleEndian32(*bsnes, 4) != kBsnesVersion) {
                    damage = Damage::OtherVersion;
                    return std::nullopt;
                }
                damage = Damage::None;
                return static_cast<std::size_t>(bsnes->data() - state.data()) + kBsnesHeaderSize;
            }
        }
        at = data + size;
    }
    // Without a section of either module, it is the state of another console.
    damage = snesModule ? Damage::NoWorkMemory : Damage::OtherSystem;
    return std::nullopt;
}

} // namespace

const StateFormat& format()
{
    static const StateFormat format{startsWithMagic, findWorkMemory};
    return format;
}

} // namespace tovik::mednafen
