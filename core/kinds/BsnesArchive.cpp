/*
 * Reads a bsnes archive into one image by decoding every .bst entry and appending the states one
 * after another to the image's bytes. For each state, an ArchiveLayout records its entry, its
 * offset, its length, its work memory and its preview, and is kept as the image's container.
 * games() and withSaveBlock() find states by those offsets. encode() codes again only the states a
 * save marked as changed and leaves every other entry's slot empty for zip::write. All three take
 * the layout back with any_cast, so they need an image that readImage() filled.
 */
#include "BsnesArchive.h"

#include "BsnesState.h"
#include "StoredZip.h"

#include <algorithm>
#include <any>
#include <optional>

namespace tovik::bsnes {

namespace {

constexpr std::string_view kEntryEnd = ".bst";

// The name must be longer than the ending, so an entry named just ".bst" is not a state.
bool isState(std::string_view name) { return name.size() > kEntryEnd.size() && name.ends_with(kEntryEnd); }

// What encode() needs: the file as it was read, its layout, and for each
// state where it lies in the image, its preview, and whether a save changed it.
struct ArchiveLayout {
    // One state: the index of its entry in the archive, its first byte and length in the image,
    // and whether encode() must code it again.
    struct State {
        std::size_t entry = 0;
        std::size_t at = 0;
        std::size_t size = 0;
        std::size_t workMemory = 0; // in the image
        std::vector<std::uint8_t> preview;
        bool changed = false;
    };
    std::vector<std::uint8_t> file;
    zip::Archive archive;
    std::vector<State> states;
};

class Archive final : public FileKind {
public:
    std::string_view name() const override { return "bsnes savestate archive"; }
    DiskWay diskWay() const override { return DiskWay::ReplaceWhole; }

    bool recognises(std::span<const std::uint8_t> head, std::uint64_t) const override
    {
        // Only the head of the file is seen here, so an archive counts as bsnes's when its first
        // entry's name is a state's.
        const std::optional<std::string_view> first = zip::firstName(head);
        return first && isState(*first);
    }

    Outcome readImage(const FileReader& file, Image& image) const override
    {
        if (file.size() > kLargestArchive)
            return damaged(Damage::TooLarge, file.path());
        ArchiveLayout layout;
        layout.file.resize(file.size());
        if (Outcome read = file.read(0, layout.file); !read.ok())
            return read;
        Damage damage = Damage::None;
        std::optional<zip::Archive> archive = zip::read(layout.file, damage);
        if (!archive)
            return damaged(damage, file.path());
        layout.archive = std::move(*archive);
        for (std::size_t i = 0; i < layout.archive.entries.size(); ++i) {
            const zip::Entry& entry = layout.archive.entries[i];
            if (!isState(entry.name))
                continue;
            // A state is known by its name: two of one name are not bsnes's.
            for (const ArchiveLayout::State& earlier : layout.states) {
                if (layout.archive.entries[earlier.entry].name == entry.name)
                    return damaged(Damage::DoesNotDecode, file.path());
            }
            // Each state is decoded in full and its work memory found here, so one bad entry
            // refuses the archive before any game is listed.
            std::optional<StateFile> state =
                readStateFile(std::span(layout.file).subspan(entry.dataAt, entry.size), damage);
            if (!state)
                return damaged(damage, file.path());
            const std::optional<std::size_t> workMemory = format().findWorkMemory(StateBytes(state->state), damage);
            if (!workMemory)
                return damaged(damage, file.path());
            // The bound has what the image already holds subtracted from it, rather than the new
            // state's size added, so the sum of the sizes is never formed.
            if (state->state.size() > kLargestArchiveStates - image.bytes.size())
                return damaged(Damage::TooLarge, file.path());
            // The state's offset is the image's length before it is appended: with states of 100
            // and 200 bytes, the second starts at 100, and its work memory is 100 plus the place
            // found in it.
            layout.states.push_back({i, image.bytes.size(), state->state.size(), image.bytes.size() + *workMemory,
                                     std::move(state->preview), false});
            image.bytes.insert(image.bytes.end(), state->state.begin(), state->state.end());
        }
        image.container = std::move(layout);
        return {};
    }

    std::vector<HeldGame> games(const Image& image) const override
    {
        const auto& layout = std::any_cast<const ArchiveLayout&>(image.container);
        std::vector<HeldGame> games;
        for (std::size_t i = 0; i < layout.states.size(); ++i) {
            const ArchiveLayout::State& state = layout.states[i];
            const std::string& entry = layout.archive.entries[state.entry].name;
            // The save block lies as far into work memory as its console address lies past work
            // memory's address, so its image offset follows from the state's work memory.
            const std::size_t block = state.workMemory + (kSaveBlockAddress - kWorkMemoryAddress);
            games.push_back({GameNumber{static_cast<int>(i) + 1, entry}, block, inUseMarked(image.bytes, block),
                             image.bytes[state.workMemory + (kDungeonInPlayAddress - kWorkMemoryAddress)],
                             stateTitle(entry), markedRelease(image.bytes, block).value_or(Release::Us),
                             roomCopiesIn(image.bytes, state.workMemory)});
        }
        return games;
    }

    Image withSaveBlock(Image image, const HeldGame& game, const SaveBlock& block) const override
    {
        // This is compared before the save, so writing back an unchanged block leaves the state
        // unmarked and its entry byte for byte.
        const bool changes = saveBlockOf(image, game) != block;
        Image after = FileKind::withSaveBlock(std::move(image), game, block);
        auto& layout = std::any_cast<ArchiveLayout&>(after.container);
        for (ArchiveLayout::State& state : layout.states) {
            // The state holding the block is the one whose range in the image contains the block's
            // offset.
            if (game.block >= state.at && game.block < state.at + state.size)
                state.changed = state.changed || changes;
        }
        return after;
    }

    std::vector<std::uint8_t> encode(const Image& image) const override
    {
        const auto& layout = std::any_cast<const ArchiveLayout&>(image.container);
        // There is one slot per entry, and an entry whose slot stays empty is written by
        // zip::write from the file as it was read.
        std::vector<std::optional<std::vector<std::uint8_t>>> data(layout.archive.entries.size());
        for (const ArchiveLayout::State& state : layout.states) {
            if (state.changed)
                data[state.entry] = writeStateFile(std::span(image.bytes).subspan(state.at, state.size), state.preview);
        }
        return zip::write(layout.file, layout.archive, data);
    }
};

} // namespace

std::string stateTitle(std::string_view entryName)
{
    // ".bst" is cut off only from a state's name, so "Quick/Slot 3.bst" becomes "Quick/Slot 3" and
    // then "Slot 3".
    std::string_view name = entryName.substr(0, entryName.size() - (isState(entryName) ? kEntryEnd.size() : 0));
    if (name == "Quick/Undo")
        return "Undo Last Save";
    if (name == "Quick/Redo")
        return "Redo Last Undo";
    for (const std::string_view folder : {"Quick/", "Managed/"}) {
        // A name that is just the folder, such as "Quick/", keeps the folder, since nothing would
        // be left.
        if (name.starts_with(folder) && name.size() > folder.size())
            return std::string(name.substr(folder.size()));
    }
    return std::string(name);
}

const FileKind& archive()
{
    static const Archive kind;
    return kind;
}

} // namespace tovik::bsnes
