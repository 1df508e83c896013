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
    ChangedSinceLoaded, // save only: another file is at the path, or its field bytes differ from the loaded ones
    SizeChanged,        // another program changed the file's size while it was read or saved
    CannotWrite,        // error: the system's reason
    CannotSync,         // error: the system's reason; the written bytes may not have reached the disk
    ValueOutOfRange,    // field: the offending control; nothing was written
};

struct [[nodiscard]] SavestateResult {
    SavestateProblem problem = SavestateProblem::None;
    std::string path;             // the file concerned
    std::string field;            // for ValueOutOfRange: the control, e.g. "txtMoney"
    int error = 0;                // for CannotOpen, CannotRead, CannotWrite, CannotSync: errno
    std::uint64_t fileSize = 0;   // for TooShort
    bool fileMayHaveChanged = false; // some byte of the file may differ from before the save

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
    // A sync failed after bytes were written, so the next save writes all of
    // its bytes again for its sync to cover them.
    bool unsynced = false;

    bool operator==(const LoadedFile&) const = default;
};

// Reads every field of game `slot` (Slot::number) in the file at `path` into
// `values`, and what it saw into `loaded`. On failure neither is changed.
SavestateResult LoadSavestate(const std::string& path, int slot, FormValues& values, LoadedFile& loaded);

enum class IfChangedSinceLoaded {
    Refuse,     // write nothing and return ChangedSinceLoaded
    SaveAnyway, // save over the file as it is now
};

// Writes `values` into the game that `loaded` names, in the file at `path`.
// Every value is checked before any byte is written, and "ok" means the file
// was synced. On success the limited fields' texts are held to their ranges
// (see LimitValue); on failure `values` is left exactly as it was.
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
