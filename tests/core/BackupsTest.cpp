// Copies of the player's files kept before the first save after each load:
// made and synced before anything is written, a save refused when its copy
// cannot be made, listed newest first, pruned, and put back by a restore
// that keeps a copy of what it replaces.
#include "EmulatorStates.h"
#include "FakeFileIo.h"
#include "filesystem/Backups.h"
#include "GameFile.h"
#include "GameFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace tovik {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

FieldBytes player() { return test::game({.money = 500, .arrows = 30, .silverBow = true}); }

class Backups : public testing::Test {
protected:
    std::vector<Bytes> copies() const
    {
        std::vector<Bytes> found;
        for (const Backup& backup : store.list(path))
            found.push_back(test::readFile(backup.path));
        return found;
    }

    // Loads the file and saves `money` rupees, keeping copies in the store.
    Outcome saveMoney(const std::string& money, const FileIo& io = systemFileIo())
    {
        values.txtMoney = money;
        return GameFile(path, io, &store).saveGame(values, loaded);
    }

    void load() { ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok()); }

    test::TemporaryFolder folder;
    const std::string path = folder.file("zelda.zst");
    BackupStore store{folder.file("data/tovik/backups")};
    FormValues values;
    LoadedGame loaded;
};

// One copy a load, of the file as the load found it, whatever the kind.
TEST_F(Backups, TheFirstSaveAfterEachLoadKeepsTheFileAsItWas)
{
    const Bytes kinds[] = {
        test::savestateWith(player()),
        test::gzipped(test::snes9xState(player())),
        test::batterySave({player(), std::nullopt, std::nullopt}),
    };
    for (const Bytes& original : kinds) {
        SCOPED_TRACE(original.size());
        fs::remove_all(store.folder());
        test::writeFile(path, original);
        load();
        ASSERT_TRUE(saveMoney("600").ok());
        ASSERT_TRUE(saveMoney("700").ok());
        EXPECT_EQ(copies(), std::vector<Bytes>{original});
        const Bytes atSecondLoad = test::readFile(path);

        load();
        ASSERT_TRUE(saveMoney("800").ok());
        EXPECT_EQ(copies(), (std::vector<Bytes>{atSecondLoad, original})); // the newest first
        struct stat status {};
        ASSERT_EQ(::stat(store.folder().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
}

// A copy that cannot be made refuses the save before anything is written,
// with the reason and the folder, and leaves no part of a copy.
TEST_F(Backups, ASaveWhoseCopyCannotBeMadeWritesNothing)
{
    const Bytes original = test::savestateWith(player());
    test::writeFile(path, original);
    load();
    struct Case {
        const char* name;
        void (*fail)(test::FakeFileIo&);
        int error;
    };
    const Case cases[] = {
        {"the disk is full", [](test::FakeFileIo& io) { io.failWrite = {1, ENOSPC}; }, ENOSPC},
        {"the copy does not sync", [](test::FakeFileIo& io) { io.failSync = {1, EIO}; }, EIO},
        {"the file cannot be read",
         [](test::FakeFileIo& io) {
             // Its first read for the copy, once the copy is open: the save's second open.
             io.afterCall = [&io](test::FileCall call, int) {
                 if (call == test::FileCall::Open && io.opens == 2)
                     io.failRead = {io.reads + 1, EIO};
             };
         },
         EIO},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::FakeFileIo io;
        row.fail(io);
        const FormValues edited = values;
        const Outcome result = GameFile(path, io, &store).saveGame(values, loaded);
        EXPECT_EQ(result.problem, Problem::CannotBackUp) << result;
        EXPECT_EQ(result.error, row.error);
        EXPECT_EQ(result.backupFolder, store.folder());
        EXPECT_FALSE(result.fileMayHaveChanged);
        EXPECT_EQ(values, edited);
        EXPECT_EQ(test::readFile(path), original);
        EXPECT_TRUE(store.list(path).empty());
        for (const fs::directory_entry& entry : fs::directory_iterator(store.folder()))
            ADD_FAILURE() << "left behind: " << entry.path();
    }
}

// The newest copies of each file stay, and the total stays within its bound.
TEST_F(Backups, OldCopiesArePruned)
{
    const BackupStore small(store.folder(), {.perFile = 3, .totalBytes = 5 * test::kSavestateSize});
    const std::string other = folder.file("other.zst");
    for (const std::string& file : {path, other}) {
        test::writeFile(file, test::savestateWith(player()));
        for (int load = 0; load < 5; ++load) {
            LoadedGame seen;
            ASSERT_TRUE(GameFile(file).loadGame(GameNumber{1}, values, seen).ok());
            values.txtMoney = std::to_string(100 * file.size() + load);
            ASSERT_TRUE(GameFile(file, systemFileIo(), &small).saveGame(values, seen).ok());
        }
    }
    const std::vector<Backup> mine = small.list(path);
    const std::vector<Backup> others = small.list(other);
    EXPECT_EQ(others.size(), 3u);
    EXPECT_EQ(mine.size(), 2u); // the oldest of all went for the total
    ASSERT_FALSE(mine.empty());
    for (std::size_t i = 1; i < mine.size(); ++i)
        EXPECT_GT(mine[i - 1].madeAt, mine[i].madeAt);
    // Files of one name in other folders keep copies of their own.
    fs::create_directory(folder.file("elsewhere"));
    EXPECT_TRUE(small.list(folder.file("elsewhere/zelda.zst")).empty());
}

// A restore puts a copy's bytes back, after keeping a copy of the file as it
// is, so that a restore can be undone too.
TEST_F(Backups, RestoreKeepsACopyOfWhatItReplaces)
{
    const Bytes original = test::gzipped(test::snes9xState(player()));
    test::writeFile(path, original);
    load();
    ASSERT_TRUE(saveMoney("999").ok());
    const Bytes saved = test::readFile(path);
    ASSERT_EQ(store.list(path).size(), 1u);

    ASSERT_TRUE(GameFile(path, systemFileIo(), &store).restore(store.list(path)[0].path).ok());
    EXPECT_EQ(test::readFile(path), original);
    const std::vector<Bytes> now = copies();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], saved);
}

TEST_F(Backups, RestoreRefusesACopyThatIsNoGameFile)
{
    test::writeFile(path, test::savestateWith(player()));
    const std::string notAGame = folder.file("notes.txt");
    test::writeFile(notAGame, Bytes(100, 'x'));
    const Outcome result = GameFile(path, systemFileIo(), &store).restore(notAGame);
    EXPECT_EQ(result.problem, Problem::UnknownKind);
    EXPECT_EQ(result.path, notAGame);
    EXPECT_EQ(test::readFile(path), test::savestateWith(player()));
    EXPECT_TRUE(store.list(path).empty());
}

TEST(BackupFolder, FollowsTheDataHomeOrTheHomeFolder)
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string savedData = data ? data : "";
    const std::string savedHome = home ? home : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(defaultBackupFolder(), "/data/home/tovik/backups");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(defaultBackupFolder(), "/home/player/.local/share/tovik/backups");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(defaultBackupFolder(), "/home/player/.local/share/tovik/backups");
    data ? ::setenv("XDG_DATA_HOME", savedData.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    home ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}

} // namespace
} // namespace tovik
