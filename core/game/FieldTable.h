// Where each editable value lives in the game's memory, and how it is coded.
//
// The values are 60 bytes of the game's work memory, $7EF340 to $7EF37B, in
// the save block $7EF000 to $7EF4FF that the game copies between its save
// memory and its work memory; every kind of file holds that block somewhere.
// Loading and saving both walk these tables; the window walks them too to
// find its controls.
#pragma once

#include "FormValues.h"
#include "LittleEndian.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tovik {

// The console's work memory, 128 KiB, which a savestate holds whole.
inline constexpr std::uint32_t kWorkMemoryAddress = 0x7E0000;

// The game's save block in its work memory.
inline constexpr std::uint32_t kSaveBlockAddress = 0x7EF000;
inline constexpr std::size_t kSaveBlockSize = 0x500;

inline constexpr std::uint32_t kFirstFieldAddress = 0x7EF340; // silver bow
inline constexpr std::uint32_t kLastFieldAddress = 0x7EF37B;  // 1/2 magic use
inline constexpr std::size_t kFieldByteCount = kLastFieldAddress - kFirstFieldAddress + 1;

// The releases whose saved games Tovik edits. They keep the same save block
// up to $7EF3D8; after it, the Japanese game's name is 4 characters, and its
// in-use word and death counters lie 4 bytes lower than the US game's. (No
// European release is known to differ from the US layout.)
enum class Release {
    Us,
    Japanese,
};

// The in-use word, 0x55AA low byte first: a save block that holds a game,
// in save memory and in the memory of a game in play.
inline constexpr std::uint32_t kInUseAddress = 0x7EF3E5;
inline constexpr std::uint32_t kJapaneseInUseAddress = 0x7EF3E1;
inline constexpr std::uint16_t kInUseMark = 0x55AA;

constexpr std::uint32_t inUseAddress(Release release)
{
    return release == Release::Japanese ? kJapaneseInUseAddress : kInUseAddress;
}

// Whether the save block at `block` in `bytes` holds the in-use mark where
// `release` keeps it; not when the bytes end before it.
inline bool inUseMarked(std::span<const std::uint8_t> bytes, std::size_t block, Release release)
{
    const std::size_t inUse = block + (inUseAddress(release) - kSaveBlockAddress);
    return inUse + 2 <= bytes.size() && littleEndian16(bytes, inUse) == kInUseMark;
}

// The release whose in-use mark the save block at `block` holds: the US
// game's where $7EF3E5 holds it, the Japanese game's where only $7EF3E1
// does; none when neither does.
inline std::optional<Release> markedRelease(std::span<const std::uint8_t> bytes, std::size_t block)
{
    if (inUseMarked(bytes, block, Release::Us))
        return Release::Us;
    if (inUseMarked(bytes, block, Release::Japanese))
        return Release::Japanese;
    return std::nullopt;
}

// Whether the save block holds the in-use mark of either release.
inline bool inUseMarked(std::span<const std::uint8_t> bytes, std::size_t block)
{
    return markedRelease(bytes, block).has_value();
}

// Where an address lies in the save block, and in the field bytes.
constexpr std::size_t blockOffset(std::uint32_t address) { return address - kSaveBlockAddress; }
constexpr std::size_t fieldIndex(std::uint32_t address) { return address - kFirstFieldAddress; }

// The bytes at kFirstFieldAddress to kLastFieldAddress.
using FieldBytes = std::array<std::uint8_t, kFieldByteCount>;

enum class Encoding {
    UnsignedByte,
    SignedInt16LowByteFirst,
};

struct NumberField {
    std::string_view control;     // the window's text field
    std::string_view name;        // what `tovik show` prints and `tovik set` takes
    std::string FormValues::*text;
    std::uint32_t address;
    Encoding encoding;
    int minimum;                  // the range a save accepts after rounding
    int maximum;
    bool heldByLimitValue;        // out-of-range text is held to [0, maximum] instead of refused
    bool FormValues::*writtenOnlyWhen; // nullptr: always written
};

inline constexpr std::array<NumberField, 8> kNumberFields{{
    {"txtMoney",     "rupees", &FormValues::txtMoney,     0x7EF360, Encoding::SignedInt16LowByteFirst, -32768, 32767, false, nullptr},
    {"txtBombs",     "bombs",  &FormValues::txtBombs,     0x7EF343, Encoding::UnsignedByte, 0, 255, false, &FormValues::chkBomb},
    {"txtArrows",    "arrows", &FormValues::txtArrows,    0x7EF377, Encoding::UnsignedByte, 0, 255, false, nullptr},
    {"txtMagic",     "magic",  &FormValues::txtMagic,     0x7EF36E, Encoding::UnsignedByte, 0, 128, true,  nullptr},
    {"txtLift",      "lift",   &FormValues::txtLift,      0x7EF354, Encoding::UnsignedByte, 0, 2,   true,  nullptr},
    {"txtSwordLvl",  "sword",  &FormValues::txtSwordLvl,  0x7EF359, Encoding::UnsignedByte, 0, 4,   true,  nullptr},
    {"txtShieldLvl", "shield", &FormValues::txtShieldLvl, 0x7EF35A, Encoding::UnsignedByte, 0, 3,   true,  nullptr},
    {"txtArmorLvl",  "armor",  &FormValues::txtArmorLvl,  0x7EF35B, Encoding::UnsignedByte, 0, 2,   true,  nullptr},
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
    Full,     // byte == the byte at `fullOf`, which is not 0: life as high as the heart containers
};

// What a save does with the byte of a box that is clear.
enum class WhenClear {
    RemoveItem, // a byte that would tick the box becomes 0; any other byte stays
    KeepByte,   // the byte stays as it is
};

struct CheckField {
    std::string_view control;     // the window's check box
    std::string_view name;        // what `tovik show` prints and `tovik set` takes: the item's name
    bool FormValues::*ticked;
    std::uint32_t address;
    TickTest test;
    std::uint8_t code;            // the byte a ticked box writes when its byte fails the test
    bool hasCode;                 // false for the bomb box: it only gates the bombs count
    WhenClear whenClear;
    std::uint32_t fullOf = 0;     // Full: the byte that a ticked box fills its own byte up to
};

// Whether the box's byte in `fieldBytes` ticks it.
constexpr bool ticks(const CheckField& field, const FieldBytes& fieldBytes)
{
    const std::uint8_t byte = fieldBytes[fieldIndex(field.address)];
    switch (field.test) {
    case TickTest::Equals: return byte == field.code;
    case TickTest::NonZero: return byte != 0;
    case TickTest::AtLeast: return byte >= field.code;
    case TickTest::Full: return byte != 0 && byte == fieldBytes[fieldIndex(field.fullOf)];
    }
    return false;
}

// In the order load and save visit them. Shovel and flute share one byte.
inline constexpr std::array<CheckField, 27> kCheckFields{{
    {"chkBow",         "bow",        &FormValues::chkBow,         0x7EF340, TickTest::Equals,  4,   true,  WhenClear::RemoveItem}, // silver bow
    {"chkBoomerang",   "boomerang",  &FormValues::chkBoomerang,   0x7EF341, TickTest::Equals,  2,   true,  WhenClear::RemoveItem}, // magic boomerang
    {"chkHookshot",    "hookshot",   &FormValues::chkHookshot,    0x7EF342, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkBomb",        "bomb",       &FormValues::chkBomb,        0x7EF343, TickTest::NonZero, 0,   false, WhenClear::KeepByte},
    {"chkMushroom",    "mushroom",   &FormValues::chkMushroom,    0x7EF344, TickTest::Equals,  2,   true,  WhenClear::RemoveItem}, // mushroom powder
    {"chkFireRod",     "fire_rod",   &FormValues::chkFireRod,     0x7EF345, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkIceRod",      "ice_rod",    &FormValues::chkIceRod,      0x7EF346, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkBombos",      "bombos",     &FormValues::chkBombos,      0x7EF347, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkEther",       "ether",      &FormValues::chkEther,       0x7EF348, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkQuake",       "quake",      &FormValues::chkQuake,       0x7EF349, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkLamp",        "lamp",       &FormValues::chkLamp,        0x7EF34A, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkHammer",      "hammer",     &FormValues::chkHammer,      0x7EF34B, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkShovel",      "shovel",     &FormValues::chkShovel,      0x7EF34C, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkFlute",       "flute",      &FormValues::chkFlute,       0x7EF34C, TickTest::AtLeast, 2,   true,  WhenClear::RemoveItem},
    {"chkNet",         "net",        &FormValues::chkNet,         0x7EF34D, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkBook",        "book",       &FormValues::chkBook,        0x7EF34E, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkBottle",      "bottle",     &FormValues::chkBottle,      0x7EF34F, TickTest::NonZero, 1,   true,  WhenClear::RemoveItem},
    {"chkSomaria",     "somaria",    &FormValues::chkSomaria,     0x7EF350, TickTest::Equals,  1,   true,  WhenClear::RemoveItem}, // cane of somaria
    {"chkMyrna",       "byrna",      &FormValues::chkMyrna,       0x7EF351, TickTest::Equals,  1,   true,  WhenClear::RemoveItem}, // "cane of myrna" in the window; the game's cane of Byrna
    {"chkCape",        "cape",       &FormValues::chkCape,        0x7EF352, TickTest::Equals,  1,   true,  WhenClear::RemoveItem}, // magic cape
    {"chkMirror",      "mirror",     &FormValues::chkMirror,      0x7EF353, TickTest::Equals,  2,   true,  WhenClear::RemoveItem}, // magic mirror
    {"chkShoes",       "boots",      &FormValues::chkShoes,       0x7EF355, TickTest::Equals,  1,   true,  WhenClear::RemoveItem}, // Pegasus Shoes
    {"chkFlippers",    "flippers",   &FormValues::chkFlippers,    0x7EF356, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkPearl",       "moon_pearl", &FormValues::chkPearl,       0x7EF357, TickTest::Equals,  1,   true,  WhenClear::RemoveItem},
    {"chkHalfMagic",   "half_magic", &FormValues::chkHalfMagic,   0x7EF37B, TickTest::Equals,  1,   true,  WhenClear::RemoveItem}, // 1/2 Magic Use
    {"chkLife",        "max_life",   &FormValues::chkLife,        0x7EF36C, TickTest::Equals,  160, true,  WhenClear::KeepByte}, // Max Life: 160
    // "Max H. Containers" is the byte of the hero's life: ticked, the life is
    // filled to the heart containers, as the game's full refill does.
    {"chkHContainers", "max_hearts", &FormValues::chkHContainers, 0x7EF36D, TickTest::Full,    0,   true,  WhenClear::KeepByte, 0x7EF36C},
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
inline constexpr std::uint32_t kAbilityAddress = 0x7EF379;

struct AbilityBit {
    bool FormValues::*ticked; // the box of the item that gives the ability
    std::uint8_t bit;
};

inline constexpr std::array<AbilityBit, 2> kAbilityBits{{
    {&FormValues::chkShoes, 0x04},    // dash
    {&FormValues::chkFlippers, 0x02}, // swim
}};

// Bottle i is the byte at kFirstBottleAddress + i; byte b shows entry b - kBottleCodeOffset.
inline constexpr std::uint32_t kFirstBottleAddress = 0x7EF35C;
inline constexpr int kBottleCodeOffset = 2;

// What `tovik show` prints and `tovik set` takes for each bottle.
inline constexpr std::array<std::string_view, kBottleCount> kBottleNames{"bottle1", "bottle2", "bottle3", "bottle4"};

inline constexpr std::array<std::string_view, kBottleEntryCount> kBottleEntries{
    "Empty", "Life Medicine", "Magic Medicine", "All Medicine", "Faerie", "Bee", "Good Bee",
};

constexpr BottleChoice bottleChoiceFromByte(std::uint8_t byte)
{
    if (byte < kBottleCodeOffset || byte >= kBottleCodeOffset + kBottleEntryCount)
        return std::nullopt;
    return byte - kBottleCodeOffset;
}

namespace detail {

constexpr bool isValueName(std::string_view name)
{
    if (name.empty())
        return false;
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

// Every name is lower case, one word, and used once.
constexpr bool fieldNamesAreWords()
{
    std::array<std::string_view, kNumberFields.size() + kCheckFields.size() + kBottleNames.size()> all{};
    std::size_t count = 0;
    for (const NumberField& field : kNumberFields)
        all[count++] = field.name;
    for (const CheckField& field : kCheckFields)
        all[count++] = field.name;
    for (const std::string_view name : kBottleNames)
        all[count++] = name;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isValueName(all[i]))
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (all[i] == all[j])
                return false;
        }
    }
    return true;
}

} // namespace detail

static_assert(detail::fieldNamesAreWords(), "each field's name is lower case, one word, and used once");

} // namespace tovik
