// Loading a savestate's fields into FormValues and saving them back in place.
//
// A load only reads; a save writes only the bytes whose value changes. Both
// refuse a file that is missing, not a regular file, not a ZSNES savestate,
// or too short to hold every field, and then leave the file and the values
// as they were.
#pragma once

#include "FieldTable.h"
#include "FileIo.h"
#include "FormValues.h"

#include <cstdint>
#include <string>

namespace tovik {

enum class SavestateProblem {
    None,
    CannotOpen,         // detail: the system's reason
    NotARegularFile,    // a folder, a device, a pipe...
    NotASavestate,      // it does not start with kSavestateSignature
    TooShort,           // detail: the file's size
    CannotRead,         // detail: the system's reason
    ChangedSinceLoaded, // save only: another file is at the path, or its field bytes differ from the loaded ones
    SizeChanged,        // save only: another program changed the file's size while it was saved
    CannotWrite,        // detail: the system's reason
    ValueOutOfRange,    // field: the offending control; nothing was written
};

struct [[nodiscard]] SavestateResult {
    SavestateProblem problem = SavestateProblem::None;
    std::string path;        // the file concerned
    std::string field;       // for ValueOutOfRange: the control, e.g. "txtMoney"
    std::string reason;      // a short English phrase, without the file's name
    bool fileMayHaveChanged = false; // some byte of the file may differ from before the save

    bool ok() const { return problem == SavestateProblem::None; }
    // One English sentence naming the file (and field) and the reason.
    std::string describe() const;
};

// What a load saw of the file, so that a save can tell whether another
// program (the emulator, say) has written the file since. A save that
// writes updates it.
struct LoadedFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    FieldBytes fieldBytes{};
    // A sync failed after bytes were written, so the next save writes all the
    // field bytes again for its sync to cover them.
    bool unsynced = false;

    bool operator==(const LoadedFile&) const = default;
};

// Reads every field of the savestate at `path` into `values`, and what it saw
// into `loaded`. On failure neither is changed.
SavestateResult LoadSavestate(const std::string& path, FormValues& values, LoadedFile& loaded);

enum class IfChangedSinceLoaded {
    Refuse,     // write nothing and return ChangedSinceLoaded
    SaveAnyway, // save over the file as it is now
};

// Writes `values` into the savestate at `path`. Every value is checked before
// any byte is written, and "ok" means the file was synced. On success the
// limited fields' texts are held to their ranges (see LimitValue); on failure
// `values` is left exactly as it was.
SavestateResult SaveSavestate(const std::string& path, FormValues& values, LoadedFile& loaded,
                              IfChangedSinceLoaded ifChanged = IfChangedSinceLoaded::Refuse, const FileIo& io = {});

// The pure halves of the above, without any file.
FormValues FormValuesFromBytes(const FieldBytes& fieldBytes);

struct SavePlan {
    SavestateResult check;   // ValueOutOfRange, or ok
    FieldBytes fieldBytes{}; // the bytes after the save
    FormValues heldValues;   // the values with limited texts held
};
SavePlan PlanSave(const FormValues& values, const FieldBytes& current);

} // namespace tovik
