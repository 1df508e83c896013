#include "Fields.h"

#include "Numbers.h"

#include <string>

namespace tovik {

namespace {

void setFieldValue(FieldBytes& fieldBytes, const NumberField& field, int value)
{
    const std::size_t index = fieldIndex(field.address);
    const auto bits = static_cast<std::uint16_t>(value);
    fieldBytes[index] = static_cast<std::uint8_t>(bits & 0xFF);
    if (field.encoding == Encoding::SignedInt16LowByteFirst)
        fieldBytes[index + 1] = static_cast<std::uint8_t>(bits >> 8);
}

void copyField(const FormValues& from, FormValues& to, FieldRef field)
{
    switch (field.kind) {
    case FieldRef::Kind::Number:
        to.*kNumberFields[field.index].text = from.*kNumberFields[field.index].text;
        break;
    case FieldRef::Kind::Check:
        to.*kCheckFields[field.index].ticked = from.*kCheckFields[field.index].ticked;
        break;
    case FieldRef::Kind::Bottle:
        to.cboBottle[field.index] = from.cboBottle[field.index];
        break;
    }
}

// The text fields: limited ones held to their ranges, each number rounded
// and checked to fit. Returns the first text field whose value cannot be
// saved, if any. With `shown`, a field whose number is the one shown is
// left as the file holds it.
std::optional<FieldRef> planNumbers(SavePlan& plan, const FormValues& values, const FormValues* shown)
{
    for (std::size_t i = 0; i < kNumberFields.size(); ++i) {
        const NumberField& field = kNumberFields[i];
        if (field.writtenOnlyWhen != nullptr && !(values.*field.writtenOnlyWhen))
            continue;
        if (shown && sameNumber(values.*field.text, shown->*field.text))
            continue;
        std::string& text = plan.heldValues.*field.text;
        if (field.heldByLimitValue)
            LimitValue(text, field.maximum);
        const std::optional<int> number = savedNumber(field, text);
        if (!number)
            return FieldRef{FieldRef::Kind::Number, i};
        setFieldValue(plan.fieldBytes, field, *number);
    }
    return std::nullopt;
}

// A clear box removes its item; a ticked box keeps any byte that already
// ticks it, or else gets its code. Ticked boxes go last so that they win
// over a clear box sharing their byte (shovel and flute). A box that fills
// its byte to another's goes after every other, so that it fills to what
// the save leaves there (the life to the heart containers that Max Life
// may have just filled).
// With `shown`, only the boxes that differ from it are planned.
void planBoxes(SavePlan& plan, const FormValues& values, const FieldBytes& current, const FormValues* shown)
{
    const auto changed = [&](const CheckField& field) { return !shown || values.*field.ticked != shown->*field.ticked; };
    for (const CheckField& field : kCheckFields) {
        const std::size_t index = fieldIndex(field.address);
        if (field.hasCode && !(values.*field.ticked) && field.whenClear == WhenClear::RemoveItem
            && ticks(field, current) && changed(field))
            plan.fieldBytes[index] = 0;
    }
    for (const CheckField& field : kCheckFields) {
        const std::size_t index = fieldIndex(field.address);
        if (field.hasCode && field.test != TickTest::Full && values.*field.ticked && changed(field))
            plan.fieldBytes[index] = ticks(field, current) ? current[index] : field.code;
    }
    for (const CheckField& field : kCheckFields) {
        const std::size_t fullOf = fieldIndex(field.fullOf);
        if (field.test == TickTest::Full && values.*field.ticked && changed(field))
            plan.fieldBytes[fieldIndex(field.address)] = plan.fieldBytes[fullOf];
    }
}

std::optional<FieldRef> planBottles(SavePlan& plan, const FormValues& values, const FormValues* shown)
{
    for (std::size_t bottle = 0; bottle < values.cboBottle.size(); ++bottle) {
        const BottleChoice choice = values.cboBottle[bottle];
        if (!choice || (shown && choice == shown->cboBottle[bottle]))
            continue;
        if (*choice < 0 || *choice >= kBottleEntryCount)
            return FieldRef{FieldRef::Kind::Bottle, bottle};
        plan.fieldBytes[fieldIndex(kFirstBottleAddress) + bottle] = static_cast<std::uint8_t>(*choice + kBottleCodeOffset);
    }
    return std::nullopt;
}

// An item that gives an ability keeps its bit in step with its box: a
// ticked box sets the bit, a clear box that removes the item clears it.
void planAbilities(SavePlan& plan, const FormValues& values, const FieldBytes& current, const FormValues* shown)
{
    std::uint8_t& abilities = plan.fieldBytes[fieldIndex(kAbilityAddress)];
    for (const AbilityBit& ability : kAbilityBits) {
        const CheckField& item = checkFieldOf(ability.ticked);
        if (shown && values.*ability.ticked == shown->*ability.ticked)
            continue;
        if (values.*ability.ticked)
            abilities |= ability.bit;
        else if (ticks(item, current))
            abilities &= static_cast<std::uint8_t>(~ability.bit);
    }
}

} // namespace

bool sameNumber(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    const std::optional<double> x = ReadNumber(a);
    const std::optional<double> y = ReadNumber(b);
    return x && y && RoundHalfToEven(*x) == RoundHalfToEven(*y);
}

std::optional<int> savedNumber(const NumberField& field, std::string_view text)
{
    const std::optional<double> number = ReadNumber(text);
    const double rounded = number ? RoundHalfToEven(*number) : 0.0;
    if (!number || rounded < field.minimum || rounded > field.maximum)
        return std::nullopt;
    return static_cast<int>(rounded);
}

bool asksForItsItem(const NumberField& field, std::string_view text)
{
    if (field.writtenOnlyWhen == nullptr)
        return false;
    const std::optional<double> number = ReadNumber(text);
    return !number || RoundHalfToEven(*number) != 0.0;
}

FieldRef gatingBox(const NumberField& count)
{
    std::size_t box = 0;
    while (kCheckFields[box].ticked != count.writtenOnlyWhen)
        ++box;
    return {FieldRef::Kind::Check, box};
}

int fieldValue(const FieldBytes& fieldBytes, const NumberField& field)
{
    const std::size_t index = fieldIndex(field.address);
    switch (field.encoding) {
    case Encoding::UnsignedByte:
        return fieldBytes[index];
    case Encoding::SignedInt16LowByteFirst:
        return static_cast<std::int16_t>(littleEndian16(fieldBytes, index));
    }
    return 0;
}

FormValues formValuesFrom(const FieldBytes& fieldBytes)
{
    FormValues values;
    for (const NumberField& field : kNumberFields)
        values.*field.text = std::to_string(fieldValue(fieldBytes, field));
    for (const CheckField& field : kCheckFields)
        values.*field.ticked = ticks(field, fieldBytes);
    for (std::size_t bottle = 0; bottle < values.cboBottle.size(); ++bottle)
        values.cboBottle[bottle] = bottleChoiceFromByte(fieldBytes[fieldIndex(kFirstBottleAddress) + bottle]);
    return values;
}

std::vector<FieldRef> differingFields(const FormValues& a, const FormValues& b)
{
    std::vector<FieldRef> fields;
    for (std::size_t i = 0; i < kNumberFields.size(); ++i) {
        if (a.*kNumberFields[i].text != b.*kNumberFields[i].text)
            fields.push_back({FieldRef::Kind::Number, i});
    }
    for (std::size_t i = 0; i < kCheckFields.size(); ++i) {
        if (a.*kCheckFields[i].ticked != b.*kCheckFields[i].ticked)
            fields.push_back({FieldRef::Kind::Check, i});
    }
    for (std::size_t i = 0; i < a.cboBottle.size(); ++i) {
        if (a.cboBottle[i] != b.cboBottle[i])
            fields.push_back({FieldRef::Kind::Bottle, i});
    }
    return fields;
}

FormValues keepingOtherChanges(const FormValues& values, const FormValues& shown, const FormValues& inFile)
{
    FormValues merged = inFile;
    for (const FieldRef& field : differingFields(values, shown))
        copyField(values, merged, field);
    return merged;
}

SavePlan planSave(const FormValues& values, const FieldBytes& current, const FormValues* shown)
{
    SavePlan plan{std::nullopt, current, values};
    if ((plan.refused = planNumbers(plan, values, shown)))
        return plan;
    planBoxes(plan, values, current, shown);
    if ((plan.refused = planBottles(plan, values, shown)))
        return plan;
    planAbilities(plan, values, current, shown);
    plan.heldValues = formValuesFrom(plan.fieldBytes);
    return plan;
}

} // namespace tovik
