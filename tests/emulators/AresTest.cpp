// ares, Debian's, on a virtual display: it saves a state of the test
// cartridge, the state is edited (by `tovik set`, or by the tests' own
// encoder), and ares loads it and runs the game on, so that the battery save
// it writes when it quits holds the edit. Where ares cannot start at all
// (not installed, no display server, or it never shows the game), the test
// is skipped and says why; once it has shown the game, anything amiss fails.
#include "AresStates.h"
#include "Emulators.h"
#include "EmulatorStates.h"
#include "RoundTrip.h"
#include "TestRom.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tovik::test {
namespace {

// Where the field bytes lie in a state of the test cartridge: in work
// memory, and in the save memory that the cartridge copies them to.
constexpr std::size_t kWorkMemory = aresWorkMemory(kTestRomSaveSize);
constexpr std::size_t kFieldsInState = kWorkMemory + kFieldsInWorkMemory;
constexpr std::size_t kFieldsInStateSave = kAresSaveMemory + kFieldsInTestRomSave;

// Through the real command: its backups go to `data`.
void editWithTovikSet(const std::string& state, const std::filesystem::path& data)
{
#ifdef TOVIK_PROGRAM
    ChildProcess tovik({TOVIK_PROGRAM, "set", state, "rupees=999", "life=2.5", "crystals.ice_palace=on",
                        "eastern_palace.keys=2", "name=HERO"},
                       {{"XDG_DATA_HOME", data.string()}}, (data.parent_path() / "tovik.log").string());
    ASSERT_EQ(tovik.waitForExit(), 0) << tovik.outputTail();
#else
    (void)data;
    editWithTovik(state); // the same core, without the command around it
#endif
}

// ares started and showing the game. Now and then it ends at once, before
// its window shows anything, with nothing said: it is started again, up to
// three times. Nothing when it never showed the game, with what became of
// it in `why`.
std::unique_ptr<Ares> startPlaying(const std::string& program, const std::string& xdotool,
                                   const std::filesystem::path& home, const std::string& display,
                                   const std::string& rom, std::string& why)
{
    for (int start = 1; start <= 3; ++start) {
        auto ares = std::make_unique<Ares>(program, xdotool, home, display, rom);
        if (ares->waitUntilPlaying())
            return ares;
        const std::optional<int> status = ares->process().running() ? std::nullopt : ares->process().waitForExit();
        why += "start " + std::to_string(start) + ": "
            + (status ? "it ended with status " + std::to_string(*status) : std::string("it showed no game"))
            + "\n" + ares->process().outputTail() + "\n";
        if (!status)
            return nullptr; // it runs, but not the game: no start again will mend that
    }
    return nullptr;
}

class AresRoundTrip : public testing::TestWithParam<Editor> {};

TEST_P(AresRoundTrip, AnEditedStateLoadsInAresAndReachesTheBatterySave)
{
    const Editor editor = GetParam();
    const std::string program = findProgram("ares", {"/usr/games"});
    const std::string xvfb = findProgram("Xvfb");
    const std::string xdotool = findProgram("xdotool");
    if (program.empty() || xvfb.empty() || xdotool.empty())
        GTEST_SKIP() << "ares cannot start here: it needs ares, Xvfb and xdotool (scripts/install-deps test installs "
                        "them), and "
                     << (program.empty() ? "ares" : xvfb.empty() ? "Xvfb" : "xdotool") << " is not installed";

    TemporaryFolder folder;
    const VirtualDisplay display(xvfb, folder.path() / "display");
    if (display.name().empty())
        GTEST_SKIP() << "ares cannot start here: Xvfb gave no display\n" << display.failure();
    const std::string rom = folder.file("tovik_test.sfc");
    writeFile(rom, testRom(startGame()));
    const auto home = folder.path() / "home";

    std::string state;
    Bytes before;
    {
        std::string why;
        const std::unique_ptr<Ares> started = startPlaying(program, xdotool, home, display.name(), rom, why);
        if (!started)
            GTEST_SKIP() << "ares cannot start here: it never showed the game\n" << why;
        Ares& ares = *started;
        // Asked again until its state holds the game that the cartridge
        // starts, both in work memory and in its save memory.
        Bytes saved;
        const bool holdsGame = waitUntil([&] {
            if (!ares.press("F2") || !ares.process().running())
                return true;
            saved = readIfThere(ares.statePath());
            return fieldsAt(saved, kFieldsInState) == hexOf(startGame())
                && fieldsAt(saved, kFieldsInStateSave) == hexOf(startGame());
        });
        ASSERT_TRUE(holdsGame && ares.process().running())
            << "no state of the game; its work memory holds " << fieldsAt(saved, kFieldsInState) << "\n"
            << ares.process().outputTail();
        ASSERT_TRUE(ares.press("F12"));
        ASSERT_EQ(ares.process().waitForExit(), 0) << ares.process().outputTail();
        state = ares.statePath();
        before = readFile(state); // now that ares no longer writes it
        ASSERT_EQ(fieldsAt(before, kFieldsInState), hexOf(startGame()));
        ASSERT_EQ(fieldsAt(readFile(ares.batterySavePath()), kFieldsInTestRomSave), hexOf(startGame()))
            << ares.process().outputTail();
    }

    if (editor == Editor::Tovik)
        ASSERT_NO_FATAL_FAILURE(editWithTovikSet(state, folder.path() / "tovik-data"));
    else
        writeFile(state, withEditedGame(before, kWorkMemory));
    // ares loads a state of any length: the file must differ from ares's own
    // in the edited bytes alone.
    ASSERT_EQ(firstDifference(readFile(state), withEditedGame(before, kWorkMemory)), "");

    // It started once: now it must start again.
    std::string why;
    const std::unique_ptr<Ares> started = startPlaying(program, xdotool, home, display.name(), rom, why);
    ASSERT_TRUE(started) << why;
    Ares& ares = *started;
    ASSERT_TRUE(ares.press("F4"));
    // Once the game has run on from the edited state, it has copied the
    // edit to save memory, which the next state shows.
    Bytes saved;
    const bool holdsEdit = waitUntil([&] {
        if (!ares.press("F2") || !ares.process().running())
            return true;
        saved = readIfThere(ares.statePath());
        return fieldsAt(saved, kFieldsInStateSave) == hexOf(editedGame());
    });
    ASSERT_TRUE(holdsEdit && ares.process().running())
        << "ares did not run the edited game; its state's save memory holds " << fieldsAt(saved, kFieldsInStateSave)
        << "\n"
        << ares.process().outputTail();
    ASSERT_TRUE(ares.press("F12"));
    ASSERT_EQ(ares.process().waitForExit(), 0) << ares.process().outputTail();
    EXPECT_EQ(fieldsAt(readFile(ares.batterySavePath()), kFieldsInTestRomSave), hexOf(editedGame()))
        << ares.process().outputTail();
    const Bytes last = readFile(ares.statePath());
    EXPECT_EQ(fieldsAt(last, kFieldsInState), hexOf(editedGame()));
    EXPECT_EQ(wholeGameEditsIn(last, kWorkMemory), "");
}

INSTANTIATE_TEST_SUITE_P(Ares, AresRoundTrip, testing::Values(Editor::Tovik, Editor::TestsOwnEncoder),
                         [](const auto& info) { return nameOf(info.param); });

} // namespace
} // namespace tovik::test
