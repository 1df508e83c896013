// The table of kinds: a new kind is one row here.
#include "AresState.h"
#include "BatterySave.h"
#include "BsnesArchive.h"
#include "BsnesState.h"
#include "FileKind.h"
#include "MednafenState.h"
#include "MesenState.h"
#include "RandomizerSave.h"
#include "RetroArchState.h"
#include "Savestate.h"
#include "Snes9xState.h"
#include "ZsnesSavestate.h"

#include <algorithm>
#include <any>
#include <array>

namespace tovik {

// Built once on the first call as function-local statics, so the returned span stays valid for the
// program's life; the array's order is the order in which recogniseKind tries the kinds.
std::span<const FileKind* const> fileKinds()
{
    // Kinds with a mark of their own go before the battery save, which has
    // only its size: a ZSNES savestate of 8 KiB is still a savestate, too
    // short, and not a battery save.
    static const SavestateKind snes9xState{"Snes9x savestate", uncompressed(), snes9x::format()};
    // Snes9x's two rows share one format and one name and differ only in their container, as do
    // mednafen's two rows below.
    static const SavestateKind snes9xGzipState{"Snes9x savestate", inGzip(), snes9x::format()};
    // ares's states start as bsnes v115's do, "BST1", and are told from
    // them by what follows; they are never RetroArch's.
    static const SavestateKind aresState{"ares savestate", uncompressed(), ares::format()};
    // A core's state as it stands is RetroArch's unless it is Snes9x's,
    // which Snes9x itself writes too.
    static const SavestateKind retroArchRzipState{"RetroArch savestate", retroarch::inRzip(), retroarch::format()};
    static const SavestateKind retroArchState{"RetroArch savestate", uncompressed(), retroarch::format()};
    static const SavestateKind mesenState{"Mesen savestate", mesen::container(), mesen::format()};
    static const SavestateKind mednafenState{"mednafen savestate", uncompressed(), mednafen::format()};
    static const SavestateKind mednafenGzipState{"mednafen savestate", inGzip(), mednafen::format()};
    // bsnes's state is recognised inside its .bst file, whose container carries the 12-byte header
    // and the run-length code.
    static const SavestateKind bsnesState{"bsnes savestate", bsnes::inStateFile(), bsnes::format()};
    static const auto kinds = std::to_array<const FileKind*>({
        &zsnesSavestate(),
        &snes9xState,
        &snes9xGzipState,
        &aresState,
        &retroArchRzipState,
        &retroArchState,
        &mesenState,
        &mednafenState,
        &mednafenGzipState,
        &bsnesState,
        &bsnes::archive(),
        &batterySave(),
        &randomizerSave(),
    });
    return kinds;
}

// The first kind in fileKinds() order whose recognises accepts the head and size wins, so a file
// that two kinds would take goes to the earlier one; null means that no kind took it.
const FileKind* recogniseKind(std::span<const std::uint8_t> head, std::uint64_t size)
{
    const auto kinds = fileKinds();
    const auto found = std::find_if(kinds.begin(), kinds.end(),
                                    [&](const FileKind* kind) { return kind->recognises(head, size); });
    return found == kinds.end() ? nullptr : *found;
}

// Each letter is compared as an unsigned byte, so a mark with bytes above 0x7F matches too; bytes
// shorter than the text never match.
bool startsWithText(std::span<const std::uint8_t> bytes, std::string_view text)
{
    return bytes.size() >= text.size()
        && std::equal(text.begin(), text.end(), bytes.begin(),
                      [](char letter, std::uint8_t byte) { return static_cast<std::uint8_t>(letter) == byte; });
}

// By default the file's bytes are the image's bytes, unchanged.
std::vector<std::uint8_t> FileKind::encode(const Image& image) const { return image.bytes; }

// `where` must hold all kWhereSize bytes from $7E001B on; at() turns an address into an index in
// it, so kIndoorsAddress is 0 and kDungeonInPlayAddress is kWhereSize - 1. The room is read only
// when the indoors byte is exactly 1.
InPlay inPlayFrom(std::span<const std::uint8_t> where)
{
    const auto at = [](std::uint32_t address) { return address - kWhereFirst; };
    InPlay inPlay{where[at(kDungeonInPlayAddress)], std::nullopt};
    if (where[at(kIndoorsAddress)] == 1)
        inPlay.room = littleEndian16(where, at(kRoomInPlayAddress));
    return inPlay;
}

Outcome readInPlay(const FileReader& file, std::span<const std::uint8_t> where, std::uint64_t blockInFile,
                   std::size_t blockSize, Image& image)
{
    const InPlay inPlay = inPlayFrom(where);
    // The InPlay is kept in the container so that saveBlockGame can later find the dungeon byte
    // and the room without the file.
    image.container = inPlay;
    if (!inPlay.room) {
        // Outdoors, the image is the save block alone, and fileOffset points at it so that a patch
        // in place lands there.
        image.fileOffset = blockInFile;
        image.bytes.resize(blockSize);
        return file.read(image.fileOffset, image.bytes);
    }
    // The copies and the block; what lies between is never read nor written.
    image.fileOffset = blockInFile - kBlockAfterRoomCopies;
    // Zero-filled: the four copy bytes come from `where`, which is already read, only the block
    // comes from the file, and the bytes between stay zero.
    image.bytes.assign(kBlockAfterRoomCopies + blockSize, 0);
    // Four bytes: the doors word, then the state word, as putRoomInPlay writes them.
    std::copy_n(where.begin() + (kRoomCopiesAddress - kWhereFirst), 4, image.bytes.begin());
    return file.read(blockInFile, std::span(image.bytes).subspan(kBlockAfterRoomCopies));
}

HeldGame saveBlockGame(const Image& image)
{
    // Taking the pointer form gives null when the container holds no InPlay; then the block starts
    // at 0 and the game has no dungeon byte.
    const auto* inPlay = std::any_cast<InPlay>(&image.container);
    const std::size_t block = inPlay && inPlay->room ? kBlockAfterRoomCopies : 0;
    // The in-use mark and the release are read at the block's place in the image; a block with no
    // release mark is taken as US.
    HeldGame game{GameNumber{1}, block, inUseMarked(image.bytes, block),
                  inPlay ? std::optional<std::uint8_t>(inPlay->dungeon) : std::nullopt, {},
                  markedRelease(image.bytes, block).value_or(Release::Us)};
    if (inPlay && inPlay->room)
        game.roomCopies = RoomCopies{0, *inPlay->room};
    return game;
}

std::optional<RoomCopies> roomCopiesIn(std::span<const std::uint8_t> bytes, std::size_t workMemory)
{
    // As in inPlayFrom, only an indoors byte of exactly 1 means a room; `workMemory` is the index
    // of kWorkMemoryAddress in `bytes`.
    if (bytes[workMemory + (kIndoorsAddress - kWorkMemoryAddress)] != 1)
        return std::nullopt;
    return RoomCopies{workMemory + (kRoomCopiesAddress - kWorkMemoryAddress),
                      littleEndian16(bytes, workMemory + (kRoomInPlayAddress - kWorkMemoryAddress))};
}

std::optional<RoomInPlay> roomInPlay(const Image& image, const HeldGame& game)
{
    // Nothing when the game has no room, or when the image ends before all four copy bytes.
    if (!game.roomCopies || game.roomCopies->at + 4 > image.bytes.size())
        return std::nullopt;
    return RoomInPlay{game.roomCopies->room, littleEndian16(image.bytes, game.roomCopies->at),
                      littleEndian16(image.bytes, game.roomCopies->at + 2)};
}

void putRoomInPlay(Image& image, const HeldGame& game, const RoomInPlay& room)
{
    const std::size_t at = game.roomCopies->at;
    // Each word is written low byte first. The caller must pass a game whose roomCopies fit the
    // image, since nothing is checked here.
    for (const auto& [offset, word] : {std::pair{at, room.doors}, std::pair{at + 2, room.state}}) {
        image.bytes[offset] = static_cast<std::uint8_t>(word & 0xFF);
        image.bytes[offset + 1] = static_cast<std::uint8_t>(word >> 8);
    }
}

Image FileKind::withSaveBlock(Image image, const HeldGame& game, const SaveBlock& block) const
{
    // Only the held bytes are copied, so a block past a short image's end is cut there: with 100
    // bytes held, only the block's first 100 are written.
    std::copy_n(block.begin(), heldBlockSize(image, game), image.bytes.begin() + static_cast<std::ptrdiff_t>(game.block));
    return image;
}

std::vector<Stretch> FileKind::savedStretches(const Image& image, const HeldGame& game) const
{
    // One stretch, the held part of the block; it is empty when the block starts at or past the
    // image's end.
    return {{game.block, heldBlockSize(image, game)}};
}

FieldBytes fieldBytesOf(const Image& image, const HeldGame& game)
{
    FieldBytes fieldBytes{};
    const auto first = image.bytes.begin() + static_cast<std::ptrdiff_t>(game.block + blockOffset(kFirstFieldAddress));
    std::copy_n(first, fieldBytes.size(), fieldBytes.begin());
    return fieldBytes;
}

std::size_t heldBlockSize(const Image& image, const HeldGame& game)
{
    // An image of 1000 bytes with the block at 900 holds 100 bytes; the first test keeps the
    // unsigned subtraction from wrapping.
    return game.block >= image.bytes.size() ? 0 : std::min(kSaveBlockSize, image.bytes.size() - game.block);
}

SaveBlock saveBlockOf(const Image& image, const HeldGame& game)
{
    SaveBlock block{};
    // The rest of `block` keeps its zero initialisation, which is how bytes missing from the image
    // read as 0.
    std::copy_n(image.bytes.begin() + static_cast<std::ptrdiff_t>(game.block), heldBlockSize(image, game), block.begin());
    return block;
}

std::optional<int> dungeonInPlay(const Image& image, const HeldGame& game)
{
    const std::size_t keys = game.block + blockOffset(kKeysInPlayAddress);
    // The keys byte at $7EF36F must lie in the image and must not be the outdoors' value.
    if (!game.dungeonByte || keys >= image.bytes.size() || image.bytes[keys] == kNoKeysInPlay)
        return std::nullopt;
    const std::uint8_t twice = *game.dungeonByte;
    // The byte is twice the index, so an odd byte, or one past the dungeon table, is refused; 6
    // gives dungeon 3.
    if (twice % 2 != 0 || twice / 2 >= static_cast<int>(kDungeons.size()))
        return std::nullopt;
    return twice / 2;
}

} // namespace tovik
