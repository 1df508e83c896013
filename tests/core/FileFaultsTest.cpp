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
        const Bytes before = fs::is_regular_file(path) ? test::readFile(path) : Bytes{};

        FormValues values = someValues();
        const SavestateResult loaded = LoadSavestate(path, values);
        EXPECT_EQ(loaded.problem, problem) << loaded.describe();
        EXPECT_EQ(values, someValues());

        const SavestateResult saved = SaveSavestate(path, values);
        EXPECT_EQ(saved.problem, problem) << saved.describe();
        EXPECT_EQ(values, someValues());

        for (const SavestateResult& result : {loaded, saved}) {
            EXPECT_EQ(result.path, path);
            EXPECT_NE(result.describe().find(path), std::string::npos) << result.describe();
            EXPECT_FALSE(result.reason.empty());
        }
        EXPECT_EQ(fs::exists(path), existed);
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(test::readFile(path), before);
        }
    }

    // A savestate of the test pattern, written at `path` and loaded.
    FormValues loadFresh(const std::string& path)
    {
        test::writeFile(path, test::patternBytes());
        FormValues values;
        const SavestateResult result = LoadSavestate(path, values);
        EXPECT_TRUE(result.ok()) << result.describe();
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
    expectRefused(path, SavestateProblem::NotARegularFile);
}

TEST_F(FileFaults, NamedPipeIsRefusedWithoutWaitingForAWriter)
{
    const std::string path = folder.file("pipe.zst");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    expectRefused(path, SavestateProblem::NotARegularFile);
}

TEST_F(FileFaults, FileTooShortToHoldEveryFieldIsNeitherReadNorExtended)
{
    for (std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{kLastFieldPosition - 1}}) {
        SCOPED_TRACE(size);
        const std::string path = folder.file("short.zst");
        test::writeFile(path, test::patternBytes(size));
        expectRefused(path, SavestateProblem::TooShort);
        EXPECT_EQ(fs::file_size(path), size);
    }
}

TEST_F(FileFaults, UnreadableFileIsRefused)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    const std::string path = folder.file("locked.zst");
    test::writeFile(path, test::patternBytes());
    fs::permissions(path, fs::perms::none);
    expectRefused(path, SavestateProblem::CannotOpen);
}

TEST_F(FileFaults, SaveRefusesAFileThatWentAwayOrShrankAfterLoading)
{
    const std::string path = folder.file("state.zst");
    FormValues values = loadFresh(path);
    values.chkCape = !values.chkCape;

    fs::remove(path);
    const FormValues edited = values;
    EXPECT_EQ(SaveSavestate(path, values).problem, SavestateProblem::CannotOpen);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(values, edited);

    const Bytes shorter = test::patternBytes(1000);
    test::writeFile(path, shorter);
    EXPECT_EQ(SaveSavestate(path, values).problem, SavestateProblem::TooShort);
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
    ASSERT_TRUE(LoadSavestate(path, values).ok());
    EXPECT_TRUE(values.chkCape);
    values.txtArrows = "30";
    ASSERT_TRUE(SaveSavestate(path, values).ok());
    Bytes after = test::readFile(path);
    EXPECT_EQ(byteAt(after, 65419), 30);
}

// Write failures, made on purpose through the file calls a save uses.
int g_pwritesBeforeFailure = 0;
int g_pwriteCalls = 0;

ssize_t failingPwrite(int fd, const void* buffer, std::size_t count, off_t offset)
{
    if (g_pwriteCalls++ == g_pwritesBeforeFailure) {
        errno = ENOSPC;
        return -1;
    }
    return ::pwrite(fd, buffer, count, offset);
}

ssize_t oneBytePwrite(int fd, const void* buffer, std::size_t, off_t offset)
{
    return ::pwrite(fd, buffer, 1, offset);
}

int failingFsync(int)
{
    errno = EIO;
    return -1;
}

TEST_F(FileFaults, FailedWriteIsReportedAndUndone)
{
    const std::string path = folder.file("state.zst");
    const Bytes before = test::patternBytes();
    for (int failAt : {0, 1, 2}) {
        SCOPED_TRACE(failAt);
        FormValues values = loadFresh(path);
        // Three stretches of changed bytes, so three writes.
        values.txtMoney = "-1";
        values.chkCape = !values.chkCape;
        values.txtArrows = "0";
        values.txtLift = "9";
        const FormValues edited = values;

        g_pwritesBeforeFailure = failAt;
        g_pwriteCalls = 0;
        FileIo io;
        io.pwrite = failingPwrite;
        const SavestateResult result = SaveSavestate(path, values, io);
        EXPECT_EQ(result.problem, SavestateProblem::CannotWrite);
        EXPECT_NE(result.describe().find("No space left on device"), std::string::npos) << result.describe();
        EXPECT_FALSE(result.fileMayHaveChanged);
        EXPECT_EQ(test::readFile(path), before);
        EXPECT_EQ(values, edited);
    }
}

TEST_F(FileFaults, FailedSyncIsNotReportedAsSaved)
{
    const std::string path = folder.file("state.zst");
    FormValues values = loadFresh(path);
    values.chkCape = !values.chkCape;
    const FormValues edited = values;
    FileIo io;
    io.fsync = failingFsync;
    const SavestateResult result = SaveSavestate(path, values, io);
    EXPECT_EQ(result.problem, SavestateProblem::CannotWrite);
    EXPECT_TRUE(result.fileMayHaveChanged);
    EXPECT_EQ(values, edited);
}

TEST_F(FileFaults, ShortWritesAreCarriedOn)
{
    const std::string path = folder.file("state.zst");
    FormValues values = loadFresh(path);
    values.txtMoney = "-2";
    FileIo io;
    io.pwrite = oneBytePwrite;
    ASSERT_TRUE(SaveSavestate(path, values, io).ok());
    Bytes after = test::readFile(path);
    EXPECT_EQ(byteAt(after, 65396), 0xFE);
    EXPECT_EQ(byteAt(after, 65397), 0xFF);
}

} // namespace
} // namespace tovik
