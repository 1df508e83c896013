// Where each editable value lives in a savestate, and how it is coded.
//
// Loading and saving both walk these tables; the window walks them too to
// find its controls. Positions count from 1, as the byte offset plus one.
#pragma once

#include "FormValues.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovik {

inline constexpr int kFirstFieldPosition = 65364; // 0xFF54, silver bow
inline constexpr int kLastFieldPosition = 65423;  // 0xFF8F, 1/2 magic use
inline constexpr std::size_t kFieldByteCount = kLastFieldPosition - kFirstFieldPosition + 1;

// The smallest file that holds every field.
inline constexpr std::uint64_t kMinimumSavestateSize = kLastFieldPosition;

// Every ZSNES savestate starts with this text, then its version ("0.6",
// "143"...), the byte 0x1A and a version byte. The field positions are the
// same in every version, so any version is taken.
inline constexpr std::string_view kSavestateSignature = "ZSNES Save State File V";

// The game's in-use word, 0x55AA low byte first, at $7EF3E5 of its memory:
// every savestate made while a game is in play holds it.
inline constexpr int kInUsePosition = 65529; // 0xFFF9
inline constexpr std::uint16_t kInUseMark = 0x55AA;

// The bytes at positions kFirstFieldPosition to kLastFieldPosition.
using FieldBytes = std::array<std::uint8_t, kFieldByteCount>;

constexpr std::uint64_t fileOffset(int position) { return static_cast<std::uint64_t>(position) - 1; }
constexpr std::size_t byteIndex(int position) { return static_cast<std::size_t>(position - kFirstFieldPosition); }

enum class Encoding {
    UnsignedByte,
    SignedInt16LowByteFirst,
};

struct NumberField {
    std::string_view control;
    std::string FormValues::*text;
    int position;
    Encoding encoding;
    int minimum;                  // the range a save accepts after rounding
    int maximum;
    bool heldByLimitValue;        // out-of-range text is held to [0, maximum] instead of refused
    bool FormValues::*writtenOnlyWhen; // nullptr: always written
};

inline constexpr std::array<NumberField, 8> kNumberFields{{
    {"txtMoney",     &FormValues::txtMoney,     65396, Encoding::SignedInt16LowByteFirst, -32768, 32767, false, nullptr},
    {"txtBombs",     &FormValues::txtBombs,     65367, Encoding::UnsignedByte, 0, 255, false, &FormValues::chkBomb},
    {"txtArrows",    &FormValues::txtArrows,    65419, Encoding::UnsignedByte, 0, 255, false, nullptr},
    {"txtMagic",     &FormValues::txtMagic,     65410, Encoding::UnsignedByte, 0, 128, true,  nullptr},
    {"txtLift",      &FormValues::txtLift,      65384, Encoding::UnsignedByte, 0, 2,   true,  nullptr},
    {"txtSwordLvl",  &FormValues::txtSwordLvl,  65389, Encoding::UnsignedByte, 0, 4,   true,  nullptr},
    {"txtShieldLvl", &FormValues::txtShieldLvl, 65390, Encoding::UnsignedByte, 0, 3,   true,  nullptr},
    {"txtArmorLvl",  &FormValues::txtArmorLvl,  65391, Encoding::UnsignedByte, 0, 2,   true,  nullptr},
}};

// The row of kNumberFields for a text field.
constexpr const NumberField& numberFieldOf(std::string FormValues::*text)
{
    for (const NumberField& field : kNumberFields) {
        if (field.text == text)
            return field;
    }
    throw "no such text field"; // in a constant expression, a compile error
}

// Which bytes tick a box on load.
enum class TickTest {
    Equals,   // byte == code
    NonZero,  // byte != 0
    AtLeast,  // byte >= code
};

// What a save does with the byte of a box that is clear.
enum class WhenClear {
    RemoveItem, // a byte that would tick the box becomes 0; any other byte stays
    KeepByte,   // the byte stays as it is
};

struct CheckField {
    std::string_view control;
    bool FormValues::*ticked;
    int position;
    TickTest test;
    std::uint8_t code;            // the byte a ticked box writes when its byte fails the test
    bool hasCode;                 // false for the bomb box: it only gates the bombs count
    WhenClear whenClear;
};

constexpr bool passes(const CheckField& field, std::uint8_t byte)
{
    switch (field.test) {
    case TickTest::Equals: return byte == field.code;
    case TickTest::NonZero: return byte != 0;
    case TickTest::AtLeast: return byte >= field.code;
    }
    return false;
}

// In the order load and save visit them. Shovel and flute share one byte.
inline constexpr std::array<CheckField, 27> kCheckFields{{
    {"chkBow",         &FormValues::chkBow,         65364, TickTest::Equals,  4,   true,  WhenClear::RemoveItem},
    {"chkBoomerang",   &FormValues::chkBoomerang,   65365, TickTest::Equals,  2,   true,  WhenClear::RemoveItem},
    {"chkHookshot",    &FormValues::chkHookshot,    65366, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkBomb",        &FormValues::chkBomb,        65367, TickTest::NonZero, 0,   false, WhenClear::KeepByte},
    {"chkMushroom",    &FormValues::chkMushroom,    65368, TickTest::Equals,  2,   true,  WhenClear::RemoveItem},
    {"chkFireRod",     &FormValues::chkFireRod,     65369, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkIceRod",      &FormValues::chkIceRod,      65370, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkBombos",      &FormValues::chkBombos,      65371, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkEther",       &FormValues::chkEther,       65372, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkQuake",       &FormValues::chkQuake,       65373, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkLamp",        &FormValues::chkLamp,        65374, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkHammer",      &FormValues::chkHammer,      65375, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkShovel",      &FormValues::chkShovel,      65376, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkFlute",       &FormValues::chkFlute,       65376, TickTest::AtLeast, 2,   true,  WhenClear::RemoveItem},
    {"chkNet",         &FormValues::chkNet,         65377, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkBook",        &FormValues::chkBook,        65378, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkBottle",      &FormValues::chkBottle,      65379, TickTest::NonZero, 1,   true,  WhenClear::RemoveItem},
    {"chkSomaria",     &FormValues::chkSomaria,     65380, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkMyrna",       &FormValues::chkMyrna,       65381, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkCape",        &FormValues::chkCape,        65382, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkMirror",      &FormValues::chkMirror,      65383, TickTest::Equals,  2,   true,  WhenClear::RemoveItem},
    {"chkShoes",       &FormValues::chkShoes,       65385, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkFlippers",    &FormValues::chkFlippers,    65386, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkPearl",       &FormValues::chkPearl,       65387, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkHalfMagic",   &FormValues::chkHalfMagic,   65423, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkLife",        &FormValues::chkLife,        65408, TickTest::Equals,  160, true,  WhenClear::KeepByte},
    {"chkHContainers", &FormValues::chkHContainers, 65409, TickTest::Equals,  160, true,  WhenClear::KeepByte},
}};

// The row of kCheckFields for a box.
constexpr const CheckField& checkFieldOf(bool FormValues::*ticked)
{
    for (const CheckField& field : kCheckFields) {
        if (field.ticked == ticked)
            return field;
    }
    throw "no such check box"; // in a constant expression, a compile error
}

// The byte of the hero's abilities. The game sets an item's bit when the hero
// picks the item up: the boots need theirs to dash; the flippers' only makes
// the item screen show "swim". A save keeps the bit in step with the item's box.
inline constexpr int kAbilityPosition = 65421; // 0xFF8D

struct AbilityBit {
    bool FormValues::*ticked; // the box of the item that gives the ability
    std::uint8_t bit;
};

inline constexpr std::array<AbilityBit, 2> kAbilityBits{{
    {&FormValues::chkShoes, 0x04},    // dash
    {&FormValues::chkFlippers, 0x02}, // swim
}};

// Bottle slot i is the byte at kFirstBottlePosition + i; byte b shows entry b - kBottleCodeOffset.
inline constexpr int kFirstBottlePosition = 65392; // 0xFF70
inline constexpr int kBottleCodeOffset = 2;

inline constexpr std::array<std::string_view, kBottleEntryCount> kBottleEntries{
    "Empty", "Life Medicine", "Magic Medicine", "All Medicine", "Faerie", "Bee", "Good Bee",
};

constexpr BottleChoice bottleChoiceFromByte(std::uint8_t byte)
{
    if (byte < kBottleCodeOffset || byte >= kBottleCodeOffset + kBottleEntryCount)
        return std::nullopt;
    return byte - kBottleCodeOffset;
}

} // namespace tovik
