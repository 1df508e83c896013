// A kind of file that holds the game: how it is recognised by its content,
// how its image is read, which games it holds and where each game's save
// block lies in the image, what a save must keep right besides the save
// block, and how a save reaches the disk. Each kind is one source file and
// one row of fileKinds(); nothing above this names a kind.
#pragma once

#include "filesystem/Outcome.h"
#include "filesystem/Stretch.h"
#include "game/FieldTable.h"
#include "game/GameTable.h"
#include "game/GameValues.h"

#include <any>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

// A game in a file: a battery save's file 1 to 3, a savestate's one game, 1,
// or a state of an archive, by its place and its entry's name. A named game
// is the same game wherever the emulator has moved it since.
struct GameNumber {
    int value = 1;
    std::string name{}; // an archive's entry; empty for the others

    bool operator==(const GameNumber& other) const
    {
        return name.empty() && other.name.empty() ? value == other.value : name == other.name;
    }
};

// A savestate whose hero stands in a room: where the game's working copies
// of the room's word ($7E0400 to $7E0403) lie in the image, and the room.
struct RoomCopies {
    std::size_t at = 0;
    std::uint16_t room = 0;

    bool operator==(const RoomCopies&) const = default;
};

// A game that an image holds.
struct HeldGame {
    GameNumber number;
    std::size_t block = 0; // where its save block, $7EF000 on, starts in the image
    bool inPlay = true;    // a savestate whose memory holds the in-use mark; always so in save memory
    // A savestate: its work memory's byte at $7E040C, twice the index of the
    // dungeon the hero is in. Save memory has none.
    std::optional<std::uint8_t> dungeonByte;
    std::string title{};   // an archive's state as the emulator shows it: "Slot 1"; empty for the others
    Release release = Release::Us; // whose layout the save block has, by where its in-use mark is
    // A savestate whose hero stands in a room; none for save memory.
    std::optional<RoomCopies> roomCopies{};

    bool operator==(const HeldGame&) const = default;
};

// What a load read of a file.
struct Image {
    std::vector<std::uint8_t> bytes;
    std::uint64_t fileOffset = 0; // patched in place: where bytes[0] lies in the file
    std::any container;           // replaced whole: what the kind needs to encode the image again
};

// How a save reaches the disk.
enum class DiskWay {
    PatchInPlace, // the image is a stretch of the file; only its changed bytes are written
    ReplaceWhole, // the image is decoded; the file is encoded anew and replaces the old one
};

// Reads the open file that is being loaded or saved.
class FileReader {
public:
    virtual ~FileReader() = default;
    virtual const std::string& path() const = 0;
    virtual std::uint64_t size() const = 0;
    // Reads bytes.size() bytes at `offset`; SizeChanged when the file ends before.
    virtual Outcome read(std::uint64_t offset, std::span<std::uint8_t> bytes) const = 0;
    // The file's first bytes, which recognising its kind has read already.
    virtual std::span<const std::uint8_t> head() const = 0;
};

// How much of a file's start recognising a kind may look at.
inline constexpr std::size_t kHeadSize = 8192;

class FileKind {
public:
    virtual ~FileKind() = default;

    // How the user's messages name it: "ZSNES savestate".
    virtual std::string_view name() const = 0;
    virtual DiskWay diskWay() const = 0;

    // Whether a file of `size` bytes that starts with `head` (its first
    // kHeadSize bytes, or all of a shorter file) is of this kind.
    virtual bool recognises(std::span<const std::uint8_t> head, std::uint64_t size) const = 0;

    // Reads the image of a file of this kind; an outcome other than ok (too
    // short, say) refuses the file.
    virtual Outcome readImage(const FileReader& file, Image& image) const = 0;

    // The games that `image` holds, in order. A file that holds none is no
    // file that Tovik edits.
    virtual std::vector<HeldGame> games(const Image& image) const = 0;

    // `image` after saving `block` into `game`, with whatever else the kind
    // must keep right; by default, the save block alone, as far as the image
    // holds it. It takes the image to change it where it is: an image may be
    // megabytes.
    virtual Image withSaveBlock(Image image, const HeldGame& game, const SaveBlock& block) const;

    // The stretches of the image that a save of `game` owns, in the order it
    // writes them: each reaches the disk before the next is touched; only
    // their bytes that change are written. By default, the save block as far
    // as the image holds it.
    virtual std::vector<Stretch> savedStretches(const Image& image, const HeldGame& game) const;

    // Replaced whole: the file's bytes for `image`.
    virtual std::vector<std::uint8_t> encode(const Image& image) const;
};

// Every kind that Tovik edits, in the order they are tried.
std::span<const FileKind* const> fileKinds();

// Whether `bytes` start with `text`, as a kind's mark at the start of a file.
bool startsWithText(std::span<const std::uint8_t> bytes, std::string_view text);

// The first kind that recognises a file, or none.
const FileKind* recogniseKind(std::span<const std::uint8_t> head, std::uint64_t size);

// What a state as it stands keeps of its work memory beside its image
// (image.container): the byte that says which dungeon the hero is in, and
// the room he stands in, if he does. The image is then the save block; or,
// with a room, work memory from the room's copies on ($7E0400) to the save
// block's end, of which only the copies and the block are read.
struct InPlay {
    std::uint8_t dungeon = 0;
    std::optional<std::uint16_t> room;
};
// The stretch of work memory, $7E001B to $7E040C, that holds where the hero is.
inline constexpr std::uint32_t kWhereFirst = kIndoorsAddress;
inline constexpr std::size_t kWhereSize = kDungeonInPlayAddress + 1 - kIndoorsAddress;
// What those bytes say, and the image's layout for it.
InPlay inPlayFrom(std::span<const std::uint8_t> where);
inline constexpr std::size_t kBlockAfterRoomCopies = kSaveBlockAddress - kRoomCopiesAddress;
// Fills `image` for a state as it stands from `where` and the file's save
// block at `blockInFile`, `blockSize` bytes of it.
Outcome readInPlay(const FileReader& file, std::span<const std::uint8_t> where, std::uint64_t blockInFile,
                   std::size_t blockSize, Image& image);

// The one game of a state as it stands (see InPlay).
HeldGame saveBlockGame(const Image& image);

// A decoded state's room copies, when its work memory, from `workMemory` on,
// says the hero stands in a room.
std::optional<RoomCopies> roomCopiesIn(std::span<const std::uint8_t> bytes, std::size_t workMemory);

// The room a savestate's hero stands in, and its copies as the image holds
// them; and the image with them changed.
std::optional<RoomInPlay> roomInPlay(const Image& image, const HeldGame& game);
void putRoomInPlay(Image& image, const HeldGame& game, const RoomInPlay& room);

// The field bytes of a game that `image` holds.
FieldBytes fieldBytesOf(const Image& image, const HeldGame& game);

// The save block of a game that `image` holds; the bytes that the image
// ends before (a short ZSNES savestate) read as 0.
SaveBlock saveBlockOf(const Image& image, const HeldGame& game);
// How many bytes of the game's save block the image holds: kSaveBlockSize
// unless the file ends before.
std::size_t heldBlockSize(const Image& image, const HeldGame& game);

// In a savestate, the dungeon the hero stands in (the game's index, 0 to
// 13), whose keys the game also holds at $7EF36F: when the work memory says
// he is in one (HeldGame::dungeonByte) and the count in play is not the
// outdoors' 0xFF.
std::optional<int> dungeonInPlay(const Image& image, const HeldGame& game);

} // namespace tovik
