// The commands through the core, in the test's own process, where the fake
// file layer can fail a call or let another program act between the
// command's load and its save.
#include "Commands.h"
#include "FakeFileIo.h"
#include "GameFiles.h"
#include "RowName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using tovik::test::Bytes;
using tovik::test::FakeFileIo;
using tovik::test::FileCall;

// A savestate of the pattern whose arrows are `arrows`.
Bytes savestate(std::uint8_t arrows)
{
    Bytes bytes = tovik::test::savestateWith(tovik::test::game({.money = 999, .maxLife = 160, .arrows = 30}));
    tovik::test::byteAt(bytes, 65419) = arrows;
    return bytes;
}

struct Fault {
    std::string what;
    std::function<void(FakeFileIo& io, const std::string& path)> arrange;
    std::string err;        // after "tovik: ", %1 the file's quoted name and %2 the backups' folder's
    std::uint8_t arrowsAfter;
    bool keepsBackup = false; // without --no-backup: the copy's calls come first
};
void PrintTo(const Fault& row, std::ostream* out) { *out << row.what; }

class Faults : public testing::TestWithParam<Fault> {};

TEST_P(Faults, RefuseWithOneLineAndStatus1)
{
    const tovik::test::TemporaryFolder folder;
    const std::string path = folder.file("link.zst");
    tovik::test::writeFile(path, savestate(30));
    // The backups in this test's folder, never the user's.
    ::setenv("XDG_DATA_HOME", folder.file("data").c_str(), 1);
    FakeFileIo io;
    GetParam().arrange(io, path);

    std::vector<std::string> arguments{"set", path, "arrows=45"};
    if (!GetParam().keepsBackup)
        arguments.push_back("--no-backup");
    const tovik::cli::Result result = tovik::cli::runCommand(arguments, io);
    std::string err = GetParam().err;
    err.replace(err.find("%1"), 2, "\"" + path + "\"");
    if (const std::size_t folderAt = err.find("%2"); folderAt != std::string::npos)
        err.replace(folderAt, 2, "\"" + folder.file("data") + "/tovik/backups\"");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tovik: " + err + "\n");
    EXPECT_EQ(tovik::test::readFile(path), savestate(GetParam().arrowsAfter));
}

// The list of games, the load and the save each open the file: the save's
// is the third.
void whenTheSaveOpens(FakeFileIo& io, std::function<void()> act)
{
    io.afterCall = [&io, act](FileCall call, int) {
        if (call == FileCall::Open && io.opens == 3)
            act();
    };
}

INSTANTIATE_TEST_SUITE_P(Set, Faults, testing::Values(
    // No one to ask whether to save over another program's change.
    Fault{"changed between load and save",
          [](FakeFileIo& io, const std::string& path) {
              whenTheSaveOpens(io, [path] { tovik::test::writeFile(path, savestate(77)); });
          },
          "%1 was changed by another program since it was loaded. Nothing was changed.", 77},
    Fault{"disk full, put back",
          [](FakeFileIo& io, const std::string&) { io.failWrite = {1, ENOSPC}; },
          "Cannot write %1: No space left on device. Nothing was changed.", 30},
    Fault{"sync failed",
          [](FakeFileIo& io, const std::string&) { io.failSync = {1, EIO}; },
          "Cannot write %1: the changes may not have reached the disk: Input/output error. Part of the file may have "
          "been changed.", 45},
    Fault{"unreadable at the load",
          [](FakeFileIo& io, const std::string&) { io.failRead = {2, EIO, true}; },
          "Cannot read %1: Input/output error. Nothing was changed.", 30},
    // The copy of the file as it was, which set keeps before writing.
    Fault{"disk full for the backup",
          [](FakeFileIo& io, const std::string&) { io.failWrite = {1, ENOSPC}; },
          "Cannot save %1: Tovik keeps a copy of the file as it is before writing to it, and could not make one in "
          "%2: No space left on device. Nothing was changed.", 30, true},
    Fault{"backup not synced",
          [](FakeFileIo& io, const std::string&) { io.failSync = {1, EIO}; },
          "Cannot save %1: Tovik keeps a copy of the file as it is before writing to it, and could not make one in "
          "%2: Input/output error. Nothing was changed.", 30, true}
), rowName<Fault>);

// set --game all writes one game after the other: a write that fails after
// others have landed says which games hold the new values, and which the old.
TEST(EveryGame, AWriteFailingAfterOthersLandedNamesTheGamesSaved)
{
    const tovik::test::TemporaryFolder folder;
    const std::string path = folder.file("zelda.srm");
    const tovik::FieldBytes fields = tovik::test::game({.money = 999, .maxLife = 160, .arrows = 30});
    const Bytes before = tovik::test::batterySave({fields, fields, fields});
    const std::vector<std::string> arguments{"set", path, "--game", "all", "arrows=45", "--no-backup"};

    // How many writes the three saves make, on a copy.
    tovik::test::writeFile(path, before);
    FakeFileIo counting;
    ASSERT_EQ(tovik::cli::runCommand(arguments, counting).status, 0);
    ASSERT_EQ(counting.writes % 3, 0);

    tovik::test::writeFile(path, before);
    FakeFileIo io;
    io.failWrite = {counting.writes / 3 * 2 + 1, ENOSPC}; // the third game's first
    const tovik::cli::Result result = tovik::cli::runCommand(arguments, io);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tovik: Cannot write \"" + path + "\": No space left on device. The new values are in "
                          "file 1 and file 2; file 3 holds the old ones.\n");
    const Bytes after = tovik::test::readFile(path);
    for (int game = 0; game < 3; ++game) {
        const tovik::FieldBytes saved = tovik::test::fieldBytesOfCopy(after, tovik::test::firstCopyStart(game));
        EXPECT_EQ(saved[65419 - 65364], game < 2 ? 45 : 30) << "file " << game + 1;
    }
}

} // namespace
