#include "BatterySave.h"

#include <algorithm>

namespace tovik {

namespace battery {

namespace {

std::uint16_t sumOfCopy(FileView file, std::size_t copy)
{
    std::uint16_t sum = 0;
    for (std::size_t offset = 0; offset < kCopySize; offset += 2)
        sum = static_cast<std::uint16_t>(sum + littleEndian16(file, copy + offset));
    return sum;
}

// The in-use word straddles two of the summed words: its low byte is the high
// byte of one, its high byte the low byte of the next.
std::uint16_t sumWithInUseCleared(FileView file, std::size_t copy, Release release)
{
    const std::size_t low = copy + blockOffset(inUseAddress(release));
    const auto removed = static_cast<std::uint16_t>((file[low] << 8) + file[low + 1]);
    return static_cast<std::uint16_t>(sumOfCopy(file, copy) - removed);
}

// Whether the first copy's checksum is right once the game of `release` has
// cleared an in-use word that is not the mark.
bool firstCopyRightAtPowerOn(FileView file, int index, Release release)
{
    const std::size_t copy = firstCopyOffset(index);
    const std::uint16_t sum =
        inUseMarked(file, copy, release) ? sumOfCopy(file, copy) : sumWithInUseCleared(file, copy, release);
    return sum == kChecksumTotal;
}

void setChecksum(FileBytes& file, std::size_t copy)
{
    file[copy + kChecksumOffset] = 0;
    file[copy + kChecksumOffset + 1] = 0;
    const auto checksum = static_cast<std::uint16_t>(kChecksumTotal - sumOfCopy(file, copy));
    file[copy + kChecksumOffset] = static_cast<std::uint8_t>(checksum & 0xFF);
    file[copy + kChecksumOffset + 1] = static_cast<std::uint8_t>(checksum >> 8);
}

FileView viewOf(const Image& image) { return FileView(image.bytes.data(), kFileSize); }

} // namespace

bool checksumIsRight(FileView file, std::size_t copy) { return sumOfCopy(file, copy) == kChecksumTotal; }

std::optional<std::size_t> copyTheGameUses(FileView file, int index, Release release)
{
    if (firstCopyRightAtPowerOn(file, index, release))
        return firstCopyOffset(index);
    if (checksumIsRight(file, mirrorOffset(index)))
        return mirrorOffset(index);
    return std::nullopt;
}

// A first copy that is right only with its word cleared is used, and shows
// as empty.
bool gameInUse(FileView file, int index, Release release)
{
    const std::optional<std::size_t> copy = copyTheGameUses(file, index, release);
    return copy && inUseMarked(file, *copy, release);
}

std::optional<Release> releaseInUse(FileView file, int index)
{
    for (const Release release : {Release::Us, Release::Japanese}) {
        if (gameInUse(file, index, release))
            return release;
    }
    return std::nullopt;
}

FileBytes withSaveBlock(FileView original, int index, const SaveBlock& block, Release release)
{
    FileBytes file{};
    std::copy(original.begin(), original.end(), file.begin());
    const std::size_t used = copyTheGameUses(original, index, release).value_or(firstCopyOffset(index));
    const auto at = [&](std::size_t offset) { return file.begin() + static_cast<std::ptrdiff_t>(offset); };
    std::copy(block.begin(), block.end(), at(used));
    setChecksum(file, used);
    for (std::size_t copy : {firstCopyOffset(index), mirrorOffset(index)}) {
        if (copy != used)
            std::copy_n(at(used), kCopySize, at(copy));
    }
    return file;
}

namespace {

class BatterySave final : public FileKind {
public:
    std::string_view name() const override { return "battery save"; }
    DiskWay diskWay() const override { return DiskWay::PatchInPlace; }

    // Save memory has no mark of its own: its size tells it, and games(),
    // whether it holds the game's files.
    bool recognises(std::span<const std::uint8_t>, std::uint64_t size) const override { return size == kFileSize; }

    Outcome readImage(const FileReader& file, Image& image) const override
    {
        image.bytes.resize(kFileSize);
        return file.read(0, image.bytes);
    }

    std::vector<HeldGame> games(const Image& image) const override
    {
        std::vector<HeldGame> held;
        for (int index = 0; index < kGameCount; ++index) {
            if (const std::optional<Release> release = releaseInUse(viewOf(image), index))
                held.push_back({GameNumber{index + 1}, *copyTheGameUses(viewOf(image), index, *release), true,
                                std::nullopt, {}, *release});
        }
        return held;
    }

    Image withSaveBlock(Image image, const HeldGame& game, const SaveBlock& block) const override
    {
        const FileBytes after = battery::withSaveBlock(viewOf(image), game.number.value - 1, block, game.release);
        std::copy(after.begin(), after.end(), image.bytes.begin());
        return image;
    }

    // The copy that the game does not use first, so that the one it uses
    // stays whole until the other holds the new game.
    std::vector<Stretch> savedStretches(const Image&, const HeldGame& game) const override
    {
        const int index = game.number.value - 1;
        const std::size_t other = game.block == firstCopyOffset(index) ? mirrorOffset(index) : firstCopyOffset(index);
        return {{other, kCopySize}, {game.block, kCopySize}};
    }
};

} // namespace

} // namespace battery

const FileKind& batterySave()
{
    static const battery::BatterySave kind;
    return kind;
}

} // namespace tovik
