#include "ZsnesSavestate.h"

#include <algorithm>
#include <any>
#include <array>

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
    // the rest of work memory, only the bytes that say where the hero is,
    // and the copies of the room he stands in (see InPlay).
    Outcome readImage(const FileReader& file, Image& image) const override
    {
        if (file.size() < kMinimumSize) {
            Outcome outcome = failure(Problem::TooShort, file.path());
            outcome.fileSize = file.size();
            outcome.minimumSize = kMinimumSize;
            return outcome;
        }
        std::array<std::uint8_t, kWhereSize> where{};
        if (Outcome read = file.read(fileOffsetOf(kWhereFirst), where); !read.ok())
            return read;
        const std::uint64_t block = fileOffsetOf(kSaveBlockAddress);
        return readInPlay(file, where, block, std::min<std::uint64_t>(kSaveBlockSize, file.size() - block), image);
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
