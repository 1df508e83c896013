// A file that holds saved games of A Link to the Past, of any kind that
// Tovik edits (see FileKind.h): listing its games, loading one game's values
// into FormValues (the window's 60 field bytes) and a WholeGame (every other
// value of the game, GameValues.h), and saving both back in one save.
//
// Kinds are told apart by their content, never by their names. A load only
// reads. A save writes only what it means to change, and what keeps the file
// valid for the game and the emulator; it refuses a file that is missing, not
// a regular file, of no kind, or damaged, and then leaves the file and the
// values as they were. Outcomes say what happened and to which file; the
// window words them.
#pragma once

#include "filesystem/Backups.h"
#include "filesystem/FileIo.h"
#include "filesystem/Outcome.h"
#include "game/FormValues.h"
#include "game/GameValues.h"
#include "kinds/FileKind.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tovik {

// A game as the list of games shows it.
struct GameSummary {
    GameNumber number;
    int money = 0;
    std::uint8_t maxLife = 0; // in eighths of a heart
    // The hero's name as the file-select screen shows it ("LINK"); empty
    // when it is all blanks or holds a tile the game's keyboard cannot write.
    std::string name = {};
    std::string title{};      // see HeldGame
    Release release = Release::Us;

    bool operator==(const GameSummary&) const = default;
};

// What a load saw of the file, so that a save can tell whether another
// program (the emulator, say) has written the file since. A save that writes
// updates it.
struct LoadedGame {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    const FileKind* kind = nullptr;
    GameNumber game;
    FieldBytes fieldBytes{};
    bool inPlay = true;
    // The values the window showed after the load or the last save, which
    // tell the user's own changes from those of another program.
    FormValues shown;
    // A sync failed after bytes were written, so the next save writes all of
    // its bytes again for its sync to cover them.
    bool unsynced = false;
    // The game's save block as the load read it or the last save wrote it,
    // how much of it the file holds, and what the load or the last save
    // showed of it: the values of the whole game, whose copy a window edits
    // and gives to saveGame.
    SaveBlock block{};
    std::size_t heldBytes = kSaveBlockSize;
    WholeGame shownGame;
    // A copy of the file as the load found it is kept: later saves after
    // this load make none.
    bool backedUp = false;
    // Whose layout the game's save block has: where each value lies in it.
    Release release = Release::Us;

    bool operator==(const LoadedGame&) const = default;
};

enum class IfNotInPlay {
    Refuse,     // return NotInPlay
    LoadAnyway,
};

enum class IfChangedSinceLoaded {
    Refuse,     // write nothing and return ChangedSinceLoaded
    SaveAnyway, // save what the user changed over the file as it is now
};

// What a save does with the form's values that are as the load showed them.
enum class UnchangedValues {
    Saved, // the window's rule: saved again, a limited field held to its range
    Kept,  // the command line's: their bytes stay as the file holds them,
           // unchecked, and a box left as it was does nothing (Max H.
           // Containers fills the life only when ticked anew); a save that
           // then changes no byte writes nothing
};

class GameFile {
public:
    // With `backups`, the first save after each load keeps a copy of the
    // file as it was before writing anything, and is refused when it cannot.
    explicit GameFile(std::string path, const FileIo& io = systemFileIo(), const BackupStore* backups = nullptr);

    // The games in the file, in order.
    Outcome listGames(std::vector<GameSummary>& games) const;

    // Reads every field of `game` into `values`, and what it saw into
    // `loaded`. On failure neither is changed. Every savestate of this game
    // made while playing holds the game's in-use mark; one without it is
    // refused as NotInPlay unless told to load anyway.
    Outcome loadGame(GameNumber game, FormValues& values, LoadedGame& loaded,
                     IfNotInPlay ifNotInPlay = IfNotInPlay::Refuse) const;

    // Writes `values` into the game that `loaded` names. Every value is
    // checked before any byte is written, and "ok" means the file was synced
    // and read back as written. When another program has changed the game's
    // values since the load, SaveAnyway writes only the values that differ
    // from loaded.shown and keeps the file's own for the rest. On success
    // `values` becomes what the file now holds, as a load would show it (a
    // limited field held to its range, a text that was no number as 0); on
    // failure it is left exactly as it was.
    //
    // A kind that keeps two copies of a game has them written one after the
    // other, each synced before the next is touched, so that at every moment
    // one of them is whole and holds either the old game or the new. While a
    // save patches a file in place it holds a write lease where the system
    // grants one, so that another program's open for writing waits.
    Outcome saveGame(FormValues& values, LoadedGame& loaded,
                     IfChangedSinceLoaded ifChanged = IfChangedSinceLoaded::Refuse) const;

    // The same save with the values of the whole game too: `game` is the
    // window's copy of loaded.shownGame, and the rows where it differs from
    // it are the user's changes. They are checked with the form's values
    // (checkGameChanges; a refusal is ValueOutOfRange with gameRefusal set,
    // after the form's own refusals) and written over the save block as the
    // form's plan leaves it, in the same write; every other row keeps the
    // file's value. ChangedSinceLoaded names in otherGameChanges the rows
    // that another program changed, and SaveAnyway keeps those the user did
    // not change. In a savestate whose hero stands in a dungeon, a change of
    // that dungeon's keys also changes the count in play ($7EF36F). On
    // success `game` becomes what a load of the saved file shows, and so does
    // loaded.shownGame; on failure `game` is left as it was.
    Outcome saveGame(FormValues& values, WholeGame& game, LoadedGame& loaded,
                     IfChangedSinceLoaded ifChanged = IfChangedSinceLoaded::Refuse,
                     UnchangedValues unchanged = UnchangedValues::Saved) const;

    // Whether a save of `values` and `game` over the game as `loaded` saw it
    // would refuse a value, and which (ValueOutOfRange, with field or
    // gameRefusal set), the same checks as saveGame's; reads and writes
    // nothing. So that a command that saves several games can refuse before
    // it writes any.
    Outcome checkSave(const FormValues& values, const WholeGame& game, const LoadedGame& loaded,
                      UnchangedValues unchanged = UnchangedValues::Saved) const;

    // Puts the bytes of `backup`, a copy that the backups hold, back into
    // the file, by the way a save replaces a file whole: after the same lock,
    // and after keeping a copy of the file as it is now. The copy must be of
    // a kind that Tovik edits, of any size that a save accepts, and, with
    // backups, in their folder as it may be trusted and the user's own; the
    // file as it is now may be anything regular.
    Outcome restore(const std::string& backup) const;

private:
    std::string m_path;
    const FileIo& m_io;
    const BackupStore* m_backups;
};

} // namespace tovik
