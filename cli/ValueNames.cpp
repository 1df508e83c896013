/*
 * Translates between the command line's value names and FieldRef rows. fieldNamed looks a name up,
 * case aside, in the number fields, then the boxes, then the bottles, and returns the first match.
 * nameOf reads the name back from the row it points at. everyName lists the same tables in the
 * same order, followed by the whole game's value names.
 */
#include "ValueNames.h"

namespace tovik::cli {

std::optional<FieldRef> fieldNamed(std::string_view name)
{
    for (std::size_t i = 0; i < kNumberFields.size(); ++i) {
        if (sameWord(name, kNumberFields[i].name))
            return FieldRef{FieldRef::Kind::Number, i};
    }
    for (std::size_t i = 0; i < kCheckFields.size(); ++i) {
        if (sameWord(name, kCheckFields[i].name))
            return FieldRef{FieldRef::Kind::Check, i};
    }
    for (std::size_t i = 0; i < kBottleNames.size(); ++i) {
        if (sameWord(name, kBottleNames[i]))
            return FieldRef{FieldRef::Kind::Bottle, i};
    }
    return std::nullopt;
}

std::string_view nameOf(FieldRef field)
{
    switch (field.kind) {
    case FieldRef::Kind::Number:
        return kNumberFields[field.index].name;
    case FieldRef::Kind::Check:
        return kCheckFields[field.index].name;
    case FieldRef::Kind::Bottle:
        return kBottleNames[field.index];
    }
    return {};
}

std::vector<std::string> everyName()
{
    std::vector<std::string> names;
    for (const NumberField& field : kNumberFields)
        names.emplace_back(field.name);
    for (const CheckField& field : kCheckFields)
        names.emplace_back(field.name);
    names.insert(names.end(), kBottleNames.begin(), kBottleNames.end());
    // Game values have no FieldRef, so fieldNamed never finds these names.
    for (std::size_t row = 0; row < kGameValueCount; ++row)
        names.push_back(gameValueName(row));
    return names;
}

} // namespace tovik::cli
