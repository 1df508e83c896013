// Another program writing the savestate while it is open in the editor: the
// emulator saving over it, a file renamed over it, a size changed mid-save.
#include "Savestate.h"
#include "SavestateFiles.h"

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
        ASSERT_TRUE(LoadSavestate(path, 0, values, loaded).ok());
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
        const LoadedFile loadedBefore = loaded;
        const SavestateResult result = SaveSavestate(path, values, loaded);
        EXPECT_EQ(result.problem, SavestateProblem::ChangedSinceLoaded);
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
    LoadedFile loaded;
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
    const SavestateResult asked = SaveSavestate(path, values, loaded);
    const auto arrows = FieldRef{FieldRef::Kind::Number, 2};
    const auto cape = FieldRef{FieldRef::Kind::Check, 19};
    ASSERT_EQ(kNumberFields[arrows.index].text, &FormValues::txtArrows);
    ASSERT_EQ(kCheckFields[cape.index].ticked, &FormValues::chkCape);
    EXPECT_EQ(asked.otherChanges, (std::vector<FieldRef>{arrows, cape}));
    EXPECT_EQ(asked.fileValues.txtArrows, "99");
    EXPECT_TRUE(asked.fileValues.chkCape);

    // Saving anyway writes what the user changed, the money, and keeps the
    // emulator's arrows and cape; the window then shows them.
    ASSERT_TRUE(SaveSavestate(path, values, loaded, IfChangedSinceLoaded::SaveAnyway).ok());
    Bytes expected = emulators;
    byteAt(expected, 65396) = 0xF4; // 500, low byte first
    byteAt(expected, 65397) = 0x01;
    EXPECT_EQ(test::readFile(path), expected);
    EXPECT_EQ(values.txtArrows, "99");
    EXPECT_TRUE(values.chkCape);

    // The save is now what was loaded: the next one does not ask.
    values.txtArrows = "31";
    ASSERT_TRUE(SaveSavestate(path, values, loaded).ok());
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
    ASSERT_TRUE(LoadSavestate(path, 0, values, loaded).ok());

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
    ASSERT_EQ(SaveSavestate(path, values, loaded).problem, SavestateProblem::ChangedSinceLoaded);
    ASSERT_TRUE(SaveSavestate(path, values, loaded, IfChangedSinceLoaded::SaveAnyway).ok());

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
    ASSERT_TRUE(SaveSavestate(path, values, loaded).ok());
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
    byteAt(emulators, 65424) ^= 0xFF;
    emulators.push_back(7); // the emulator's state grew
    test::writeFile(path, emulators);
    ASSERT_TRUE(SaveSavestate(path, values, loaded).ok());
    EXPECT_EQ(test::readFile(path), withTheWindowsValues(emulators));
}

std::string g_path;

// A savestate that was loaded though it held no game in play saves without
// a question, until another program puts a game in play there.
TEST_F(OtherPrograms, ASavestateNotInPlayIsAskedAboutOnceItHoldsAGame)
{
    Bytes notInPlay = original;
    notInPlay[test::kInPlayOffset] = 0;
    test::writeFile(path, notInPlay);
    ASSERT_EQ(LoadSavestate(path, 0, values, loaded).problem, SavestateProblem::NotInPlay);
    ASSERT_TRUE(LoadSavestate(path, 0, values, loaded, IfNotInPlay::LoadAnyway).ok());
    values.txtMoney = "500";
    ASSERT_TRUE(SaveSavestate(path, values, loaded).ok());
    EXPECT_EQ(test::readFile(path), withTheWindowsValues(notInPlay));

    test::writeFile(path, original); // the same values, now in play
    values.txtMoney = "501";
    expectAsked();
}

// The file layer of a save during which another program, which has the file
// open, writes its own byte into what the save writes after each sync.
int g_otherProgramsFile = -1;
std::uint64_t g_otherProgramWritesAt = 0;

int syncThenOtherProgramWrites(int fd)
{
    const int result = ::fsync(fd);
    const std::uint8_t byte = 0x77;
    if (::pwrite(g_otherProgramsFile, &byte, 1, static_cast<off_t>(g_otherProgramWritesAt)) != 1)
        return -1;
    return result;
}

TEST_F(OtherPrograms, AChangeDuringTheSaveIsNeverReportedAsSaved)
{
    struct Case {
        const char* name;
        Bytes file;
        std::uint64_t writtenAt; // a byte the save writes
        SavestateProblem nextSave;
    };
    const Case cases[] = {
        // The next save asks before going over what the other program wrote.
        {"savestate", original, fileOffset(65396), SavestateProblem::ChangedSinceLoaded},
        // The other program broke the slot's checksum, so the game takes the
        // mirror, which holds the save; the next save mends the slot.
        {"battery save", test::batterySave({std::nullopt, FieldBytes{}, std::nullopt}), test::slotStart(1) + 0x340 + 32,
         SavestateProblem::None},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::writeFile(path, row.file);
        const int slot = row.file.size() == test::kBatterySaveSize ? 2 : 0;
        ASSERT_TRUE(LoadSavestate(path, slot, values, loaded).ok());
        values.txtMoney = "500";

        const int otherProgramsFile = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(otherProgramsFile, 0);
        g_otherProgramsFile = otherProgramsFile;
        g_otherProgramWritesAt = row.writtenAt;
        FileIo io;
        io.fsync = syncThenOtherProgramWrites;
        const FormValues edited = values;
        const SavestateResult result = SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, io);
        ::close(otherProgramsFile);
        EXPECT_EQ(result.problem, SavestateProblem::ChangedDuringSave) << result;
        EXPECT_TRUE(result.fileMayHaveChanged);
        EXPECT_EQ(values, edited);

        EXPECT_EQ(SaveSavestate(path, values, loaded).problem, row.nextSave);
    }
}

// While a save runs, another program's open of the file for writing waits:
// without waiting, it is refused as "would block".
int g_openedDuringSave = -1; // the child's exit: 0 refused, 1 opened, 2 other error

ssize_t writeWhileAnotherProgramOpens(int fd, const void* buffer, std::size_t count, off_t offset)
{
    if (g_openedDuringSave < 0) {
        const pid_t child = ::fork();
        if (child == 0) {
            const int opened = ::open(g_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            ::_exit(opened >= 0 ? 1 : errno == EWOULDBLOCK ? 0 : 2);
        }
        int status = 0;
        if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
            g_openedDuringSave = WEXITSTATUS(status);
    }
    return ::pwrite(fd, buffer, count, offset);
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
    g_path = path;
    g_openedDuringSave = -1;
    FileIo io;
    io.pwrite = writeWhileAnotherProgramOpens;
    ASSERT_TRUE(SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, io).ok());
    EXPECT_EQ(g_openedDuringSave, 0);

    // The signal that told the save of that open did not end this program,
    // and is back to its default afterwards.
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGIO, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    const int after = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(after, 0);
    ::close(after);
}

// Another program truncating or growing the file in the middle of a save,
// at a moment the file calls below choose.
off_t g_sizeToSet = -1;
int g_pwrites = 0;

void resize()
{
    if (g_sizeToSet >= 0) {
        std::filesystem::resize_file(g_path, static_cast<std::uintmax_t>(g_sizeToSet));
        g_sizeToSet = -1;
    }
}

ssize_t readThenResize(int fd, void* buffer, std::size_t count, off_t offset)
{
    const ssize_t result = ::pread(fd, buffer, count, offset);
    if (offset == static_cast<off_t>(fileOffset(kFirstFieldPosition)))
        resize();
    return result;
}

ssize_t writeThenResize(int fd, const void* buffer, std::size_t count, off_t offset)
{
    ++g_pwrites;
    const ssize_t result = ::pwrite(fd, buffer, count, offset);
    resize();
    return result;
}

int syncThenResize(int fd)
{
    const int result = ::fsync(fd);
    resize();
    return result;
}

class SizeChanges : public OtherPrograms {
protected:
    void SetUp() override
    {
        OtherPrograms::SetUp();
        // The other program has the file open, so no write lease holds its
        // changes back until the save is done.
        m_otherProgramsFile = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(m_otherProgramsFile, 0);
        g_path = path;
        g_pwrites = 0;
        values.chkBow = true; // three stretches to write: bow, money, arrows
        values.txtArrows = "40";
        io.pread = readThenResize;
        io.pwrite = writeThenResize;
        io.fsync = syncThenResize;
    }

    // Saves while another program sets the file's size to `size`; the save
    // must say so, and leave the file no longer than that program made it.
    SavestateResult saveWhileResizing(off_t size)
    {
        g_sizeToSet = size;
        const FormValues edited = values;
        const SavestateResult result = SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, io);
        EXPECT_EQ(result.problem, SavestateProblem::SizeChanged) << result;
        EXPECT_EQ(result.path, path);
        EXPECT_EQ(values, edited);
        return result;
    }

    void TearDown() override { ::close(m_otherProgramsFile); }

    FileIo io;
    int m_otherProgramsFile = -1;
};

TEST_F(SizeChanges, TruncatedAfterReadingIsNotWritten)
{
    const SavestateResult result = saveWhileResizing(1000);
    EXPECT_EQ(g_pwrites, 0);
    EXPECT_FALSE(result.fileMayHaveChanged);
    EXPECT_EQ(test::readFile(path), Bytes(original.begin(), original.begin() + 1000));
}

TEST_F(SizeChanges, TruncatedBetweenWritesIsNotExtendedAndIsPutBack)
{
    io.pread = ::pread;
    const off_t cut = static_cast<off_t>(fileOffset(65380)); // after the bow, before the money
    const SavestateResult result = saveWhileResizing(cut);
    EXPECT_EQ(g_pwrites, 2); // the bow, then the bow put back
    EXPECT_TRUE(result.fileMayHaveChanged); // not by Tovik, but by the other program
    EXPECT_EQ(test::readFile(path), Bytes(original.begin(), original.begin() + cut));
}

TEST_F(SizeChanges, GrownBetweenWritesIsReported)
{
    io.pread = ::pread;
    const auto longer = static_cast<off_t>(original.size() + 4096);
    const SavestateResult result = saveWhileResizing(longer);
    EXPECT_TRUE(result.fileMayHaveChanged);
    Bytes expected = original;
    expected.resize(static_cast<std::size_t>(longer), 0);
    EXPECT_EQ(test::readFile(path), expected);
}

TEST_F(SizeChanges, TruncatedDuringTheSyncIsNotSaved)
{
    io.pread = ::pread;
    io.pwrite = ::pwrite;
    const SavestateResult result = saveWhileResizing(1000);
    EXPECT_TRUE(result.fileMayHaveChanged);
    EXPECT_EQ(fs::file_size(path), 1000u);
}

} // namespace
} // namespace tovik
