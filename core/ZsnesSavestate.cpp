#include "ZsnesSavestate.h"

#include <algorithm>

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

    // The work memory up to the end of the save block, as far as the file
    // holds it: a file that ends after the field bytes but before the in-use
    // word is taken, not in play.
    Outcome readImage(const FileReader& file, Image& image) const override
    {
        if (file.size() < kMinimumSize) {
            Outcome outcome = failure(Problem::TooShort, file.path());
            outcome.fileSize = file.size();
            outcome.minimumSize = kMinimumSize;
            return outcome;
        }
        image.fileOffset = fileOffsetOf(kWorkMemoryAddress);
        image.bytes.resize(std::min<std::uint64_t>(kBlockStart + kSaveBlockSize, file.size() - image.fileOffset));
        return file.read(image.fileOffset, image.bytes);
    }

    std::vector<HeldGame> games(const Image& image) const override
    {
        return {HeldGame{GameNumber{1}, kBlockStart, inUseMarked(image.bytes, kBlockStart), 0}};
    }

private:
    static constexpr std::size_t kBlockStart = kSaveBlockAddress - kWorkMemoryAddress;
};

} // namespace

const FileKind& zsnesSavestate()
{
    static const ZsnesSavestate kind;
    return kind;
}

} // namespace tovik
