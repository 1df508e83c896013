// Replacing a file whole, as kinds that encode their file anew save: the old
// file is whole until the rename and the new one after it; its permissions
// stay; a link is followed; no failure leaves the new file behind or touches
// the old one.
#include "FakeFileIo.h"
#include "GameFiles.h"
#include "ReplaceWhole.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace tovik {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

class ReplaceWhole : public testing::Test {
protected:
    // The names in the folder, so that a file left behind shows.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.path()))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    test::TemporaryFolder folder;
    const std::string path = folder.file("state.gz");
    const Bytes before = test::patternBytes(5000);
    const Bytes after = test::patternBytes(7001);
};

TEST_F(ReplaceWhole, WritesTheNewFileAndKeepsThePermissions)
{
    test::writeFile(path, before);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    struct stat old {};
    ASSERT_EQ(::stat(path.c_str(), &old), 0);

    test::FakeFileIo io;
    const Replacement replacement = replaceWhole(path, after, io);
    ASSERT_TRUE(replacement.outcome.ok()) << replacement.outcome;
    EXPECT_TRUE(replacement.replaced);
    EXPECT_EQ(test::readFile(path), after);
    struct stat now {};
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode & 07777, 0640u);
    EXPECT_EQ(now.st_ino, replacement.inode);
    EXPECT_NE(now.st_ino, old.st_ino);
    EXPECT_EQ(names(), std::vector<std::string>{"state.gz"});
    EXPECT_EQ(io.syncs, 2); // the new file, then the folder
    EXPECT_EQ(io.renames, 1);
}

TEST_F(ReplaceWhole, ReplacesTheFileALinkNamesAndKeepsTheLink)
{
    fs::create_directory(folder.file("saves"));
    const std::string target = folder.file("saves/real.gz");
    test::writeFile(target, before);
    fs::create_symlink("saves/real.gz", path);

    const Replacement replacement = replaceWhole(path, after, systemFileIo());
    ASSERT_TRUE(replacement.outcome.ok()) << replacement.outcome;
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), "saves/real.gz");
    EXPECT_EQ(test::readFile(target), after);
}

// Each call of the replacement fails in turn: before the rename the old file
// stays exactly as it was and nothing is left beside it.
TEST_F(ReplaceWhole, AFailureBeforeTheRenameLeavesTheOldFileAndNothingElse)
{
    struct Case {
        const char* name;
        void (*fail)(test::FakeFileIo&);
        Problem problem;
    };
    const Case cases[] = {
        {"the new file cannot be made", [](test::FakeFileIo& io) { io.failOpen = {1, EACCES}; }, Problem::CannotWrite},
        {"the disk is full", [](test::FakeFileIo& io) { io.failWrite = {1, ENOSPC}; }, Problem::CannotWrite},
        {"a write stops halfway",
         [](test::FakeFileIo& io) {
             io.oneByteAtATime = true;
             io.failWrite = {3, EIO};
         },
         Problem::CannotWrite},
        {"the new file does not sync", [](test::FakeFileIo& io) { io.failSync = {1, EIO}; }, Problem::CannotSync},
        {"the rename fails", [](test::FakeFileIo& io) { io.failRename = {1, EXDEV}; }, Problem::CannotWrite},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::writeFile(path, before);
        test::FakeFileIo io;
        row.fail(io);
        const Replacement replacement = replaceWhole(path, after, io);
        EXPECT_EQ(replacement.outcome.problem, row.problem) << replacement.outcome;
        EXPECT_FALSE(replacement.replaced);
        EXPECT_FALSE(replacement.outcome.fileMayHaveChanged);
        EXPECT_EQ(test::readFile(path), before);
        EXPECT_EQ(names(), std::vector<std::string>{"state.gz"});
    }
}

// After the rename the new file is in place; a folder that does not sync
// may lose the rename, so the file may or may not be the new one.
TEST_F(ReplaceWhole, AFolderThatDoesNotSyncIsReported)
{
    test::writeFile(path, before);
    test::FakeFileIo io;
    io.failSync = {2, EIO};
    const Replacement replacement = replaceWhole(path, after, io);
    EXPECT_EQ(replacement.outcome.problem, Problem::CannotSync);
    EXPECT_TRUE(replacement.outcome.fileMayHaveChanged);
    EXPECT_TRUE(replacement.replaced);
    EXPECT_EQ(test::readFile(path), after);
}

TEST_F(ReplaceWhole, AMissingFileIsNotCreated)
{
    const Replacement replacement = replaceWhole(path, after, systemFileIo());
    EXPECT_EQ(replacement.outcome.problem, Problem::CannotOpen);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(names().empty());
}

} // namespace
} // namespace tovik
