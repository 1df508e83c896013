#include "ValueNames.h"

namespace tovik::cli {

std::optional<FieldRef> fieldNamed(std::string_view name)
{
    for (std::size_t i = 0; i < kNumberNames.size(); ++i) {
        if (sameWord(name, kNumberNames[i].name))
            return FieldRef{FieldRef::Kind::Number, i};
    }
    for (std::size_t i = 0; i < kBoxNames.size(); ++i) {
        if (sameWord(name, kBoxNames[i].name))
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
        return kNumberNames[field.index].name;
    case FieldRef::Kind::Check:
        return kBoxNames[field.index].name;
    case FieldRef::Kind::Bottle:
        return kBottleNames[field.index];
    }
    return {};
}

std::string allNames()
{
    std::string names;
    const auto add = [&names](std::string_view name) { names += (names.empty() ? "" : ", ") + std::string(name); };
    for (const NumberName& number : kNumberNames)
        add(number.name);
    for (const BoxName& box : kBoxNames)
        add(box.name);
    for (const std::string_view bottle : kBottleNames)
        add(bottle);
    return names;
}

} // namespace tovik::cli
