#include "MesenState.h"

#include "Zlib.h"

#include <algorithm>
#include <any>
#include <optional>
#include <span>
#include <string>

namespace tovik::mesen {

namespace {

// Mesen-S, before Mesen 2, wrote "MSS" too, in a layout of its own; Mesen 2
// tells its states apart by the version, as here.
constexpr std::uint32_t kNewestMesenS = 0x10000;
constexpr std::size_t kHashSize = 40; // in layout 3 only
constexpr std::size_t kScreenshotHeaderSize = 20;
constexpr std::uint8_t kCompressed = 1; // Mesen reads any other byte as a body that stands as it is

// What encode() needs besides the body.
struct Wrapping {
    std::vector<std::uint8_t> before; // the header, screenshot and name, as they were
    std::uint8_t flag = kCompressed;
    int level = 1;                   // Mesen's own
    std::vector<std::uint8_t> after; // whatever followed the compressed body
};

// Where the body starts in `file`, after a header that Tovik reads; or
// nothing, with `damage` set. Every length is checked against what is left.
std::optional<std::size_t> bodyStart(std::span<const std::uint8_t> file, Damage& damage)
{
    damage = Damage::LengthPastEnd;
    std::size_t at = kMagic.size() + 8;
    const auto skip = [&](std::uint64_t size) {
        if (size > file.size() - at)
            return false;
        at += static_cast<std::size_t>(size);
        return true;
    };
    const auto number = [&](std::uint32_t& value) {
        if (file.size() - at < 4)
            return false;
        value = littleEndian32(file, at);
        at += 4;
        return true;
    };
    if (file.size() < at)
        return std::nullopt;
    const std::uint32_t emulatorVersion = littleEndian32(file, kMagic.size());
    const std::uint32_t version = littleEndian32(file, kMagic.size() + 4);
    if (emulatorVersion <= kNewestMesenS || version < kOldestVersion) {
        damage = Damage::OtherVersion;
        return std::nullopt;
    }
    if (version > kNewestVersion) {
        damage = Damage::NewerVersion;
        return std::nullopt;
    }
    std::uint32_t console = 0;
    if ((version == 3 && !skip(kHashSize)) || !number(console))
        return std::nullopt;
    if (console != kThisConsole) {
        damage = Damage::OtherSystem;
        return std::nullopt;
    }
    std::uint32_t nameSize = 0;
    if (file.size() - at < kScreenshotHeaderSize || !skip(kScreenshotHeaderSize + littleEndian32(file, at + 16))
        || !number(nameSize) || !skip(nameSize) || at == file.size())
        return std::nullopt;
    damage = Damage::None;
    return at;
}

// Mesen's own version, which the file gives as major, minor and revision,
// a byte each: Mesen-S's up to 1.0.0, Mesen 2's after.
StateOrigin origin(std::span<const std::uint8_t> file)
{
    const std::uint32_t version = littleEndian32(file, kMagic.size());
    return StateOrigin{version <= kNewestMesenS ? "Mesen-S" : "Mesen",
                       std::to_string(version >> 16) + "." + std::to_string(version >> 8 & 0xFF) + "."
                           + std::to_string(version & 0xFF)};
}

class MesenFile final : public Container {
public:
    DiskWay diskWay() const override { return DiskWay::ReplaceWhole; }

    bool holds(std::span<const std::uint8_t> head, const StateFormat&) const override
    {
        return startsWithText(head, kMagic);
    }

    Outcome decode(const FileReader& file, Image& image) const override
    {
        std::vector<std::uint8_t> bytes;
        if (Outcome read = readWholeState(file, bytes); !read.ok())
            return read;
        Damage damage = Damage::None;
        const std::optional<std::size_t> body = bodyStart(bytes, damage);
        if (!body) {
            Outcome outcome = damaged(damage, file.path());
            if (damage == Damage::OtherVersion || damage == Damage::NewerVersion)
                outcome.origin = origin(bytes);
            return outcome;
        }
        Wrapping wrapping;
        wrapping.before.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(*body));
        wrapping.flag = bytes[*body];
        const std::span<const std::uint8_t> rest = std::span<const std::uint8_t>(bytes).subspan(*body + 1);
        if (wrapping.flag != kCompressed) {
            image.bytes.assign(rest.begin(), rest.end());
        } else {
            if (rest.size() < 8 || littleEndian32(rest, 4) > rest.size() - 8)
                return damaged(Damage::LengthPastEnd, file.path());
            const std::uint32_t decodedSize = littleEndian32(rest, 0);
            if (decodedSize > kLargestState)
                return damaged(Damage::TooLarge, file.path());
            const std::span<const std::uint8_t> stream = rest.subspan(8, littleEndian32(rest, 4));
            image.bytes.resize(decodedSize);
            std::size_t used = 0;
            if (!zlib::decodeExactly(stream, image.bytes, used))
                return damaged(Damage::DoesNotDecode, file.path());
            wrapping.level = zlib::levelOf(stream); // Mesen's level 1 records FLEVEL 0
            wrapping.after.assign(stream.end(), rest.end());
        }
        image.container = std::move(wrapping);
        return {};
    }

    std::vector<std::uint8_t> encode(const Image& image) const override
    {
        const auto& wrapping = std::any_cast<const Wrapping&>(image.container);
        std::vector<std::uint8_t> file = wrapping.before;
        file.push_back(wrapping.flag);
        if (wrapping.flag != kCompressed) {
            file.insert(file.end(), image.bytes.begin(), image.bytes.end());
            return file;
        }
        const std::vector<std::uint8_t> stream = zlib::encode(image.bytes, wrapping.level);
        appendLittleEndian(file, image.bytes.size(), 4);
        appendLittleEndian(file, stream.size(), 4);
        file.insert(file.end(), stream.begin(), stream.end());
        file.insert(file.end(), wrapping.after.begin(), wrapping.after.end());
        return file;
    }
};

bool isKeyCharacter(std::uint8_t byte) { return byte > ' ' && byte < 127; }

// A body starts with a key: printable characters and a zero byte.
bool startsWithKey(std::span<const std::uint8_t> bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), 0);
    return end != bytes.begin() && end != bytes.end() && std::all_of(bytes.begin(), end, isKeyCharacter);
}

// A body is always decoded: it is read here in memory, whole.
std::optional<std::size_t> findWorkMemory(const StateBytes& state, Damage& damage)
{
    const StatePiece whole = state.bytes(0, state.size());
    const std::span<const std::uint8_t> body = whole;
    for (std::size_t at = 0; at < body.size();) {
        const auto key = body.begin() + static_cast<std::ptrdiff_t>(at);
        const auto keyEnd = std::find(key, body.end(), 0);
        damage = Damage::LengthPastEnd;
        if (keyEnd == body.end())
            return std::nullopt;
        damage = Damage::NoWorkMemory; // Mesen too refuses a body whose keys it cannot read
        if (keyEnd == key || !std::all_of(key, keyEnd, isKeyCharacter))
            return std::nullopt;
        const std::size_t sizeAt = static_cast<std::size_t>(keyEnd - body.begin()) + 1;
        damage = Damage::LengthPastEnd;
        if (body.size() - sizeAt < 4)
            return std::nullopt;
        const std::size_t size = littleEndian32(body, sizeAt);
        const std::size_t value = sizeAt + 4;
        if (size > body.size() - value)
            return std::nullopt;
        if (std::equal(key, keyEnd, kWorkMemoryKey.begin(), kWorkMemoryKey.end(),
                       [](std::uint8_t byte, char letter) { return byte == static_cast<std::uint8_t>(letter); })) {
            damage = size == kWorkMemorySize ? Damage::None : Damage::NoWorkMemory;
            return size == kWorkMemorySize ? std::optional(value) : std::nullopt;
        }
        at = value + size;
    }
    damage = Damage::NoWorkMemory;
    return std::nullopt;
}

} // namespace

const Container& container()
{
    static const MesenFile container;
    return container;
}

const StateFormat& format()
{
    static const StateFormat format{startsWithKey, findWorkMemory};
    return format;
}

} // namespace tovik::mesen
