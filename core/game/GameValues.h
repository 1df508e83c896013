// The whole game's values (the rows of GameTable.h), both ways, without any
// file: what a load shows of a save block, the values as text, the checks a
// save makes of the user's changes, and the bytes it writes for them.
//
// How a window uses them, with GameFile (GameFile.h):
//   - GameFile::loadGame fills LoadedGame::shownGame with the game's values,
//     a WholeGame: one GameValue per row of kGameValueRows, in its order.
//     Copy it, edit the copy's values (GameValue::number, or ::text for the
//     name), and give the copy to GameFile::saveGame together with the
//     form's FormValues. Only the rows whose values differ from
//     LoadedGame::shownGame are written; every other byte stays the file's.
//   - Before saving, checkGameChanges() tells whether the edits would be
//     refused, and why (GameRefusal), without touching anything; the save
//     makes the same check against the file as it then is.
//   - gameValueText() and readGameValueText() turn a value into the words of
//     the command line and back ("7.5", "on", "agahnim_beaten", "none").
//     A window shows Choice rows' labels from the row's `choices` (offer only
//     those with `offered`, plus the file's own code), Count and Hearts rows
//     with their minimum and maximum (Hearts in eighths: divide by 8), Flags
//     as boxes, and the Name as text of kNameCharacters.
//   - A value that the file holds but no save would accept (a follower not
//     offered, a phase above 3, a name with other tiles) is shown as it is and
//     kept, since only changed values are checked and written.
#pragma once

#include "GameTable.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

// One value: `number` for every kind but the name (a Count, eighths for
// Hearts, 0 or 1 for a Flag, a Choice's code), `text` for the name.
struct GameValue {
    int number = 0;
    std::string text;

    bool operator==(const GameValue&) const = default;
};

// The values of every row of kGameValueRows, in its order.
using WholeGame = std::array<GameValue, kGameValueCount>;

// "eastern_palace.keys", "life": the row's name as the command line, the
// JSON and docs/command-line.md give it.
std::string gameValueName(std::size_t row);
// The row of a name, in either case, or none.
std::optional<std::size_t> gameValueNamed(std::string_view name);

// What a load shows of a save block.
// Each value where `release` keeps it.
GameValue gameValueFrom(const SaveBlock& block, const GameValueRow& row, Release release = Release::Us);
WholeGame wholeGameFrom(const SaveBlock& block, Release release = Release::Us);
// The same into `values`, whose storage it reuses: a load into the same
// LoadedGame again allocates nothing.
void readWholeGame(const SaveBlock& block, WholeGame& values, Release release = Release::Us);

// The hero's name as text: each tile as its character of the keyboard,
// trailing blanks dropped; a tile the keyboard cannot write as "{XXXX}",
// its word in hex. A Japanese game's name is kJapaneseNameText.
std::string nameText(const SaveBlock& block, Release release = Release::Us);
// Whether every tile of the name is one the keyboard writes and not all are
// blanks: a name that the file-select screen shows as letters. Never so for
// a Japanese game's, whose keyboard Tovik does not know.
bool nameIsReadable(const SaveBlock& block, Release release = Release::Us);

// The value as the command line prints and takes it: a Count in decimal (or
// "none"), Hearts as hearts with their fraction ("7.5"), a Flag "on" or
// "off", a Choice by its name or, without one, its code in decimal, the Name
// as its text.
std::string gameValueText(const GameValueRow& row, const GameValue& value);
// The value that `text` gives a row: Counts as decimal digits or "none",
// Hearts as a decimal number of hearts in eighths, Flags as on/off,
// true/false or 1/0, Choices by name (either case), or by code only when no
// choice has that code (as gameValueText gives it), the Name as it is. None when the text is not of the row's kind; the range is checked by
// checkGameChanges.
std::optional<GameValue> readGameValueText(const GameValueRow& row, std::string_view text);

// Why a save refuses a changed value; nothing is written then.
struct GameRefusal {
    enum class Reason {
        OutOfRange,          // below minimum or above maximum (in the row's unit; Hearts in eighths)
        NotAStep,            // Hearts between steps: life in halves, containers whole
        NoSuchChoice,        // a code that no choice of the row has
        NotOffered,          // a choice that is only shown when the file holds it
        NameTooLong,         // more than kNameLength characters
        NameCharacter,       // a character that the keyboard cannot write
        BlankName,           // no character but blanks
        LifeAboveContainers, // life above the heart containers; `other` is the row of the other one
        NotInFile,           // the file holds only part of the save block, and not this value
        JapaneseName,        // the name of a Japanese game, whose characters Tovik does not know
        Fixed,               // a flag that is shown and never changed (Place::fixed says why)
    };
    std::size_t row = 0;
    Reason reason = Reason::OutOfRange;
    int minimum = 0; // the range that would be accepted, in the row's unit
    int maximum = 0;
    std::size_t other = 0;

    bool operator==(const GameRefusal&) const = default;
};

// The rows whose values differ between `a` and `b`, in the table's order.
std::vector<std::size_t> differingGameValues(const WholeGame& a, const WholeGame& b);

// The user's values where they differ from `shown`, the file's (`inFile`)
// everywhere else.
WholeGame keepingOtherGameChanges(const WholeGame& values, const WholeGame& shown, const WholeGame& inFile);

// Whether a save accepts `values` when the rows `changed` are those the user
// changed; the first refusal, in the table's order, if not. A rule between
// two values (life within the containers) is checked when either changed.
// `heldBytes`: how much of the save block the file holds.
std::optional<GameRefusal> checkGameChanges(const WholeGame& values, std::span<const std::size_t> changed,
                                            std::size_t heldBytes = kSaveBlockSize, Release release = Release::Us);

// In a savestate whose hero stands in a room: the room, and the game's
// working copies of its word ($7E0400, $7E0402; PlaceTable.h), which it
// writes back over the save block when he leaves.
struct RoomInPlay {
    int room = 0;
    std::uint16_t doors = 0;
    std::uint16_t state = 0;

    bool operator==(const RoomInPlay&) const = default;
};

// What a save of `values`, changed where they differ from `shown`, makes of
// the save block `current`. `dungeonInPlay`: in a savestate, the dungeon the
// hero stands in, whose keys are also held at $7EF36F. `roomInPlay`: the
// room he stands in, whose copies follow a change of its word.
struct GamePlan {
    std::optional<GameRefusal> refused; // then nothing may be written
    SaveBlock block{};                  // the block after the save
    WholeGame values;                   // what a load of `block` shows
    std::optional<RoomInPlay> room;     // the room's copies after the save
};
GamePlan planGameSave(const WholeGame& values, const WholeGame& shown, const SaveBlock& current,
                      std::optional<int> dungeonInPlay = std::nullopt, std::size_t heldBytes = kSaveBlockSize,
                      Release release = Release::Us, std::optional<RoomInPlay> roomInPlay = std::nullopt);

} // namespace tovik
