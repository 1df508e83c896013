// mednafen with each of its SNES modules: it writes its automatic state of
// the test cartridge when stopped, the state is edited, and the next start
// loads it and runs the game on, so that the battery save it writes when
// stopped again holds the edit.
#include "Emulators.h"
#include "EmulatorStates.h"
#include "RoundTrip.h"
#include "TestRom.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace tovik::test {
namespace {

class MednafenRoundTrip : public testing::TestWithParam<std::tuple<std::string, Editor>> {};

TEST_P(MednafenRoundTrip, AnEditedStateLoadsAtTheNextStartAndReachesTheBatterySave)
{
    const auto& [module, editor] = GetParam();
    // Debian installs it in /usr/games, which is not on every PATH. A missing
    // emulator fails rather than skips: scripts/install-deps test installs it.
    const std::string program = findProgram("mednafen", {"/usr/games"});
    ASSERT_FALSE(program.empty()) << "mednafen is not installed: run scripts/install-deps test";

    TemporaryFolder folder;
    const std::string rom = folder.file("tovik.sfc");
    writeFile(rom, testRom(startGame()));
    const auto home = folder.path() / "home";

    std::string state;
    Bytes before;
    std::size_t workMemory = kNotFound;
    {
        Mednafen emulator(program, home, module, rom);
        ASSERT_TRUE(emulator.waitUntilRunning()) << emulator.process().outputTail();
        ASSERT_EQ(emulator.stop(), 0) << emulator.process().outputTail();
        state = emulator.statePath();
        ASSERT_FALSE(state.empty()) << emulator.process().outputTail();
        before = gunzipped(readFile(state));
        workMemory = mednafenWorkMemory(before);
        ASSERT_NE(workMemory, kNotFound);
        ASSERT_EQ(fieldsAt(before, workMemory + kFieldsInWorkMemory), hexOf(startGame()));
        ASSERT_FALSE(emulator.batterySavePath().empty()) << emulator.process().outputTail();
        ASSERT_EQ(fieldsAt(readFile(emulator.batterySavePath()), kFieldsInTestRomSave), hexOf(startGame()));
    }

    if (editor == Editor::Tovik)
        ASSERT_NO_FATAL_FAILURE(editWithTovik(state));
    else
        writeFile(state, gzipped(withEditedGame(before, workMemory)));
    // Some emulators load a damaged state without a word: the decoded image
    // must differ from the emulator's own in the edited bytes alone.
    ASSERT_EQ(firstDifference(gunzipped(readFile(state)), withEditedGame(before, workMemory)), "");

    Mednafen emulator(program, home, module, rom);
    ASSERT_TRUE(emulator.waitUntilRunning()) << emulator.process().outputTail();
    ASSERT_EQ(emulator.stop(), 0) << emulator.process().outputTail();
    ASSERT_FALSE(emulator.batterySavePath().empty()) << emulator.process().outputTail();
    EXPECT_EQ(fieldsAt(readFile(emulator.batterySavePath()), kFieldsInTestRomSave), hexOf(editedGame()))
        << emulator.process().outputTail();
    // And its own next state holds the edited game too.
    const Bytes saved = gunzipped(readFile(emulator.statePath()));
    const std::size_t savedWorkMemory = mednafenWorkMemory(saved);
    ASSERT_NE(savedWorkMemory, kNotFound);
    EXPECT_EQ(fieldsAt(saved, savedWorkMemory + kFieldsInWorkMemory), hexOf(editedGame()));
    EXPECT_EQ(wholeGameEditsIn(saved, savedWorkMemory), "");
}

INSTANTIATE_TEST_SUITE_P(Mednafen, MednafenRoundTrip,
                         testing::Combine(testing::Values("snes", "snes_faust"),
                                          testing::Values(Editor::Tovik, Editor::TestsOwnEncoder)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + nameOf(std::get<1>(info.param));
                         });

} // namespace
} // namespace tovik::test
