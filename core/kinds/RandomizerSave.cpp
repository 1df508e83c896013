#include "RandomizerSave.h"

#include <algorithm>
#include <array>

namespace tovik {

namespace {

// A ROM header's title: printable ASCII, not all blanks.
bool isRomName(std::span<const std::uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; })
        && std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte != ' '; });
}

class RandomizerSave final : public FileKind {
public:
    std::string_view name() const override { return "randomizer game's save"; }
    DiskWay diskWay() const override { return DiskWay::PatchInPlace; }

    bool recognises(std::span<const std::uint8_t> head, std::uint64_t size) const override
    {
        return size == randomizer::kSaveMemorySize && inUseMarked(head, 0, Release::Japanese);
    }

    // A file with the ROM's name is refused; any other has no game that
    // Tovik knows, and is refused as a file of no kind Tovik reads.
    Outcome readImage(const FileReader& file, Image&) const override
    {
        std::array<std::uint8_t, randomizer::kRomNameLength> romName{};
        if (Outcome read = file.read(randomizer::kRomNameOffset, romName); !read.ok())
            return read;
        return failure(isRomName(romName) ? Problem::RandomizerGame : Problem::UnknownKind, file.path());
    }

    std::vector<HeldGame> games(const Image&) const override { return {}; }
};

} // namespace

const FileKind& randomizerSave()
{
    static const RandomizerSave kind;
    return kind;
}

} // namespace tovik
