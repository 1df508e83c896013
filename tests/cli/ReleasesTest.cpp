// The commands on the games of other releases: a Japanese game shown with
// its release and saved at its own places, its name refused; a randomizer
// game's save refused with what it is.
#include "Commands.h"
#include "GameFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using tovik::test::Bytes;

// Writes `word` little-endian, low byte first: 0x55AA puts 0xAA at `at` and 0x55 at `at + 1`.
// `at()` throws std::out_of_range past the end, so a wrong offset fails the test rather than
// writing past the buffer.
void put16(Bytes& bytes, std::size_t at, std::uint16_t word)
{
    bytes.at(at) = static_cast<std::uint8_t>(word & 0xFF);
    bytes.at(at + 1) = static_cast<std::uint8_t>(word >> 8);
}

// A battery save whose file 1 is a Japanese game: its in-use word at 0x3E1,
// 42 deaths at 0x3FF, and the US game's in-use word's place holding Hyrule
// Castle's 7 deaths.
Bytes japaneseBatterySave()
{
    // Only file 1 holds a game; files 2 and 3 are left empty.
    Bytes file = tovik::test::batterySave(
        {tovik::test::game({.money = 731, .maxLife = 96, .arrows = 12}), std::nullopt, std::nullopt});
    // The game is stored twice, in a first copy and its mirror, and both get the same three words
    // so that the two copies match.
    for (const std::size_t copy : {tovik::test::firstCopyStart(0), tovik::test::mirrorStart(0)}) {
        put16(file, copy + 0x3E1, 0x55AA);
        put16(file, copy + 0x3E5, 7);
        put16(file, copy + 0x3FF, 42);
        // Run after all three writes of a copy, so that the checksum covers each of them.
        tovik::test::fixChecksum(file, copy);
    }
    return file;
}

class OtherReleases : public testing::Test {
protected:
    // Sends the data folder, and with it the backups of any set run without --no-backup, into the
    // test's own folder. The final 1 replaces any value already set. m_folder is built before
    // SetUp runs, so its path exists here.
    void SetUp() override { ::setenv("XDG_DATA_HOME", m_folder.file("data").c_str(), 1); }

    tovik::test::TemporaryFolder m_folder;
};

TEST_F(OtherReleases, ShowNamesTheJapaneseReleaseAndSetSavesAtItsPlaces)
{
    const std::string path = m_folder.file("zelda.srm");
    tovik::test::writeFile(path, japaneseBatterySave());

    const tovik::cli::Result json = tovik::cli::runCommand({"show", path});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(json.out.starts_with("{\"release\": \"japanese\", \"rupees\": 731, ")) << json.out;
    // The 7 put at 0x3E5 comes out as Hyrule Castle's deaths, which shows that the bytes were read
    // by the Japanese layout.
    EXPECT_NE(json.out.find("\"deaths\": 7}, \"eastern_palace\": "), std::string::npos) << json.out; // Hyrule Castle's
    // The name comes out as a placeholder, and the 42 deaths are read from 0x3FF.
    EXPECT_NE(json.out.find("\"name\": \"(Japanese name)\", \"deaths\": 42, "), std::string::npos) << json.out;
    const tovik::cli::Result text = tovik::cli::runCommand({"show", path, "--text"});
    EXPECT_TRUE(text.out.starts_with("release: japanese\nrupees: 731\n")) << text.out;

    // The deaths must land at 0x3FF in both copies, and the in-use word at 0x3E1 must stay as it
    // was.
    const tovik::cli::Result set = tovik::cli::runCommand({"set", path, "deaths=500", "--no-backup"});
    ASSERT_EQ(set.status, 0) << set.err;
    const Bytes after = tovik::test::readFile(path);
    for (const std::size_t copy : {tovik::test::firstCopyStart(0), tovik::test::mirrorStart(0)}) {
        // Rebuilds the little-endian word: 500 is 0x01F4, so 0xF4 should be at 0x3FF and 0x01 at
        // 0x400.
        EXPECT_EQ(after[copy + 0x3FF] | after[copy + 0x400] << 8, 500);
        EXPECT_EQ(after[copy + 0x3E1] | after[copy + 0x3E2] << 8, 0x55AA);
        EXPECT_TRUE(tovik::test::checksumIsRight(after, copy));
    }
}

TEST_F(OtherReleases, TheJapaneseNameIsRefusedAndNothingWritten)
{
    const std::string path = m_folder.file("zelda.srm");
    const Bytes before = japaneseBatterySave();
    tovik::test::writeFile(path, before);
    const tovik::cli::Result set = tovik::cli::runCommand({"set", path, "name=LINK", "--no-backup"});
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(set.err, "tovik: Cannot save \"" + path + "\": name cannot be changed: a Japanese game's name is written "
                       "in characters of its own, which Tovik does not know yet. Nothing was changed.\n");
    // The file's bytes are compared whole, so any write at all would fail this check.
    EXPECT_EQ(tovik::test::readFile(path), before);
    // What show printed, given back, is no change.
    EXPECT_EQ(tovik::cli::runCommand({"set", path, "name=(Japanese name)", "--no-backup"}).status, 0);
    EXPECT_EQ(tovik::test::readFile(path), before);
}

TEST_F(OtherReleases, EveryGameIsCheckedInItsOwnReleaseBeforeAnyIsWritten)
{
    // File 1 a US game, file 2 a Japanese one: a name for both is refused
    // for file 2 before file 1 is written.
    Bytes before = tovik::test::batterySave({tovik::test::game({.money = 20}),
                                             tovik::test::game({.money = 731, .maxLife = 96}), std::nullopt});
    // Only file 2's two copies get the Japanese in-use word, with 0 deaths at 0x3E5.
    for (const std::size_t copy : {tovik::test::firstCopyStart(1), tovik::test::mirrorStart(1)}) {
        put16(before, copy + 0x3E1, 0x55AA);
        put16(before, copy + 0x3E5, 0);
        tovik::test::fixChecksum(before, copy);
    }
    const std::string path = m_folder.file("zelda.srm");
    tovik::test::writeFile(path, before);
    // File 1 alone would take the name, but the command as a whole fails with status 1 and the
    // file is left exactly as it was.
    const tovik::cli::Result set = tovik::cli::runCommand({"set", path, "--game", "all", "name=LINK", "--no-backup"});
    EXPECT_EQ(set.status, 1) << set.err;
    EXPECT_NE(set.err.find("a Japanese game's name"), std::string::npos) << set.err;
    EXPECT_EQ(tovik::test::readFile(path), before);
}

TEST_F(OtherReleases, ARandomizerGamesSaveIsRefusedWithWhatItIs)
{
    const std::string path = m_folder.file("seed.srm");
    // Zero-filled, with the first 0x500 bytes taken from the Japanese save and the ROM name
    // written at 0x2000.
    Bytes file(0x8000, 0);
    const Bytes game = japaneseBatterySave();
    std::copy(game.begin(), game.begin() + 0x500, file.begin());
    const std::string romName = "VT TOURNEY,VTC,ER_RNG";
    std::copy(romName.begin(), romName.end(), file.begin() + 0x2000);
    tovik::test::writeFile(path, file);
    // Both show and set are refused with the same message, and show is refused as well as set.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"show", path}, {"set", path, "rupees=5", "--no-backup"}}) {
        const tovik::cli::Result result = tovik::cli::runCommand(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.err.starts_with("tovik: \"" + path + "\" is a randomizer game's save: Tovik does not edit "
                                           "these yet."))
            << result.err;
    }
    // Neither command has written anything to the file.
    EXPECT_EQ(tovik::test::readFile(path), file);
}

} // namespace
