// Loading the editable values of a file into FormValues and saving them back
// in place.
//
// Two kinds of file hold them: a ZSNES savestate, which holds one game, and
// the game's battery save (.srm), whose slots hold up to three. Both are told
// apart by their content, never by their name. A load only reads; a save
// writes only the bytes whose value changes, and what keeps the file valid for
// the game. Both refuse a file that is missing, not a regular file, of neither
// kind, or too short, and then leave the file and the values as they were.
//
// Results say what happened and to which file; the window words them.
#pragma once

#include "FieldTable.h"
#include "FileIo.h"
#include "FormValues.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tovik {

enum class SavestateProblem {
    None,
    CannotOpen,         // error: the system's reason
    IsAFolder,
    NotARegularFile,    // a device, a pipe...
    UnknownKind,        // neither a ZSNES savestate nor a battery save with a saved game
    TooShort,           // a savestate of fileSize bytes, too short to hold every field
    CannotRead,         // error: the system's reason
    SlotNotInUse,       // the battery save's slot holds no saved game
    NotInPlay,          // load only: a savestate that holds no game of A Link to the Past in play
    ChangedSinceLoaded, // save only: the game's values in the file differ from the loaded ones; see otherChanges
    SizeChanged,        // another program changed the file's size while it was read or saved
    ChangedDuringSave,  // another program changed the saved bytes between the save's writes and its check
    CannotWrite,        // error: the system's reason
    CannotSync,         // error: the system's reason; the written bytes may not have reached the disk
    ValueOutOfRange,    // field: the offending control; nothing was written
};

// A control of the window by its row in the field tables: a text field of
// kNumberFields, a box of kCheckFields, or a bottle list.
struct FieldRef {
    enum class Kind {
        Number,
        Check,
        Bottle,
    };
    Kind kind = Kind::Number;
    std::size_t index = 0;

    bool operator==(const FieldRef&) const = default;
};

// The controls whose values differ between `a` and `b`, in the tables' order.
std::vector<FieldRef> DifferingFields(const FormValues& a, const FormValues& b);

struct [[nodiscard]] SavestateResult {
    SavestateProblem problem = SavestateProblem::None;
    std::string path;             // the file concerned
    std::string field;            // for ValueOutOfRange: the control, e.g. "txtMoney"
    int error = 0;                // for CannotOpen, CannotRead, CannotWrite, CannotSync: errno
    std::uint64_t fileSize = 0;   // for TooShort
    bool fileMayHaveChanged = false; // some byte of the file may differ from before the save
    // For ChangedSinceLoaded: the values the file holds now, and the controls
    // whose values another program changed since the load. Empty when it
    // changed only bytes that no control shows.
    FormValues fileValues;
    std::vector<FieldRef> otherChanges;

    bool ok() const { return problem == SavestateProblem::None; }
};

enum class FileKind {
    Savestate,
    BatterySave,
};

// One saved game in a file, with what tells it apart from the others.
struct Slot {
    int number = 0;          // a battery save's file 1 to 3; 0 for a savestate's one game
    int money = 0;
    std::uint8_t maxLife = 0; // in eighths of a heart

    bool operator==(const Slot&) const = default;
};

// The games in the file at `path`: a savestate's one, or each slot of a
// battery save that holds a game, in order.
SavestateResult ListSlots(const std::string& path, std::vector<Slot>& slots);

// What a load saw of the file, so that a save can tell whether another
// program (the emulator, say) has written the file since. A save that
// writes updates it.
struct LoadedFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    FileKind kind = FileKind::Savestate;
    int slot = 0;            // Slot::number
    FieldBytes fieldBytes{};
    bool inPlay = true;      // a savestate's game in play (see NotInPlay); always so in a battery save
    // The values the window showed after the load or the last save, which
    // tell the user's own changes from those of another program.
    FormValues shown;
    // A sync failed after bytes were written, so the next save writes all of
    // its bytes again for its sync to cover them.
    bool unsynced = false;

    bool operator==(const LoadedFile&) const = default;
};

enum class IfNotInPlay {
    Refuse,     // return NotInPlay
    LoadAnyway,
};

// Reads every field of game `slot` (Slot::number) in the file at `path` into
// `values`, and what it saw into `loaded`. On failure neither is changed.
// Every savestate of this game made while playing holds the game's in-use
// mark; one without it is refused as NotInPlay unless told to load anyway.
SavestateResult LoadSavestate(const std::string& path, int slot, FormValues& values, LoadedFile& loaded,
                              IfNotInPlay ifNotInPlay = IfNotInPlay::Refuse);

enum class IfChangedSinceLoaded {
    Refuse,     // write nothing and return ChangedSinceLoaded
    SaveAnyway, // save what the user changed over the file as it is now
};

// Writes `values` into the game that `loaded` names, in the file at `path`.
// Every value is checked before any byte is written, and "ok" means the file
// was synced and read back as written. When another program has changed the
// game's values since the load, SaveAnyway writes only the values that differ
// from loaded.shown and keeps the file's own for the rest. On success
// `values` becomes what was saved, with the limited fields' texts held to
// their ranges (see LimitValue); on failure it is left exactly as it was.
//
// A battery save's two copies of the game are written one after the other,
// each synced before the next is touched, so that at every moment one of
// them passes the game's checksum and holds either the old game or the new.
// While the save runs it holds a write lease where the system grants one, so
// that another program's open for writing waits until the save is done.
SavestateResult SaveSavestate(const std::string& path, FormValues& values, LoadedFile& loaded,
                              IfChangedSinceLoaded ifChanged = IfChangedSinceLoaded::Refuse, const FileIo& io = {});

// The pure halves of the above, without any file.
FormValues FormValuesFromBytes(const FieldBytes& fieldBytes);

struct SavePlan {
    SavestateResult check;   // ValueOutOfRange, or ok
    FieldBytes fieldBytes{}; // the bytes after the save
    FormValues heldValues;   // the values with limited texts held
};
SavePlan PlanSave(const std::string& path, const FormValues& values, const FieldBytes& current);

} // namespace tovik
