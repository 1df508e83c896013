// Replacing a file whole, as kinds that encode their file anew save: the old
// file is whole until the rename and the new one after it; its permissions
// stay; a link is followed; no failure leaves the new file behind or touches
// the old one.
#include "FakeFileIo.h"
#include "filesystem/FileDescriptor.h"
#include "filesystem/ReplaceWhole.h"
#include "GameFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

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

// An access list as the system keeps it: version 2, then entries of a tag,
// permissions and an id, in the order of their tags.
Bytes accessList()
{
    Bytes list{2, 0, 0, 0};
    const auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
        for (int shift = 0; shift < 16; shift += 8)
            list.push_back(static_cast<std::uint8_t>(tag >> shift));
        for (int shift = 0; shift < 16; shift += 8)
            list.push_back(static_cast<std::uint8_t>(permissions >> shift));
        for (int shift = 0; shift < 32; shift += 8)
            list.push_back(static_cast<std::uint8_t>(id >> shift));
    };
    entry(0x01, 6, 0xFFFFFFFF); // the owner: rw
    entry(0x02, 4, 4242);       // user 4242: r
    entry(0x04, 4, 0xFFFFFFFF); // the group: r
    entry(0x10, 4, 0xFFFFFFFF); // the mask: r
    entry(0x20, 0, 0xFFFFFFFF); // others: nothing
    return list;
}

Bytes attribute(const std::string& path, const char* name)
{
    Bytes value(256);
    const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
    value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    return value;
}

TEST_F(ReplaceWhole, KeepsTheSetGroupIdBitTheAttributesAndTheAccessList)
{
    test::writeFile(path, before);
    ASSERT_EQ(::chmod(path.c_str(), 02640), 0);
    const std::string note = "a note of the player's";
    if (::setxattr(path.c_str(), "user.note", note.data(), note.size(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no extended attributes";
    const Bytes list = accessList();
    ASSERT_EQ(::setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0), 0);
    struct stat old {};
    ASSERT_EQ(::stat(path.c_str(), &old), 0);

    const Replacement replacement = replaceWhole(path, after, systemFileIo());
    ASSERT_TRUE(replacement.outcome.ok()) << replacement.outcome;
    struct stat now {};
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    EXPECT_NE(now.st_ino, old.st_ino);
    EXPECT_EQ(now.st_mode & 07777, old.st_mode & 07777);
    EXPECT_EQ(now.st_mode & S_ISGID, S_ISGID);
    EXPECT_EQ(now.st_uid, old.st_uid);
    EXPECT_EQ(now.st_gid, old.st_gid);
    EXPECT_EQ(attribute(path, "user.note"), Bytes(note.begin(), note.end()));
    EXPECT_EQ(attribute(path, "system.posix_acl_access"), list);
}

// A new file would leave the other names with the old game.
TEST_F(ReplaceWhole, AFileWithOtherNamesIsRefused)
{
    test::writeFile(path, before);
    const std::string otherName = folder.file("backup.gz");
    ASSERT_EQ(::link(path.c_str(), otherName.c_str()), 0);
    test::FakeFileIo io;
    const Replacement replacement = replaceWhole(path, after, io);
    EXPECT_EQ(replacement.outcome.problem, Problem::SeveralNames);
    EXPECT_FALSE(replacement.replaced);
    EXPECT_EQ(io.writes, 0);
    EXPECT_EQ(test::readFile(path), before);
    EXPECT_EQ(names(), (std::vector<std::string>{"backup.gz", "state.gz"}));
}

// Another program renames a file of its own over the path while the new
// file is written; where names cannot be exchanged, the check just before
// the rename sees it.
TEST_F(ReplaceWhole, AnotherFileAtThePathIsLeftAsItIs)
{
    for (const bool exchanges : {true, false}) {
        SCOPED_TRACE(exchanges ? "names exchanged" : "renamed");
        test::writeFile(path, before);
        const FileDescriptor checked(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        const Bytes others = test::patternBytes(321);
        test::FakeFileIo io;
        io.noExchange = !exchanges;
        io.afterCall = [&](test::FileCall call, int) {
            if (call == test::FileCall::Sync) {
                test::writeFile(folder.file("others"), others);
                ASSERT_EQ(::rename(folder.file("others").c_str(), path.c_str()), 0);
            }
        };
        const Replacement replacement = replaceWhole(path, after, io, checked.get());
        EXPECT_EQ(replacement.outcome.problem, Problem::ReplacedDuringSave);
        EXPECT_FALSE(replacement.replaced);
        EXPECT_EQ(test::readFile(path), others);
        EXPECT_EQ(names(), std::vector<std::string>{"state.gz"});
    }
}

// A folder that may be written but not read cannot be opened to be synced:
// its file system is synced instead, and the save is whole.
TEST_F(ReplaceWhole, AFolderThatCannotBeReadIsSyncedThroughItsFileSystem)
{
    test::writeFile(path, before);
    const FileDescriptor checked(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    test::FakeFileIo io;
    io.failOpen = {2, EACCES}; // the new file is the first open, the folder the second
    const Replacement replacement = replaceWhole(path, after, io, checked.get());
    EXPECT_TRUE(replacement.outcome.ok()) << replacement.outcome;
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
