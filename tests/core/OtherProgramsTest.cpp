// Another program writing the savestate while it is open in the editor: the
// emulator saving over it, a file renamed over it, a size changed mid-save.
#include "Savestate.h"
#include "SavestateFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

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

    // Saving anyway writes the window over the file as it is now: the cape,
    // which the window did not show, is taken away like any cleared item.
    ASSERT_TRUE(SaveSavestate(path, values, loaded, IfChangedSinceLoaded::SaveAnyway).ok());
    Bytes expected = withTheWindowsValues(emulators);
    byteAt(expected, 65382) = 0;
    EXPECT_EQ(test::readFile(path), expected);

    // The save is now what was loaded: the next one does not ask.
    values.txtArrows = "31";
    ASSERT_TRUE(SaveSavestate(path, values, loaded).ok());
    byteAt(expected, 65419) = 31;
    EXPECT_EQ(test::readFile(path), expected);
}

TEST_F(OtherPrograms, AnotherFileRenamedOverThePathIsNotWrittenWithoutAsking)
{
    const std::string other = folder.file("other.zst");
    test::writeFile(other, original); // the same bytes, but another file
    fs::rename(other, path);
    expectAsked();

    ASSERT_TRUE(SaveSavestate(path, values, loaded, IfChangedSinceLoaded::SaveAnyway).ok());
    EXPECT_EQ(test::readFile(path), withTheWindowsValues(original));
    ASSERT_TRUE(SaveSavestate(path, values, loaded).ok());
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

// Another program truncating or growing the file in the middle of a save,
// at a moment the file calls below choose.
std::string g_path;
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

    FileIo io;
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
    EXPECT_FALSE(result.fileMayHaveChanged);
    EXPECT_EQ(test::readFile(path), Bytes(original.begin(), original.begin() + cut));
}

TEST_F(SizeChanges, GrownBetweenWritesIsReported)
{
    io.pread = ::pread;
    const auto longer = static_cast<off_t>(original.size() + 4096);
    const SavestateResult result = saveWhileResizing(longer);
    EXPECT_FALSE(result.fileMayHaveChanged);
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
