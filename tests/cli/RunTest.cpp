// The commands through the core, in the test's own process, where the fake
// file layer can fail a call or let another program act between the
// command's load and its save.
#include "Commands.h"
#include "FakeFileIo.h"
#include "GameFiles.h"
#include "RowName.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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
    std::string err;        // after "tovik: " and the file's quoted name
    std::uint8_t arrowsAfter;
};
void PrintTo(const Fault& row, std::ostream* out) { *out << row.what; }

class Faults : public testing::TestWithParam<Fault> {};

TEST_P(Faults, RefuseWithOneLineAndStatus1)
{
    const tovik::test::TemporaryFolder folder;
    const std::string path = folder.file("link.zst");
    tovik::test::writeFile(path, savestate(30));
    FakeFileIo io;
    GetParam().arrange(io, path);

    const tovik::cli::Result result = tovik::cli::runCommand({"set", path, "arrows=45"}, io);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tovik: " + std::string(GetParam().err).replace(GetParam().err.find("%1"), 2, "\"" + path + "\"")
                              + "\n");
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
          "Cannot read %1: Input/output error. Nothing was changed.", 30}
), rowName<Fault>);

} // namespace
