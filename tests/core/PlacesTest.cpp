// The world's places: the chests, heart pieces, heart containers and bosses
// that the save block remembers, each a bit of a room's word or an area's
// byte. The bits are written out here by hand from the game's own tables
// (which room, which chest, which area), not taken from the editor's table.
#include "EmulatorStates.h"
#include "game/Places.h"
#include "GameFile.h"
#include "GameFiles.h"
#include "GameStates.h"
#include "GameValueRows.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tovik {
namespace {

using test::Bytes;
using test::GameBlock;
using test::row;
using test::with;
using Offsets = std::map<std::size_t, std::uint8_t>; // offset in the save block, the bits set there

SaveBlock blockOf(const Offsets& bytes)
{
    SaveBlock block{};
    for (const auto& [offset, byte] : bytes)
        block.at(offset) |= byte;
    return block;
}

// Every heart piece of the game, where the game keeps it.
const Offsets kEveryHeartPiece{
    // Free in an area: the area's byte, bit 0x40.
    {0x283, 0x40}, // Spectacle Rock, area 0x03
    {0x285, 0x40}, // Floating Island
    {0x2A8, 0x40}, // Maze Race
    {0x2B0, 0x40}, // Desert Ledge
    {0x2B5, 0x40}, // Lake Hylia Island
    {0x2BB, 0x40}, // Sunken Treasure
    {0x301, 0x40}, // Zora's Ledge, special area 0x81
    {0x2CA, 0x40}, // Bumper Cave
    {0x2DB, 0x40}, // Pyramid
    {0x2E8, 0x40}, // Digging Game
    // Free in a room: the room word's bit 10 (left half) or 9 (right half).
    {0x1C3, 0x02}, // Lost Woods Hideout, room 0x0E1
    {0x1C5, 0x02}, // Lumberjack Tree
    {0x1D5, 0x04}, // Spectacle Rock Cave
    {0x237, 0x06}, // Cave 45 (0x04) and Graveyard Ledge (0x02), both room 0x11B
    {0x24D, 0x02}, // Checkerboard Cave
    {0x24F, 0x04}, // Hammer Pegs
    {0x20D, 0x04}, // Chest Game, room 0x106
    // In a chest: chest 0 of its room, bit 4.
    {0x05E, 0x10}, // Kakariko Well - Top, room 0x02F
    {0x214, 0x10}, // Aginah's Cave
    {0x218, 0x10}, // Mimic Cave
    {0x23A, 0x10}, // Blind's Hideout - Top
    {0x248, 0x10}, // Pegasus Rocks
    {0x21A, 0x10}, // Mire Shed - Left
};

// The ten bosses that leave a heart container: bit 11 of the boss room's word.
const Offsets kEveryBossWithAContainer{
    {0x191, 0x08}, {0x067, 0x08}, {0x00F, 0x08}, {0x0B5, 0x08}, {0x00D, 0x08},
    {0x053, 0x08}, {0x159, 0x08}, {0x1BD, 0x08}, {0x121, 0x08}, {0x149, 0x08},
};

Offsets joined(std::initializer_list<Offsets> parts)
{
    Offsets all;
    for (const Offsets& part : parts) {
        for (const auto& [offset, bits] : part)
            all[offset] |= bits;
    }
    return all;
}

struct HeartCase {
    const char* what;
    Offsets taken;
    int hearts;   // heart containers, whole
    int pieces;   // the heart-piece counter
};

void PrintTo(const HeartCase& c, std::ostream* out) { *out << c.what; }

const HeartCase kHeartCases[] = {
    {"nothing taken", {}, 3, 0},
    {"the Armos Knights", {{0x191, 0x08}}, 4, 0},
    {"the Sanctuary's container, in its chest", {{0x024, 0x10}}, 4, 0},
    {"Agahnim twice and Ganon leave none", {{0x041, 0x08}, {0x01B, 0x08}, {0x001, 0x08}}, 3, 0},
    {"one piece of each sort", {{0x283, 0x40}, {0x301, 0x40}, {0x237, 0x04}, {0x05E, 0x10}}, 4, 0},
    {"a piece in a room's right half", {{0x237, 0x02}}, 3, 1},
    {"three pieces left over", {{0x2E8, 0x40}, {0x20D, 0x04}, {0x21A, 0x10}}, 3, 3},
    {"every piece", kEveryHeartPiece, 9, 0},
    {"every boss's container", kEveryBossWithAContainer, 13, 0},
    {"everything", joined({kEveryHeartPiece, kEveryBossWithAContainer, {{0x024, 0x10}}}), 20, 0},
    // Bits beside the places' are no places: an area's overlay and cave,
    // a room's keys, doors, quadrants and events, the chest table's unused entries.
    {"none of the bits beside them",
     {{0x283, 0xBF}, {0x190, 0x0F}, {0x191, 0xF7}, {0x20D, 0xFB}, {0x02C, 0x30}, {0x0FC, 0x20}, {0x166, 0x20},
      {0x0B6, 0x10}, {0x25A, 0x10}, {0x00A, 0x10}, {0x27A, 0x10}},
     3, 0},
};

class HeartCount : public testing::TestWithParam<HeartCase> {};

// The game's count: 3 + the containers taken + one for every four pieces,
// the rest in the counter. A table with one wrong bit breaks it.
TEST_P(HeartCount, IsTheGamesCount)
{
    const HeartCase& c = GetParam();
    SaveBlock block = blockOf(c.taken);
    const WholeGame game = wholeGameFrom(block);
    EXPECT_EQ(heartsOfPlaces(game), (Hearts{c.hearts * 8, c.pieces}));

    block[0x36C] = static_cast<std::uint8_t>(c.hearts * 8);
    block[0x36B] = static_cast<std::uint8_t>(c.pieces);
    EXPECT_TRUE(heartsAgree(wholeGameFrom(block)));
    block[0x36B] = static_cast<std::uint8_t>((c.pieces + 1) % 4);
    EXPECT_FALSE(heartsAgree(wholeGameFrom(block)));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HeartCount, testing::ValuesIn(kHeartCases));

TEST(HeartCount, StopsAtTwentyAsTheGameDoes)
{
    SaveBlock block{};
    std::fill(block.begin(), block.begin() + 0x302, 0xFF); // every bit of every room and area
    const WholeGame game = wholeGameFrom(block);
    EXPECT_EQ(heartsOfPlaces(game), (Hearts{20 * 8, 0}));
    EXPECT_EQ(placeTotals(game), (PlaceTotals{{24, 24}, {11, 11}, {160, 160}, {12, 12}}));
    EXPECT_EQ(placeTotals(wholeGameFrom(SaveBlock{})), (PlaceTotals{{0, 24}, {0, 11}, {0, 160}, {0, 12}}));
}

TEST(HeartCount, MakingTheHeartsAgreeChangesOnlyThemAndLifeAboveThem)
{
    SaveBlock block = blockOf(kEveryHeartPiece); // 9 hearts
    block[0x36C] = 0x60;                         // 12 containers
    block[0x36D] = 0x58;                         // 11 hearts of life
    block[0x36B] = 2;
    const WholeGame game = wholeGameFrom(block);
    ASSERT_FALSE(heartsAgree(game));
    const WholeGame agreed = withHeartsOfPlaces(game);
    EXPECT_TRUE(heartsAgree(agreed));
    EXPECT_EQ(differingGameValues(game, agreed),
              (std::vector<std::size_t>{row("heart_containers"), row("life"), row("heart_pieces")}));
    EXPECT_EQ(agreed[row("heart_containers")].number, 72);
    EXPECT_EQ(agreed[row("life")].number, 72);
    EXPECT_EQ(agreed[row("heart_pieces")].number, 0);
    EXPECT_FALSE(planGameSave(agreed, game, block).refused);
}

TEST(Places, NamesFollowThePlayersNames)
{
    for (const auto& [name, label] : std::vector<std::pair<const char*, const char*>>{
             {"places.kakariko_well_top", "Kakariko Well - Top"},
             {"places.links_house", "Link's House"},
             {"places.spectacle_rock", "Spectacle Rock"},
             {"places.ganons_tower_dms_room_top_left", "Ganon's Tower - DMs Room - Top Left"},
             {"places.sanctuary", "Sanctuary"},
             {"bosses.armos_knights", "Armos Knights"},
             {"bosses.agahnim_2", "Agahnim 2"},
             {"BOSSES.Ganon", "Ganon"}}) {
        EXPECT_EQ(kGameValueRows[row(name)].label, label) << name;
    }
    for (const char* none : {"places.pyramid_fairy_left", "places.waterfall_fairy_right", "places.armos_knights",
                             "bosses.sanctuary", "places.", "places"})
        EXPECT_FALSE(gameValueNamed(none)) << none;
}

TEST(Places, RegionsCountTheirPlaces)
{
    SaveBlock block = blockOf({{0x152, 0x10}, {0x170, 0x10}, {0x191, 0x08}, {0x001, 0x08}});
    const WholeGame game = wholeGameFrom(block);
    EXPECT_EQ(regionCount(game, Region::EasternPalace), (PlaceCount{3, 6})); // 5 chests and the Armos Knights
    // 15 chests of caves and houses, 5 heart pieces; Ganon, never set, not counted.
    EXPECT_EQ(regionCount(game, Region::DarkWorld), (PlaceCount{0, 20}));
    EXPECT_EQ(regionCount(game, Region::CastleTower), (PlaceCount{0, 3}));
    std::size_t rows = 0;
    for (std::size_t r = 0; r < kRegionLabels.size(); ++r)
        rows += placeRowsOf(static_cast<Region>(r)).size();
    EXPECT_EQ(rows, 191u) << "every place in one region";
}

// Each kind of place through a save: the bit alone changes, and a load
// shows it; and back.
struct RoundTrip {
    const char* name;
    std::size_t offset;
    std::uint8_t bit;
};

void PrintTo(const RoundTrip& c, std::ostream* out) { *out << c.name; }

const RoundTrip kRoundTrips[] = {
    {"places.kakariko_well_bottom", 0x05F, 0x01}, // chest 4 of room 0x02F: bit 8 of its word
    {"places.eastern_palace_big_chest", 0x152, 0x10},
    {"places.spectacle_rock", 0x283, 0x40},       // a heart piece in an area
    {"places.zoras_ledge", 0x301, 0x40},          // in a special area
    {"places.graveyard_ledge", 0x237, 0x02},      // in a room's right half
    {"places.cave_45", 0x237, 0x04},              // the same room's left half
    {"bosses.armos_knights", 0x191, 0x08},
};

struct FileCase {
    const char* what;
    Bytes (*file)(const GameBlock& block);
    std::vector<std::size_t> copies; // where the save block lies, each copy
};

class PlaceRoundTrips : public testing::TestWithParam<std::tuple<RoundTrip, int>> {};

const FileCase kFiles[] = {
    {"battery save", [](const GameBlock& block) { return test::batterySaveOf({std::nullopt, block, std::nullopt}); },
     {test::firstCopyStart(1), test::mirrorStart(1)}},
    {"savestate", [](const GameBlock& block) { return test::savestateOf(block); }, {test::kSavestateBlock}},
};

TEST_P(PlaceRoundTrips, ChangeTheirBitAloneAndLoadAsSet)
{
    // Named apart, not bound together: the lambdas below capture them.
    const RoundTrip& c = std::get<0>(GetParam());
    const int kind = std::get<1>(GetParam());
    const FileCase& file = kFiles[kind];
    test::TemporaryFolder folder;
    const std::string path = folder.file("game");
    GameBlock block = test::afterFirstDungeonBlock();
    block[c.offset] = static_cast<std::uint8_t>(~c.bit); // the bits around it stay
    block[0x36F] = 0xFF;
    const Bytes before = file.file(block);
    test::writeFile(path, before);
    const GameNumber number{kind == 0 ? 2 : 1};

    for (const char* value : {"on", "off"}) {
        FormValues values;
        LoadedGame loaded;
        ASSERT_TRUE(GameFile(path).loadGame(number, values, loaded).ok());
        EXPECT_EQ(loaded.shownGame[row(c.name)].number, value[1] == 'n' ? 0 : 1);
        WholeGame game = with(loaded.shownGame, c.name, value);
        const Outcome save = GameFile(path).saveGame(values, game, loaded);
        ASSERT_TRUE(save.ok()) << save;
        const Bytes after = test::readFile(path);
        for (const std::size_t copy : file.copies) {
            EXPECT_EQ(after[copy + c.offset], value[1] == 'n' ? 0xFF : static_cast<std::uint8_t>(~c.bit)) << value;
            if (kind == 0) {
                EXPECT_TRUE(test::checksumIsRight(after, copy));
            }
        }
        for (std::size_t i = 0; i < after.size(); ++i) {
            const bool inACopy = std::any_of(file.copies.begin(), file.copies.end(),
                                             [&](std::size_t copy) { return i == copy + c.offset; });
            const bool checksum = kind == 0 && test::savedGameMayChange(i, 1) && !inACopy;
            if (!inACopy && !checksum) {
                EXPECT_EQ(after[i], before[i]) << "at " << i;
            }
        }
        LoadedGame reloaded;
        ASSERT_TRUE(GameFile(path).loadGame(number, values, reloaded).ok());
        EXPECT_EQ(reloaded.shownGame, game);
    }
    EXPECT_EQ(test::readFile(path), before) << "on and off again: the file as it was";
}

INSTANTIATE_TEST_SUITE_P(Places, PlaceRoundTrips,
                         testing::Combine(testing::ValuesIn(kRoundTrips), testing::Values(0, 1)));

struct RefusalCase {
    const char* what;
    Offsets before;
    const char* name;
    const char* value;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.what; }

const RefusalCase kRefusals[] = {
    {"Ganon's flag set", {}, "bosses.ganon", "on"},
    {"Ganon's flag cleared", {{0x001, 0x08}}, "bosses.ganon", "off"},
    {"Agahnim's flag set", {}, "bosses.agahnim", "on"},
    {"Agahnim's flag cleared", {{0x041, 0x08}}, "bosses.agahnim", "off"},
};

class PlaceRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(PlaceRefusals, ShownFlagsAreNeverChanged)
{
    const RefusalCase& c = GetParam();
    const SaveBlock before = blockOf(c.before);
    const WholeGame shown = wholeGameFrom(before);
    const GamePlan plan = planGameSave(with(shown, c.name, c.value), shown, before);
    ASSERT_TRUE(plan.refused);
    EXPECT_EQ(plan.refused->reason, GameRefusal::Reason::Fixed);
    EXPECT_EQ(gameValueName(plan.refused->row), c.name);
    EXPECT_EQ(plan.block, before);
}

INSTANTIATE_TEST_SUITE_P(Bosses, PlaceRefusals, testing::ValuesIn(kRefusals));

// The chest table's unused entries share words with chests: their bits, and
// the shown flags', stay as found when the places beside them change.
TEST(Places, BitsOfNoPlaceAndShownFlagsStayAsFound)
{
    const SaveBlock before = blockOf({{0x0FC, 0x30}, {0x166, 0x30}, {0x02C, 0x30}, {0x001, 0x08}, {0x041, 0x08}});
    const WholeGame shown = wholeGameFrom(before);
    WholeGame game = with(shown, "places.ice_palace_freezor_chest", "off");
    game = with(game, "places.misery_mire_spike_chest", "off");
    game = with(game, "bosses.agahnim_2", "on");
    const GamePlan plan = planGameSave(game, shown, before);
    ASSERT_FALSE(plan.refused);
    SaveBlock expected = before;
    expected[0x0FC] = 0x20;
    expected[0x166] = 0x20;
    expected[0x01B] = 0x08;
    EXPECT_EQ(plan.block, expected);
}

// In a savestate whose hero stands in a room, the game keeps the room's word
// in working copies and writes them back over the save block when he
// leaves: a change of the word changes them too. Work memory's bytes are
// written out here by hand: $7E001B the hero indoors, $7E00A0 the room,
// $7E0400 the doors, $7E0402 the word's bits 4-11 shifted left by 4.
struct InPlayCase {
    const char* what;
    bool indoors;
    std::uint16_t room;
    std::uint16_t word;   // the room word $7EF000 + 2 * room before
    std::uint16_t state;  // $7E0402 before
    const char* name;
    const char* value;
    std::uint16_t wordAfter;
    std::uint16_t stateAfter;
    std::size_t changed = 0; // another room's word that changes, offset in the block
};

void PrintTo(const InPlayCase& c, std::ostream* out) { *out << c.what; }

const InPlayCase kInPlay[] = {
    {"a chest of the room", true, 0x02F, 0x000F, 0x00F0, "places.kakariko_well_top", "on", 0x001F, 0x01F0},
    {"its chest 4, bit 8", true, 0x02F, 0x01FF, 0x1FF0, "places.kakariko_well_bottom", "off", 0x00FF, 0x0FF0},
    {"its boss", true, 0x0C8, 0x0810, 0x8100, "bosses.armos_knights", "off", 0x0010, 0x0100},
    {"a heart piece in its left half", true, 0x11B, 0x0000, 0x0000, "places.cave_45", "on", 0x0400, 0x4000},
    {"another room", true, 0x02F, 0x0000, 0x0000, "places.spectacle_rock_cave", "on", 0x0000, 0x0000, 0x1D5},
    {"an area", true, 0x02F, 0x0000, 0x0000, "places.spectacle_rock", "on", 0x0000, 0x0000, 0x283},
    {"the room, outdoors", false, 0x02F, 0x0000, 0x0000, "places.kakariko_well_top", "on", 0x0010, 0x0000},
};

struct StateKind {
    const char* what;
    // The file of `state`, whose work memory starts at `workMemory`; and back.
    Bytes (*file)(const Bytes& state);
    Bytes (*state)(const Bytes& file);
    bool zsnes;
};

const StateKind kStateKinds[] = {
    {"ZSNES", [](const Bytes& s) { return s; }, [](const Bytes& f) { return f; }, true},
    {"Snes9x as it stands", [](const Bytes& s) { return s; }, [](const Bytes& f) { return f; }, false},
    {"Snes9x in gzip", [](const Bytes& s) { return test::gzipped(s); }, [](const Bytes& f) { return test::gunzipped(f); },
     false},
};

class RoomInPlayTest : public testing::TestWithParam<std::tuple<InPlayCase, int>> {};

TEST_P(RoomInPlayTest, TheRoomsCopiesFollowItsWord)
{
    const auto& [c, kindIndex] = GetParam();
    const StateKind& kind = kStateKinds[kindIndex];
    Bytes state;
    std::size_t workMemory = 0;
    if (kind.zsnes) {
        state = test::savestateOf(test::afterFirstDungeonBlock());
        workMemory = test::kSavestateBlock - 0xF000;
    } else {
        state = test::snes9xState(test::playerFields());
        workMemory = test::fieldsIn(state) - test::kFieldsInWorkMemory;
    }
    const std::size_t block = workMemory + 0xF000;
    const auto putWord = [&](std::size_t at, std::uint16_t word) {
        state[at] = static_cast<std::uint8_t>(word & 0xFF);
        state[at + 1] = static_cast<std::uint8_t>(word >> 8);
    };
    const auto word = [](const Bytes& bytes, std::size_t at) { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); };
    for (const std::size_t other : {std::size_t{0x1D5}, std::size_t{0x283}})
        state[block + other] = 0;
    state[block + 0x36F] = 0xFF; // outdoors as far as keys go
    state[workMemory + 0x1B] = c.indoors ? 1 : 0;
    putWord(workMemory + 0xA0, c.room);
    putWord(workMemory + 0x400, 0xA000); // two doors open
    putWord(workMemory + 0x402, c.state);
    putWord(block + 2 * c.room, c.word);

    test::TemporaryFolder folder;
    const std::string path = folder.file("state");
    const Bytes before = kind.file(state);
    test::writeFile(path, before);
    FormValues values;
    LoadedGame loaded;
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
    WholeGame game = with(loaded.shownGame, c.name, c.value);
    const Outcome save = GameFile(path).saveGame(values, game, loaded);
    ASSERT_TRUE(save.ok()) << save;

    const Bytes after = kind.state(test::readFile(path));
    ASSERT_EQ(after.size(), state.size());
    EXPECT_EQ(word(after, block + 2 * c.room), c.wordAfter);
    EXPECT_EQ(word(after, workMemory + 0x402), c.stateAfter);
    EXPECT_EQ(word(after, workMemory + 0x400), 0xA000) << "the doors stay";
    EXPECT_EQ(after[workMemory + 0x1B], c.indoors ? 1 : 0);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < after.size(); ++i)
        differing += after[i] != state[i];
    const std::size_t expected = (word(after, block + 2 * c.room) != c.word ? 1u : 0u)
        + (c.stateAfter != c.state ? 1u : 0u) + (c.changed ? 1u : 0u);
    EXPECT_EQ(differing, expected) << "one byte of the word, one of the copy, or of the other place";

    // A load shows the change; a save of nothing leaves the file as it is.
    LoadedGame reloaded;
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, reloaded).ok());
    EXPECT_EQ(reloaded.shownGame, game);
    const Bytes saved = test::readFile(path);
    WholeGame same = reloaded.shownGame;
    ASSERT_TRUE(GameFile(path).saveGame(values, same, reloaded).ok());
    EXPECT_EQ(test::readFile(path), saved);
}

INSTANTIATE_TEST_SUITE_P(Savestates, RoomInPlayTest,
                         testing::Combine(testing::ValuesIn(kInPlay), testing::Values(0, 1, 2)));

} // namespace
} // namespace tovik
