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

// A variable's data: where it starts in its section, and its size.
struct Variable {
    std::size_t at = 0;
    std::size_t size = 0;
};

// The data of variable `name` in a section; nothing when it is not there, or
// when a variable runs past the section, with `pastEnd` set.
std::optional<Variable> variable(const StateBytes& section, std::string_view name, bool& pastEnd)
{
    for (std::size_t at = 0; at < section.size();) {
        const std::size_t nameSize = section.byte(at);
        const std::size_t sizeAt = at + 1 + nameSize;
        if (sizeAt > section.size() || section.size() - sizeAt < 4) {
            pastEnd = true;
            return std::nullopt;
        }
        const std::size_t size = section.littleEndian32(sizeAt);
        const std::size_t data = sizeAt + 4;
        if (size > section.size() - data) {
            pastEnd = true;
            return std::nullopt;
        }
        if (nameSize == name.size() && startsWithText(section.bytes(at + 1, nameSize), name))
            return Variable{data, size};
        at = data + size;
    }
    return std::nullopt;
}

std::optional<std::size_t> findWorkMemory(const StateBytes& state, Damage& damage)
{
    damage = Damage::LengthPastEnd;
    if (state.size() < kHeaderSize)
        return std::nullopt;
    const StatePiece header = state.bytes(0, kHeaderSize);
    if (!startsWithMagic(header))
        return std::nullopt;
    if (littleEndian32(header, 16) < kOldestVersion) {
        damage = Damage::OtherVersion;
        return std::nullopt;
    }
    // Work memory is bytes: the big-endian mark does not move or turn them.
    const std::size_t length = littleEndian32(header, 20) & ~kBigEndianMark;
    const std::uint64_t pixels = std::uint64_t{littleEndian32(header, 24)} * littleEndian32(header, 28);
    if (length > state.size() || length < kHeaderSize || pixels > (length - kHeaderSize) / 3)
        return std::nullopt;
    const std::size_t preview = static_cast<std::size_t>(pixels) * 3;
    bool snesModule = false; // a section of the snes or snes_faust module
    bool pastEnd = false;
    for (std::size_t at = kHeaderSize + preview; at < length;) {
        if (length - at < kSectionNameSize + 4)
            return std::nullopt;
        const StatePiece name = state.bytes(at, kSectionNameSize + 4);
        const std::size_t size = littleEndian32(name, kSectionNameSize);
        const std::size_t data = at + kSectionNameSize + 4;
        if (size > length - data)
            return std::nullopt;
        const StateBytes section = state.part(data, size);
        if (named(std::span(name).first(kSectionNameSize), "SNES")) {
            snesModule = true;
            const std::optional<Variable> workMemory = variable(section, "WRAM", pastEnd);
            if (pastEnd)
                return std::nullopt;
            if (workMemory && workMemory->size == kWorkMemorySize) {
                damage = Damage::None;
                return data + workMemory->at;
            }
        } else if (named(std::span(name).first(kSectionNameSize), "DATA")) {
            snesModule = true;
            const std::optional<Variable> bsnes = variable(section, "OmniCat", pastEnd);
            if (pastEnd)
                return std::nullopt;
            if (bsnes && bsnes->size >= kBsnesHeaderSize + kWorkMemorySize) {
                const StatePiece bsnesHeader = section.bytes(bsnes->at, 8);
                if (startsWithText(bsnesHeader, kBsnesMark)) {
                    if (littleEndian32(bsnesHeader, 4) != kBsnesVersion) {
                        damage = Damage::OtherVersion;
                        return std::nullopt;
                    }
                    damage = Damage::None;
                    return data + bsnes->at + kBsnesHeaderSize;
                }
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
