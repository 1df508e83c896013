// Files that cannot be loaded or saved: each is refused with a reason that
// names it, and neither the file nor the values change.
#include "FakeFileIo.h"
#include "GameFile.h"
#include "GameFiles.h"
#include "kinds/ZsnesSavestate.h"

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
    void expectRefused(const std::string& path, Problem problem, const FileIo& io = systemFileIo())
    {
        const bool existed = fs::exists(path);
        const bool regular = fs::is_regular_file(path);
        const Bytes before = regular ? test::readFile(path) : Bytes{};

        FormValues values = someValues();
        LoadedGame loaded;
        loaded.fieldBytes[0] = 1;
        const LoadedGame loadedBefore = loaded;
        const Outcome load = GameFile(path, io).loadGame(GameNumber{1}, values, loaded);
        EXPECT_EQ(load.problem, problem) << load;
        EXPECT_EQ(values, someValues());
        EXPECT_EQ(loaded, loadedBefore);

        // Refused for what the file is, before any question of who changed it.
        for (IfChangedSinceLoaded ifChanged : {IfChangedSinceLoaded::Refuse, IfChangedSinceLoaded::SaveAnyway}) {
            const Outcome save = GameFile(path, io).saveGame(values, loaded, ifChanged);
            EXPECT_EQ(save.problem, problem) << save;
            EXPECT_FALSE(save.fileMayHaveChanged);
            EXPECT_EQ(values, someValues());
            EXPECT_EQ(loaded, loadedBefore);
            EXPECT_EQ(save.path, path);
        }
        EXPECT_EQ(load.path, path);
        EXPECT_EQ(fs::exists(path), existed);
        if (regular) {
            EXPECT_EQ(test::readFile(path), before);
        }
    }

    // A savestate of the test pattern, written at `path` and loaded.
    FormValues loadFresh(const std::string& path, LoadedGame& loaded)
    {
        test::writeFile(path, test::savestateBytes());
        FormValues values;
        const Outcome result = GameFile(path).loadGame(GameNumber{1}, values, loaded);
        EXPECT_TRUE(result.ok()) << result;
        return values;
    }

    test::TemporaryFolder folder;
};

TEST_F(FileFaults, MissingFileIsNeitherCreatedNorLoaded)
{
    expectRefused(folder.file("missing.zst"), Problem::CannotOpen);
    expectRefused(folder.file("no-such-folder/state.zst"), Problem::CannotOpen);
    expectRefused("", Problem::CannotOpen);
}

TEST_F(FileFaults, FolderIsRefused)
{
    const std::string path = folder.file("a folder.zst");
    fs::create_directory(path);
    expectRefused(path, Problem::IsAFolder);
}

TEST_F(FileFaults, NamedPipeIsRefusedWithoutWaitingForAWriter)
{
    const std::string path = folder.file("pipe.zst");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    expectRefused(path, Problem::NotARegularFile);
}

TEST_F(FileFaults, FileThatIsNotAZsnesSavestateIsRefused)
{
    Bytes lowerCase = test::savestateBytes();
    lowerCase[0] = 'z';
    Bytes noVersionMark = test::savestateBytes();
    noVersionMark[zsnes::kSignature.size() - 1] = ' ';
    Bytes signatureLate = test::patternBytes(test::kSavestateSize);
    const Bytes start = test::savestateStart();
    std::copy(start.begin(), start.end(), signatureLate.begin() + 1);
    const Bytes program = test::patternBytes(300 * 1024);
    const Bytes justTheSignature(zsnes::kSignature.begin(), zsnes::kSignature.end() - 1);

    for (const Bytes& bytes : {program, lowerCase, noVersionMark, signatureLate, justTheSignature, Bytes{}}) {
        SCOPED_TRACE(bytes.size());
        const std::string path = folder.file("program.zst");
        test::writeFile(path, bytes);
        expectRefused(path, Problem::UnknownKind);
    }
}

TEST_F(FileFaults, SavestateTooShortToHoldEveryFieldIsNeitherReadNorExtended)
{
    for (std::size_t size : {zsnes::kSignature.size(), std::size_t{100}, std::size_t{test::kLastFieldPosition - 1}}) {
        SCOPED_TRACE(size);
        const std::string path = folder.file("short.zst");
        test::writeFile(path, test::savestateBytes(size));
        expectRefused(path, Problem::TooShort);
        EXPECT_EQ(fs::file_size(path), size);
    }
}

// The system's refusal comes through the file layer, so that the test runs
// alike for root, whom permission bits do not stop.
TEST_F(FileFaults, UnreadableFileIsRefused)
{
    const std::string path = folder.file("locked.zst");
    test::writeFile(path, test::savestateBytes());
    test::FakeFileIo io;
    io.failOpen = {1, EACCES, true};
    expectRefused(path, Problem::CannotOpen, io);
    EXPECT_EQ(test::readFile(path), test::savestateBytes());
}

TEST_F(FileFaults, SaveRefusesAFileThatWentAwayOrShrankAfterLoading)
{
    const std::string path = folder.file("state.zst");
    LoadedGame loaded;
    FormValues values = loadFresh(path, loaded);
    values.chkCape = !values.chkCape;

    fs::remove(path);
    const FormValues edited = values;
    EXPECT_EQ(GameFile(path).saveGame(values, loaded).problem, Problem::CannotOpen);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(values, edited);

    const Bytes shorter = test::savestateBytes(1000);
    test::writeFile(path, shorter);
    EXPECT_EQ(GameFile(path).saveGame(values, loaded, IfChangedSinceLoaded::SaveAnyway).problem,
              Problem::TooShort);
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
    LoadedGame loaded;
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
    EXPECT_TRUE(values.chkCape);
    values.txtArrows = "30";
    ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
    Bytes after = test::readFile(path);
    EXPECT_EQ(byteAt(after, 65419), 30);
}

class WriteFaults : public FileFaults {
protected:

    // A savestate whose field bytes are all 0, loaded, then edited so that
    // a save writes the span from the cape through the money to the arrows.
    FormValues loadAndEditThreeStretches(LoadedGame& loaded)
    {
        test::writeFile(path, test::savestateWith(FieldBytes{}));
        FormValues values;
        EXPECT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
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
    test::FakeFileIo io;
};

TEST_F(WriteFaults, FailedWriteIsReportedAndOnlyWhatWasWrittenIsPutBack)
{
    for (int failAt : {0, 1, 2}) {
        SCOPED_TRACE(failAt);
        io = {};
        LoadedGame loaded;
        FormValues values = loadAndEditThreeStretches(loaded);
        const FormValues edited = values;
        const LoadedGame loadedBefore = loaded;

        io.oneByteAtATime = true;
        io.failWrite = {failAt + 1, ENOSPC};
        const Outcome result = GameFile(path, io).saveGame(values, loaded);
        EXPECT_EQ(result.problem, Problem::CannotWrite);
        EXPECT_EQ(result.error, ENOSPC);
        EXPECT_FALSE(result.fileMayHaveChanged);
        EXPECT_EQ(test::readFile(path), test::savestateWith(FieldBytes{}));
        EXPECT_EQ(values, edited);
        EXPECT_EQ(loaded, loadedBefore);
        // The bytes written before the failure, the failed write, and one
        // write to put back each byte; a sync only when something was written.
        EXPECT_EQ(io.writes, 2 * failAt + 1);
        EXPECT_EQ(io.syncs, failAt > 0 ? 1 : 0);
    }
}

TEST_F(WriteFaults, WriteThatStopsHalfwayPutsBackOnlyTheByteItWrote)
{
    LoadedGame loaded;
    FormValues values = loadAndEditThreeStretches(loaded);
    io.oneByteAtATime = true;
    io.failWrite = {2, ENOSPC}; // the span's first byte, the cape's, is written, its second is not
    const Outcome result = GameFile(path, io).saveGame(values, loaded);
    EXPECT_EQ(result.problem, Problem::CannotWrite);
    EXPECT_FALSE(result.fileMayHaveChanged);
    EXPECT_EQ(test::readFile(path), test::savestateWith(FieldBytes{}));
    EXPECT_EQ(io.writes, 3);
    EXPECT_EQ(io.bytesWritten, 2u); // the cape's byte, then the old one back
}

TEST_F(WriteFaults, UndoThatFailsSaysTheFileMayHaveChangedAndTheNextSaveFinishesTheJob)
{
    LoadedGame loaded;
    FormValues values = loadAndEditThreeStretches(loaded);
    const FormValues edited = values;
    io.oneByteAtATime = true;
    io.failWrite = {2, ENOSPC, true}; // the cape is written; nothing after it is
    const Outcome result = GameFile(path, io).saveGame(values, loaded);
    EXPECT_EQ(result.problem, Problem::CannotWrite);
    EXPECT_TRUE(result.fileMayHaveChanged);
    EXPECT_EQ(values, edited);
    // What this program wrote is not another program's change: the next save does not ask.
    EXPECT_EQ(loaded.fieldBytes, test::fieldBytesOf(test::readFile(path)));

    io = {};
    ASSERT_TRUE(GameFile(path, io).saveGame(values, loaded).ok());
    EXPECT_EQ(test::readFile(path), fileAfterEdits());
}

TEST_F(WriteFaults, SaveIsSyncedEvenWhenNoByteChanges)
{
    test::writeFile(path, test::savestateWith(FieldBytes{}));
    FormValues values;
    LoadedGame loaded;
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
    ASSERT_TRUE(GameFile(path, io).saveGame(values, loaded).ok());
    EXPECT_EQ(io.writes, 0);
    EXPECT_EQ(io.syncs, 1);

    io.failSync = {1, EIO, true};
    const Outcome result = GameFile(path, io).saveGame(values, loaded);
    EXPECT_EQ(result.problem, Problem::CannotSync);
    EXPECT_EQ(result.error, EIO);
    EXPECT_FALSE(result.fileMayHaveChanged); // nothing was written
}

TEST_F(WriteFaults, FailedSyncIsNotSavedAndTheNextSaveWritesTheWholeSaveBlockAgain)
{
    LoadedGame loaded;
    FormValues values = loadAndEditThreeStretches(loaded);
    const FormValues edited = values;
    io.failSync = {1, EIO, true};
    const Outcome result = GameFile(path, io).saveGame(values, loaded);
    EXPECT_EQ(result.problem, Problem::CannotSync);
    EXPECT_EQ(result.error, EIO);
    EXPECT_TRUE(result.fileMayHaveChanged);
    EXPECT_EQ(values, edited);
    EXPECT_TRUE(loaded.unsynced);

    // The file reads back as written, but may never reach the disk unless
    // the bytes are written again before the next sync.
    io = {};
    ASSERT_TRUE(GameFile(path, io).saveGame(values, loaded).ok());
    EXPECT_EQ(io.bytesWritten, kSaveBlockSize); // a save owns the game's whole save block
    EXPECT_EQ(io.syncs, 1);
    EXPECT_FALSE(loaded.unsynced);
    EXPECT_EQ(test::readFile(path), fileAfterEdits());

    io = {};
    ASSERT_TRUE(GameFile(path, io).saveGame(values, loaded).ok());
    EXPECT_EQ(io.bytesWritten, 0u);
}

TEST_F(WriteFaults, ShortWritesAreCarriedOn)
{
    LoadedGame loaded;
    FormValues values = loadAndEditThreeStretches(loaded);
    io.oneByteAtATime = true;
    ASSERT_TRUE(GameFile(path, io).saveGame(values, loaded).ok());
    EXPECT_EQ(test::readFile(path), fileAfterEdits());
}

} // namespace
} // namespace tovik
