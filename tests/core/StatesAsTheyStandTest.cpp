// Savestates as they stand (not compressed) are read through their headers:
// a load and a save read the headers, the save block and the byte that says
// which dungeon the hero is in, never the whole state.
#include "AresStates.h"
#include "BsnesStates.h"
#include "EmulatorStates.h"
#include "FakeFileIo.h"
#include "GameFile.h"
#include "GameFiles.h"
#include "MednafenStates.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tovik {
namespace {

using test::Bytes;

struct StateAsItStands {
    const char* name;
    // Builds a state from given field bytes, so a test can make the expected file again with
    // edited fields.
    std::function<Bytes(const FieldBytes&)> make;
};

const std::vector<StateAsItStands>& statesAsTheyStand()
{
    // Built on first use and kept for the rest of the run, shared by every test below.
    static const std::vector<StateAsItStands> states{
        {"Snes9x", [](const FieldBytes& f) { return test::snes9xState(f); }},
        {"Snes9x 1.60, a large name block",
         [](const FieldBytes& f) { return test::snes9xState(f, {.version = 6, .nameSize = 4096}); }},
        {"bsnes-mercury alone", [](const FieldBytes& f) { return test::bsnesMercuryState(f); }},
        {"RetroArch blocks, bsnes-mercury", [](const FieldBytes& f) { return test::retroArchBlocks(test::bsnesMercuryState(f)); }},
        {"RetroArch blocks, Snes9x",
         [](const FieldBytes& f) { return test::retroArchBlocks(test::snes9xState(f), {{"ACHV", Bytes(9000, 3)}}); }},
        {"bsnes v115 alone", [](const FieldBytes& f) { return test::bsnesState(f); }},
        {"RetroArch blocks, bsnes v115", [](const FieldBytes& f) { return test::retroArchBlocks(test::bsnesState(f)); }},
        {"ares", [](const FieldBytes& f) { return test::aresState(f); }},
        {"ares, 32 KiB of save memory", [](const FieldBytes& f) { return test::aresState(f, {.saveMemory = 32768}); }},
        {"mednafen snes", [](const FieldBytes& f) { return test::mednafenState(f).bytes; }},
        {"mednafen snes_faust, a preview",
         [](const FieldBytes& f) {
             // mednafenState returns more than the file, and only .bytes is written.
             return test::mednafenState(f, {.module = test::MednafenModule::SnesFaust,
                                            .previewWidth = 256,
                                            .previewHeight = 224,
                                            .variablesBefore = 40})
                 .bytes;
         }},
    };
    return states;
}

// Where work memory starts in a state made with `fields`: found by its field
// bytes, which no header repeats.
std::size_t workMemoryOf(const Bytes& state, const FieldBytes& fields)
{
    const auto found = std::search(state.begin(), state.end(), fields.begin(), fields.end());
    EXPECT_NE(found, state.end());
    // The field bytes lie kFirstFieldAddress - kWorkMemoryAddress bytes into work memory, so
    // subtracting that gives the start of work memory.
    return static_cast<std::size_t>(found - state.begin()) - (kFirstFieldAddress - kWorkMemoryAddress);
}

class StatesAsTheyStand : public testing::Test {
protected:
    test::TemporaryFolder folder;
    const std::string path = folder.file("state");
    const FieldBytes player = test::playerFields();
};

TEST_F(StatesAsTheyStand, ALoadAndASaveReadOnlyTheHeadersAndTheGame)
{
    for (const StateAsItStands& state : statesAsTheyStand()) {
        SCOPED_TRACE(state.name);
        const Bytes before = state.make(player);
        test::writeFile(path, before);
        // FakeFileIo counts the bytes read, so the test can tell whether the load read the whole
        // state.
        test::FakeFileIo io;
        FormValues values;
        LoadedGame loaded;
        ASSERT_TRUE(GameFile(path, io).loadGame(GameNumber{1}, values, loaded).ok());
        EXPECT_EQ(loaded.fieldBytes, player);
        // Less than a quarter of the file shows the load did not read all of it.
        EXPECT_LT(io.bytesRead, before.size() / 4);

        // Reset, so the save's reads are counted on their own.
        io.bytesRead = 0;
        values.txtMoney = "777";
        const Outcome save = GameFile(path, io).saveGame(values, loaded);
        ASSERT_TRUE(save.ok()) << save;
        EXPECT_LT(io.bytesRead, before.size() / 4);
        constexpr std::uint32_t money = 0x7EF360;
        FieldBytes expected = player;
        expected[money - kFirstFieldAddress] = 777 & 0xFF;
        // 777 is 0x309, stored low byte first: 0x09, then 0x03.
        expected[money - kFirstFieldAddress + 1] = 777 >> 8;
        // The file must equal a state built from the edited fields, so no header or other byte
        // changed.
        EXPECT_EQ(test::readFile(path), state.make(expected));
    }
}

TEST_F(StatesAsTheyStand, TheDungeonTheHeroStandsInIsReadFromWorkMemory)
{
    for (const StateAsItStands& state : statesAsTheyStand()) {
        SCOPED_TRACE(state.name);
        Bytes before = state.make(player);
        const std::size_t workMemory = workMemoryOf(before, player);
        // Value 4 marks the hero as being in the Eastern Palace, with 1 key in play there.
        before[workMemory + (kDungeonInPlayAddress - kWorkMemoryAddress)] = 2 * 2; // the Eastern Palace
        before[workMemory + (kKeysInPlayAddress - kWorkMemoryAddress)] = 1;                  // its keys in play
        test::writeFile(path, before);
        FormValues values;
        LoadedGame loaded;
        ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
        WholeGame game = loaded.shownGame;
        // The value's index in the whole game, looked up by name.
        const std::size_t keys = *gameValueNamed("eastern_palace.keys");
        game[keys] = GameValue{4, {}};
        const Outcome save = GameFile(path).saveGame(values, game, loaded);
        ASSERT_TRUE(save.ok()) << save;
        const Bytes after = test::readFile(path);
        // Both the palace's stored key count and the count in play become 4, since the hero is
        // standing in that dungeon.
        EXPECT_EQ(after[workMemory + (kFirstKeysAddress + 2 - kWorkMemoryAddress)], 4);
        EXPECT_EQ(after[workMemory + (kKeysInPlayAddress - kWorkMemoryAddress)], 4);
    }
}

// Every read of a load, failing in turn, refuses the file with the system's
// reason: never as damaged, never with a value filled in.
TEST_F(StatesAsTheyStand, AFailedReadIsReportedAsSuch)
{
    for (const StateAsItStands& state : statesAsTheyStand()) {
        SCOPED_TRACE(state.name);
        test::writeFile(path, state.make(player));
        test::FakeFileIo counting;
        FormValues values;
        LoadedGame loaded;
        // A first, successful load counts the reads that a load makes.
        ASSERT_TRUE(GameFile(path, counting).loadGame(GameNumber{1}, values, loaded).ok());
        ASSERT_GE(counting.reads, 2);
        // Each run fails one read, from the first to the last, so every read's error path is
        // covered.
        for (int nth = 1; nth <= counting.reads; ++nth) {
            test::FakeFileIo io;
            io.failRead = {nth, EIO};
            FormValues failed;
            LoadedGame none;
            const Outcome load = GameFile(path, io).loadGame(GameNumber{1}, failed, none);
            EXPECT_EQ(load.problem, Problem::CannotRead) << "read " << nth << ": " << load;
            EXPECT_EQ(load.error, EIO);
            // A failed read must leave every form value empty.
            EXPECT_EQ(failed, FormValues{});
        }
    }
}

// A state that another program cuts short, before its save block, once the
// load has seen its size.
TEST_F(StatesAsTheyStand, AStateCutShortWhileLoadingIsRefused)
{
    for (const StateAsItStands& state : statesAsTheyStand()) {
        SCOPED_TRACE(state.name);
        const Bytes before = state.make(player);
        // The cut is where the save block starts in the file, so the save block is gone after it.
        const off_t cut = static_cast<off_t>(workMemoryOf(before, player) + (kSaveBlockAddress - kWorkMemoryAddress));
        test::writeFile(path, before);
        // The load's own descriptor is opened for reading only.
        const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        test::FakeFileIo io;
        // Runs after each file call; after the first read, once the load has seen the size, the
        // file is cut short.
        io.afterCall = [&](test::FileCall call, int) {
            if (call == test::FileCall::Read && io.reads == 1) {
                ASSERT_EQ(::ftruncate(writer, cut), 0);
            }
        };
        FormValues values;
        LoadedGame loaded;
        const Outcome load = GameFile(path, io).loadGame(GameNumber{1}, values, loaded);
        ::close(writer);
        // The load must see that the size changed and report that, with no value filled in.
        EXPECT_EQ(load.problem, Problem::SizeChanged) << load;
        EXPECT_EQ(values, FormValues{});
    }
}

} // namespace
} // namespace tovik
