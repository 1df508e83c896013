// The names that `tovik show` prints and `tovik set` takes: the player's
// words for the window's values, not its controls' names. One row for each
// row of the core's field tables and in their order, which is the order
// `show` prints them in.
#pragma once

#include "FieldTable.h"
#include "Fields.h"
#include "FormValues.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::cli {

struct NumberName {
    std::string FormValues::*text;
    std::string_view name;
};

inline constexpr std::array<NumberName, kNumberFields.size()> kNumberNames{{
    {&FormValues::txtMoney,     "rupees"},
    {&FormValues::txtBombs,     "bombs"},
    {&FormValues::txtArrows,    "arrows"},
    {&FormValues::txtMagic,     "magic"},
    {&FormValues::txtLift,      "lift"},
    {&FormValues::txtSwordLvl,  "sword"},
    {&FormValues::txtShieldLvl, "shield"},
    {&FormValues::txtArmorLvl,  "armor"},
}};

struct BoxName {
    bool FormValues::*ticked;
    std::string_view name;
};

// The window's captions, shortened where the item has one name only.
inline constexpr std::array<BoxName, kCheckFields.size()> kBoxNames{{
    {&FormValues::chkBow,         "bow"},        // silver bow
    {&FormValues::chkBoomerang,   "boomerang"},  // magic boomerang
    {&FormValues::chkHookshot,    "hookshot"},
    {&FormValues::chkBomb,        "bomb"},
    {&FormValues::chkMushroom,    "mushroom"},   // mushroom powder
    {&FormValues::chkFireRod,     "fire_rod"},
    {&FormValues::chkIceRod,      "ice_rod"},
    {&FormValues::chkBombos,      "bombos"},
    {&FormValues::chkEther,       "ether"},
    {&FormValues::chkQuake,       "quake"},
    {&FormValues::chkLamp,        "lamp"},
    {&FormValues::chkHammer,      "hammer"},
    {&FormValues::chkShovel,      "shovel"},
    {&FormValues::chkFlute,       "flute"},
    {&FormValues::chkNet,         "net"},
    {&FormValues::chkBook,        "book"},
    {&FormValues::chkBottle,      "bottle"},
    {&FormValues::chkSomaria,     "somaria"},    // cane of somaria
    {&FormValues::chkMyrna,       "byrna"},      // "cane of myrna" in the window; the game's cane of Byrna
    {&FormValues::chkCape,        "cape"},       // magic cape
    {&FormValues::chkMirror,      "mirror"},     // magic mirror
    {&FormValues::chkShoes,       "boots"},      // Pegasus Shoes
    {&FormValues::chkFlippers,    "flippers"},
    {&FormValues::chkPearl,       "moon_pearl"},
    {&FormValues::chkHalfMagic,   "half_magic"}, // 1/2 Magic Use
    {&FormValues::chkLife,        "max_life"},   // Max Life: 160
    {&FormValues::chkHContainers, "max_hearts"}, // Max H. Containers: 160
}};

inline constexpr std::array<std::string_view, kBottleCount> kBottleNames{"bottle1", "bottle2", "bottle3", "bottle4"};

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

namespace detail {

constexpr bool isName(std::string_view name)
{
    if (name.empty())
        return false;
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

// Every row names the field of the core's row at its place, and every name
// is lower case, one word, and used once.
constexpr bool namesFollowTheFieldTables()
{
    std::array<std::string_view, kNumberNames.size() + kBoxNames.size() + kBottleNames.size()> all{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < kNumberNames.size(); ++i) {
        if (kNumberNames[i].text != kNumberFields[i].text)
            return false;
        all[count++] = kNumberNames[i].name;
    }
    for (std::size_t i = 0; i < kBoxNames.size(); ++i) {
        if (kBoxNames[i].ticked != kCheckFields[i].ticked)
            return false;
        all[count++] = kBoxNames[i].name;
    }
    for (const std::string_view name : kBottleNames)
        all[count++] = name;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isName(all[i]))
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (all[i] == all[j])
                return false;
        }
    }
    return true;
}

} // namespace detail

static_assert(detail::namesFollowTheFieldTables(),
              "each name follows its row of kNumberFields or kCheckFields, is lower case and is used once");

// The value that `name` names, whatever its case.
std::optional<FieldRef> fieldNamed(std::string_view name);

// The name of a value.
std::string_view nameOf(FieldRef field);

// Every name, in order.
std::vector<std::string_view> everyName();

// Every name, in order, separated by ", ", for a message.
std::string allNames();

} // namespace tovik::cli
