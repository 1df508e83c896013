#include "ZsnesSavestate.h"

#include <algorithm>
#include <any>

namespace tovik {

namespace {

using namespace zsnes;

class ZsnesSavestate final : public FileKind {
public:
    std::string_view name() const override { return "ZSNES savestate"; }
    DiskWay diskWay() const override { return DiskWay::PatchInPlace; }

    // Any version after the "V": the work memory is at the same place in all.
    bool recognises(std::span<const std::uint8_t> head, std::uint64_t) const override
    {
        return startsWithText(head, kSignature);
    }

    // The save block, as far as the file holds it: a file that ends after
    // the field bytes but before the in-use word is taken, not in play. Of
    // the rest of work memory, only the byte that says which dungeon the
    // hero is in, kept beside the image.
    Outcome readImage(const FileReader& file, Image& image) const override
    {
        if (file.size() < kMinimumSize) {
            Outcome outcome = failure(Problem::TooShort, file.path());
            outcome.fileSize = file.size();
            outcome.minimumSize = kMinimumSize;
            return outcome;
        }
        std::uint8_t dungeon = 0;
        if (Outcome read = file.read(fileOffsetOf(kDungeonInPlayAddress), {&dungeon, 1}); !read.ok())
            return read;
        image.container = dungeon;
        image.fileOffset = fileOffsetOf(kSaveBlockAddress);
        image.bytes.resize(std::min<std::uint64_t>(kSaveBlockSize, file.size() - image.fileOffset));
        return file.read(image.fileOffset, image.bytes);
    }

    std::vector<HeldGame> games(const Image& image) const override { return {saveBlockGame(image)}; }
};

} // namespace

const FileKind& zsnesSavestate()
{
    static const ZsnesSavestate kind;
    return kind;
}

} // namespace tovik
