/*
 * Reads Snes9x savestates, plain or gzip, and finds the game in them. findWorkMemory checks the
 * text start and version, then walks blocks by their header lengths to block RAM; readImage runs
 * it through checked to refuse states without it, and games runs it again to locate the save
 * block. The plain kind's image is the whole file from offset 0; the gzip kind's is the decoded
 * stream, with its header kept in image.container for encode.
 */
#include "Snes9xState.h"

#include "Gzip.h"

#include <algorithm>
#include <any>

namespace tovik {

namespace snes9x {

namespace {

// 14 bytes: the 9-byte magic, version digits at 9 to 12 and the newline at 13.
constexpr std::size_t kStartSize = kMagic.size() + 5; // the version's 4 digits and a newline
constexpr std::size_t kBlockHeaderSize = 11;

bool isDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

} // namespace

bool startsWithMagic(std::span<const std::uint8_t> bytes) { return startsWithText(bytes, kMagic); }

namespace {

// The length that the block header at `at` gives.
std::optional<std::size_t> blockLength(std::span<const std::uint8_t> state, std::size_t at)
{
    // The caller keeps at + 11 within the state, so all 11 header bytes exist.
    const auto header = state.subspan(at, kBlockHeaderSize);
    if (header[3] != ':' || header[10] != ':')
        return std::nullopt;
    // E.g. "RAM:131072:" gives 131072, which is 0x20000.
    if (std::all_of(header.begin() + 4, header.begin() + 10, isDigit)) {
        std::size_t length = 0;
        for (std::size_t i = 4; i < 10; ++i)
            length = length * 10 + static_cast<std::size_t>(header[i] - '0');
        return length;
    }
    // Bytes 00 02 00 00 after "--" give 0x20000.
    if (header[4] == '-' && header[5] == '-')
        return static_cast<std::size_t>(header[6]) << 24 | static_cast<std::size_t>(header[7]) << 16
            | static_cast<std::size_t>(header[8]) << 8 | header[9];
    return std::nullopt;
}

} // namespace

std::optional<std::size_t> findWorkMemory(std::span<const std::uint8_t> state, Damage& damage)
{
    // Set first so each failed start check, and any bad or overlong block header, reports
    // LengthPastEnd.
    damage = Damage::LengthPastEnd;
    if (state.size() < kStartSize || !startsWithMagic(state) || state[kStartSize - 1] != '\n'
        || !std::all_of(state.begin() + kMagic.size(), state.begin() + kStartSize - 1, isDigit))
        return std::nullopt;
    int version = 0;
    for (std::size_t i = kMagic.size(); i < kStartSize - 1; ++i)
        version = version * 10 + (state[i] - '0');
    // Only versions above kNewestVersion are refused; lower ones go through the same walk.
    if (version > kNewestVersion) {
        damage = Damage::NewerVersion;
        return std::nullopt;
    }
    // A tail shorter than a block header ends the walk as if RAM were absent.
    for (std::size_t at = kStartSize; at + kBlockHeaderSize <= state.size();) {
        const std::optional<std::size_t> length = blockLength(state, at);
        const std::size_t data = at + kBlockHeaderSize;
        // Compared against the remaining bytes, since data <= size here, so data + length is never
        // computed and cannot overflow.
        if (!length || *length > state.size() - data)
            return std::nullopt;
        if (std::equal(state.begin() + static_cast<std::ptrdiff_t>(at), state.begin() + static_cast<std::ptrdiff_t>(at + 3),
                       "RAM")) {
            // A RAM block of another size stops the walk and reports NoWorkMemory.
            if (*length != kWorkMemorySize)
                break;
            damage = Damage::None;
            return data;
        }
        at = data + *length;
    }
    damage = Damage::NoWorkMemory;
    return std::nullopt;
}

} // namespace snes9x

namespace {

using namespace snes9x;

// The game that a state's work memory holds, at `workMemory` in `state`.
HeldGame gameAt(std::span<const std::uint8_t> state, std::size_t workMemory)
{
    // 0x7E0000 is the console address where work memory starts, so this is the save block's offset
    // in the state.
    const std::size_t block = workMemory + (kSaveBlockAddress - 0x7E0000);
    const std::size_t inUse = block + blockOffset(kInUseAddress);
    // The in-use word is little-endian: bytes 0x34 0x12 read as 0x1234.
    return HeldGame{GameNumber{1}, block, (state[inUse] | state[inUse + 1] << 8) == kInUseMark};
}

// What both kinds share: the state is the image, or its decoded bytes.
class Snes9xKind : public FileKind {
public:
    std::string_view name() const override { return "Snes9x savestate"; }

    std::vector<HeldGame> games(const Image& image) const override
    {
        Damage damage = Damage::None;
        // Walks the blocks again on each call; an image without RAM yields no game.
        const std::optional<std::size_t> workMemory = findWorkMemory(image.bytes, damage);
        if (!workMemory)
            return {};
        return {gameAt(image.bytes, *workMemory)};
    }

protected:
    // Run after each read so that any state readImage accepts has a RAM block; the walk's damage
    // becomes the outcome.
    static Outcome checked(const FileReader& file, const Image& image)
    {
        Damage damage = Damage::None;
        if (!findWorkMemory(image.bytes, damage))
            return damaged(damage, file.path());
        return {};
    }
};

class Snes9xState final : public Snes9xKind {
public:
    DiskWay diskWay() const override { return DiskWay::PatchInPlace; }

    // Only the magic is tested here; version and blocks wait for readImage.
    bool recognises(std::span<const std::uint8_t> head, std::uint64_t) const override { return startsWithMagic(head); }

    Outcome readImage(const FileReader& file, Image& image) const override
    {
        if (file.size() > kLargestState)
            return damaged(Damage::TooLarge, file.path());
        image.bytes.resize(file.size());
        if (Outcome read = file.read(0, image.bytes); !read.ok())
            return read;
        return checked(file, image);
    }
};

class Snes9xGzipState final : public Snes9xKind {
public:
    DiskWay diskWay() const override { return DiskWay::ReplaceWhole; }

    // A gzip stream whose first decoded bytes are a Snes9x state's.
    bool recognises(std::span<const std::uint8_t> head, std::uint64_t) const override
    {
        if (!gzip::starts(head))
            return false;
        gzip::Failure failure{};
        // Decodes no more than the magic's length from the head.
        const std::optional<gzip::Decoded> start = gzip::decode(head, kMagic.size(), failure, true);
        return start && startsWithMagic(start->bytes);
    }

    Outcome readImage(const FileReader& file, Image& image) const override
    {
        if (file.size() > kLargestState)
            return damaged(Damage::TooLarge, file.path());
        std::vector<std::uint8_t> stream(file.size());
        if (Outcome read = file.read(0, stream); !read.ok())
            return read;
        gzip::Failure failure{};
        // The whole stream, capped at kLargestState; a larger one fails as TooLarge.
        std::optional<gzip::Decoded> decoded = gzip::decode(stream, kLargestState, failure);
        if (!decoded)
            return damaged(failure == gzip::Failure::TooLarge ? Damage::TooLarge : Damage::DoesNotDecode, file.path());
        image.bytes = std::move(decoded->bytes);
        image.container = std::move(decoded->header);
        return checked(file, image);
    }

    std::vector<std::uint8_t> encode(const Image& image) const override
    {
        // Needs an image this kind decoded: any other value in image.container makes any_cast
        // throw std::bad_any_cast.
        return gzip::encode(image.bytes, std::any_cast<const gzip::Header&>(image.container));
    }
};

} // namespace

const FileKind& snes9xState()
{
    // Built on first call and kept for the program's life, so callers may hold the reference.
    static const Snes9xState kind;
    return kind;
}

const FileKind& snes9xGzipState()
{
    static const Snes9xGzipState kind;
    return kind;
}

} // namespace tovik
