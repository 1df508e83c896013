// Another program writing the savestate while it is open in the editor: the
// emulator saving over it, a file renamed over it, a size changed mid-save.
#include "GameFile.h"
#include "filesystem/Backups.h"
#include "FakeFileIo.h"
#include "GameFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <filesystem>

namespace tovik {
namespace {

using test::byteAt;
using test::Bytes;
namespace fs = std::filesystem;

class OtherPrograms : public testing::Test {
protected:
    void SetUp() override
    {
        test::writeFile(path, original);
        ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
        values.txtMoney = "500"; // the user's edit
    }

    // What a save of the window's values makes of `file`.
    static Bytes withTheWindowsValues(Bytes file)
    {
        byteAt(file, 65396) = 0xF4; // 500, low byte first
        byteAt(file, 65397) = 0x01;
        byteAt(file, 65419) = 30;   // the arrows the window showed
        return file;
    }

    // Expects a save to be refused as a change by another program, leaving
    // the file, the values and what was loaded as they were.
    void expectAsked()
    {
        const Bytes onDisk = test::readFile(path);
        const FormValues edited = values;
        const LoadedGame loadedBefore = loaded;
        const Outcome result = GameFile(path).saveGame(values, loaded);
        EXPECT_EQ(result.problem, Problem::ChangedSinceLoaded);
        EXPECT_EQ(result.path, path);
        EXPECT_FALSE(result.fileMayHaveChanged);
        EXPECT_EQ(test::readFile(path), onDisk);
        EXPECT_EQ(values, edited);
        EXPECT_EQ(loaded, loadedBefore);
    }

    static Bytes originalBytes()
    {
        FieldBytes fieldBytes{};
        byteAt(fieldBytes, 65419) = 30;
        return test::savestateWith(fieldBytes);
    }

    test::TemporaryFolder folder;
    const std::string path = folder.file("link.zst");
    const Bytes original = originalBytes();
    FormValues values;
    LoadedGame loaded;
};

TEST_F(OtherPrograms, EmulatorSavingOverTheFileIsNotUndoneWithoutAsking)
{
    Bytes emulators = original;
    byteAt(emulators, 65419) = 99;  // the player shot arrows and found more
    byteAt(emulators, 65382) = 1;   // and the cape
    byteAt(emulators, 1000) ^= 0xFF;
    test::writeFile(path, emulators); // in place, as emulators do
    expectAsked();

    // The question can name what the emulator changed, and what it holds.
    const Outcome asked = GameFile(path).saveGame(values, loaded);
    const auto arrows = FieldRef{FieldRef::Kind::Number, 2};
    const auto cape = FieldRef{FieldRef::Kind::Check, 19};
    ASSERT_EQ(kNumberFields[arrows.index].text, &FormValues::txtArrows);
    ASSERT_EQ(kCheckFields[cape.index].ticked, &FormValues::chkCape);
    ASSERT_TRUE(asked.inFile);
    EXPECT_EQ(asked.inFile->otherChanges, (std::vector<FieldRef>{arrows, cape}));
    EXPECT_EQ(asked.inFile->fileValues.txtArrows, "99");
    EXPECT_TRUE(asked.inFile->fileValues.chkCape);

    // Saving anyway writes what the user changed, the money, and keeps the
    // emulator's arrows and cape; the window then shows them.
    ASSERT_TRUE(GameFile(path).saveGame(values, loaded, IfChangedSinceLoaded::SaveAnyway).ok());
    Bytes expected = emulators;
    byteAt(expected, 65396) = 0xF4; // 500, low byte first
    byteAt(expected, 65397) = 0x01;
    EXPECT_EQ(test::readFile(path), expected);
    EXPECT_EQ(values.txtArrows, "99");
    EXPECT_TRUE(values.chkCape);

    // The save is now what was loaded: the next one does not ask.
    values.txtArrows = "31";
    ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
    byteAt(expected, 65419) = 31;
    EXPECT_EQ(test::readFile(path), expected);
}

// Save Anyway goes by what the user changed in the window since the load,
// control by control; everything else keeps what the other program saved.
TEST_F(OtherPrograms, SaveAnywayWritesOnlyWhatTheUserChanged)
{
    FieldBytes fieldBytes{};
    byteAt(fieldBytes, 65419) = 30;   // arrows
    byteAt(fieldBytes, 65386) = 1;    // flippers
    byteAt(fieldBytes, 65421) = 0x02; // and their swim
    byteAt(fieldBytes, 65376) = 1;    // shovel
    test::writeFile(path, test::savestateWith(fieldBytes));
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());

    values.txtArrows = "40";    // also changed by the emulator: the user's wins
    values.chkHookshot = true;
    values.chkFlippers = false; // takes the flippers and their swim
    values.chkFlute = true;     // the shared byte follows the changed box
    values.cboBottle[1] = 5;    // a bee

    FieldBytes emulators = fieldBytes;
    byteAt(emulators, 65419) = 77;
    byteAt(emulators, 65396) = 0xD2; // 1234 rupees
    byteAt(emulators, 65397) = 0x04;
    byteAt(emulators, 65385) = 1;    // the boots
    byteAt(emulators, 65421) |= 0x04; // and their dash
    byteAt(emulators, 65392) = 3;    // bottle 1: life medicine
    const Bytes emulatorsFile = test::savestateWith(emulators);
    test::writeFile(path, emulatorsFile);
    ASSERT_EQ(GameFile(path).saveGame(values, loaded).problem, Problem::ChangedSinceLoaded);
    ASSERT_TRUE(GameFile(path).saveGame(values, loaded, IfChangedSinceLoaded::SaveAnyway).ok());

    FieldBytes expected = emulators;
    byteAt(expected, 65419) = 40;
    byteAt(expected, 65366) = 1;     // hookshot
    byteAt(expected, 65386) = 0;     // no flippers
    byteAt(expected, 65421) = 0x04;  // no swim, the emulator's dash kept
    byteAt(expected, 65376) = 2;     // flute
    byteAt(expected, 65393) = 7;     // bee
    EXPECT_EQ(test::readFile(path), test::savestateWith(expected));
    // The window shows what was saved: the emulator's values beside the user's.
    EXPECT_EQ(values.txtMoney, "1234");
    EXPECT_EQ(values.txtArrows, "40");
    EXPECT_TRUE(values.chkShoes);
    EXPECT_EQ(values.cboBottle[0], 1);
}

// A program that saves through a temporary file renamed over the old one
// leaves another file at the path; it is asked about only when it holds
// other values.
TEST_F(OtherPrograms, AnotherFileRenamedOverThePathIsAskedAboutOnlyWhenItsValuesDiffer)
{
    const std::string other = folder.file("other.zst");
    Bytes sameGame = original;
    byteAt(sameGame, 2000) ^= 0xFF; // the rest of the emulator's state moved on
    test::writeFile(other, sameGame);
    fs::rename(other, path);
    ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
    EXPECT_EQ(test::readFile(path), withTheWindowsValues(sameGame));

    Bytes otherGame = original;
    byteAt(otherGame, 65419) = 12;
    test::writeFile(other, otherGame);
    fs::rename(other, path);
    values.txtMoney = "501";
    expectAsked();
}

TEST_F(OtherPrograms, ChangesOutsideTheFieldBytesNeedNoQuestion)
{
    Bytes emulators = original;
    byteAt(emulators, 100) ^= 0xFF;
    byteAt(emulators, 65438) ^= 0xFF; // $7EF38A, which the game never uses
    emulators.push_back(7); // the emulator's state grew
    test::writeFile(path, emulators);
    ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
    EXPECT_EQ(test::readFile(path), withTheWindowsValues(emulators));
}

// A savestate that was loaded though it held no game in play saves without
// a question, until another program puts a game in play there.
TEST_F(OtherPrograms, ASavestateNotInPlayIsAskedAboutOnceItHoldsAGame)
{
    Bytes notInPlay = original;
    notInPlay[test::kInPlayOffset] = 0;
    test::writeFile(path, notInPlay);
    ASSERT_EQ(GameFile(path).loadGame(GameNumber{1}, values, loaded).problem, Problem::NotInPlay);
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded, IfNotInPlay::LoadAnyway).ok());
    values.txtMoney = "500";
    ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
    EXPECT_EQ(test::readFile(path), withTheWindowsValues(notInPlay));

    test::writeFile(path, original); // the same values, now in play
    values.txtMoney = "501";
    expectAsked();
}

TEST_F(OtherPrograms, AChangeDuringTheSaveIsNeverReportedAsSaved)
{
    struct Case {
        const char* name;
        Bytes file;
        std::uint64_t writtenAt; // a byte the save writes
        Problem nextSave;
    };
    const Case cases[] = {
        // The next save asks before going over what the other program wrote.
        {"savestate", original, test::fileOffset(65396), Problem::ChangedSinceLoaded},
        // The other program broke the slot's checksum, so the game takes the
        // mirror, which holds the save; the next save mends the slot.
        {"battery save", test::batterySave({std::nullopt, FieldBytes{}, std::nullopt}), test::firstCopyStart(1) + 0x340 + 32,
         Problem::None},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::writeFile(path, row.file);
        const GameNumber game{row.file.size() == test::kBatterySaveSize ? 2 : 1};
        ASSERT_TRUE(GameFile(path).loadGame(game, values, loaded).ok());
        values.txtMoney = "500";

        // Another program, which has the file open, writes its own byte into
        // what the save writes, after each sync.
        const int otherProgramsFile = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(otherProgramsFile, 0);
        test::FakeFileIo io;
        io.afterCall = [&](test::FileCall call, int) {
            const std::uint8_t byte = 0x77;
            if (call == test::FileCall::Sync) {
                ASSERT_EQ(::pwrite(otherProgramsFile, &byte, 1, static_cast<off_t>(row.writtenAt)), 1);
            }
        };
        const FormValues edited = values;
        const Outcome result = GameFile(path, io).saveGame(values, loaded, IfChangedSinceLoaded::Refuse);
        ::close(otherProgramsFile);
        EXPECT_EQ(result.problem, Problem::ChangedDuringSave) << result;
        EXPECT_TRUE(result.fileMayHaveChanged);
        EXPECT_EQ(values, edited);

        EXPECT_EQ(GameFile(path).saveGame(values, loaded).problem, row.nextSave);
    }
}

// While a save runs, another program's open of the file for writing waits:
// without waiting, it is refused as "would block". Returns the child's exit:
// 0 refused, 1 opened, 2 another error.
int anotherProgramOpensForWriting(const std::string& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const int opened = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ::_exit(opened >= 0 ? 1 : errno == EWOULDBLOCK ? 0 : 2);
    }
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        return WEXITSTATUS(status);
    return -1;
}

TEST_F(OtherPrograms, AnotherProgramsOpenForWritingWaitsForTheSave)
{
    {
        const int probe = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(probe, 0);
        const bool leases = ::fcntl(probe, F_SETLEASE, F_WRLCK) == 0;
        ::close(probe);
        if (!leases)
            GTEST_SKIP() << "this file system grants no write leases";
    }
    test::FakeFileIo io;
    int openedDuringSave = -1;
    io.afterCall = [&](test::FileCall call, int) {
        if (call == test::FileCall::Write && openedDuringSave < 0)
            openedDuringSave = anotherProgramOpensForWriting(path);
    };
    ASSERT_TRUE(GameFile(path, io).saveGame(values, loaded).ok());
    EXPECT_EQ(openedDuringSave, 0);

    // The signal that told the save of that open did not end this program,
    // and is back to its default afterwards.
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGIO, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    const int after = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(after, 0);
    ::close(after);
}

// While another program holds a write lease on the file, as a save of
// Tovik's does while it writes, a load, a save and a restore wait for it to
// be let go rather than fail at once with "Resource temporarily
// unavailable". Here the other program lets it go when the first wait
// begins.
TEST_F(OtherPrograms, ALoadASaveAndARestoreWaitForAnotherProgramsLease)
{
    const test::TemporaryFolder data;
    const BackupStore backups(data.file("backups"));
    // A copy to restore, kept by a save before any lease.
    ASSERT_TRUE(GameFile(path, systemFileIo(), &backups).saveGame(values, loaded).ok());
    ASSERT_EQ(backups.list(path).size(), 1u);
    const std::string copy = backups.list(path)[0].path;
    enum class Step { Load, Save, Restore };
    for (const Step step : {Step::Load, Step::Save, Step::Restore}) {
        SCOPED_TRACE(static_cast<int>(step));
        int hold[2], held[2];
        ASSERT_EQ(::pipe(hold), 0);
        ASSERT_EQ(::pipe(held), 0);
        const pid_t holder = ::fork();
        if (holder == 0) {
            ::signal(SIGIO, SIG_IGN); // told of the other's open, and not ended by it
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            const char granted = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
            if (::write(held[1], &granted, 1) != 1)
                ::_exit(2);
            char go = 0;
            if (::read(hold[0], &go, 1) != 1)
                ::_exit(3);
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
            ::close(fd);
            ::_exit(::write(held[1], "!", 1) == 1 ? 0 : 4);
        }
        char granted = 0;
        ASSERT_EQ(::read(held[0], &granted, 1), 1);
        if (granted != 'y') {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
            GTEST_SKIP() << "this file system grants no write leases";
        }
        test::FakeFileIo io;
        io.afterCall = [&](test::FileCall call, int) {
            if (call == test::FileCall::Pause && io.pauses == 1) {
                char done = 0;
                ASSERT_EQ(::write(hold[1], "!", 1), 1);
                ASSERT_EQ(::read(held[0], &done, 1), 1);
            }
        };
        FormValues now;
        LoadedGame seen;
        const Outcome result = step == Step::Load ? GameFile(path, io).loadGame(GameNumber{1}, now, seen)
                             : step == Step::Save ? GameFile(path, io).saveGame(values, loaded)
                                                  : GameFile(path, io, &backups).restore(copy);
        EXPECT_TRUE(result.ok()) << result;
        EXPECT_GE(io.pauses, 1);
        int status = -1;
        ASSERT_EQ(::waitpid(holder, &status, 0), holder);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (const int fd : {hold[0], hold[1], held[0], held[1]})
            ::close(fd);
    }
}

// A wait for another program's write lease that lasts ends after 30
// seconds, saying what it waited for; nothing is written.
TEST_F(OtherPrograms, AWaitForTheFileEndsSayingWhatItWaitedFor)
{
    struct Case {
        const char* name;
        bool save;
        void (*hold)(test::FakeFileIo&);
        WaitedFor waitedFor;
    };
    const Case cases[] = {
        {"a load, a lease", false, [](test::FakeFileIo& io) { io.failOpen = {1, EWOULDBLOCK, true}; }, WaitedFor::Lease},
        {"a save, a lease", true, [](test::FakeFileIo& io) { io.failOpen = {1, EWOULDBLOCK, true}; }, WaitedFor::Lease},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::FakeFileIo io;
        io.instantPauses = true;
        row.hold(io);
        FormValues now;
        LoadedGame seen;
        const Outcome result =
            row.save ? GameFile(path, io).saveGame(values, loaded) : GameFile(path, io).loadGame(GameNumber{1}, now, seen);
        EXPECT_EQ(result.problem, Problem::Busy) << result;
        EXPECT_EQ(result.waitedFor, row.waitedFor);
        EXPECT_EQ(result.waitedSeconds, 30);
        EXPECT_GE(io.pausedMilliseconds, 30000);
        EXPECT_LT(io.pausedMilliseconds, 30100);
        EXPECT_EQ(test::readFile(path), original);
    }
}

// Another program truncating or growing the file in the middle of a save,
// right after the save's file call that each test chooses.
class SizeChanges : public OtherPrograms {
protected:
    void SetUp() override
    {
        OtherPrograms::SetUp();
        // The other program has the file open, so no write lease holds its
        // changes back until the save is done.
        m_otherProgramsFile = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(m_otherProgramsFile, 0);
        values.chkBow = true; // a span to write from the bow through the money to the arrows
        values.txtArrows = "40";
        io.oneByteAtATime = true; // a byte a write, for the other program to act between them
    }

    void TearDown() override { ::close(m_otherProgramsFile); }

    // Saves while another program sets the file's size to `size` right after
    // the `nth` call of `call`; the save must say so, and leave the file no
    // longer than that program made it.
    Outcome saveWhileResizing(test::FileCall call, int nth, off_t size)
    {
        int calls = 0;
        io.afterCall = [&](test::FileCall made, int) {
            if (made == call && ++calls == nth)
                fs::resize_file(path, static_cast<std::uintmax_t>(size));
        };
        const FormValues edited = values;
        const Outcome result = GameFile(path, io).saveGame(values, loaded);
        EXPECT_EQ(result.problem, Problem::SizeChanged) << result;
        EXPECT_EQ(result.path, path);
        EXPECT_EQ(values, edited);
        return result;
    }

    test::FakeFileIo io;
    int m_otherProgramsFile = -1;
};

TEST_F(SizeChanges, TruncatedAfterReadingIsNotWritten)
{
    const Outcome result = saveWhileResizing(test::FileCall::Read, 2, 1000); // the file's start, then the game's bytes
    EXPECT_EQ(io.writes, 0);
    EXPECT_FALSE(result.fileMayHaveChanged);
    EXPECT_EQ(test::readFile(path), Bytes(original.begin(), original.begin() + 1000));
}

TEST_F(SizeChanges, TruncatedBetweenWritesIsNotExtendedAndIsPutBack)
{
    const off_t cut = static_cast<off_t>(test::fileOffset(65380)); // after the bow, before the money
    const Outcome result = saveWhileResizing(test::FileCall::Write, 1, cut);
    EXPECT_EQ(io.writes, 2); // the bow, then the bow put back, before the rest of the span
    EXPECT_TRUE(result.fileMayHaveChanged); // not by Tovik, but by the other program
    EXPECT_EQ(test::readFile(path), Bytes(original.begin(), original.begin() + cut));
}

TEST_F(SizeChanges, GrownBetweenWritesIsReported)
{
    const auto longer = static_cast<off_t>(original.size() + 4096);
    const Outcome result = saveWhileResizing(test::FileCall::Write, 1, longer);
    EXPECT_TRUE(result.fileMayHaveChanged);
    Bytes expected = original;
    expected.resize(static_cast<std::size_t>(longer), 0);
    EXPECT_EQ(test::readFile(path), expected);
}

TEST_F(SizeChanges, TruncatedDuringTheSyncIsNotSaved)
{
    const Outcome result = saveWhileResizing(test::FileCall::Sync, 1, 1000);
    EXPECT_TRUE(result.fileMayHaveChanged);
    EXPECT_EQ(fs::file_size(path), 1000u);
}

} // namespace
} // namespace tovik
