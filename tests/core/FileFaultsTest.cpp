// Files that cannot be loaded or saved: each is refused with a reason that
// names it, and neither the file nor the values change.
#include "Savestate.h"
#include "SavestateFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace tovik {
namespace {

using test::byteAt;
using test::Bytes;
namespace fs = std::filesystem;

FormValues someValues()
{
    FormValues values;
    values.txtMoney = "123";
    values.txtLift = "9";
    values.chkCape = true;
    values.cboBottle[1] = 4;
    return values;
}

class FileFaults : public testing::Test {
protected:
    // Both a load and a save of `path` must fail with `problem`, naming the
    // file, changing neither the values nor whatever is at `path`.
    void expectRefused(const std::string& path, SavestateProblem problem)
    {
        const bool existed = fs::exists(path);
        // An unreadable file's bytes are for its test to check once it can.
        const bool readable = fs::is_regular_file(path) && ::access(path.c_str(), R_OK) == 0;
        const Bytes before = readable ? test::readFile(path) : Bytes{};

        FormValues values = someValues();
        LoadedFile loaded;
        loaded.fieldBytes[0] = 1;
        const LoadedFile loadedBefore = loaded;
        const SavestateResult load = LoadSavestate(path, 0, values, loaded);
        EXPECT_EQ(load.problem, problem) << load;
        EXPECT_EQ(values, someValues());
        EXPECT_EQ(loaded, loadedBefore);

        // Refused for what the file is, before any question of who changed it.
        for (IfChangedSinceLoaded ifChanged : {IfChangedSinceLoaded::Refuse, IfChangedSinceLoaded::SaveAnyway}) {
            const SavestateResult save = SaveSavestate(path, values, loaded, ifChanged);
            EXPECT_EQ(save.problem, problem) << save;
            EXPECT_FALSE(save.fileMayHaveChanged);
            EXPECT_EQ(values, someValues());
            EXPECT_EQ(loaded, loadedBefore);
            EXPECT_EQ(save.path, path);
        }
        EXPECT_EQ(load.path, path);
        EXPECT_EQ(fs::exists(path), existed);
        if (readable) {
            EXPECT_EQ(test::readFile(path), before);
        }
    }

    // A savestate of the test pattern, written at `path` and loaded.
    FormValues loadFresh(const std::string& path, LoadedFile& loaded)
    {
        test::writeFile(path, test::savestateBytes());
        FormValues values;
        const SavestateResult result = LoadSavestate(path, 0, values, loaded);
        EXPECT_TRUE(result.ok()) << result;
        return values;
    }

    test::TemporaryFolder folder;
};

TEST_F(FileFaults, MissingFileIsNeitherCreatedNorLoaded)
{
    expectRefused(folder.file("missing.zst"), SavestateProblem::CannotOpen);
    expectRefused(folder.file("no-such-folder/state.zst"), SavestateProblem::CannotOpen);
    expectRefused("", SavestateProblem::CannotOpen);
}

TEST_F(FileFaults, FolderIsRefused)
{
    const std::string path = folder.file("a folder.zst");
    fs::create_directory(path);
    expectRefused(path, SavestateProblem::IsAFolder);
}

TEST_F(FileFaults, NamedPipeIsRefusedWithoutWaitingForAWriter)
{
    const std::string path = folder.file("pipe.zst");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    expectRefused(path, SavestateProblem::NotARegularFile);
}

TEST_F(FileFaults, FileThatIsNotAZsnesSavestateIsRefused)
{
    Bytes lowerCase = test::savestateBytes();
    lowerCase[0] = 'z';
    Bytes noVersionMark = test::savestateBytes();
    noVersionMark[kSavestateSignature.size() - 1] = ' ';
    Bytes signatureLate = test::patternBytes();
    const Bytes start = test::savestateStart();
    std::copy(start.begin(), start.end(), signatureLate.begin() + 1);
    const Bytes program = test::patternBytes(300 * 1024);
    const Bytes justTheSignature(kSavestateSignature.begin(), kSavestateSignature.end() - 1);

    for (const Bytes& bytes : {program, lowerCase, noVersionMark, signatureLate, justTheSignature, Bytes{}}) {
        SCOPED_TRACE(bytes.size());
        const std::string path = folder.file("program.zst");
        test::writeFile(path, bytes);
        expectRefused(path, SavestateProblem::UnknownKind);
    }
}

TEST_F(FileFaults, SavestateTooShortToHoldEveryFieldIsNeitherReadNorExtended)
{
    for (std::size_t size : {kSavestateSignature.size(), std::size_t{100}, std::size_t{kLastFieldPosition - 1}}) {
        SCOPED_TRACE(size);
        const std::string path = folder.file("short.zst");
        test::writeFile(path, test::savestateBytes(size));
        expectRefused(path, SavestateProblem::TooShort);
        EXPECT_EQ(fs::file_size(path), size);
    }
}

TEST_F(FileFaults, UnreadableFileIsRefused)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    const std::string path = folder.file("locked.zst");
    test::writeFile(path, test::savestateBytes());
    fs::permissions(path, fs::perms::none);
    expectRefused(path, SavestateProblem::CannotOpen);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::none);
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_EQ(test::readFile(path), test::savestateBytes());
}

TEST_F(FileFaults, SaveRefusesAFileThatWentAwayOrShrankAfterLoading)
{
    const std::string path = folder.file("state.zst");
    LoadedFile loaded;
    FormValues values = loadFresh(path, loaded);
    values.chkCape = !values.chkCape;

    fs::remove(path);
    const FormValues edited = values;
    EXPECT_EQ(SaveSavestate(path, values, loaded).problem, SavestateProblem::CannotOpen);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(values, edited);

    const Bytes shorter = test::savestateBytes(1000);
    test::writeFile(path, shorter);
    EXPECT_EQ(SaveSavestate(path, values, loaded, IfChangedSinceLoaded::SaveAnyway).problem,
              SavestateProblem::TooShort);
    EXPECT_EQ(test::readFile(path), shorter);
    EXPECT_EQ(values, edited);
}

TEST_F(FileFaults, PathWithSpacesAndNonAsciiLettersWorks)
{
    const std::string subfolder = folder.file("Sauvegardes d'été");
    fs::create_directory(subfolder);
    const std::string path = subfolder + "/Zelda – Link ö 1.zst";
    FieldBytes fieldBytes{};
    byteAt(fieldBytes, 65382) = 1;
    test::writeFile(path, test::savestateWith(fieldBytes));

    FormValues values;
    LoadedFile loaded;
    ASSERT_TRUE(LoadSavestate(path, 0, values, loaded).ok());
    EXPECT_TRUE(values.chkCape);
    values.txtArrows = "30";
    ASSERT_TRUE(SaveSavestate(path, values, loaded).ok());
    Bytes after = test::readFile(path);
    EXPECT_EQ(byteAt(after, 65419), 30);
}

// The file calls of a save, counted, and made to fail on purpose.
struct FileCalls {
    int pwrites = 0;
    std::size_t bytesWritten = 0;
    int fsyncs = 0;
    int firstFailingPwrite = -1; // this call and the next failingPwrites - 1 fail with ENOSPC
    int failingPwrites = 1;
    bool oneByteAtATime = false;
    bool failFsync = false;
};
FileCalls g_calls;

ssize_t countedPwrite(int fd, const void* buffer, std::size_t count, off_t offset)
{
    const int call = g_calls.pwrites++;
    if (call >= g_calls.firstFailingPwrite && call < g_calls.firstFailingPwrite + g_calls.failingPwrites) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = ::pwrite(fd, buffer, g_calls.oneByteAtATime ? 1 : count, offset);
    if (written > 0)
        g_calls.bytesWritten += static_cast<std::size_t>(written);
    return written;
}

int countedFsync(int fd)
{
    ++g_calls.fsyncs;
    if (g_calls.failFsync) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

FileIo countedIo()
{
    FileIo io;
    io.pwrite = countedPwrite;
    io.fsync = countedFsync;
    return io;
}

class WriteFaults : public FileFaults {
protected:
    void SetUp() override { g_calls = {}; }

    // A savestate whose field bytes are all 0, loaded, then edited so that
    // a save writes three stretches: the money, the cape and the arrows.
    FormValues loadAndEditThreeStretches(LoadedFile& loaded)
    {
        test::writeFile(path, test::savestateWith(FieldBytes{}));
        FormValues values;
        EXPECT_TRUE(LoadSavestate(path, 0, values, loaded).ok());
        values.txtMoney = "-2";
        values.chkCape = true;
        values.txtArrows = "9";
        return values;
    }

    Bytes fileAfterEdits() const
    {
        Bytes bytes = test::savestateWith(FieldBytes{});
        byteAt(bytes, 65396) = 0xFE;
        byteAt(bytes, 65397) = 0xFF;
        byteAt(bytes, 65382) = 1;
        byteAt(bytes, 65419) = 9;
        return bytes;
    }

    const std::string path = folder.file("state.zst");
};

TEST_F(WriteFaults, FailedWriteIsReportedAndOnlyWhatWasWrittenIsPutBack)
{
    for (int failAt : {0, 1, 2}) {
        SCOPED_TRACE(failAt);
        g_calls = {};
        LoadedFile loaded;
        FormValues values = loadAndEditThreeStretches(loaded);
        const FormValues edited = values;
        const LoadedFile loadedBefore = loaded;

        g_calls.firstFailingPwrite = failAt;
        const SavestateResult result = SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, countedIo());
        EXPECT_EQ(result.problem, SavestateProblem::CannotWrite);
        EXPECT_EQ(result.error, ENOSPC);
        EXPECT_FALSE(result.fileMayHaveChanged);
        EXPECT_EQ(test::readFile(path), test::savestateWith(FieldBytes{}));
        EXPECT_EQ(values, edited);
        EXPECT_EQ(loaded, loadedBefore);
        // The writes before the failure, the failed one, and one to put back
        // each earlier write; a sync only when something was written.
        EXPECT_EQ(g_calls.pwrites, 2 * failAt + 1);
        EXPECT_EQ(g_calls.fsyncs, failAt > 0 ? 1 : 0);
    }
}

TEST_F(WriteFaults, WriteThatStopsHalfwayPutsBackOnlyTheByteItWrote)
{
    LoadedFile loaded;
    FormValues values = loadAndEditThreeStretches(loaded);
    g_calls.oneByteAtATime = true;
    g_calls.firstFailingPwrite = 1; // the money's first byte is written, its second is not
    const SavestateResult result = SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, countedIo());
    EXPECT_EQ(result.problem, SavestateProblem::CannotWrite);
    EXPECT_FALSE(result.fileMayHaveChanged);
    EXPECT_EQ(test::readFile(path), test::savestateWith(FieldBytes{}));
    EXPECT_EQ(g_calls.pwrites, 3);
    EXPECT_EQ(g_calls.bytesWritten, 2u); // the money's low byte, then the old one back
}

TEST_F(WriteFaults, UndoThatFailsSaysTheFileMayHaveChangedAndTheNextSaveFinishesTheJob)
{
    LoadedFile loaded;
    FormValues values = loadAndEditThreeStretches(loaded);
    const FormValues edited = values;
    g_calls.firstFailingPwrite = 1; // the money is written; nothing after it is
    g_calls.failingPwrites = 100;
    const SavestateResult result = SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, countedIo());
    EXPECT_EQ(result.problem, SavestateProblem::CannotWrite);
    EXPECT_TRUE(result.fileMayHaveChanged);
    EXPECT_EQ(values, edited);
    // What this program wrote is not another program's change: the next save does not ask.
    EXPECT_EQ(loaded.fieldBytes, test::fieldBytesOf(test::readFile(path)));

    g_calls = {};
    ASSERT_TRUE(SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, countedIo()).ok());
    EXPECT_EQ(test::readFile(path), fileAfterEdits());
}

TEST_F(WriteFaults, SaveIsSyncedEvenWhenNoByteChanges)
{
    test::writeFile(path, test::savestateWith(FieldBytes{}));
    FormValues values;
    LoadedFile loaded;
    ASSERT_TRUE(LoadSavestate(path, 0, values, loaded).ok());
    ASSERT_TRUE(SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, countedIo()).ok());
    EXPECT_EQ(g_calls.pwrites, 0);
    EXPECT_EQ(g_calls.fsyncs, 1);

    g_calls.failFsync = true;
    const SavestateResult result = SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, countedIo());
    EXPECT_EQ(result.problem, SavestateProblem::CannotSync);
    EXPECT_EQ(result.error, EIO);
    EXPECT_FALSE(result.fileMayHaveChanged); // nothing was written
}

TEST_F(WriteFaults, FailedSyncIsNotSavedAndTheNextSaveWritesEveryFieldByteAgain)
{
    LoadedFile loaded;
    FormValues values = loadAndEditThreeStretches(loaded);
    const FormValues edited = values;
    g_calls.failFsync = true;
    const SavestateResult result = SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, countedIo());
    EXPECT_EQ(result.problem, SavestateProblem::CannotSync);
    EXPECT_EQ(result.error, EIO);
    EXPECT_TRUE(result.fileMayHaveChanged);
    EXPECT_EQ(values, edited);
    EXPECT_TRUE(loaded.unsynced);

    // The file reads back as written, but may never reach the disk unless
    // the bytes are written again before the next sync.
    g_calls = {};
    ASSERT_TRUE(SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, countedIo()).ok());
    EXPECT_EQ(g_calls.bytesWritten, kFieldByteCount);
    EXPECT_EQ(g_calls.fsyncs, 1);
    EXPECT_FALSE(loaded.unsynced);
    EXPECT_EQ(test::readFile(path), fileAfterEdits());

    g_calls = {};
    ASSERT_TRUE(SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, countedIo()).ok());
    EXPECT_EQ(g_calls.bytesWritten, 0u);
}

TEST_F(WriteFaults, ShortWritesAreCarriedOn)
{
    LoadedFile loaded;
    FormValues values = loadAndEditThreeStretches(loaded);
    g_calls.oneByteAtATime = true;
    ASSERT_TRUE(SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, countedIo()).ok());
    EXPECT_EQ(test::readFile(path), fileAfterEdits());
}

} // namespace
} // namespace tovik
