/*
 * Savestate kinds made of a container and a state format: the container recognises and decodes the
 * file, plain or gzip, and the format's findWorkMemory locates work memory in the decoded bytes.
 * readImage decodes first, then refuses an image without a whole 128 KiB of work memory, so
 * games() later finds it again in the same bytes.
 */
#include "Savestate.h"

#include "Gzip.h"

#include <any>

namespace tovik {

// The base encode returns the state's bytes as they are, which is what a container that is the
// state itself writes.
std::vector<std::uint8_t> Container::encode(const Image& image) const { return image.bytes; }

Outcome readWholeState(const FileReader& file, std::vector<std::uint8_t>& bytes)
{
    // Checked before resize, so an oversized file is refused without allocating for it.
    if (file.size() > kLargestState)
        return damaged(Damage::TooLarge, file.path());
    bytes.resize(file.size());
    return file.read(0, bytes);
}

namespace {

class Uncompressed final : public Container {
public:
    DiskWay diskWay() const override { return DiskWay::PatchInPlace; }

    bool holds(std::span<const std::uint8_t> head, const StateFormat& format) const override
    {
        return format.starts(head);
    }

    Outcome decode(const FileReader& file, Image& image) const override { return readWholeState(file, image.bytes); }
};

class InGzip final : public Container {
public:
    DiskWay diskWay() const override { return DiskWay::ReplaceWhole; }

    // gzip says nothing of what it holds: the first decoded bytes must bear
    // the state's mark.
    bool holds(std::span<const std::uint8_t> head, const StateFormat& format) const override
    {
        if (!gzip::starts(head))
            return false;
        gzip::Failure failure{};
        // Asks for at most 64 decoded bytes, enough to test the format's mark without decoding the
        // whole stream.
        const std::optional<gzip::Decoded> start = gzip::decode(head, 64, failure, true);
        return start && format.starts(start->bytes);
    }

    Outcome decode(const FileReader& file, Image& image) const override
    {
        std::vector<std::uint8_t> stream;
        if (Outcome read = readWholeState(file, stream); !read.ok())
            return read;
        gzip::Failure failure{};
        std::optional<gzip::Decoded> decoded = gzip::decode(stream, kLargestState, failure);
        if (!decoded)
            return damaged(failure == gzip::Failure::TooLarge ? Damage::TooLarge : Damage::DoesNotDecode, file.path());
        image.bytes = std::move(decoded->bytes);
        image.container = std::move(decoded->header);
        return {};
    }

    std::vector<std::uint8_t> encode(const Image& image) const override
    {
        // The image must come from this container's decode: any other value in image.container
        // makes any_cast throw std::bad_any_cast.
        return gzip::encode(image.bytes, std::any_cast<const gzip::Header&>(image.container));
    }
};

} // namespace

const Container& uncompressed()
{
    static const Uncompressed container;
    return container;
}

const Container& inGzip()
{
    static const InGzip container;
    return container;
}

bool SavestateKind::recognises(std::span<const std::uint8_t> head, std::uint64_t) const
{
    return m_container.holds(head, m_format);
}

std::optional<std::size_t> SavestateKind::workMemory(const Image& image, Damage& damage) const
{
    const std::optional<std::size_t> found = m_format.findWorkMemory(image.bytes, damage);
    // found > size is tested first so the subtraction cannot wrap; e.g. 0x30000 bytes with work
    // memory at 0x20000 leave 0x10000, short of 0x20000, so NoWorkMemory.
    if (found && (*found > image.bytes.size() || image.bytes.size() - *found < kWorkMemorySize)) {
        damage = Damage::NoWorkMemory;
        return std::nullopt;
    }
    return found;
}

Outcome SavestateKind::readImage(const FileReader& file, Image& image) const
{
    if (Outcome decoded = m_container.decode(file, image); !decoded.ok())
        return decoded;
    Damage damage = Damage::None;
    if (!workMemory(image, damage))
        return damaged(damage, file.path());
    return {};
}

std::vector<HeldGame> SavestateKind::games(const Image& image) const
{
    Damage damage = Damage::None;
    const std::optional<std::size_t> found = workMemory(image, damage);
    if (!found)
        return {};
    // Console addresses become image offsets by their distance from work memory's start, as the
    // dungeon byte below does too.
    const std::size_t block = *found + (kSaveBlockAddress - kWorkMemoryAddress);
    return {HeldGame{GameNumber{1}, block, inUseMarked(image.bytes, block),
                     image.bytes[*found + (kDungeonInPlayAddress - kWorkMemoryAddress)]}};
}

} // namespace tovik
