// The values of the whole game, each on its own: the bytes it reads and
// writes, its limits and refusals, the rules between values; then through
// real files of every kind. Addresses are written out here by hand from the
// game's memory map, not taken from the editor's table.
#include "EmulatorStates.h"
#include "game/GameValues.h"
#include "GameFile.h"
#include "GameFiles.h"
#include "GameStates.h"
#include "GameValueRows.h"
#include "MednafenStates.h"
#include "MesenStates.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tovik {

// Lets googletest print a GameValue in a failure message as its number followed by its text in
// quotes. It sits in namespace tovik so that argument-dependent lookup finds it beside GameValue.
void PrintTo(const GameValue& value, std::ostream* out) { *out << value.number << " \"" << value.text << "\""; }

namespace {

using test::GameBlock;
using test::row;
using test::with;
using test::Bytes;
using Offsets = std::map<std::size_t, std::uint8_t>; // offset in the save block, byte

// Starts from a value-initialised block of all zeros and puts in the listed bytes, so a case names
// only its bytes that are not 0. at() throws on an offset past the block.
SaveBlock blockOf(const Offsets& bytes)
{
    SaveBlock block{};
    for (const auto& [offset, byte] : bytes)
        block.at(offset) = byte;
    return block;
}

// The bytes of the block that differ from `before`.
Offsets changedBytes(const SaveBlock& before, const SaveBlock& after)
{
    // Keyed by offset, so comparing this map with a case's map checks both which bytes changed and
    // what they became. A byte written with the value it already held does not appear.
    Offsets changed;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i])
            changed[i] = after[i];
    }
    return changed;
}

// One write case: a block built from `before`, names set through with() in the listed order, and
// the exact bytes the plan must change.
struct WriteCase {
    const char* what;
    Offsets before;   // the block's bytes that are not 0
    // Pairs are applied one after another, so a later pair for the same name overrides an earlier
    // one, as the last case shows.
    std::vector<std::pair<const char*, const char*>> set; // NAME=VALUE, in order
    Offsets written;  // every byte the save changes, and to what
    bool readsBackAsSet = true;
};

// Names a case by `what` in googletest's output instead of dumping its maps.
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.what; }

// Hearts count in eighths: 20 containers write 20 * 8 = 0xA0, and a life of 7.5 writes 60. Words
// are little-endian, so 300 deaths write 0x2C then 0x01. A map is one bit of the word at 0x368:
// index 2 gives bit 15 - 2 = 13, which is bit 5 of the high byte, 0x20 at 0x369. A capacity is
// written as the code of its count, so 50 bombs is 7 and 35 arrows is 1. A name takes the low byte
// of six words from 0x3D9, with 0xA9 as the blank.
const WriteCase kWriteCases[] = {
    {"heart containers, whole", {{0x36C, 0x18}, {0x36D, 0x18}}, {{"heart_containers", "20"}}, {{0x36C, 0xA0}}},
    {"life in halves", {{0x36C, 0x50}, {0x36D, 0x18}}, {{"life", "7.5"}}, {{0x36D, 60}}},
    {"containers and life together", {{0x36C, 0x50}, {0x36D, 0x50}}, {{"heart_containers", "3"}, {"life", "0.5"}},
     {{0x36C, 0x18}, {0x36D, 4}}},
    {"heart pieces", {}, {{"heart_pieces", "3"}}, {{0x36B, 3}}},
    {"magic use", {}, {{"magic_use", "quarter"}}, {{0x37B, 2}}},
    {"bomb capacity by its count", {}, {{"bomb_capacity", "50"}}, {{0x370, 7}}},
    {"arrow capacity by its count", {{0x371, 7}}, {{"arrow_capacity", "35"}}, {{0x371, 1}}},
    {"a map: bit 15 - index of the word", {}, {{"eastern_palace.map", "on"}}, {{0x369, 0x20}}},
    {"a compass in the low byte", {}, {{"ganons_tower.compass", "on"}}, {{0x364, 0x04}}},
    {"a big key keeps the others", {{0x367, 0x40}}, {{"sewers.big_key", "on"}}, {{0x367, 0xC0}}},
    {"a map taken away", {{0x368, 0xFC}, {0x369, 0xFF}}, {{"skull_woods.map", "off"}}, {{0x368, 0x7C}}},
    {"the castle's keys in the Sewers' byte", {}, {{"hyrule_castle.keys", "3"}}, {{0x37C, 3}}},
    {"Eastern Palace keys", {}, {{"eastern_palace.keys", "2"}}, {{0x37E, 2}}},
    {"Ganon's Tower keys at most", {}, {{"ganons_tower.keys", "99"}}, {{0x389, 99}}},
    {"a dungeon's deaths, a word", {}, {{"swamp_palace.deaths", "300"}}, {{0x3F1, 0x2C}, {0x3F2, 0x01}}},
    {"a pendant keeps the others", {{0x374, 0x01}}, {{"pendants.courage", "on"}}, {{0x374, 0x05}}},
    {"a crystal taken away", {{0x37A, 0x7F}}, {{"crystals.misery_mire", "off"}}, {{0x37A, 0x7E}}},
    {"crystals by the game's numbers", {}, {{"crystals.palace_of_darkness", "on"}, {"crystals.turtle_rock", "1"}},
     {{0x37A, 0x0A}}},
    {"progress", {}, {{"progress", "agahnim_beaten"}}, {{0x3C5, 3}}},
    {"world", {}, {{"world", "dark"}}, {{0x3CA, 0x40}}},
    {"start location", {}, {{"start_location", "old_man_cave"}}, {{0x3C8, 5}}},
    {"map markers", {}, {{"map_markers", "8"}}, {{0x3C7, 8}}},
    {"a story flag", {{0x3C6, 0x15}}, {{"story.aginah_met", "on"}}, {{0x3C6, 0x35}}},
    {"the fortune teller's bit stays", {{0x3C6, 0x41}}, {{"story.uncle_gift_taken", "off"}}, {{0x3C6, 0x40}}},
    {"a side quest", {}, {{"side_quests.sword_at_smithy", "on"}}, {{0x3C9, 0x80}}},
    {"the Master Sword keeps the area's other bit", {{0x300, 0x20}}, {{"master_sword_taken", "on"}}, {{0x300, 0x60}}},
    {"no follower: a set-down chest goes too", {{0x3CC, 12}, {0x3D3, 0x80}, {0x3CD, 0x44}},
     {{"follower", "none"}}, {{0x3CC, 0}, {0x3D3, 0}}},
    {"a name, blanks after it", {}, {{"name", "Link"}},
     {{0x3D9, 0x0B}, {0x3DB, 0xC0}, {0x3DD, 0x47}, {0x3DF, 0x44}, {0x3E1, 0xA9}, {0x3E3, 0xA9}}},
    {"I and l are one glyph", {}, {{"name", "lI 09"}},
     {{0x3D9, 0xAF}, {0x3DB, 0xAF}, {0x3DD, 0xA9}, {0x3DF, 0xE6}, {0x3E1, 0xEF}, {0x3E3, 0xA9}}, false},
    {"every punctuation mark", {}, {{"name", "-.,!?("}},
     {{0x3D9, 0x80}, {0x3DB, 0x81}, {0x3DD, 0x82}, {0x3DF, 0xC1}, {0x3E1, 0x6F}, {0x3E3, 0x85}}},
    {"deaths at most", {}, {{"deaths", "65535"}}, {{0x403, 0xFF}, {0x404, 0xFF}}},
    {"deaths total back to not finished", {{0x405, 5}}, {{"deaths_total", "none"}}, {{0x405, 0xFF}, {0x406, 0xFF}}},
    {"deaths total of a finished game", {{0x405, 0xFF}, {0x406, 0xFF}}, {{"deaths_total", "7"}},
     {{0x405, 7}, {0x406, 0}}},
    {"the last of a name wins", {}, {{"heart_pieces", "1"}, {"heart_pieces", "2"}}, {{0x36B, 2}}},
};

class Writes : public testing::TestWithParam<WriteCase> {};

// Reads the values from `before`, sets the case's values, plans a save against the values as they
// were loaded, and checks that exactly the listed bytes change.
TEST_P(Writes, OnlyTheValuesBytes)
{
    const WriteCase& c = GetParam();
    const SaveBlock before = blockOf(c.before);
    // planGameSave is given both the edited values and these loaded ones. The Kept test below
    // shows that rows equal to `shown` are left as the block holds them.
    const WholeGame shown = wholeGameFrom(before);
    WholeGame values = shown;
    for (const auto& [name, text] : c.set)
        values = with(values, name, text);
    // Every write case must be accepted, so a refusal ends the case here, before its block is
    // compared.
    const GamePlan plan = planGameSave(values, shown, before);
    ASSERT_FALSE(plan.refused);
    EXPECT_EQ(changedBytes(before, plan.block), c.written);
    // plan.values must equal the values as set, except where the case marks that the text reads
    // back differently.
    if (c.readsBackAsSet) {
        EXPECT_EQ(plan.values, values) << "a load shows what was set";
    }
}

INSTANTIATE_TEST_SUITE_P(EachValue, Writes, testing::ValuesIn(kWriteCases));

// A read case: a block's bytes that are not 0, one value's name, and the text that value must
// show.
struct ReadCase {
    const char* what;
    Offsets bytes;
    const char* name;
    const char* shown; // as show --text prints it
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.what; }

// 0x1C is 28 eighths, so 3.5 containers; 0x35 is 53 eighths, so 6.625 hearts. Codes that no choice
// names show as their number. The name's words are 0x0008 (no glyph, shown in braces), 0x00A9
// (blank), 0x0001 (B), 0x0000 (A) and 0xA9A9 (braced). The sixth word, 0x00A9, is a trailing blank
// and is dropped.
const ReadCase kReadCases[] = {
    {"containers", {{0x36C, 0xA0}}, "heart_containers", "20"},
    {"containers the game never writes", {{0x36C, 0x1C}}, "heart_containers", "3.5"},
    {"life in eighths", {{0x36D, 0x35}}, "life", "6.625"},
    {"life, a half", {{0x36D, 0x3C}}, "life", "7.5"},
    {"no magic use", {}, "magic_use", "normal"},
    {"a magic use beyond the game's", {{0x37B, 3}}, "magic_use", "3"},
    {"a capacity", {{0x371, 4}}, "arrow_capacity", "50"},
    {"a capacity beyond the table", {{0x370, 9}}, "bomb_capacity", "9"},
    {"the castle's big key", {{0x367, 0x40}}, "hyrule_castle.big_key", "on"},
    {"not the Sewers' by the castle's", {{0x367, 0x40}}, "sewers.big_key", "off"},
    {"Hera's map in the low byte", {{0x368, 0x20}}, "tower_of_hera.map", "on"},
    {"keys of the Sewers' byte", {{0x37C, 4}}, "hyrule_castle.keys", "4"},
    {"keys of Desert Palace", {{0x37F, 1}}, "desert_palace.keys", "1"},
    {"deaths in Ganon's Tower", {{0x401, 0x10}, {0x402, 0x27}}, "ganons_tower.deaths", "10000"},
    {"the Wisdom pendant", {{0x374, 0x01}}, "pendants.wisdom", "on"},
    {"crystal 5", {{0x37A, 0x04}}, "crystals.ice_palace", "on"},
    {"a phase the game never writes", {{0x3C5, 5}}, "progress", "5"},
    {"a world byte the game never writes", {{0x3CA, 0x20}}, "world", "32"},
    {"a follower shown but not offered", {{0x3CC, 7}}, "follower", "frog"},
    {"a follower beyond the game's", {{0x3CC, 20}}, "follower", "20"},
    {"the Master Sword", {{0x300, 0x40}}, "master_sword_taken", "on"},
    {"a name of other tiles", {{0x3D9, 0x08}, {0x3DB, 0xA9}, {0x3DD, 0x01}, {0x3E1, 0xA9}, {0x3E2, 0xA9}, {0x3E3, 0xA9}},
     "name", "{0008} BA{A9A9}"}, // the word 0 is an A
    {"an all-blank name reads empty", {{0x3D9, 0xA9}, {0x3DB, 0xA9}, {0x3DD, 0xA9}, {0x3DF, 0xA9}, {0x3E1, 0xA9}, {0x3E3, 0xA9}},
     "name", ""},
    {"no total until the end", {{0x405, 0xFF}, {0x406, 0xFF}}, "deaths_total", "none"},
    {"a total", {{0x405, 3}}, "deaths_total", "3"},
};

class Reads : public testing::TestWithParam<ReadCase> {};

TEST_P(Reads, AsTheFileHoldsIt)
{
    const ReadCase& c = GetParam();
    // row() turns a value's name into its index, which serves both kGameValueRows and WholeGame.
    const std::size_t index = row(c.name);
    const WholeGame values = wholeGameFrom(blockOf(c.bytes));
    // gameValueText formats by the row's kind, so a stored number shows as eighths, as a choice's
    // name or as a plain count.
    EXPECT_EQ(gameValueText(kGameValueRows[index], values[index]), c.shown);
}

INSTANTIATE_TEST_SUITE_P(EachValue, Reads, testing::ValuesIn(kReadCases));

// A refusal case: the values set, plus the row and the reason the refusal must carry.
struct RefusalCase {
    const char* what;
    Offsets before;
    std::vector<std::pair<const char*, const char*>> set;
    const char* refused; // the value named
    GameRefusal::Reason reason;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.what; }

using Reason = GameRefusal::Reason;
// Ten containers and a full life, 0x50 = 80 eighths each, so the life cases have room below and
// are bounded above.
const Offsets kTenHearts{{0x36C, 0x50}, {0x36D, 0x50}};

// When the containers alone are lowered under the life, the refusal names the containers. When
// both are given, it names the life. The last case sets deaths first, yet heart_pieces is named,
// so refusals follow the table's row order, not the order of setting. Zelda with no follower, and
// the dwarf where the file holds the frog, are NotOffered. Codes that no choice has, such as
// progress 4, are NoSuchChoice.
const RefusalCase kRefusalCases[] = {
    {"containers under 3", {}, {{"heart_containers", "2"}}, "heart_containers", Reason::OutOfRange},
    {"containers over 20", {}, {{"heart_containers", "21"}}, "heart_containers", Reason::OutOfRange},
    {"containers in halves", kTenHearts, {{"heart_containers", "10.5"}}, "heart_containers", Reason::NotAStep},
    {"life 0", kTenHearts, {{"life", "0"}}, "life", Reason::OutOfRange},
    {"life in quarters", kTenHearts, {{"life", "7.25"}}, "life", Reason::NotAStep},
    {"life above the containers", kTenHearts, {{"life", "10.5"}}, "life", Reason::LifeAboveContainers},
    {"containers lowered below life, life not given", kTenHearts, {{"heart_containers", "5"}}, "heart_containers",
     Reason::LifeAboveContainers},
    {"both given, life above", kTenHearts, {{"heart_containers", "5"}, {"life", "6"}}, "life",
     Reason::LifeAboveContainers},
    {"heart pieces 4", {}, {{"heart_pieces", "4"}}, "heart_pieces", Reason::OutOfRange},
    {"keys 100", {}, {{"eastern_palace.keys", "100"}}, "eastern_palace.keys", Reason::OutOfRange},
    {"deaths beyond a word", {}, {{"deaths", "65536"}}, "deaths", Reason::OutOfRange},
    {"a total beyond a word", {}, {{"deaths_total", "70000"}}, "deaths_total", Reason::OutOfRange},
    {"map markers 9", {}, {{"map_markers", "9"}}, "map_markers", Reason::OutOfRange},
    {"a phase the game never writes", {}, {{"progress", "4"}}, "progress", Reason::NoSuchChoice},
    {"a capacity beyond the table", {}, {{"bomb_capacity", "8"}}, "bomb_capacity", Reason::NoSuchChoice},
    {"the Mountain Cave, never stored", {}, {{"start_location", "6"}}, "start_location", Reason::NoSuchChoice},
    {"a follower not offered", {}, {{"follower", "zelda"}}, "follower", Reason::NotOffered},
    {"another follower than the file's", {{0x3CC, 7}}, {{"follower", "dwarf"}}, "follower", Reason::NotOffered},
    {"a follower beyond the game's", {}, {{"follower", "15"}}, "follower", Reason::NoSuchChoice},
    {"a name of 7", {}, {{"name", "ZELDA12"}}, "name", Reason::NameTooLong},
    {"a character off the keyboard", {}, {{"name", "Li{k"}}, "name", Reason::NameCharacter},
    {"a letter beyond ASCII", {}, {{"name", "Z\xC3\xA9"}}, "name", Reason::NameCharacter},
    {"a name of blanks", {}, {{"name", "   "}}, "name", Reason::BlankName},
    {"an empty name", {}, {{"name", ""}}, "name", Reason::BlankName},
    {"the first refusal in the table's order", {}, {{"deaths", "70000"}, {"heart_pieces", "9"}}, "heart_pieces",
     Reason::OutOfRange},
};

class Refusals : public testing::TestWithParam<RefusalCase> {};

// Checks the refusal both through checkGameChanges on the changed rows and through planGameSave,
// which must report the same refusal.
TEST_P(Refusals, NameTheValueAndWriteNothing)
{
    const RefusalCase& c = GetParam();
    const SaveBlock before = blockOf(c.before);
    const WholeGame shown = wholeGameFrom(before);
    WholeGame values = shown;
    for (const auto& [name, text] : c.set)
        values = with(values, name, text);
    // Only rows that differ from the loaded values are checked, so a value the file already holds
    // out of range is not refused while it stays unchanged.
    const std::vector<std::size_t> changed = differingGameValues(values, shown);
    const std::optional<GameRefusal> checked = checkGameChanges(values, changed);
    ASSERT_TRUE(checked);
    EXPECT_EQ(gameValueName(checked->row), c.refused);
    EXPECT_EQ(checked->reason, c.reason);
    // The whole refusal, limits included, must match, not just the row and the reason.
    EXPECT_EQ(planGameSave(values, shown, before).refused, checked);
}

INSTANTIATE_TEST_SUITE_P(EachValue, Refusals, testing::ValuesIn(kRefusalCases));

// A refusal carries the range in stored units within which the value would have been taken, and
// for life the row that bounds it.
TEST(Limits, RefusalsCarryTheRangeThatWouldBeTaken)
{
    const SaveBlock tenHearts = blockOf(kTenHearts);
    const WholeGame shown = wholeGameFrom(tenHearts);
    const GamePlan keys = planGameSave(with(shown, "hyrule_castle.keys", "150"), shown, tenHearts);
    ASSERT_TRUE(keys.refused);
    EXPECT_EQ(keys.refused->minimum, 0);
    EXPECT_EQ(keys.refused->maximum, 99);
    // The life's bounds come from the block's containers: 0x50 gives a maximum of 80 eighths, and
    // `other` names heart_containers as that bound.
    const GamePlan life = planGameSave(with(shown, "life", "12"), shown, tenHearts);
    ASSERT_TRUE(life.refused);
    EXPECT_EQ(life.refused->minimum, 4);  // half a heart, in eighths
    EXPECT_EQ(life.refused->maximum, 80); // the ten containers
    EXPECT_EQ(life.refused->other, row("heart_containers"));
}

// Each value at the edge of its range must plan without a refusal.
TEST(Limits, EveryEdgeOfARangeIsTaken)
{
    // Ten containers with one heart of life (0x08), so the containers can drop to 3 without
    // falling below the life, and the life can rise to 10. The deaths total tops out at 65534
    // because 0xFFFF reads as none. A name may be one letter long, six letters long, or start with
    // a blank.
    const SaveBlock tenHearts = blockOf({{0x36C, 0x50}, {0x36D, 0x08}}); // one heart left
    const WholeGame shown = wholeGameFrom(tenHearts);
    for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{
             {"heart_containers", "3"}, {"life", "0.5"}, {"life", "10"}, {"heart_pieces", "0"},
             {"eastern_palace.keys", "0"}, {"deaths", "0"}, {"deaths_total", "65534"}, {"map_markers", "0"},
             {"name", "A"}, {"name", "ZZZZZZ"}, {"name", " A"}})
        EXPECT_FALSE(planGameSave(with(shown, name, text), shown, tenHearts).refused) << name << "=" << text;
}

// readGameValueText refuses text the row's kind cannot read. That covers negative or fractional
// counts, padded or empty numbers, lives off the eighths, yes for on, and a bare number where that
// code has a choice's name.
TEST(Texts, OfNoValueOfTheRowsKind)
{
    for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{
             {"eastern_palace.keys", "-1"}, {"eastern_palace.keys", "1.5"}, {"eastern_palace.keys", "two"},
             {"eastern_palace.keys", " 2"}, {"eastern_palace.keys", ""}, {"deaths", "none"}, {"life", "7.3"},
             {"life", "7."}, {"life", ".5"}, {"life", "-1"}, {"pendants.power", "yes"}, {"progress", "finished"},
             {"world", ""},
             // A choice by its name, not the code that stands for it.
             {"progress", "2"}, {"world", "64"}, {"magic_use", "1"}, {"bomb_capacity", "5"}, {"arrow_capacity", "3"}})
        EXPECT_FALSE(readGameValueText(kGameValueRows[row(name)], text)) << name << "=" << text;
    // A code that no choice names, as the command line prints one that a file holds.
    EXPECT_EQ(readGameValueText(kGameValueRows[row("progress")], "5"), (GameValue{5, {}}));
    // For bomb capacity, "35" is the count that code 5 names, so it reads as code 5, while the
    // text "5" is refused above.
    EXPECT_EQ(readGameValueText(kGameValueRows[row("bomb_capacity")], "35"), (GameValue{5, {}}));
    // Choice names are matched regardless of case: DARK reads as the dark world's 0x40.
    EXPECT_EQ(readGameValueText(kGameValueRows[row("world")], "DARK"), (GameValue{0x40, {}}));
    // 6.625 hearts are 53 eighths.
    EXPECT_EQ(readGameValueText(kGameValueRows[row("life")], "6.625"), (GameValue{53, {}}));
    // None in any case reads as 0xFFFF, the total of a game not yet finished.
    EXPECT_EQ(readGameValueText(kGameValueRows[row("deaths_total")], "None"), (GameValue{0xFFFF, {}}));
}

// Fourteen dungeons have five values each, less one because the Sewers keep no keys of their own
// (sewers.keys is not found below). The other groups follow: 6 + 69 + 3 + 7 + 4 + 5 + 6 + 2 + 3 +
// 160 + 18 + 13 = 296 rows.
TEST(Names, EveryNameIsDottedLowerCaseAndFoundInAnyCase)
{
    // The world's places: 160 chests, 18 heart pieces free in an area or a room, 13 bosses.
    EXPECT_EQ(kGameValueCount, 6u + 14u * 5u - 1u + 3u + 7u + 4u + 5u + 6u + 2u + 3u + 160u + 18u + 13u);
    for (std::size_t i = 0; i < kGameValueCount; ++i) {
        const std::string name = gameValueName(i);
        std::string upper = name;
        // Upper-cases ASCII letters only and leaves dots, underscores and digits, to show that
        // lookup ignores case.
        for (char& c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        EXPECT_EQ(gameValueNamed(upper), i) << name;
    }
    // Lookup is exact apart from case: no group names, no trailing blank, and no names outside the
    // table.
    for (const char* none : {"sewers.keys", "keys", "eastern_palace", "pendants", "eastern_palace.keys ", "max_hearts"})
        EXPECT_FALSE(gameValueNamed(none)) << none;
}

// A value the file holds but no save would take is kept as it is while
// other values change, and a save without a change writes nothing.
TEST(Kept, ValuesOnlyReadBackStayUnlessChanged)
{
    // Holds values no save would take: progress 5, 0x1C containers (3.5), a life of 0xB0 above
    // them, and a name word with no glyph. Planning with nothing changed must give this block back
    // byte for byte.
    const SaveBlock odd = blockOf({{0x3C5, 5}, {0x3CC, 6}, {0x36C, 0x1C}, {0x36D, 0xB0}, {0x3D9, 0x08}, {0x358, 0x33}});
    const WholeGame shown = wholeGameFrom(odd);
    EXPECT_EQ(planGameSave(shown, shown, odd).block, odd);
    const GamePlan keys = planGameSave(with(shown, "eastern_palace.keys", "1"), shown, odd);
    ASSERT_FALSE(keys.refused);
    // Changing one key count writes only its byte. The odd values around it stay as the file holds
    // them.
    EXPECT_EQ(changedBytes(odd, keys.block), (Offsets{{0x37E, 1}}));
}

// planGameSave also takes the dungeon the hero is in. The count at 0x36F follows a key row only
// when that row belongs to this dungeon.
TEST(KeysInPlay, TheCountOfTheDungeonTheHeroIsInFollowsItsKeys)
{
    const SaveBlock inside = blockOf({{0x36F, 1}, {0x37E, 1}, {0x37C, 2}});
    const WholeGame shown = wholeGameFrom(inside);
    struct Case {
        std::optional<int> dungeon;
        const char* name;
        Offsets written;
    };
    // Dungeons 0 and 1 both write the castle's keys, to 0x37C and 0x36F. Dungeon 3, or no dungeon,
    // leaves 0x36F alone when the Eastern Palace keys change.
    for (const Case& c : std::vector<Case>{
             {2, "eastern_palace.keys", {{0x37E, 3}, {0x36F, 3}}},
             {0, "hyrule_castle.keys", {{0x37C, 3}, {0x36F, 3}}}, // in the Sewers, which count the castle's
             {1, "hyrule_castle.keys", {{0x37C, 3}, {0x36F, 3}}},
             {3, "eastern_palace.keys", {{0x37E, 3}}},
             {std::nullopt, "eastern_palace.keys", {{0x37E, 3}}},
         }) {
        const GamePlan plan = planGameSave(with(shown, c.name, "3"), shown, inside, c.dungeon);
        // value_or(-1) prints -1 for the case with no dungeon.
        EXPECT_EQ(changedBytes(inside, plan.block), c.written) << c.name << " in " << c.dungeon.value_or(-1);
    }
}

// Through files ------------------------------------------------------------

class WholeGameFiles : public testing::Test {
protected:
    // Loads the one game of `file`, changes the whole game's values by
    // `set`, saves, and returns the file's bytes after it.
    Bytes saveWith(const Bytes& file, const std::vector<std::pair<const char*, const char*>>& set, Outcome* outcome = nullptr)
    {
        // The file is written anew at `path` on each call, so one fixture can serve several files
        // in a test.
        test::writeFile(path, file);
        FormValues values;
        // The load fills `values` with the form's fields and `loaded` with what was read,
        // including shownGame, which the save later compares against.
        EXPECT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
        // `game` keeps the edited values after the call, so tests can check what the save did to
        // them.
        game = loaded.shownGame;
        for (const auto& [name, text] : set)
            game = with(game, name, text);
        // saveGame takes `values`, `game` and `loaded` by reference, and the later tests check how
        // it updates them.
        const Outcome result = GameFile(path).saveGame(values, game, loaded);
        // With an outcome pointer, the caller checks a failing save itself; without one, any
        // failure fails the test.
        if (outcome)
            *outcome = result;
        else
            EXPECT_TRUE(result.ok()) << result;
        return test::readFile(path);
    }

    // Compares only up to the shorter file's length, so bytes beyond it never count as
    // differences.
    static std::map<std::size_t, std::uint8_t> differences(const Bytes& a, const Bytes& b)
    {
        std::map<std::size_t, std::uint8_t> changed;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            if (a[i] != b[i])
                changed[i] = b[i];
        }
        return changed;
    }

    test::TemporaryFolder folder;
    const std::string path = folder.file("game");
    // `loaded` and `game` outlive saveWith so that a test can inspect them after the save.
    LoadedGame loaded;
    WholeGame game;
};

TEST_F(WholeGameFiles, ASavestateChangesOnlyTheChangedValuesBytes)
{
    const Bytes before = test::savestateOf(test::afterFirstDungeonBlock());
    // Life 4 is 32 eighths (0x20). ZELDA fills five name words, changing only their low bytes,
    // with A as 0x00. The sixth word gets a blank, and since it is not among the differences it
    // already held one.
    const Bytes after = saveWith(before, {{"life", "4"}, {"crystals.swamp_palace", "on"}, {"name", "ZELDA"}});
    constexpr std::size_t block = test::kSavestateBlock;
    EXPECT_EQ(differences(before, after), (std::map<std::size_t, std::uint8_t>{
                                              {block + 0x36D, 0x20},
                                              {block + 0x37A, 0x10},
                                              {block + 0x3D9, 0x29}, {block + 0x3DB, 0x04}, {block + 0x3DD, 0x0B},
                                              {block + 0x3DF, 0x03}, {block + 0x3E1, 0x00}}));
    // After a successful save, loaded.shownGame holds the saved values, so the next save compares
    // against them.
    EXPECT_EQ(game, loaded.shownGame);
    FormValues values;
    LoadedGame reloaded;
    // A fresh load shows exactly the values that were saved.
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, reloaded).ok());
    EXPECT_EQ(reloaded.shownGame, game);
}

// The block puts 1 in both the count in play and the Eastern Palace keys. savestateOf is also
// given 2 * 2, with which the save treats the hero as standing in that dungeon, as the expected
// bytes show.
TEST_F(WholeGameFiles, KeysOfTheDungeonTheHeroStandsInChangeTheCountInPlayToo)
{
    GameBlock inEastern = test::afterFirstDungeonBlock();
    inEastern[0x36F] = 1;
    inEastern[0x37E] = 1;
    const Bytes before = test::savestateOf(inEastern, 2 * 2);
    const Bytes after = saveWith(before, {{"eastern_palace.keys", "4"}});
    constexpr std::size_t block = test::kSavestateBlock;
    // Both the dungeon's key byte and the count in play become 4.
    EXPECT_EQ(differences(before, after), (std::map<std::size_t, std::uint8_t>{{block + 0x37E, 4}, {block + 0x36F, 4}}));

    // Outdoors the count is the game's 0xFF, whatever the dungeon byte says.
    GameBlock outdoors = inEastern;
    // With 0xFF in the count in play, only the dungeon's own key byte changes.
    outdoors[0x36F] = 0xFF;
    const Bytes outside = test::savestateOf(outdoors, 2 * 2);
    EXPECT_EQ(differences(outside, saveWith(outside, {{"eastern_palace.keys", "4"}})),
              (std::map<std::size_t, std::uint8_t>{{block + 0x37E, 4}}));
}

// A battery save keeps the game in two copies, each with its own checksum. The save must write
// both copies and keep both sums right.
TEST_F(WholeGameFiles, ABatterySaveWritesBothCopiesWithTheirChecksum)
{
    const Bytes before = test::batterySaveOf({test::afterFirstDungeonBlock(), std::nullopt, std::nullopt});
    const Bytes after = saveWith(before, {{"heart_containers", "6"}, {"desert_palace.big_key", "on"}, {"name", "ABC"}});
    for (const std::size_t copy : {test::firstCopyStart(0), test::mirrorStart(0)}) {
        EXPECT_TRUE(test::checksumIsRight(after, copy));
        // 6 containers are 48 eighths (0x30). ABC ends at the third name word (C is 0x02), and the
        // fourth gets the blank 0xA9.
        EXPECT_EQ(after[copy + 0x36C], 0x30);
        EXPECT_EQ(after[copy + 0x367], 0x70);
        EXPECT_EQ(after[copy + 0x3DD], 0x02);
        EXPECT_EQ(after[copy + 0x3DF], 0xA9);
    }
    // Every byte that changed must be one a saved game may change in slot 0.
    for (const auto& [offset, byte] : differences(before, after))
        EXPECT_TRUE(test::savedGameMayChange(offset, 0)) << offset;
    std::vector<GameSummary> games;
    ASSERT_TRUE(GameFile(path).listGames(games).ok());
    ASSERT_EQ(games.size(), 1u);
    // listGames reads the new name back from the file.
    EXPECT_EQ(games[0].name, "ABC");
}

// The list shows a name only when it reads as letters. A new file lists LINK, while an all-blank
// name and one starting with tile 0x08 both list as empty, unlike show --text, which prints such
// tiles in braces.
TEST_F(WholeGameFiles, TheListOfGamesNamesEachHeroAsTheFileSelectScreen)
{
    GameBlock blank = test::newFileBlock();
    test::putName(blank, "      ");
    GameBlock otherTiles = test::newFileBlock();
    otherTiles[test::kBlockName] = 0x08;
    test::writeFile(path, test::batterySaveOf({test::newFileBlock(), blank, otherTiles}));
    std::vector<GameSummary> games;
    ASSERT_TRUE(GameFile(path).listGames(games).ok());
    ASSERT_EQ(games.size(), 3u);
    EXPECT_EQ(games[0], (GameSummary{GameNumber{1}, 0, 0x18, "LINK"}));
    EXPECT_EQ(games[1].name, "");
    EXPECT_EQ(games[2].name, "");
}

// Five containers under the finished game's life are refused although the life was not changed.
// The key change in the same save is not written either.
TEST_F(WholeGameFiles, ContainersLoweredBelowLifeWithoutLifeAreRefusedAndNothingIsWritten)
{
    const Bytes before = test::batterySaveOf({test::finishedGameBlock(), std::nullopt, std::nullopt});
    Outcome outcome;
    const Bytes after = saveWith(before, {{"heart_containers", "5"}, {"eastern_palace.keys", "1"}}, &outcome);
    // A whole-game refusal comes back as ValueOutOfRange with gameRefusal set and no form field.
    EXPECT_EQ(outcome.problem, Problem::ValueOutOfRange);
    ASSERT_TRUE(outcome.gameRefusal);
    EXPECT_EQ(gameValueName(outcome.gameRefusal->row), "heart_containers");
    EXPECT_EQ(outcome.gameRefusal->reason, GameRefusal::Reason::LifeAboveContainers);
    EXPECT_FALSE(outcome.field);
    EXPECT_EQ(after, before);
    // `game` keeps the refused values rather than going back to what was loaded.
    EXPECT_NE(game, loaded.shownGame) << "the user's values stay to be corrected";
}

// When both the form and the whole game are out of range, only the form's field is reported, and
// the file stays as it was.
TEST_F(WholeGameFiles, TheFormsRefusalComesFirst)
{
    const Bytes before = test::savestateOf(test::newFileBlock());
    test::writeFile(path, before);
    FormValues values;
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
    values.txtMoney = "40000";
    // Seven heart pieces are beyond the 0 to 3 the table takes.
    game = with(loaded.shownGame, "heart_pieces", "7");
    const Outcome outcome = GameFile(path).saveGame(values, game, loaded);
    EXPECT_EQ(outcome.problem, Problem::ValueOutOfRange);
    EXPECT_TRUE(outcome.field);
    EXPECT_FALSE(outcome.gameRefusal);
    EXPECT_EQ(test::readFile(path), before);
}

// Another program changes the file between the load and the save. The save stops and names what
// changed; SaveAnyway then writes the user's change over the file.
TEST_F(WholeGameFiles, AnotherProgramsChangeIsNamedAndKeptBySaveAnyway)
{
    const Bytes original = test::savestateOf(test::afterFirstDungeonBlock());
    test::writeFile(path, original);
    FormValues values;
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
    game = with(loaded.shownGame, "life", "3.5");

    Bytes emulators = original; // the player found a key in the Eastern Palace and died there again
    emulators[test::kSavestateBlock + 0x37E] = 1;
    emulators[test::kSavestateBlock + 0x3EB] = 2;
    test::writeFile(path, emulators);
    const WholeGame edited = game;
    // This save passes no IfChangedSinceLoaded argument, and it refuses because the file no longer
    // matches what was loaded.
    const Outcome asked = GameFile(path).saveGame(values, game, loaded);
    ASSERT_EQ(asked.problem, Problem::ChangedSinceLoaded);
    ASSERT_TRUE(asked.inFile);
    // Only the two whole-game rows that changed in the file are named, and otherChanges stays
    // empty. fileGame holds the values as the file has them now.
    EXPECT_EQ(asked.inFile->otherGameChanges, (std::vector<std::size_t>{row("eastern_palace.keys"), row("eastern_palace.deaths")}));
    EXPECT_TRUE(asked.inFile->otherChanges.empty());
    EXPECT_EQ(asked.inFile->fileGame[row("eastern_palace.keys")].number, 1);
    // The refused save touches neither the user's values nor the file.
    EXPECT_EQ(game, edited);
    EXPECT_EQ(test::readFile(path), emulators);

    ASSERT_TRUE(GameFile(path).saveGame(values, game, loaded, IfChangedSinceLoaded::SaveAnyway).ok());
    Bytes expected = emulators;
    // Only the life is written, 3.5 * 8 = 28, over the other program's bytes, which stay.
    expected[test::kSavestateBlock + 0x36D] = 28;
    EXPECT_EQ(test::readFile(path), expected);
    // After saving anyway, `game` takes the file's key count, which the user did not change,
    // alongside the life the user set.
    EXPECT_EQ(game[row("eastern_palace.keys")].number, 1);
    EXPECT_EQ(game[row("life")].number, 28);
}

// The form and the whole game save in one call, and the whole game's life is checked against the
// containers the form writes.
TEST_F(WholeGameFiles, TheFormAndTheWholeGameSaveTogether)
{
    const Bytes before = test::savestateOf(test::newFileBlock());
    test::writeFile(path, before);
    FormValues values;
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
    values.txtArrows = "30";
    values.chkLife = true; // the form's max life: 20 containers
    game = with(loaded.shownGame, "life", "15");
    ASSERT_TRUE(GameFile(path).saveGame(values, game, loaded).ok()) << "life is checked against the form's containers";
    const Bytes after = test::readFile(path);
    EXPECT_EQ(after[test::kSavestateBlock + 0x377], 30);
    // 160 is 20 * 8 for the containers and 120 is 15 * 8 for the life. 0x377 holds the form's 30
    // arrows.
    EXPECT_EQ(after[test::kSavestateBlock + 0x36C], 160);
    EXPECT_EQ(after[test::kSavestateBlock + 0x36D], 120);
    // `game` comes back holding the containers that the form wrote.
    EXPECT_EQ(game[row("heart_containers")].number, 160);
}

// The form's boxes that read a byte of the whole game (chkLife the heart
// containers, chkHContainers life, chkHalfMagic the magic use) come back
// from the save as the file holds them, so the next save neither asks nor
// takes the change back.
TEST_F(WholeGameFiles, TheFormsBoxesOverTheWholeGamesBytesShowWhatWasSaved)
{
    const Bytes before = test::savestateOf(test::afterFirstDungeonBlock());
    test::writeFile(path, before);
    FormValues values;
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
    // The block's containers, life and magic use leave all three boxes unticked at load.
    ASSERT_FALSE(values.chkLife || values.chkHContainers || values.chkHalfMagic);
    // Twenty containers with a life of 20 make the life full, and magic use becomes half. The
    // boxes must show both after the save.
    game = with(with(with(loaded.shownGame, "heart_containers", "20"), "life", "20"), "magic_use", "half");
    ASSERT_TRUE(GameFile(path).saveGame(values, game, loaded).ok());
    EXPECT_TRUE(values.chkLife && values.chkHContainers && values.chkHalfMagic);
    // loaded.shown becomes the form as saved, so the next save finds nothing changed since the
    // load.
    EXPECT_EQ(loaded.shown, values);

    const Bytes saved = test::readFile(path);
    const Outcome again = GameFile(path).saveGame(values, game, loaded);
    EXPECT_TRUE(again.ok()) << again;
    // The repeated save succeeds and writes the same bytes.
    EXPECT_EQ(test::readFile(path), saved);
}

// Max H. Containers, ticked, fills the life to the heart containers that
// the save leaves: the whole game's own when it changes them, the form's
// Max Life's when that is ticked. The command line's save fills only when
// the box is ticked anew, and changes nothing else it was not given.
TEST_F(WholeGameFiles, MaxHContainersFillsTheLifeToTheContainersTheSaveLeaves)
{
    struct Case {
        const char* what;
        bool life;       // the form's Max Life ticked
        const char* containers; // the whole game's, or none
        UnchangedValues unchanged;
        std::uint8_t containersAfter;
        std::uint8_t lifeAfter;
    };
    // Starting from 4 containers and a full life (32/32), the window's saves fill the life to the
    // containers that remain: 6 gives 48/48, and Max Life gives 160/160. The command line's saves
    // (Kept) fill nothing, because the box was already ticked at load, so the life stays at 32.
    const Case cases[] = {
        {"the window, the containers changed", false, "6", UnchangedValues::Saved, 48, 48},
        {"the window, Max Life", true, nullptr, UnchangedValues::Saved, 160, 160},
        {"the window, nothing else", false, nullptr, UnchangedValues::Saved, 32, 32},
        {"the command line, the containers changed", false, "6", UnchangedValues::Kept, 48, 32},
        {"the command line, Max Life", true, nullptr, UnchangedValues::Kept, 160, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Four containers, the life full.
        GameBlock block = test::afterFirstDungeonBlock();
        block.at(0x36C) = 32;
        block.at(0x36D) = 32;
        test::writeFile(path, test::savestateOf(block));
        FormValues values;
        ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
        // Life equals the containers, so Max H. Containers loads ticked.
        ASSERT_TRUE(values.chkHContainers);
        values.chkLife = c.life;
        game = c.containers ? with(loaded.shownGame, "heart_containers", c.containers) : loaded.shownGame;
        // Refuse is passed only so that the UnchangedValues argument, Saved or Kept, can follow.
        const Outcome saved = GameFile(path).saveGame(values, game, loaded, IfChangedSinceLoaded::Refuse, c.unchanged);
        ASSERT_TRUE(saved.ok()) << saved;
        const Bytes after = test::readFile(path);
        EXPECT_EQ(after[test::kSavestateBlock + 0x36C], c.containersAfter);
        EXPECT_EQ(after[test::kSavestateBlock + 0x36D], c.lifeAfter);
        // The box comes back ticked only when the saved life equals the saved containers.
        EXPECT_EQ(values.chkHContainers, c.containersAfter == c.lifeAfter);
    }
}

// Every kind of file carries the whole game's values through a save and a load.
struct KindCase {
    const char* what;
    std::function<Bytes()> file;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.what; }

// The fields of one game as the savestates and battery saves carry them, set through byteAt. Every
// byte not set here is 0.
FieldBytes playersFields()
{
    FieldBytes fields{};
    // Low byte first: 0xF4 + 0x01 * 256 = 500.
    test::byteAt(fields, 65396) = 0xF4; // 500 rupees
    test::byteAt(fields, 65397) = 0x01;
    test::byteAt(fields, 65419) = 30;
    test::byteAt(fields, 65364) = 4;
    // 0x50 is 80 eighths for both the containers and the life, so the life is full and Max H.
    // Containers loads ticked.
    test::byteAt(fields, 65408) = 0x50; // ten containers
    test::byteAt(fields, 65409) = 0x50;
    return fields;
}

// Each maker builds a whole file around the same fields. The battery save puts the game in its
// third slot, which is why the test loads the first game listed rather than game 1.
const KindCase kKinds[] = {
    {"ZSNES savestate", [] { return test::savestateWith(playersFields()); }},
    {"Snes9x savestate", [] { return test::snes9xState(playersFields()); }},
    {"Snes9x savestate in gzip", [] { return test::gzipped(test::snes9xState(playersFields())); }},
    {"RetroArch savestate of bsnes-mercury in RZIP",
     [] { return test::rzipped(test::retroArchBlocks(test::bsnesMercuryState(playersFields()))); }},
    {"RetroArch savestate of Snes9x", [] { return test::retroArchBlocks(test::snes9xState(playersFields())); }},
    {"Mesen savestate", [] { return test::mesenState(playersFields()).file; }},
    {"mednafen savestate", [] { return test::mednafenState(playersFields()).bytes; }},
    {"battery save", [] { return test::batterySave({std::nullopt, std::nullopt, playersFields()}); }},
};

class EveryKind : public testing::TestWithParam<KindCase> {};

// Lists, loads and saves through the file's own kind, then loads again. The whole game must read
// back as set, and the form as before apart from the one box the new life affects.
TEST_P(EveryKind, CarriesTheWholeGameThroughASaveAndALoad)
{
    test::TemporaryFolder folder;
    const std::string path = folder.file("game");
    test::writeFile(path, GetParam().file());
    std::vector<GameSummary> games;
    ASSERT_TRUE(GameFile(path).listGames(games).ok());
    FormValues values;
    LoadedGame loaded;
    ASSERT_TRUE(GameFile(path).loadGame(games.front().number, values, loaded).ok());
    const FormValues formBefore = values;
    WholeGame game = loaded.shownGame;
    // The values set here cover eighths, a key count, a crystal bit, a name, a death word, a
    // choice and a big key.
    for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{
             {"life", "7.5"}, {"heart_containers", "8"}, {"tower_of_hera.keys", "3"}, {"crystals.ice_palace", "on"},
             {"name", "Hero"}, {"deaths_total", "12"}, {"progress", "zelda_rescued"}, {"eastern_palace.big_key", "on"}})
        game = with(game, name, text);
    const WholeGame saved = game;
    const Outcome save = GameFile(path).saveGame(values, game, loaded);
    ASSERT_TRUE(save.ok()) << save;
    // A successful save leaves `game` exactly as set.
    EXPECT_EQ(game, saved);

    FormValues reloadedValues;
    LoadedGame reloaded;
    ASSERT_TRUE(GameFile(path).loadGame(games.front().number, reloadedValues, reloaded).ok());
    EXPECT_EQ(reloaded.shownGame, saved);
    // The form's values as they were, but that a life of 7.5 over 8 heart
    // containers is no longer full.
    FormValues formAfter = formBefore;
    // A life of 7.5 over 8 containers is 60 of 64 eighths, not full, so only that box differs from
    // the first load.
    ASSERT_TRUE(formBefore.chkHContainers);
    formAfter.chkHContainers = false;
    EXPECT_EQ(reloadedValues, formAfter);
    EXPECT_EQ(reloaded.shownGame[row("name")].text, "Hero");
}

// Each kind runs under its own name, taken from `what` through PrintTo.
INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, testing::ValuesIn(kKinds));

} // namespace
} // namespace tovik
