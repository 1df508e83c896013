// Saved games of other releases than the US game: the Japanese game's,
// whose save block parts from the US layout after $7EF3D8, and a randomizer
// game's, which is refused. The Japanese places are written out here from
// the game's layout, not taken from the editor's table.
#include "GameFile.h"
#include "GameFiles.h"
#include "game/GameValues.h"
#include "kinds/BatterySave.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tovik::test::Bytes;

// In a save block of the Japanese game: its in-use word, the deaths of
// dungeon d at 0x3E3 + 2d, the running and total deaths.
constexpr std::size_t kJapaneseInUse = 0x3E1;
// Dungeon d's deaths sit at 0x3E3 + 2d, so with 14 dungeons the last (d = 13) is at 0x3FD, just
// before the running deaths at 0x3FF.
constexpr std::size_t kJapaneseDungeonDeaths = 0x3E3;
constexpr std::size_t kJapaneseDeaths = 0x3FF;
constexpr std::size_t kJapaneseDeathsTotal = 0x401;
// Equals kJapaneseDungeonDeaths + 2, the second dungeon's deaths in the Japanese layout, which is
// why a save must not treat that word as the in-use mark.
constexpr std::size_t kUsInUse = 0x3E5;

// Stores the word low byte first: 300 becomes 0x2C then 0x01. at() throws if either byte lies past
// the end instead of writing out of bounds.
void put16(Bytes& bytes, std::size_t at, std::uint16_t word)
{
    bytes.at(at) = static_cast<std::uint8_t>(word & 0xFF);
    bytes.at(at + 1) = static_cast<std::uint8_t>(word >> 8);
}
// Reads back what put16 writes, low byte first.
std::uint16_t get16(const Bytes& bytes, std::size_t at) { return static_cast<std::uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8); }

// The save block at `block` of `bytes` turned into a Japanese game's: its
// in-use word, dungeon d's deaths d + 1, 42 deaths, the total not yet kept.
void makeJapanese(Bytes& bytes, std::size_t block)
{
    // Writes into the block in place and leaves checksums alone; for a battery save the caller
    // must fix each copy's checksum afterwards.
    put16(bytes, block + kJapaneseInUse, 0x55AA);
    for (std::size_t d = 0; d < 14; ++d)
        put16(bytes, block + kJapaneseDungeonDeaths + 2 * d, static_cast<std::uint16_t>(d + 1));
    put16(bytes, block + kJapaneseDeaths, 42);
    // 0xFFFF is the "not yet kept" total; loading must show it as the number 65535 unchanged.
    put16(bytes, block + kJapaneseDeathsTotal, 0xFFFF);
}

// The US values both places start from; the money 731 is what the load test expects back in the
// window.
const tovik::FieldBytes kFields = tovik::test::game({.money = 731, .maxLife = 96, .arrows = 12, .silverBow = true});

// A battery save whose file 1 is a Japanese game, in both copies.
Bytes japaneseBatterySave()
{
    // Only file 1 holds a game, and both its copy and its mirror are made Japanese and
    // re-checksummed, so whichever copy is read gives the same game.
    Bytes file = tovik::test::batterySave({kFields, std::nullopt, std::nullopt});
    for (const std::size_t copy : {tovik::test::firstCopyStart(0), tovik::test::mirrorStart(0)}) {
        makeJapanese(file, copy);
        tovik::test::fixChecksum(file, copy);
    }
    return file;
}

// A ZSNES savestate of a Japanese game in play.
constexpr std::size_t kZsnesBlock = 0xC13 + 0xF000;
// A savestate has a single block and no checksum, so makeJapanese alone is enough.
Bytes japaneseSavestate()
{
    Bytes file = tovik::test::savestateWith(kFields);
    makeJapanese(file, kZsnesBlock);
    return file;
}

// Index of a named value into kGameValueRows and into a WholeGame; value() stops the test rather
// than yielding a row for an unknown name.
std::size_t row(std::string_view name) { return tovik::gameValueNamed(name).value(); }

struct Place {
    std::string what;
    Bytes file;
    // Each offset is checked in the save tests, so a write must reach every copy, not just the
    // first.
    std::vector<std::size_t> blocks; // where the game's save block lies, each copy
};
// Lets gtest print a parameter by its name rather than dumping every byte of the file.
void PrintTo(const Place& place, std::ostream* out) { *out << place.what; }

std::vector<Place> places()
{
    return {{"battery_save", japaneseBatterySave(), {tovik::test::firstCopyStart(0), tovik::test::mirrorStart(0)}},
            {"zsnes_savestate", japaneseSavestate(), {kZsnesBlock}}};
}

class JapaneseGame : public testing::TestWithParam<Place> {};

TEST_P(JapaneseGame, LoadsEveryValueFromItsJapanesePlace)
{
    const tovik::test::TemporaryFolder folder;
    const std::string path = folder.file("zelda");
    tovik::test::writeFile(path, GetParam().file);
    std::vector<tovik::GameSummary> games;
    // The listing must already tell the release and give a Japanese game no name text.
    ASSERT_TRUE(tovik::GameFile(path).listGames(games).ok());
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].release, tovik::Release::Japanese);
    EXPECT_EQ(games[0].name, "");

    tovik::FormValues values;
    tovik::LoadedGame loaded;
    ASSERT_TRUE(tovik::GameFile(path).loadGame(games[0].number, values, loaded).ok());
    EXPECT_EQ(loaded.release, tovik::Release::Japanese);
    EXPECT_EQ(values.txtMoney, "731");
    // The expected deaths follow makeJapanese's d + 1: the sewers are d = 0 (1), the castle d = 1
    // (2), Ganon's tower d = 13 (14).
    for (const auto& [name, number] : std::vector<std::pair<std::string, int>>{
             {"sewers.deaths", 1}, {"hyrule_castle.deaths", 2}, {"ganons_tower.deaths", 14},
             {"deaths", 42}, {"deaths_total", 0xFFFF}, {"life", 0}})
        EXPECT_EQ(loaded.shownGame[row(name)].number, number) << name;
    EXPECT_EQ(loaded.shownGame[row("name")].text, "(Japanese name)");
}

struct Change {
    std::string name;
    std::string text;
    std::size_t offset; // in the save block, of the value's first byte
    std::size_t width;
    // The raw value expected in the block; width says whether one byte or two hold it.
    std::uint16_t stored;
};

TEST_P(JapaneseGame, SavesEachValueAtItsJapanesePlaceAndNothingElse)
{
    for (const Change& change : std::vector<Change>{
             {"sewers.deaths", "300", kJapaneseDungeonDeaths, 2, 300},
             {"hyrule_castle.deaths", "301", kJapaneseDungeonDeaths + 2, 2, 301}, // where the US game keeps its in-use word
             {"eastern_palace.deaths", "302", kJapaneseDungeonDeaths + 4, 2, 302},
             {"ganons_tower.deaths", "313", kJapaneseDungeonDeaths + 26, 2, 313},
             {"deaths", "500", kJapaneseDeaths, 2, 500},
             {"deaths_total", "9", kJapaneseDeathsTotal, 2, 9},
             {"life", "5.5", 0x36D, 1, 44}, // where both layouts keep it
         }) {
        SCOPED_TRACE(change.name);
        // Each change starts from a fresh copy of the file, so one change's bytes never leak into
        // the next check.
        const tovik::test::TemporaryFolder folder;
        const std::string path = folder.file("zelda");
        const Bytes before = GetParam().file;
        tovik::test::writeFile(path, before);
        tovik::FormValues values;
        tovik::LoadedGame loaded;
        ASSERT_TRUE(tovik::GameFile(path).loadGame(tovik::GameNumber{1}, values, loaded).ok());
        tovik::WholeGame game = loaded.shownGame;
        // Parses the text as the row would from the window; value() fails the test if the text is
        // not accepted.
        game[row(change.name)] = tovik::readGameValueText(tovik::kGameValueRows[row(change.name)], change.text).value();
        const tovik::Outcome saved = tovik::GameFile(path).saveGame(values, game, loaded);
        ASSERT_TRUE(saved.ok()) << saved;

        const Bytes after = tovik::test::readFile(path);
        ASSERT_EQ(after.size(), before.size());
        // In every copy the in-use word must survive and the new value must be stored low byte
        // first.
        for (const std::size_t block : GetParam().blocks) {
            EXPECT_EQ(get16(after, block + kJapaneseInUse), 0x55AA);
            EXPECT_EQ(after[block + change.offset], change.stored & 0xFF);
            if (change.width == 2) {
                EXPECT_EQ(after[block + change.offset + 1], change.stored >> 8);
            }
        }
        // Only the value's bytes changed, and a battery save's checksums.
        for (std::size_t i = 0; i < before.size(); ++i) {
            // A byte may differ only if it belongs to the changed value in some copy or, in a
            // battery save (two blocks), is a copy's checksum at 0x4FE or 0x4FF; in the one-block
            // savestate no other byte may move.
            bool owned = false;
            for (const std::size_t block : GetParam().blocks)
                owned = owned || (i >= block + change.offset && i < block + change.offset + change.width)
                    || (GetParam().blocks.size() == 2 && (i == block + 0x4FE || i == block + 0x4FF));
            if (!owned) {
                ASSERT_EQ(after[i], before[i]) << "byte " << i;
            }
        }
        tovik::LoadedGame reloaded;
        // Reloading proves the value reads back as the same text, not just that the bytes landed.
        ASSERT_TRUE(tovik::GameFile(path).loadGame(tovik::GameNumber{1}, values, reloaded).ok());
        EXPECT_EQ(tovik::gameValueText(tovik::kGameValueRows[row(change.name)], reloaded.shownGame[row(change.name)]),
                  change.text);
    }
}

TEST_P(JapaneseGame, RefusesToChangeTheNameAndWritesNothing)
{
    const tovik::test::TemporaryFolder folder;
    const std::string path = folder.file("zelda");
    tovik::test::writeFile(path, GetParam().file);
    tovik::FormValues values;
    tovik::LoadedGame loaded;
    ASSERT_TRUE(tovik::GameFile(path).loadGame(tovik::GameNumber{1}, values, loaded).ok());
    tovik::WholeGame game = loaded.shownGame;
    // The deaths change is valid on its own, yet the whole save is refused because of the name, so
    // even it must not reach the file.
    game[row("name")].text = "LINK";
    game[row("deaths")].number = 7;
    const tovik::Outcome saved = tovik::GameFile(path).saveGame(values, game, loaded);
    EXPECT_EQ(saved.problem, tovik::Problem::ValueOutOfRange);
    ASSERT_TRUE(saved.gameRefusal);
    EXPECT_EQ(saved.gameRefusal->reason, tovik::GameRefusal::Reason::JapaneseName);
    EXPECT_EQ(tovik::test::readFile(path), GetParam().file);
}

// The name generator turns each place's what into the test name, so what must stay a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(InEachKindOfPlace, JapaneseGame, testing::ValuesIn(places()),
                         [](const testing::TestParamInfo<Place>& info) { return info.param.what; });

TEST(Releases, AUsGameStaysOneWhateverItsNameHoldsWhereTheJapaneseInUseWordWouldBe)
{
    Bytes file = tovik::test::batterySave({kFields, std::nullopt, std::nullopt});
    for (const std::size_t copy : {tovik::test::firstCopyStart(0), tovik::test::mirrorStart(0)}) {
        // Puts the Japanese in-use word at 0x3E1, which in the US layout lies inside other data,
        // below the US in-use word at 0x3E5.
        put16(file, copy + kJapaneseInUse, 0x55AA);
        tovik::test::fixChecksum(file, copy);
    }
    const tovik::test::TemporaryFolder folder;
    const std::string path = folder.file("zelda.srm");
    tovik::test::writeFile(path, file);
    tovik::FormValues values;
    tovik::LoadedGame loaded;
    ASSERT_TRUE(tovik::GameFile(path).loadGame(tovik::GameNumber{1}, values, loaded).ok());
    EXPECT_EQ(loaded.release, tovik::Release::Us);
    // Checks that the fixture's US in-use word is still set, so the game is a US game by its own
    // mark.
    EXPECT_EQ(get16(file, tovik::test::firstCopyStart(0) + kUsInUse), 0x55AA);
}

// A randomizer game's battery save: 32 KiB, one game in the Japanese layout,
// the ROM's name at 0x2000.
Bytes randomizerSave(bool withRomName)
{
    // Copies the first 0x500 bytes of the Japanese battery save to 0 and 0x4000 of a zeroed 32 KiB
    // file.
    Bytes file(0x8000, 0);
    const Bytes eightKiB = japaneseBatterySave();
    std::copy(eightKiB.begin(), eightKiB.begin() + 0x500, file.begin());
    std::copy(eightKiB.begin(), eightKiB.begin() + 0x500, file.begin() + 0x4000);
    if (withRomName) {
        // Copied without a terminator; the zeroed file ends it.
        const std::string name = "VT TOURNEY,VTC,ER_RNG";
        std::copy(name.begin(), name.end(), file.begin() + 0x2000);
    }
    return file;
}

struct Refused {
    std::string what;
    Bytes file;
    tovik::Problem problem;
};
void PrintTo(const Refused& row, std::ostream* out) { *out << row.what; }

class OtherGames : public testing::TestWithParam<Refused> {};

// Each file is loaded once: the problem must match its row, and nothing may be written even when
// it is refused.
TEST_P(OtherGames, AreRefusedWithWhatTheyAreAndLeftAsTheyWere)
{
    const tovik::test::TemporaryFolder folder;
    const std::string path = folder.file("game");
    tovik::test::writeFile(path, GetParam().file);
    tovik::FormValues values;
    tovik::LoadedGame loaded;
    const tovik::Outcome load = tovik::GameFile(path).loadGame(tovik::GameNumber{1}, values, loaded);
    EXPECT_EQ(load.problem, GetParam().problem) << load;
    EXPECT_EQ(tovik::test::readFile(path), GetParam().file);
}

std::vector<Refused> otherGames()
{
    Bytes randomizerState = japaneseSavestate();
    // The byte at block + 0x4F0 marks a randomizer game only in the Japanese layout; the last row
    // sets the same byte in a US game and expects a plain load.
    randomizerState[kZsnesBlock + 0x4F0] = 0xFF;
    Bytes originalWithMarkByte = tovik::test::savestateWith(kFields);
    originalWithMarkByte[kZsnesBlock + 0x4F0] = 0xFF; // a US game: the mark means nothing there
    return {
        {"randomizer_battery_save", randomizerSave(true), tovik::Problem::RandomizerGame},
        {"32_KiB_without_a_ROM_name", randomizerSave(false), tovik::Problem::UnknownKind},
        {"randomizer_savestate", randomizerState, tovik::Problem::RandomizerGame},
        {"us_savestate_with_the_byte_set", originalWithMarkByte, tovik::Problem::None},
    };
}

INSTANTIATE_TEST_SUITE_P(Releases, OtherGames, testing::ValuesIn(otherGames()),
                         [](const testing::TestParamInfo<Refused>& info) { return info.param.what; });

} // namespace
