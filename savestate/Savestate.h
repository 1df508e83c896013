// Loading a savestate's fields into FormValues and saving them back in place.
//
// A load only reads; a save writes only the bytes whose value changes. Both
// refuse a file that is missing, not a regular file, or too short to hold
// every field, and then leave the file and the values as they were.
#pragma once

#include "FieldTable.h"
#include "FileIo.h"
#include "FormValues.h"

#include <string>

namespace tovik {

enum class SavestateProblem {
    None,
    CannotOpen,         // detail: the system's reason
    NotARegularFile,    // a folder, a device, a pipe...
    TooShort,           // detail: the file's size
    CannotRead,         // detail: the system's reason
    CannotWrite,        // detail: the system's reason; may have reached the disk in part
    ValueOutOfRange,    // field: the offending control; nothing was written
};

struct [[nodiscard]] SavestateResult {
    SavestateProblem problem = SavestateProblem::None;
    std::string path;        // the file concerned
    std::string field;       // for ValueOutOfRange: the control, e.g. "txtMoney"
    std::string reason;      // a short English phrase, without the file's name
    bool fileMayHaveChanged = false; // only for CannotWrite: some bytes could not be put back

    bool ok() const { return problem == SavestateProblem::None; }
    // One English sentence naming the file (and field) and the reason.
    std::string describe() const;
};

// Reads every field of the savestate at `path` into `values`. On failure
// `values` is left exactly as it was.
SavestateResult LoadSavestate(const std::string& path, FormValues& values);

// Writes `values` into the savestate at `path`. Every value is checked before
// any byte is written. On success the limited fields' texts are held to their
// ranges (see LimitValue); on failure `values` is left exactly as it was.
SavestateResult SaveSavestate(const std::string& path, FormValues& values, const FileIo& io = {});

// The pure halves of the above, without any file.
FormValues FormValuesFromBytes(const FieldBytes& fieldBytes);

struct SavePlan {
    SavestateResult check;   // ValueOutOfRange, or ok
    FieldBytes fieldBytes{};    // the bytes after the save
    FormValues heldValues;   // the values with limited texts held
};
SavePlan PlanSave(const FormValues& values, const FieldBytes& current);

} // namespace tovik
