// What became of a list, a load or a save of a game file: nothing wrong, or
// the one problem that stopped it, with what the window needs to word it.
// The core never words a message itself.
#pragma once

#include "game/Fields.h"
#include "game/FormValues.h"
#include "game/GameValues.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

enum class Problem {
    None,
    CannotOpen,         // error: the system's reason
    IsAFolder,
    NotARegularFile,    // a device, a pipe...
    UnknownKind,        // no kind of file that Tovik edits, or a battery save without a game
    TooShort,           // of `kind`, but fileSize bytes, fewer than its minimumSize
    Damaged,            // of `kind`, but `damage` keeps it from being read
    CannotRead,         // error: the system's reason
    GameNotInUse,       // the file no longer holds the game: another program has erased it
    NotInPlay,          // load only: a savestate that holds no game of A Link to the Past in play
    RandomizerGame,     // a randomizer game's save or savestate, which the original game's rules would break
    ChangedSinceLoaded, // save only: the game's values in the file differ from the loaded ones; see otherChanges
    SizeChanged,        // another program changed the file's size while it was read or saved
    ChangedDuringSave,  // another program changed the saved bytes between the save's writes and its check
    ReplacedDuringSave, // another program put another file at the path during the save, which does not hold it
    SavedNotChecked,    // error: the save went through, but reading it back failed for the system's reason
    SeveralNames,       // the file has other names (hard links), which a new file would leave naming the old one
    CannotBackUp,       // error: the system's reason, or backupTrouble; the copy of the file as it was, in backupFolder, could not be made
    CannotWrite,        // error: the system's reason
    CannotSync,         // error: the system's reason; the written bytes may not have reached the disk
    Busy,               // another program held the file longer than Tovik waits: waitedFor, waitedSeconds
    ValueOutOfRange,    // field or gameRefusal: the value that cannot be saved; nothing was written
};

// What keeps a file of a kind that Tovik recognises from being read.
enum class Damage {
    None,
    DoesNotDecode,   // its compressed stream is damaged or cut short
    TooLarge,        // it is, or decodes to, more than any savestate holds
    TooManyChunks,   // its compressed stream is cut in more pieces than Tovik decodes
    NewerVersion,    // a version newer than those whose layout Tovik knows
    OtherVersion,    // a version, older or newer, of another layout than the one Tovik knows
    OtherSystem,     // the state of another console, or of an emulator core that Tovik does not know
    LengthPastEnd,   // a part's length runs past the end of the file
    NoWorkMemory,    // it has no block of the game's work memory, or one of another size
};

// What a savestate of a version or variant that Tovik does not read says it
// is, by its own header: the emulator that wrote it and the version it gives.
struct StateOrigin {
    std::string_view emulator; // "ares", "bsnes", "Snes9x"...
    std::string version;       // as the state writes it: "125", "116", "15"...

    bool operator==(const StateOrigin&) const = default;
};

// Why the backups refused, when the system gave no reason (Outcome::error 0).
enum class BackupTrouble {
    None,
    FolderNotYours,     // the backups folder belongs to another user
    FolderOpenToOthers, // users other than its owner may write in the backups folder
    CopyNotYours,       // restore: the copy belongs to another user
    CopyDiffers,        // the copy, once written, does not hold the bytes that were read
    TooLargeToKeep,     // the file (fileSize) is larger than the backups keep in all (backupLimit)
};

// What a wait for the file was for, when it ended without the file.
enum class WaitedFor {
    None,
    Lease, // a write lease, as Tovik's saves hold while they write
};

// What another program changed in a file since it was loaded.
struct ChangesInFile {
    // The values the file holds now, and the controls whose values another
    // program changed. Empty when it changed only bytes that no control shows.
    FormValues fileValues;
    std::vector<FieldRef> otherChanges;
    // The same for the values of the whole game: the file's, and the rows
    // that another program changed.
    WholeGame fileGame;
    std::vector<std::size_t> otherGameChanges;
};

struct [[nodiscard]] Outcome {
    Problem problem = Problem::None;
    std::string path;               // the file concerned, as the caller named it
    std::string_view kind;          // the kind of file, when it is known: "ZSNES savestate"
    std::optional<FieldRef> field;  // for ValueOutOfRange
    int error = 0;                  // for CannotOpen, CannotRead, CannotWrite, CannotSync: errno
    std::uint64_t fileSize = 0;     // for TooShort
    std::uint64_t minimumSize = 0;  // for TooShort
    Damage damage = Damage::None;   // for Damaged
    std::optional<StateOrigin> origin; // for Damaged: what the state says it is, when it says
    std::string backupFolder;       // for CannotBackUp
    BackupTrouble backupTrouble = BackupTrouble::None; // for CannotBackUp without error
    std::uint64_t backupLimit = 0;  // for TooLargeToKeep: the bytes the backups keep in all
    WaitedFor waitedFor = WaitedFor::None; // for Busy
    int waitedSeconds = 0;          // for Busy
    bool fileMayHaveChanged = false; // some byte of the file may differ from before the save
    // For ChangedSinceLoaded. Held apart, and shared when the outcome is
    // copied: every read and write returns an outcome, and most are ok.
    std::shared_ptr<ChangesInFile> inFile;
    // For ValueOutOfRange of a value of the whole game (`field` is then none).
    std::optional<GameRefusal> gameRefusal;

    bool ok() const { return problem == Problem::None; }
    // What inFile holds; without it, no change.
    const ChangesInFile& changesInFile() const
    {
        static const ChangesInFile none{};
        return inFile ? *inFile : none;
    }
};

inline Outcome failure(Problem problem, const std::string& path, int error = 0)
{
    Outcome outcome;
    outcome.problem = problem;
    outcome.path = path;
    outcome.error = error;
    return outcome;
}

inline Outcome damaged(Damage damage, const std::string& path)
{
    Outcome outcome = failure(Problem::Damaged, path);
    outcome.damage = damage;
    return outcome;
}

} // namespace tovik
