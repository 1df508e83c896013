// The values of the window and the field bytes of a game, both ways, without
// any file: what a load shows of the bytes, and what a save makes of them.
#pragma once

#include "FieldTable.h"
#include "FormValues.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovik {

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

// The values that a load shows of `fieldBytes`.
FormValues formValuesFrom(const FieldBytes& fieldBytes);

// The number that a text field of `field` shows of `fieldBytes`.
int fieldValue(const FieldBytes& fieldBytes, const NumberField& field);

// The controls whose values differ between `a` and `b`, in the tables' order.
std::vector<FieldRef> differingFields(const FormValues& a, const FormValues& b);

// What to save over field bytes that another program has changed since the
// load: the user's values where they differ from `shown`, what the load
// showed, and `inFile`, the file's own, everywhere else.
FormValues keepingOtherChanges(const FormValues& values, const FormValues& shown, const FormValues& inFile);

// What a save of `values` makes of the field bytes `current`.
struct SavePlan {
    std::optional<FieldRef> refused; // a value that cannot be saved; then nothing may be written
    FieldBytes fieldBytes{};         // the bytes after the save
    FormValues heldValues;           // the values with the limited texts held to their ranges
};
SavePlan planSave(const FormValues& values, const FieldBytes& current);

} // namespace tovik
