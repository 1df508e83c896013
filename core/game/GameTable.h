// Every value of the whole game beside the window's 60 field bytes: one row
// each, with its name, its label, where it lies in the save block, how it is
// coded and what the game accepts. The command line, the JSON, the second
// window and the tests walk this table; none of them lists the values again.
// Its last rows are the world's places, one for each of PlaceTable.h.
// The addresses and rules are the game's own (see "The whole game" in
// docs/command-line.md, and docs/whole-game.md); bytes that the game never
// uses, and those it keeps for itself (pending refills, where a set-down
// follower lies), have no row and are never written.
#pragma once

#include "FieldTable.h"
#include "PlaceTable.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tovik {

// The save block as a game holds it, $7EF000 to $7EF4FF.
using SaveBlock = std::array<std::uint8_t, kSaveBlockSize>;

// How a row's bytes read as a value. Every value but the name is a number
// (GameValue::number):
enum class ValueKind {
    Count,  // a count, minimum to maximum, stored as it is (1 or 2 bytes)
    Hearts, // eighths of a heart, stored as they are, shown as hearts ("7.5")
    Flag,   // 1 when every bit of `mask` is set, else 0; the other bits stay
    Choice, // the code of one of `choices`; a code without one is shown as its number
    Name,   // the hero's name (GameValue::text): 6 words, one per character
};

// The window's groups, in the order they are shown.
enum class ValueGroup {
    LifeAndMagic,
    Dungeons,
    Progress,
    NameAndCounters,
    Places, // the places and bosses (PlaceTable.h): the window of places, not the second one
};

// What a save of a changed value keeps right besides its own bytes.
enum class AlsoWrites {
    Nothing,
    KeysInPlay,      // the keys of the dungeon the hero stands in: also the count in play, $7EF36F
    FollowerDropped, // no follower: also the mark of a set-down follower, $7EF3D3, cleared as the game clears it
    RoomInPlay,      // a room's word: also its working copies while the hero stands in the room (GameValues.h)
};

struct Choice {
    std::string_view name;  // as the command line takes it: "agahnim_beaten"
    std::string_view label; // as the window shows it: "Agahnim beaten"
    std::uint16_t code;
    bool offered; // false: only shown when the file holds it, and kept
};

struct GameValueRow {
    std::string_view part;  // the name before the dot ("eastern_palace", "pendants"), or empty
    std::string_view key;   // the name after the dot, or the whole name
    std::string_view label; // the window's caption
    ValueGroup group;
    std::uint32_t address;
    int width;              // bytes: 1 or 2; the name's 12
    ValueKind kind;
    std::uint16_t mask = 0; // Flag
    int minimum = 0;        // Count and Hearts (in eighths): what a save accepts
    int maximum = 0;
    int step = 1;           // Hearts: a save accepts multiples of this many eighths
    int noneCode = -1;      // Count: a code shown and taken as "none", or -1
    std::span<const Choice> choices{}; // Choice
    AlsoWrites also = AlsoWrites::Nothing;
    int dungeon = -1;       // the dungeon of a dungeon's row, by the game's index
    // Where the Japanese release keeps it, when not at `address`: the rows
    // after $7EF3D8, where the two layouts part.
    std::uint32_t japaneseAddress = 0;
    const WorldPlace* place = nullptr; // a place's row: its region, kind and where its bit lies
};

// Where `row`'s value lies in a save block of `release`.
constexpr std::uint32_t addressIn(const GameValueRow& row, Release release)
{
    return release == Release::Japanese && row.japaneseAddress != 0 ? row.japaneseAddress : row.address;
}

// The game's dungeons by its index (cur_palace_index_x2 / 2). Map, compass
// and big key are bit (15 - index) of their words; deaths the word at
// 0x7EF3E7 + 2 * index; keys the byte at 0x7EF37C + index, but the Sewers and
// Hyrule Castle share the byte of the Sewers.
struct Dungeon {
    std::string_view name;
    std::string_view label;
};

inline constexpr std::array<Dungeon, 14> kDungeons{{
    {"sewers", "Sewers"},
    {"hyrule_castle", "Hyrule Castle"},
    {"eastern_palace", "Eastern Palace"},
    {"desert_palace", "Desert Palace"},
    {"castle_tower", "Castle Tower"},
    {"swamp_palace", "Swamp Palace"},
    {"palace_of_darkness", "Palace of Darkness"},
    {"misery_mire", "Misery Mire"},
    {"skull_woods", "Skull Woods"},
    {"ice_palace", "Ice Palace"},
    {"tower_of_hera", "Tower of Hera"},
    {"thieves_town", "Thieves' Town"},
    {"turtle_rock", "Turtle Rock"},
    {"ganons_tower", "Ganon's Tower"},
}};

inline constexpr std::uint32_t kCompassesAddress = 0x7EF364;
inline constexpr std::uint32_t kBigKeysAddress = 0x7EF366;
inline constexpr std::uint32_t kMapsAddress = 0x7EF368;
inline constexpr std::uint32_t kFirstKeysAddress = 0x7EF37C;
inline constexpr std::uint32_t kFirstDungeonDeathsAddress = 0x7EF3E7;
// The Japanese release's death counters lie 4 bytes lower.
inline constexpr std::uint32_t kJapaneseCountersShift = 4;
// The keys of the dungeon the hero is in, while he is; 0xFF outdoors.
inline constexpr std::uint32_t kKeysInPlayAddress = 0x7EF36F;
inline constexpr std::uint8_t kNoKeysInPlay = 0xFF;
// Work memory outside the save block: the dungeon the hero is in, twice its index.
inline constexpr std::uint32_t kDungeonInPlayAddress = 0x7E040C;
inline constexpr std::uint32_t kFollowerDroppedAddress = 0x7EF3D3;

constexpr std::uint16_t dungeonBit(int dungeon) { return static_cast<std::uint16_t>(0x8000u >> dungeon); }
// The Sewers and Hyrule Castle count their keys in one byte.
constexpr int keySlotOf(int dungeon) { return dungeon <= 1 ? 0 : dungeon; }

// The hero's name: six words at 0x7EF3D9, each the tile of a character of
// the game's naming keyboard (the US game's).
inline constexpr std::uint32_t kNameAddress = 0x7EF3D9;
inline constexpr int kNameLength = 6;
// The Japanese game's name is 4 characters of its own keyboard, whose tiles
// Tovik does not know: it is shown as this and never written.
inline constexpr std::string_view kJapaneseNameText = "(Japanese name)";
inline constexpr std::uint16_t kBlankTile = 0xA9;

struct NameCharacter {
    char character;
    std::uint16_t tile;
};

// Every character the keyboard writes. I and l share one glyph: both are
// written as it, and it reads back as I.
inline constexpr std::array<NameCharacter, 71> kNameCharacters{{
    {'A', 0x00}, {'B', 0x01}, {'C', 0x02}, {'D', 0x03}, {'E', 0x04}, {'F', 0x05}, {'G', 0x06}, {'H', 0x07},
    {'I', 0xAF}, {'J', 0x09}, {'K', 0x0A}, {'L', 0x0B}, {'M', 0x0C}, {'N', 0x0D}, {'O', 0x0E}, {'P', 0x0F},
    {'Q', 0x20}, {'R', 0x21}, {'S', 0x22}, {'T', 0x23}, {'U', 0x24}, {'V', 0x25}, {'W', 0x26}, {'X', 0x27},
    {'Y', 0x28}, {'Z', 0x29},
    {'a', 0x2A}, {'b', 0x2B}, {'c', 0x2C}, {'d', 0x2D}, {'e', 0x2E}, {'f', 0x2F}, {'g', 0x40}, {'h', 0x41},
    {'i', 0xC0}, {'j', 0x43}, {'k', 0x44}, {'l', 0xAF}, {'m', 0x46}, {'n', 0x47}, {'o', 0x48}, {'p', 0x49},
    {'q', 0x4A}, {'r', 0x4B}, {'s', 0x4C}, {'t', 0x4D}, {'u', 0x4E}, {'v', 0x4F}, {'w', 0x60}, {'x', 0x61},
    {'y', 0x62}, {'z', 0x63},
    {'0', 0xE6}, {'1', 0xE7}, {'2', 0xE8}, {'3', 0xE9}, {'4', 0xEA}, {'5', 0xEB}, {'6', 0xEC}, {'7', 0xED},
    {'8', 0xEE}, {'9', 0xEF},
    {'-', 0x80}, {'.', 0x81}, {',', 0x82}, {'!', 0xC1}, {'?', 0x6F}, {'(', 0x85}, {')', 0x86},
    {' ', kBlankTile},
}};

namespace choices {

inline constexpr std::array<Choice, 3> kMagicUse{{
    {"normal", "Normal", 0, true},
    {"half", "Half", 1, true},
    {"quarter", "Quarter", 2, true},
}};

// The bags' capacities by their upgrade level, the code.
inline constexpr std::array<Choice, 8> kBombCapacity{{
    {"10", "10", 0, true}, {"15", "15", 1, true}, {"20", "20", 2, true}, {"25", "25", 3, true},
    {"30", "30", 4, true}, {"35", "35", 5, true}, {"40", "40", 6, true}, {"50", "50", 7, true},
}};

inline constexpr std::array<Choice, 8> kArrowCapacity{{
    {"30", "30", 0, true}, {"35", "35", 1, true}, {"40", "40", 2, true}, {"45", "45", 3, true},
    {"50", "50", 4, true}, {"55", "55", 5, true}, {"60", "60", 6, true}, {"70", "70", 7, true},
}};

// The game never writes 4 or more.
inline constexpr std::array<Choice, 4> kProgress{{
    {"start", "Start", 0, true},
    {"sword", "Uncle's sword", 1, true},
    {"zelda_rescued", "Zelda rescued", 2, true},
    {"agahnim_beaten", "Agahnim beaten", 3, true},
}};

inline constexpr std::array<Choice, 2> kWorld{{
    {"light", "Light World", 0x00, true},
    {"dark", "Dark World", 0x40, true},
}};

// 6, the Mountain Cave, is only chosen in the restart menu and never stored.
inline constexpr std::array<Choice, 6> kStartLocation{{
    {"links_house", "Link's house", 0, true},
    {"sanctuary", "Sanctuary", 1, true},
    {"zeldas_cell", "Zelda's cell", 2, true},
    {"secret_passage", "Secret passage", 3, true},
    {"mantle_passage", "Passage behind the mantle", 4, true},
    {"old_man_cave", "Old man's cave", 5, true},
}};

// Only "none" is offered: another follower belongs to its place in the
// story, world and restart location.
inline constexpr std::array<Choice, 15> kFollower{{
    {"none", "None", 0, true},
    {"zelda", "Princess Zelda", 1, false},
    {"old_man_2", "Old man (unused 2)", 2, false},
    {"old_man_3", "Old man (unused 3)", 3, false},
    {"old_man", "Old man", 4, false},
    {"zelda_call", "Zelda's call", 5, false},
    {"blind_maiden", "Blind maiden", 6, false},
    {"frog", "Frog", 7, false},
    {"dwarf", "Dwarf", 8, false},
    {"middle_aged_man", "Middle-aged man", 9, false},
    {"kiki", "Kiki", 10, false},
    {"old_man_11", "Old man (unused 11)", 11, false},
    {"purple_chest", "Purple chest", 12, false},
    {"super_bomb", "Super bomb", 13, false},
    {"sword_call", "Call after the Master Sword", 14, false},
}};

} // namespace choices

namespace detail {

constexpr GameValueRow flag(std::string_view part, std::string_view key, std::string_view label, ValueGroup group,
                            std::uint32_t address, int width, std::uint16_t mask, int dungeon = -1)
{
    return {part, key, label, group, address, width, ValueKind::Flag, mask, 0, 1, 1, -1, {}, AlsoWrites::Nothing, dungeon};
}

constexpr GameValueRow count(std::string_view part, std::string_view key, std::string_view label, ValueGroup group,
                             std::uint32_t address, int width, int minimum, int maximum,
                             AlsoWrites also = AlsoWrites::Nothing, int dungeon = -1, int noneCode = -1)
{
    return {part, key, label, group, address, width, ValueKind::Count, 0, minimum, maximum, 1, noneCode, {}, also, dungeon};
}

constexpr GameValueRow choice(std::string_view key, std::string_view label, ValueGroup group, std::uint32_t address,
                              std::span<const Choice> choices, AlsoWrites also = AlsoWrites::Nothing)
{
    return {{}, key, label, group, address, 1, ValueKind::Choice, 0, 0, 0, 1, -1, choices, also, -1};
}

constexpr std::size_t kDungeonRowCount = kDungeons.size() * 5 - 1; // the Sewers have no keys of their own
constexpr std::size_t kRowCount = 6 + kDungeonRowCount + 3 + 7 + 4 + 5 + 6 + 2 + 3 + kPlaces.size();

// A place is a flag: its bit of its room's word or of its area's byte.
constexpr GameValueRow placeRow(const WorldPlace& place)
{
    const bool inRoom = place.room >= 0;
    const std::uint32_t address = inRoom ? kSaveBlockAddress + 2 * static_cast<std::uint32_t>(place.room)
                                         : kSaveBlockAddress + 0x280 + static_cast<std::uint32_t>(place.area);
    return {place.isBoss() ? "bosses" : "places", place.key, place.name, ValueGroup::Places, address, inRoom ? 2 : 1,
            ValueKind::Flag, place.mask, 0, 1, 1, -1, {}, inRoom ? AlsoWrites::RoomInPlay : AlsoWrites::Nothing, -1,
            0, &place};
}

constexpr std::array<GameValueRow, kRowCount> gameValueRows()
{
    using G = ValueGroup;
    std::array<GameValueRow, kRowCount> rows{};
    std::size_t n = 0;
    // Life and magic. Hearts in eighths: 3 to 20 containers; life in halves
    // up to them, checked against the containers when a save changes either.
    rows[n++] = {{}, "heart_containers", "&Heart containers", G::LifeAndMagic, 0x7EF36C, 1, ValueKind::Hearts, 0, 3 * 8, 20 * 8, 8};
    rows[n++] = {{}, "life", "&Life", G::LifeAndMagic, 0x7EF36D, 1, ValueKind::Hearts, 0, 4, 20 * 8, 4};
    rows[n++] = count({}, "heart_pieces", "Heart p&ieces", G::LifeAndMagic, 0x7EF36B, 1, 0, 3);
    rows[n++] = choice("magic_use", "&Magic use", G::LifeAndMagic, 0x7EF37B, choices::kMagicUse);
    rows[n++] = choice("bomb_capacity", "&Bomb capacity", G::LifeAndMagic, 0x7EF370, choices::kBombCapacity);
    rows[n++] = choice("arrow_capacity", "&Arrow capacity", G::LifeAndMagic, 0x7EF371, choices::kArrowCapacity);
    for (int d = 0; d < static_cast<int>(kDungeons.size()); ++d) {
        const std::string_view part = kDungeons[static_cast<std::size_t>(d)].name;
        rows[n++] = flag(part, "map", "Map", G::Dungeons, kMapsAddress, 2, dungeonBit(d), d);
        rows[n++] = flag(part, "compass", "Compass", G::Dungeons, kCompassesAddress, 2, dungeonBit(d), d);
        rows[n++] = flag(part, "big_key", "Big key", G::Dungeons, kBigKeysAddress, 2, dungeonBit(d), d);
        if (d != 0)
            rows[n++] = count(part, "keys", "Keys", G::Dungeons, kFirstKeysAddress + static_cast<std::uint32_t>(keySlotOf(d)),
                              1, 0, 99, AlsoWrites::KeysInPlay, d);
        rows[n] = count(part, "deaths", "Deaths", G::Dungeons, kFirstDungeonDeathsAddress + 2 * static_cast<std::uint32_t>(d),
                        2, 0, 65535, AlsoWrites::Nothing, d);
        rows[n].japaneseAddress = rows[n].address - kJapaneseCountersShift;
        ++n;
    }
    // Progress: the pendants by the dungeon that gives each, the crystals in
    // the order the game numbers them.
    rows[n++] = flag("pendants", "courage", "Pendant of &Courage (Eastern Palace)", G::Progress, 0x7EF374, 1, 0x04);
    rows[n++] = flag("pendants", "power", "Pendant of &Power (Desert Palace)", G::Progress, 0x7EF374, 1, 0x02);
    rows[n++] = flag("pendants", "wisdom", "Pendant of &Wisdom (Tower of Hera)", G::Progress, 0x7EF374, 1, 0x01);
    rows[n++] = flag("crystals", "palace_of_darkness", "Crystal 1 (Palace of Darkness)", G::Progress, 0x7EF37A, 1, 0x02, 6);
    rows[n++] = flag("crystals", "swamp_palace", "Crystal 2 (Swamp Palace)", G::Progress, 0x7EF37A, 1, 0x10, 5);
    rows[n++] = flag("crystals", "skull_woods", "Crystal 3 (Skull Woods)", G::Progress, 0x7EF37A, 1, 0x40, 8);
    rows[n++] = flag("crystals", "thieves_town", "Crystal 4 (Thieves' Town)", G::Progress, 0x7EF37A, 1, 0x20, 11);
    rows[n++] = flag("crystals", "ice_palace", "Crystal 5 (Ice Palace)", G::Progress, 0x7EF37A, 1, 0x04, 9);
    rows[n++] = flag("crystals", "misery_mire", "Crystal 6 (Misery Mire)", G::Progress, 0x7EF37A, 1, 0x01, 7);
    rows[n++] = flag("crystals", "turtle_rock", "Crystal 7 (Turtle Rock)", G::Progress, 0x7EF37A, 1, 0x08, 12);
    rows[n++] = choice("progress", "P&rogress", G::Progress, 0x7EF3C5, choices::kProgress);
    rows[n++] = choice("world", "W&orld", G::Progress, 0x7EF3CA, choices::kWorld);
    rows[n++] = choice("start_location", "&Start location", G::Progress, 0x7EF3C8, choices::kStartLocation);
    rows[n++] = count({}, "map_markers", "Map mar&kers", G::Progress, 0x7EF3C7, 1, 0, 8);
    rows[n++] = flag("story", "uncle_gift_taken", "Uncle's gift taken", G::Progress, 0x7EF3C6, 1, 0x01);
    rows[n++] = flag("story", "priest_gone", "Priest gone", G::Progress, 0x7EF3C6, 1, 0x02);
    rows[n++] = flag("story", "zelda_in_sanctuary", "Zelda in the Sanctuary", G::Progress, 0x7EF3C6, 1, 0x04);
    rows[n++] = flag("story", "uncle_left_home", "Uncle left home", G::Progress, 0x7EF3C6, 1, 0x10);
    rows[n++] = flag("story", "aginah_met", "Aginah met", G::Progress, 0x7EF3C6, 1, 0x20);
    rows[n++] = flag("side_quests", "hobo_bottle", "Bottle from the man under the bridge", G::Progress, 0x7EF3C9, 1, 0x01);
    rows[n++] = flag("side_quests", "vendor_bottle", "Bottle bought from the merchant", G::Progress, 0x7EF3C9, 1, 0x02);
    rows[n++] = flag("side_quests", "flute_boy_done", "Flute boy's scene done", G::Progress, 0x7EF3C9, 1, 0x08);
    rows[n++] = flag("side_quests", "purple_chest_opened", "Purple chest opened", G::Progress, 0x7EF3C9, 1, 0x10);
    rows[n++] = flag("side_quests", "smith_reunited", "Smith's partner brought home", G::Progress, 0x7EF3C9, 1, 0x20);
    rows[n++] = flag("side_quests", "sword_at_smithy", "Sword left at the smithy", G::Progress, 0x7EF3C9, 1, 0x80);
    rows[n++] = flag({}, "master_sword_taken", "Mast&er Sword taken", G::Progress, 0x7EF300, 1, 0x40);
    rows[n++] = choice("follower", "&Follower", G::Progress, 0x7EF3CC, choices::kFollower, AlsoWrites::FollowerDropped);
    // Name and counters. The total is 0xFFFF until the game is finished.
    rows[n] = {{}, "name", "&Name", G::NameAndCounters, kNameAddress, 2 * kNameLength, ValueKind::Name};
    rows[n++].japaneseAddress = kNameAddress;
    rows[n] = count({}, "deaths", "&Deaths", G::NameAndCounters, 0x7EF403, 2, 0, 65535);
    rows[n].japaneseAddress = rows[n].address - kJapaneseCountersShift;
    ++n;
    rows[n] = count({}, "deaths_total", "Deaths in &total", G::NameAndCounters, 0x7EF405, 2, 0, 65534,
                    AlsoWrites::Nothing, -1, 0xFFFF);
    rows[n].japaneseAddress = rows[n].address - kJapaneseCountersShift;
    ++n;
    // The world: its places, then its bosses.
    for (const WorldPlace& place : kPlaces)
        rows[n++] = placeRow(place);
    return rows;
}

} // namespace detail

inline constexpr std::array<GameValueRow, detail::kRowCount> kGameValueRows = detail::gameValueRows();
inline constexpr std::size_t kGameValueCount = kGameValueRows.size();

// The row of a name, "eastern_palace.keys" (exactly so, lower case), or kGameValueCount.
constexpr std::size_t gameValueRowNamed(std::string_view part, std::string_view key)
{
    for (std::size_t i = 0; i < kGameValueRows.size(); ++i) {
        if (kGameValueRows[i].part == part && kGameValueRows[i].key == key)
            return i;
    }
    return kGameValueCount;
}

namespace detail {

// The last byte that both releases keep alike, and the last that the
// Japanese release uses (its total deaths' high byte).
inline constexpr std::uint32_t kLastSharedAddress = 0x7EF3D8;
inline constexpr std::uint32_t kLastJapaneseAddress = 0x7EF402;

// Each row's name ("part.key") is used once. The names are sorted by a hash
// and only neighbours compared: comparing every pair of some 300 rows would
// take clang past the steps it allows a constant expression.
constexpr bool namesAreUnique()
{
    const auto hash = [](const GameValueRow& row) {
        std::uint64_t h = 14695981039346656037u; // FNV-1a
        for (const std::string_view text : {row.part, std::string_view("."), row.key}) {
            for (const char c : text)
                h = (h ^ static_cast<unsigned char>(c)) * 1099511628211u;
        }
        return h;
    };
    std::array<std::pair<std::uint64_t, std::size_t>, kGameValueRows.size()> hashes{};
    for (std::size_t i = 0; i < kGameValueRows.size(); ++i)
        hashes[i] = {hash(kGameValueRows[i]), i};
    std::sort(hashes.begin(), hashes.end());
    for (std::size_t i = 0; i + 1 < hashes.size(); ++i) {
        for (std::size_t j = i + 1; j < hashes.size() && hashes[j].first == hashes[i].first; ++j) {
            const GameValueRow& a = kGameValueRows[hashes[i].second];
            const GameValueRow& b = kGameValueRows[hashes[j].second];
            if (a.part == b.part && a.key == b.key)
                return false;
        }
    }
    return true;
}

// Every row lies in the save block, away from the bytes that the game keeps
// for itself or never uses, and each name is used once.
constexpr bool rowsAreSound()
{
    constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 12> untouchable{{
        {0x7EF358, 0x7EF358}, {0x7EF362, 0x7EF363}, {0x7EF36F, 0x7EF36F}, {0x7EF372, 0x7EF373},
        {0x7EF375, 0x7EF376}, {0x7EF378, 0x7EF378}, {0x7EF37D, 0x7EF37D}, {0x7EF38A, 0x7EF3C4},
        {0x7EF3CB, 0x7EF3CB}, {0x7EF3CD, 0x7EF3D8}, {0x7EF3E5, 0x7EF3E6}, {0x7EF407, 0x7EF4FF},
    }};
    for (std::size_t i = 0; i < kGameValueRows.size(); ++i) {
        const GameValueRow& row = kGameValueRows[i];
        const std::uint32_t last = row.address + static_cast<std::uint32_t>(row.width) - 1;
        if (row.address < kSaveBlockAddress || last >= kSaveBlockAddress + kSaveBlockSize || row.key.empty())
            return false;
        for (const auto& [first, end] : untouchable) {
            if (row.address <= end && last >= first)
                return false;
        }
        // Past $7EF3D8 the Japanese layout differs: such a row says where it
        // keeps the value, off its in-use word and before its unused bytes.
        if (last > kLastSharedAddress) {
            const std::uint32_t japanese = row.japaneseAddress;
            const std::uint32_t japaneseLast = japanese + static_cast<std::uint32_t>(row.width) - 1;
            if (japanese == 0 || (row.kind != ValueKind::Name && japanese <= kJapaneseInUseAddress + 1 && japaneseLast >= kJapaneseInUseAddress)
                || japaneseLast > kLastJapaneseAddress)
                return false;
        } else if (row.japaneseAddress != 0) {
            return false;
        }
    }
    return namesAreUnique();
}

} // namespace detail

static_assert(detail::rowsAreSound(), "every row lies in the save block, off the untouchable bytes, under a name of its own");
static_assert(gameValueRowNamed("hyrule_castle", "keys") != kGameValueCount && gameValueRowNamed("sewers", "keys") == kGameValueCount);

} // namespace tovik
