// Battery saves (.srm): telling them from other files, choosing a game,
// reading the copy the game would use, and saving so that the game accepts
// both copies of the game. The files are laid out by the tests' own helpers.
#include "FakeFileIo.h"
#include "GameFile.h"
#include "GameFiles.h"
#include "kinds/BatterySave.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <random>

namespace tovik {
namespace {

using test::Bytes;
using test::fieldBytesOfCopy;
using test::mirrorStart;
using test::firstCopyStart;

// Flips the low bit of the byte 0x10 into the 0x500-byte copy that begins at start. That byte lies
// before the field bytes at 0x340 and before the in-use mark at 0x3E5, so the fields and the mark
// stay as they were and only the copy's checksum stops matching.
void breakCopy(Bytes& file, std::size_t start) { file[start + 0x10] ^= 0x01; }

// Each test gets a fresh temporary folder and one file path. `loaded` lives as long as the test,
// so a load() fills it and later saveGame calls in the same test compare the file against it.
class BatterySaves : public testing::Test {
protected:
    // Lists the games in bytes written to the file. It expects listing to succeed and to leave the
    // file byte for byte as written, since listing must never write.
    std::vector<GameSummary> gamesOf(const Bytes& bytes)
    {
        test::writeFile(path, bytes);
        std::vector<GameSummary> games;
        const Outcome result = GameFile(path).listGames(games);
        EXPECT_TRUE(result.ok()) << result;
        EXPECT_EQ(test::readFile(path), bytes);
        return games;
    }

    // Loads one game (1-based) from bytes written to the file, filling the fixture's `loaded` as a
    // side effect. It also checks that loading leaves the file unchanged.
    FormValues load(const Bytes& bytes, int game)
    {
        test::writeFile(path, bytes);
        FormValues values;
        const Outcome result = GameFile(path).loadGame(GameNumber{game}, values, loaded);
        EXPECT_TRUE(result.ok()) << result;
        EXPECT_EQ(test::readFile(path), bytes);
        return values;
    }

    test::TemporaryFolder folder;
    // Declared after folder on purpose: members are built in declaration order, and folder.file()
    // needs the folder to exist already.
    const std::string path = folder.file("Zelda.srm");
    LoadedGame loaded;
};

TEST_F(BatterySaves, ListsTheSlotsThatHoldAGame)
{
    // A GameSummary holds a 1-based game number, the money and the max life. The only game here
    // sits in slot index 1, so it is listed as GameNumber{2}.
    const Bytes one = test::batterySave({std::nullopt, test::game({.money = 999, .maxLife = 160}), std::nullopt});
    EXPECT_EQ(gamesOf(one), (std::vector<GameSummary>{{GameNumber{2}, 999, 160}}));

    // Money -2 is listed as -2, so listing reads money as a signed value.
    const Bytes three = test::batterySave({test::game({.money = 1, .maxLife = 24}), test::game({.money = -2, .maxLife = 80}), test::game({.money = 300, .maxLife = 160})});
    EXPECT_EQ(gamesOf(three), (std::vector<GameSummary>{{GameNumber{1}, 1, 24}, {GameNumber{2}, -2, 80}, {GameNumber{3}, 300, 160}}));

    // A game whose first copy fails is still held by its mirror.
    Bytes firstBroken = three;
    // Slot index 0 loses its first copy and slot index 2 loses its mirror. All three games must
    // still be listed.
    breakCopy(firstBroken, firstCopyStart(0));
    Bytes mirrorBroken = three;
    breakCopy(mirrorBroken, mirrorStart(2));
    EXPECT_EQ(gamesOf(firstBroken).size(), 3u);
    EXPECT_EQ(gamesOf(mirrorBroken).size(), 3u);

    // Both copies failing, or no in-use mark, is no game.
    Bytes bothBroken = three;
    breakCopy(bothBroken, firstCopyStart(1));
    breakCopy(bothBroken, mirrorStart(1));
    EXPECT_EQ(gamesOf(bothBroken), (std::vector<GameSummary>{{GameNumber{1}, 1, 24}, {GameNumber{3}, 300, 160}}));
    Bytes unmarked = three;
    // 0xAB goes into the in-use mark at 0x3E5, and each copy's checksum is then refitted. Both
    // copies pass their checksums, yet slot 2 drops from the list, so the mark is judged apart
    // from the checksum.
    for (std::size_t copy : {firstCopyStart(2), mirrorStart(2)}) {
        unmarked[copy + 0x3E5] = 0xAB;
        test::fixChecksum(unmarked, copy);
    }
    EXPECT_EQ(gamesOf(unmarked).size(), 2u);
}

// A file that is not a battery save is refused by both listing and loading. Neither call may touch
// its outputs, the loaded game or the file.
TEST_F(BatterySaves, FilesOfNeitherKindAreRefused)
{
    const Bytes valid = test::batterySave({test::game({.money = 5, .maxLife = 24}), std::nullopt, std::nullopt});
    Bytes broken = valid;
    breakCopy(broken, firstCopyStart(0));
    breakCopy(broken, mirrorStart(0));
    Bytes longer = valid;
    longer.push_back(0);
    // Only an exact 8192-byte size can be a battery save. Even at that size, a file with no game
    // in use is refused: all zeros, three empty slots, or one game whose two copies both fail.
    const Bytes cases[] = {
        Bytes(valid.begin(), valid.end() - 1),                  // 8191 bytes
        longer,                                                 // 8193 bytes
        Bytes(test::kBatterySaveSize, 0),                       // erased
        test::batterySave({std::nullopt, std::nullopt, std::nullopt}),
        broken,                                                 // both copies fail
        {},
    };
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        test::writeFile(path, bytes);
        // Sentinel entry: after a refusal the vector must still hold it, so a refusal neither
        // clears nor fills the caller's list.
        std::vector<GameSummary> games{{GameNumber{1}, 0, 0}};
        FormValues values;
        values.txtMoney = "7";
        // Copied so the refused loadGame can be shown to have left `loaded` exactly as it was.
        const LoadedGame before = loaded;
        EXPECT_EQ(GameFile(path).listGames(games).problem, Problem::UnknownKind);
        EXPECT_EQ(games.size(), 1u);
        EXPECT_EQ(GameFile(path).loadGame(GameNumber{1}, values, loaded).problem, Problem::UnknownKind);
        EXPECT_EQ(values.txtMoney, "7");
        EXPECT_EQ(loaded, before);
        EXPECT_EQ(test::readFile(path), bytes);
    }

    // An 8 KiB file that starts as a savestate is a savestate, and too short.
    Bytes savestate = test::savestateBytes(test::kBatterySaveSize);
    test::writeFile(path, savestate);
    std::vector<GameSummary> games;
    EXPECT_EQ(GameFile(path).listGames(games).problem, Problem::TooShort);
}

TEST_F(BatterySaves, LoadsTheChosenSlotFromTheCopyTheGameWouldUse)
{
    Bytes file = test::batterySave({test::game({.money = 100, .maxLife = 24, .arrows = 10}), test::game({.money = 200, .maxLife = 80, .arrows = 20}), std::nullopt});
    EXPECT_EQ(load(file, 2).txtArrows, "20");
    // The kind is recorded as a pointer to the battery-save kind object, so the test compares
    // addresses.
    EXPECT_EQ(loaded.kind, &tovik::batterySave());
    EXPECT_EQ(loaded.game, GameNumber{2});
    EXPECT_EQ(load(file, 1).txtMoney, "100");

    // The first copy fails, so the game would take its mirror.
    const FieldBytes older = test::game({.money = 50, .maxLife = 24, .arrows = 5});
    // Older field bytes are written over the first copy's fields at 0x340 and the checksum is left
    // alone, so that copy now fails. The load must show 100 from the mirror, not 50.
    std::copy(older.begin(), older.end(), file.begin() + static_cast<std::ptrdiff_t>(firstCopyStart(0) + 0x340));
    ASSERT_FALSE(test::checksumIsRight(file, firstCopyStart(0)));
    EXPECT_EQ(load(file, 1).txtMoney, "100");

    FormValues values;
    values.txtMoney = "7";
    // Slot index 2 holds no game. Loading it reports GameNotInUse and leaves the form as it was.
    EXPECT_EQ(GameFile(path).loadGame(GameNumber{3}, values, loaded).problem, Problem::GameNotInUse);
    EXPECT_EQ(values.txtMoney, "7");
}

TEST_F(BatterySaves, SaveWritesBothCopiesWithChecksumsTheGameAccepts)
{
    const Bytes before = test::batterySave({test::game({.money = 100, .maxLife = 24, .arrows = 10}), test::game({.money = 200, .maxLife = 80, .arrows = 20}), test::game({.money = 300, .maxLife = 160, .arrows = 30})});
    FormValues values = load(before, 2);
    values.txtMoney = "999";
    values.chkShoes = true;
    // Ticking the shoes sets two field bytes, the boots and their dash, as the expected bytes
    // below show.
    ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());

    const Bytes after = test::readFile(path);
    ASSERT_EQ(after.size(), before.size());
    // Any byte that fieldsOrChecksumOf does not count as slot index 1's fields or checksum must be
    // the same as before the save.
    for (std::size_t offset = 0; offset < after.size(); ++offset) {
        if (!test::fieldsOrChecksumOf(offset, 1)) {
            ASSERT_EQ(after[offset], before[offset]) << "offset " << offset;
        }
    }
    // Only money changes among the numbers; max life and arrows keep what game 2 held.
    FieldBytes expected = test::game({.money = 999, .maxLife = 80, .arrows = 20});
    test::byteAt(expected, 65385) = 1;    // the boots
    test::byteAt(expected, 65421) = 0x04; // and their dash
    // Both the first copy and the mirror of slot index 1 must hold the new fields and a checksum
    // that passes.
    for (std::size_t copy : {firstCopyStart(1), mirrorStart(1)}) {
        EXPECT_EQ(fieldBytesOfCopy(after, copy), expected);
        EXPECT_TRUE(test::checksumIsRight(after, copy));
    }
    // After a save, `loaded` holds the saved field bytes, so the next save's change check measures
    // against them.
    EXPECT_EQ(loaded.fieldBytes, expected);
}

TEST_F(BatterySaves, ACopyThatFailsIsReplacedByTheOtherBeforeTheSave)
{
    for (bool firstFails : {true, false}) {
        SCOPED_TRACE(firstFails ? "the first copy fails" : "the mirror fails");
        Bytes before = test::batterySave({test::game({.money = 100, .maxLife = 24, .arrows = 10}), std::nullopt, std::nullopt});
        const std::size_t good = firstFails ? mirrorStart(0) : firstCopyStart(0);
        const std::size_t bad = firstFails ? firstCopyStart(0) : mirrorStart(0);
        // XORs every seventh byte of the whole 0x500-byte copy with 0x5A. This damages fields,
        // mark and checksum alike. The ASSERT below confirms the checksum really fails.
        for (std::size_t offset = 0; offset < 0x500; offset += 7)
            before[bad + offset] ^= 0x5A;
        ASSERT_FALSE(test::checksumIsRight(before, bad));

        FormValues values = load(before, 1);
        EXPECT_EQ(values.txtMoney, "100");
        values.txtArrows = "11";
        ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());

        // Expected result: the good copy with arrows set to 11 at 0x340 + (65419 - 65364) = 0x340
        // + 55, its checksum refitted, then all 0x500 bytes copied over the bad copy. The failing
        // copy is replaced whole, not patched.
        Bytes expected = before;
        expected[good + 0x340 + (65419 - 65364)] = 11;
        test::fixChecksum(expected, good);
        std::copy_n(expected.begin() + static_cast<std::ptrdiff_t>(good), 0x500,
                    expected.begin() + static_cast<std::ptrdiff_t>(bad));
        EXPECT_EQ(test::readFile(path), expected);
    }
}

// Before writing, the save compares the loaded game with what the file now holds for that slot.
TEST_F(BatterySaves, AnotherProgramsChangeToTheLoadedSlotIsNotUndoneWithoutAsking)
{
    const Bytes before = test::batterySave({test::game({.money = 100, .maxLife = 24, .arrows = 10}), test::game({.money = 200, .maxLife = 80, .arrows = 20}), std::nullopt});
    FormValues values = load(before, 2);
    values.txtMoney = "5";

    // The game saved file 1: nothing to ask about file 2.
    Bytes otherSlotSaved = test::batterySave({test::game({.money = 101, .maxLife = 24, .arrows = 10}), test::game({.money = 200, .maxLife = 80, .arrows = 20}), std::nullopt});
    test::writeFile(path, otherSlotSaved);
    ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
    EXPECT_EQ(fieldBytesOfCopy(test::readFile(path), firstCopyStart(0)), test::game({.money = 101, .maxLife = 24, .arrows = 10}));

    // The user changes the money again, and the game saves file 2 itself.
    values.txtMoney = "6";
    // Game 2 itself changed (200→250, 20→25). Without SaveAnyway the save reports
    // ChangedSinceLoaded and leaves the file untouched.
    const Bytes sameSlotSaved = test::batterySave({test::game({.money = 101, .maxLife = 24, .arrows = 10}), test::game({.money = 250, .maxLife = 80, .arrows = 25}), std::nullopt});
    test::writeFile(path, sameSlotSaved);
    EXPECT_EQ(GameFile(path).saveGame(values, loaded).problem, Problem::ChangedSinceLoaded);
    EXPECT_EQ(test::readFile(path), sameSlotSaved);
    // Saving anyway writes the money the user changed, and keeps the arrows
    // that the game saved.
    ASSERT_TRUE(GameFile(path).saveGame(values, loaded, IfChangedSinceLoaded::SaveAnyway).ok());
    EXPECT_EQ(fieldBytesOfCopy(test::readFile(path), mirrorStart(1)), test::game({.money = 6, .maxLife = 80, .arrows = 25}));

    // File 2 erased: nothing left to save into, even when told to save anyway.
    const Bytes erased = test::batterySave({test::game({.money = 101, .maxLife = 24, .arrows = 10}), std::nullopt, std::nullopt});
    test::writeFile(path, erased);
    EXPECT_EQ(GameFile(path).saveGame(values, loaded, IfChangedSinceLoaded::SaveAnyway).problem,
              Problem::GameNotInUse);
    EXPECT_EQ(test::readFile(path), erased);
}

// Slot and mirror in every state that matters, each with what the game
// shows at power-on and so what Tovik must load, list and save.
TEST_F(BatterySaves, SlotsAreJudgedAsTheGameJudgesThemAtPowerOn)
{
    // The checksum of slot 0's first copy passes either as written or only when the in-use word is
    // read as zero.
    enum class SlotSum { Passes, PassesOnceCleared, Fails };
    enum class Shows { FirstCopy, Mirror, Empty };
    // One row per state: inUse is the 16-bit word written at 0x3E5, sum says how the first copy's
    // checksum is made, and shows is which copy, if any, the game presents.
    struct Case {
        const char* name;
        std::uint16_t inUse;
        SlotSum sum;
        bool mirrorPasses;
        Shows shows;
    };
    const Case cases[] = {
        {"marked, passes", 0x55AA, SlotSum::Passes, true, Shows::FirstCopy},
        {"marked, passes, mirror fails", 0x55AA, SlotSum::Passes, false, Shows::FirstCopy},
        {"marked, fails", 0x55AA, SlotSum::Fails, true, Shows::Mirror},
        {"marked, both fail", 0x55AA, SlotSum::Fails, false, Shows::Empty},
        {"cleared, passes", 0x0000, SlotSum::Passes, true, Shows::Empty},
        {"cleared, fails", 0x0000, SlotSum::Fails, true, Shows::Mirror},
        {"stray, passes as it stands", 0x0001, SlotSum::Passes, true, Shows::Mirror},
        {"stray, passes as it stands, mirror fails", 0x0001, SlotSum::Passes, false, Shows::Empty},
        {"stray, passes once cleared", 0x0001, SlotSum::PassesOnceCleared, true, Shows::Empty},
        {"stray, fails either way", 0x0001, SlotSum::Fails, true, Shows::Mirror},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // File 1 holds the game in its first copy and an older game in its mirror;
        // file 2 a game of its own, so that the file is a battery save
        // whatever file 1 holds.
        Bytes file = test::batterySave({test::game({.money = 100, .maxLife = 24, .arrows = 10}), test::game({.money = 200, .maxLife = 80, .arrows = 20}), std::nullopt});
        // The mirror gets a different game (money 50, max life 16) with a refitted checksum. The
        // listed money then tells which copy was used.
        const FieldBytes older = test::game({.money = 50, .maxLife = 16, .arrows = 5});
        std::copy(older.begin(), older.end(), file.begin() + static_cast<std::ptrdiff_t>(mirrorStart(0) + 0x340));
        test::fixChecksum(file, mirrorStart(0));
        if (!row.mirrorPasses)
            breakCopy(file, mirrorStart(0));
        // Little-endian: 0x55AA puts 0xAA at 0x3E5 and 0x55 at 0x3E6.
        file[firstCopyStart(0) + 0x3E5] = static_cast<std::uint8_t>(row.inUse & 0xFF);
        file[firstCopyStart(0) + 0x3E6] = static_cast<std::uint8_t>(row.inUse >> 8);
        if (row.sum == SlotSum::Passes) {
            test::fixChecksum(file, firstCopyStart(0));
        } else {
            // The checksum is computed with the mark zeroed and its two bytes at 0x4FE copied into
            // the real file, which still holds the stray mark. It therefore passes only if the
            // mark is cleared first. For Fails, breakCopy also spoils that.
            Bytes cleared = file;
            cleared[firstCopyStart(0) + 0x3E5] = 0;
            cleared[firstCopyStart(0) + 0x3E6] = 0;
            test::fixChecksum(cleared, firstCopyStart(0));
            std::copy_n(cleared.begin() + static_cast<std::ptrdiff_t>(firstCopyStart(0) + 0x4FE), 2,
                        file.begin() + static_cast<std::ptrdiff_t>(firstCopyStart(0) + 0x4FE));
            if (row.sum == SlotSum::Fails)
                breakCopy(file, firstCopyStart(0));
        }
        // Confirms the built file matches the row before any Tovik code is judged.
        ASSERT_EQ(test::checksumIsRight(file, firstCopyStart(0)), row.sum == SlotSum::Passes);
        // gameAtPowerOn is the helpers' model of the game's own start-up steps. The ASSERT keeps
        // the table and that model in agreement.
        const std::optional<Bytes> shown = test::gameAtPowerOn(file, 0);
        ASSERT_EQ(shown.has_value(), row.shows != Shows::Empty); // the table agrees with the game's steps

        const std::vector<GameSummary> games = gamesOf(file);
        // When the game would show nothing, Tovik must neither list nor load game 1.
        if (row.shows == Shows::Empty) {
            EXPECT_EQ(games, (std::vector<GameSummary>{{GameNumber{2}, 200, 80}}));
            FormValues values;
            EXPECT_EQ(GameFile(path).loadGame(GameNumber{1}, values, loaded).problem, Problem::GameNotInUse);

            // Nor is a game that was loaded before saved into it.
            Bytes earlier = test::batterySave({test::game({.money = 100, .maxLife = 24, .arrows = 10}), test::game({.money = 200, .maxLife = 80, .arrows = 20}), std::nullopt});
            // `loaded` comes from an earlier healthy file. The damaged file is then written back,
            // so the refused save acts on a game that was really loaded.
            values = load(earlier, 1);
            test::writeFile(path, file);
            values.txtArrows = "11";
            EXPECT_EQ(GameFile(path).saveGame(values, loaded, IfChangedSinceLoaded::SaveAnyway).problem,
                      Problem::GameNotInUse);
            EXPECT_EQ(test::readFile(path), file);
            continue;
        }
        // A first-copy row shows 100 money and max life 24; a mirror row shows the older 50 and
        // 16.
        const int money = row.shows == Shows::FirstCopy ? 100 : 50;
        EXPECT_EQ(games, (std::vector<GameSummary>{{GameNumber{1}, money, std::uint8_t(row.shows == Shows::FirstCopy ? 24 : 16)},
                                            {GameNumber{2}, 200, 80}}));
        FormValues values = load(file, 1);
        EXPECT_EQ(values.txtMoney, std::to_string(money));

        // The save is what the game shows, with the edit, in both copies.
        values.txtArrows = "11";
        ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
        const Bytes after = test::readFile(path);
        // Expected copy: the shown 0x500 bytes with arrows = 11 at 0x340 + 55. Its checksum is
        // refitted by placing it at offset 0, where slot 0's first copy lies, inside a copy of the
        // result. The refitted bytes are taken back out.
        Bytes expected = *shown;
        expected[0x340 + (65419 - 65364)] = 11;
        Bytes expectedFile = after;
        std::copy(expected.begin(), expected.end(), expectedFile.begin());
        test::fixChecksum(expectedFile, 0);
        expected.assign(expectedFile.begin(), expectedFile.begin() + 0x500);
        // Both the copy the game would now show and the mirror must equal that expected copy.
        EXPECT_EQ(test::gameAtPowerOn(after, 0), expected);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), after.begin() + static_cast<std::ptrdiff_t>(mirrorStart(0))));
        // Outside slot 0's two 0x500-byte copies, no byte may change.
        for (std::size_t offset = 0; offset < after.size(); ++offset) {
            if (offset >= 0x500 && (offset < mirrorStart(0) || offset >= mirrorStart(0) + 0x500)) {
                ASSERT_EQ(after[offset], file[offset]) << "offset " << offset;
            }
        }
    }
}

// The game's Copy File copies only the first copy, so a mirror can hold an
// older game; a save makes it the saved game again, as the game's own save does.
TEST_F(BatterySaves, TheMirrorBecomesTheSavedSlot)
{
    Bytes before = test::batterySave({test::game({.money = 100, .maxLife = 24, .arrows = 10}), std::nullopt, std::nullopt});
    // Every third byte before the fields is changed and older fields are put in, then the checksum
    // is refitted. The mirror still passes but differs from the first copy.
    for (std::size_t offset = 0; offset < 0x340; offset += 3)
        before[mirrorStart(0) + offset] ^= 0x21;
    const FieldBytes older = test::game({.money = 7, .maxLife = 16, .arrows = 3});
    std::copy(older.begin(), older.end(), before.begin() + static_cast<std::ptrdiff_t>(mirrorStart(0) + 0x340));
    test::fixChecksum(before, mirrorStart(0));

    FormValues values = load(before, 1);
    values.txtArrows = "11";
    ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
    const Bytes after = test::readFile(path);
    // After the save, all 0x500 mirror bytes, including those before 0x340, equal the first copy.
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 0x500, after.begin() + static_cast<std::ptrdiff_t>(mirrorStart(0))));
    EXPECT_TRUE(test::checksumIsRight(after, firstCopyStart(0)));
    EXPECT_EQ(fieldBytesOfCopy(after, firstCopyStart(0)), test::game({.money = 100, .maxLife = 24, .arrows = 11}));
}

// Checks, after every write of a save, the rule that keeps a game safe if
// the machine stopped there: what differs from the file as last synced lies
// in one copy at most, and the other copy has a right checksum and holds
// either the game before the save or the game after it.
struct CopyWatch {
    // Slot index being watched; oldCopy and newCopy are the only contents a safe copy may hold.
    int game = 0;
    Bytes oldCopy;
    Bytes newCopy;
    Bytes synced; // the file as of the last sync
    // Counts the writes so a broken rule can name the write it happened after.
    int writes = 0;
    std::vector<std::string> broken;

    // Reads the whole file through the descriptor in use. It returns an empty Bytes if fewer than
    // 8192 bytes come back.
    static Bytes fileOf(int fd)
    {
        Bytes file(test::kBatterySaveSize);
        return ::pread(fd, file.data(), file.size(), 0) == static_cast<ssize_t>(file.size()) ? file : Bytes{};
    }

    static Bytes copyAt(const Bytes& file, std::size_t copy)
    {
        return Bytes(file.begin() + static_cast<std::ptrdiff_t>(copy), file.begin() + static_cast<std::ptrdiff_t>(copy + 0x500));
    }

    // Called after each file call. A sync takes a new snapshot, and only writes are checked. A
    // copy that differs from the snapshot is unsynced and can never count as safe. A synced copy
    // is safe only if its checksum passes and it equals the old or the new copy.
    void afterCall(test::FileCall call, int fd)
    {
        if (call == test::FileCall::Sync)
            synced = fileOf(fd);
        if (call != test::FileCall::Write)
            return;
        ++writes;
        const Bytes file = fileOf(fd);
        int unsynced = 0;
        bool oneSafe = false;
        for (std::size_t copy : {firstCopyStart(game), mirrorStart(game)}) {
            const Bytes bytes = copyAt(file, copy);
            if (bytes != copyAt(synced, copy)) {
                ++unsynced;
                continue;
            }
            oneSafe = oneSafe || (test::checksumIsRight(file, copy) && (bytes == oldCopy || bytes == newCopy));
        }
        if (unsynced > 1)
            broken.push_back("write " + std::to_string(writes) + ": both copies unsynced");
        if (!oneSafe)
            broken.push_back("write " + std::to_string(writes) + ": no copy is safe");
    }
};

// Every start state is run twice: once with one failing write, once with all writes from failFrom
// on failing. failFrom rises until the save makes fewer writes than that and succeeds.
TEST_F(BatterySaves, OneCopyIsSafeAtEveryMomentOfASave)
{
    struct Start {
        const char* name;
        void (*damage)(Bytes&);
    };
    const Start starts[] = {
        {"both copies pass", [](Bytes&) {}},
        {"the mirror fails", [](Bytes& file) { breakCopy(file, mirrorStart(1)); }},
        {"the first copy fails", [](Bytes& file) { breakCopy(file, firstCopyStart(1)); }},
        {"the mirror holds an older game",
         [](Bytes& file) {
             // Arrows become 3, a byte at 0x20 is flipped and the checksum is refitted. The mirror
             // passes but differs from the first copy.
             file[mirrorStart(1) + 0x340 + (65419 - 65364)] = 3;
             file[mirrorStart(1) + 0x20] ^= 0x44;
             test::fixChecksum(file, mirrorStart(1));
         }},
    };
    for (const Start& start : starts) {
        for (bool failOnlyOne : {false, true}) {
            for (int failFrom = 1;; ++failFrom) {
                SCOPED_TRACE(std::string(start.name) + (failOnlyOne ? ", one write fails: " : ", writes fail from: ")
                             + std::to_string(failFrom));
                Bytes before = test::batterySave({test::game({.money = 100, .maxLife = 24, .arrows = 10}), test::game({.money = 200, .maxLife = 80, .arrows = 20}), std::nullopt});
                start.damage(before);
                FormValues values = load(before, 2);
                values.txtMoney = "5";
                values.chkCape = true;

                CopyWatch watch;
                watch.game = 1;
                watch.synced = before;
                // The save works from the first copy when its checksum passes, else from the
                // mirror.
                const std::size_t used = test::checksumIsRight(before, firstCopyStart(1)) ? firstCopyStart(1) : mirrorStart(1);
                watch.oldCopy.assign(before.begin() + static_cast<std::ptrdiff_t>(used),
                                       before.begin() + static_cast<std::ptrdiff_t>(used + 0x500));
                Bytes expected = before;
                // Money is written as low byte 5 and high byte 0, and the cape byte is set to 1.
                // Each address maps to 0x340 + (address - 65364); for example 65396 gives 0x340 +
                // 32.
                expected[used + 0x340 + (65396 - 65364)] = 5;
                expected[used + 0x340 + (65397 - 65364)] = 0;
                expected[used + 0x340 + (65382 - 65364)] = 1;
                test::fixChecksum(expected, used);
                watch.newCopy.assign(expected.begin() + static_cast<std::ptrdiff_t>(used),
                                     expected.begin() + static_cast<std::ptrdiff_t>(used + 0x500));

                test::FakeFileIo io;
                // Write number failFrom fails with EIO. The third member, set when not
                // failOnlyOne, keeps later writes failing too.
                io.failWrite = {failFrom, EIO, !failOnlyOne};
                io.afterCall = [&](test::FileCall call, int fd) { watch.afterCall(call, fd); };
                const Outcome result = GameFile(path, io).saveGame(values, loaded);
                // The rule is checked at every write, whether the save then succeeds or fails.
                EXPECT_EQ(watch.broken, std::vector<std::string>{});
                if (result.ok()) {
                    EXPECT_LT(io.writes, failFrom); // every write was tried and none failed
                    break;
                }
                EXPECT_EQ(result.problem, Problem::CannotWrite) << result;
                // When putting back works, the file is as it was.
                if (failOnlyOne) {
                    EXPECT_EQ(test::readFile(path), before);
                    EXPECT_FALSE(result.fileMayHaveChanged);
                }
            }
        }
    }
}

TEST_F(BatterySaves, AFailedWriteIsPutBackAndAFailedSyncIsWrittenAgain)
{
    const Bytes before = test::batterySave({test::game({.money = 100, .maxLife = 24, .arrows = 10}), test::game({.money = 200, .maxLife = 80, .arrows = 20}), std::nullopt});
    FormValues values = load(before, 2);
    values.txtMoney = "5";

    test::FakeFileIo io;
    // The put-back succeeds here, so the file is as before and fileMayHaveChanged is false.
    io.failWrite = {2, ENOSPC}; // the mirror's span from money to checksum is written, the first copy's is not
    Outcome result = GameFile(path, io).saveGame(values, loaded);
    EXPECT_EQ(result.problem, Problem::CannotWrite) << result;
    EXPECT_FALSE(result.fileMayHaveChanged);
    EXPECT_EQ(test::readFile(path), before);

    // Resets the fake so the next save starts with no planned failures and zeroed counters.
    io = {};
    // The first sync fails after the writes went through, so the outcome reports that the file may
    // have changed.
    io.failSync = {1, EIO};
    result = GameFile(path, io).saveGame(values, loaded);
    EXPECT_EQ(result.problem, Problem::CannotSync) << result;
    EXPECT_TRUE(result.fileMayHaveChanged);

    // Both copies whole again, whether they change or not.
    io = {};
    // The save writes exactly two whole copies, 2 × 0x500 = 2560 bytes, even though the previous
    // save may already have put the money in place.
    ASSERT_TRUE(GameFile(path, io).saveGame(values, loaded).ok());
    EXPECT_EQ(io.bytesWritten, 2 * 0x500u);
    const Bytes after = test::readFile(path);
    EXPECT_EQ(fieldBytesOfCopy(after, firstCopyStart(1)), test::game({.money = 5, .maxLife = 80, .arrows = 20}));
    EXPECT_TRUE(test::checksumIsRight(after, firstCopyStart(1)) && test::checksumIsRight(after, mirrorStart(1)));
}

// Any save of any game leaves every game in use right in both copies, and
// changes nothing outside the saved game's field bytes and checksum words.
TEST_F(BatterySaves, EverySaveKeepsEverySlotValidAndTouchesNothingElse)
{
    // A fixed seed repeats the same 200 rounds on every run; anyByte drives every random choice.
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> anyByte(0, 255);
    for (int round = 0; round < 200; ++round) {
        std::array<std::optional<FieldBytes>, 3> games;
        for (auto& game : games) {
            // A slot stays empty when anyByte % 3 == 0, which 86 of the 256 values give. Field
            // bytes range from 0 to 11.
            if (anyByte(random) % 3 == 0)
                continue;
            FieldBytes fieldBytes{};
            for (std::uint8_t& byte : fieldBytes)
                byte = static_cast<std::uint8_t>(anyByte(random) % 12);
            game = fieldBytes;
        }
        // A file with no game would not be a battery save, so slot index 1 gets all-zero field
        // bytes.
        if (!games[0] && !games[1] && !games[2])
            games[1] = FieldBytes{};
        const Bytes before = test::batterySave(games);
        test::writeFile(path, before);
        std::vector<GameSummary> inUse;
        ASSERT_TRUE(GameFile(path).listGames(inUse).ok());
        // Picks one listed game at random. Its number is 1-based, hence number - 1 below.
        const int number = inUse[static_cast<std::size_t>(anyByte(random)) % inUse.size()].number.value;

        FormValues values;
        ASSERT_TRUE(GameFile(path).loadGame(GameNumber{number}, values, loaded).ok());
        // kNumberFields and kCheckFields hold pointers to members of FormValues. Every number is
        // set to 0–4, every box is ticked at random, and one bottle gets 0–6.
        for (const NumberField& field : kNumberFields)
            values.*field.text = std::to_string(anyByte(random) % 5);
        for (const CheckField& field : kCheckFields)
            values.*field.ticked = anyByte(random) % 2;
        values.cboBottle[static_cast<std::size_t>(anyByte(random) % 4)] = anyByte(random) % 7;
        ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok()) << "round " << round;

        const Bytes after = test::readFile(path);
        ASSERT_EQ(after.size(), before.size());
        // Every game in use must pass in both copies, not only the saved one.
        for (int index = 0; index < 3; ++index) {
            if (games[index]) {
                EXPECT_TRUE(test::checksumIsRight(after, firstCopyStart(index)));
                EXPECT_TRUE(test::checksumIsRight(after, mirrorStart(index)));
            }
        }
        for (std::size_t offset = 0; offset < after.size(); ++offset) {
            // fieldsOrChecksumOf takes a 0-based slot index, so the 1-based game number is reduced
            // by one.
            if (!test::fieldsOrChecksumOf(offset, number - 1)) {
                ASSERT_EQ(after[offset], before[offset]) << "round " << round << " offset " << offset;
            }
        }
    }
}

} // namespace
} // namespace tovik
