// RetroArch with each bsnes-mercury profile: the emulator saves a state of
// the test cartridge, the state is edited, the emulator loads it and shows
// the edit in the game's memory, then in the battery save it writes as it
// quits.
#include "Emulators.h"
#include "EmulatorStates.h"
#include "RoundTrip.h"
#include "TestRom.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

namespace tovik::test {
namespace {

namespace fs = std::filesystem;

class RetroArchRoundTrip : public testing::TestWithParam<std::tuple<std::string, Editor>> {};

TEST_P(RetroArchRoundTrip, AnEditedStateLoadsAndReachesTheBatterySave)
{
    const auto& [profile, editor] = GetParam();
    // Missing emulators fail rather than skip: scripts/install-deps test installs them.
    const std::string program = findProgram("retroarch");
    ASSERT_FALSE(program.empty()) << "RetroArch is not installed: run scripts/install-deps test";
    const std::string core = bsnesMercuryCore(profile);
    ASSERT_TRUE(fs::exists(core)) << core << " is not installed: run scripts/install-deps test";

    TemporaryFolder folder;
    const std::string rom = folder.file("tovik.sfc");
    writeFile(rom, testRom(startGame()));
    RetroArch emulator(program, core, folder.path(), rom);

    // The cartridge has started once the in-use word is in work memory.
    ASSERT_TRUE(emulator.waitForMemory(kInUseAddress, {0xAA, 0x55}))
        << emulator.lastAnswer() << emulator.process().outputTail();
    emulator.tell("SAVE_STATE");
    // RetroArch writes it from a task of its own: it is whole once it decodes.
    Bytes before;
    std::size_t workMemory = kNotFound;
    ASSERT_TRUE(waitUntil([&] {
        before = retroArchDecoded(readIfThere(emulator.statePath()));
        workMemory = bsnesMercuryWorkMemory(before);
        return workMemory != kNotFound;
    })) << emulator.process().outputTail();
    ASSERT_EQ(fieldsAt(before, workMemory + kFieldsInWorkMemory), hexOf(startGame()));

    const std::string state = emulator.statePath();
    if (editor == Editor::Tovik)
        ASSERT_NO_FATAL_FAILURE(editWithTovik(state));
    else
        writeFile(state, rzipped(withEditedGame(before, workMemory)));
    // Some emulators load a damaged state without a word: the decoded image
    // must differ from the emulator's own in the edited bytes alone.
    const Bytes after = retroArchDecoded(readFile(state));
    ASSERT_EQ(firstDifference(after, withEditedGame(before, workMemory)), "");

    emulator.tell("LOAD_STATE");
    EXPECT_TRUE(emulator.waitForMemory(kFirstFieldAddress, asBytes(editedGame())))
        << emulator.lastAnswer() << emulator.process().outputTail();
    for (const EditedBytes& edit : wholeGameEdits())
        EXPECT_TRUE(emulator.waitForMemory(edit.address, edit.bytes)) << emulator.lastAnswer();
    // The cartridge copies them to save memory: the game ran after the load.
    EXPECT_TRUE(emulator.waitForMemory(0x700000 + kFieldsInTestRomSave, asBytes(editedGame())))
        << emulator.lastAnswer() << emulator.process().outputTail();

    emulator.tell("QUIT");
    ASSERT_EQ(emulator.process().waitForExit(), 0) << emulator.process().outputTail();
    EXPECT_EQ(fieldsAt(readFile(emulator.batterySavePath()), kFieldsInTestRomSave), hexOf(editedGame()));
}

INSTANTIATE_TEST_SUITE_P(BsnesMercury, RetroArchRoundTrip,
                         testing::Combine(testing::Values("accuracy", "balanced", "performance"),
                                          testing::Values(Editor::Tovik, Editor::TestsOwnEncoder)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + nameOf(std::get<1>(info.param));
                         });

} // namespace
} // namespace tovik::test
