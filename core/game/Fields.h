// The values of the window and the field bytes of a game, both ways, without
// any file: what a load shows of the bytes, and what a save makes of them.
#pragma once

#include "FieldTable.h"
#include "FormValues.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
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

// The number that a save writes for `text` in `field`: the text read as
// ReadNumber reads it and rounded half to even, or nothing when that is
// outside the field's range or too large to read. Not held: a limited
// field's save holds its text first (see LimitValue).
std::optional<int> savedNumber(const NumberField& field, std::string_view text);

// Whether two texts of a text field are the same, or give the same number
// as a save reads and rounds it ("200", "200.0", "&HC8").
bool sameNumber(std::string_view a, std::string_view b);

// Whether `text` in `field` asks for the item whose box gates the field (the
// bomb box for the bomb count, which is the item itself): a count other than
// 0, or one too large to read.
bool asksForItsItem(const NumberField& field, std::string_view text);

// The box whose tick a count field is written under (the bomb box of
// bombs); only for a field with writtenOnlyWhen.
FieldRef gatingBox(const NumberField& count);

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

// What a save of `values` makes of the field bytes `current`. With `shown`
// (what a load of `current` showed), only the values that differ from it
// are saved and checked, and every other byte stays as it is: a number
// equal to the shown one, even beyond its range, is no change.
struct SavePlan {
    std::optional<FieldRef> refused; // a value that cannot be saved; then nothing may be written
    FieldBytes fieldBytes{};         // the bytes after the save
    FormValues heldValues;           // what a load of the bytes after the save shows, so that no field
                                     // shows a value that the file does not hold
};
SavePlan planSave(const FormValues& values, const FieldBytes& current, const FormValues* shown = nullptr);

} // namespace tovik
