// The names that `tovik show` prints and `tovik set` takes for the window's
// values: each is its row's name in the core's field tables, in their order,
// which is the order `show` prints them in.
#pragma once

#include "game/FieldTable.h"
#include "game/Fields.h"
#include "game/GameValues.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::cli {

// What `show` calls the boxes and the bottles as a whole in JSON.
inline constexpr std::string_view kItemsKey = "items";
inline constexpr std::string_view kBottlesKey = "bottles";

// A bottle that `set` leaves as it is, and that `show --text` prints for a
// bottle that holds none of the list's entries.
inline constexpr std::string_view kNoBottle = "none";

// Whether `a` and `b` are the same word, whatever the case of their ASCII
// letters: names and the words of values are taken in either case.
constexpr bool sameWord(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The value that `name` names, whatever its case.
std::optional<FieldRef> fieldNamed(std::string_view name);

// The name of a value.
std::string_view nameOf(FieldRef field);

// Every name that `set` takes, in the order `show --text` prints them: the
// window's values, then the whole game's.
std::vector<std::string> everyName();

} // namespace tovik::cli
