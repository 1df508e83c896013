// ares's states (laid out by the tests' own support from ares's rules):
// found by content, read and saved in place wherever work memory lies, with
// the length, the version and every other byte kept; and ares's battery save,
// the raw save memory.
#include "AresStates.h"
#include "BsnesStates.h"
#include "EmulatorStates.h"
#include "GameFile.h"
#include "GameFiles.h"
#include "kinds/FileKind.h"
#include "SavestateChecks.h"

#include <gtest/gtest.h>

#include <string>

namespace tovik {
namespace {

using test::Bytes;

const FieldBytes kBefore = test::game({.money = 500, .maxLife = 80, .arrows = 30, .silverBow = true});
const FieldBytes kAfter = test::game({.money = 999, .maxLife = 80, .arrows = 30, .silverBow = true});

class AresStates : public testing::Test {
protected:
    test::TemporaryFolder folder;
    const std::string path = folder.file("zelda.bs1");
    const Bytes state = test::aresState(kBefore);
};

Bytes with(Bytes bytes, std::size_t at, std::uint64_t value, int size)
{
    test::putLittleEndian(bytes, at, value, size);
    return bytes;
}

TEST_F(AresStates, LoadAndSaveInPlaceWhereverWorkMemoryIs)
{
    struct Case {
        const char* name;
        Bytes state;
        std::size_t workMemory;
    };
    Bytes longer = state;
    longer.push_back(0x5A);
    const Case cases[] = {
        {"as ares 126 writes it", state, test::aresWorkMemory(8192)},
        {"no save memory", test::aresState(kBefore, {.saveMemory = 0}), test::aresWorkMemory(0)},
        {"32 KiB of save memory", test::aresState(kBefore, {.saveMemory = 32768}), test::aresWorkMemory(32768)},
        {"256 KiB of save memory", test::aresState(kBefore, {.saveMemory = 262144}), test::aresWorkMemory(262144)},
        {"a PAL console", test::aresState(kBefore, {.pal = true}), test::aresWorkMemory(8192)},
        {"not synchronized", test::aresState(kBefore, {.synchronize = 0}), test::aresWorkMemory(8192)},
        // ares checks no length, and loads these: a save keeps it.
        {"a byte longer", longer, test::aresWorkMemory(8192)},
        {"ending with work memory", Bytes(state.begin(), state.end() - test::kAresRest), test::aresWorkMemory(8192)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::writeFile(path, row.state);
        FormValues values;
        LoadedGame loaded;
        ASSERT_NO_FATAL_FAILURE(test::expectPlayersGame(path, "ares savestate", values, loaded));
        values.txtMoney = "999";
        const Outcome saved = GameFile(path).saveGame(values, loaded);
        ASSERT_TRUE(saved.ok()) << saved;
        // The field bytes alone changed: the length, the header and
        // everything else as they were.
        EXPECT_EQ(test::readFile(path), test::withFieldsAt(row.state, row.workMemory, kAfter));
        const Bytes written = test::readFile(path);
        ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
        EXPECT_EQ(test::readFile(path), written);
    }
}

TEST_F(AresStates, KindsAreToldByContentAlone)
{
    struct Case {
        const char* name;
        Bytes file;
        const char* kind; // none: no kind that Tovik edits
    };
    Bytes emptyVersion = state;
    std::fill_n(emptyVersion.begin() + 5, 16, 0);
    Bytes letterVersion = state;
    letterVersion[6] = 'x';
    const Case cases[] = {
        {"ares 126's", state, "ares savestate"},
        {"of another ares version", test::aresState(kBefore, {.version = "127.1"}), "ares savestate"},
        {"bsnes v115's core state", test::bsnesState(kBefore), "RetroArch savestate"},
        // Its size's bytes as ares's flag and a version's first digits: its
        // own version follows them.
        {"bsnes v115's, with a size that starts as ares's version", with(test::bsnesState(kBefore), 4, 0x00313101, 4),
         "RetroArch savestate"},
        {"bsnes-mercury's", test::bsnesMercuryState(kBefore), "RetroArch savestate"},
        {"a synchronize flag of 2", test::aresState(kBefore, {.synchronize = 2}), nullptr},
        {"no version", emptyVersion, nullptr},
        {"a letter in the version", letterVersion, nullptr},
        {"the header alone", Bytes(state.begin(), state.begin() + 8), "ares savestate"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::span head(row.file.data(), std::min(row.file.size(), kHeadSize));
        const FileKind* kind = recogniseKind(head, row.file.size());
        if (row.kind) {
            ASSERT_NE(kind, nullptr);
            EXPECT_EQ(kind->name(), row.kind);
        } else {
            EXPECT_EQ(kind, nullptr) << kind->name();
        }
    }
}

TEST_F(AresStates, StatesThatAreNotCertainAreRefused)
{
    // The NTSC frequency where no-save-memory's would be, too: two places fit.
    const Bytes twoPlaces = with(state, test::aresWorkMemory(0) - 50, test::kAresNtscFrequency, 8);
    // bsnes's frequency, one hertz below ares's.
    const Bytes bsnesFrequency = with(state, test::aresWorkMemory(8192) - 50, test::kNtscFrequency, 8);
    const Bytes frequencyHighBits = with(state, test::aresWorkMemory(8192) - 46, 1, 4);
    struct Case {
        const char* name;
        Bytes file;
        Damage damage;
    };
    const Case cases[] = {
        {"cut short in the header", Bytes(state.begin(), state.begin() + 300), Damage::LengthPastEnd},
        {"cut short in work memory", Bytes(state.begin(), state.begin() + test::aresWorkMemory(8192) + 0x10000),
         Damage::NoWorkMemory},
        {"version 126", test::aresState(kBefore, {.version = "126"}), Damage::OtherVersion},
        {"version 12", test::aresState(kBefore, {.version = "12"}), Damage::OtherVersion},
        {"bsnes's frequency", bsnesFrequency, Damage::NoWorkMemory},
        {"a frequency above 32 bits", frequencyHighBits, Damage::NoWorkMemory},
        {"two save-memory sizes fit", twoPlaces, Damage::NoWorkMemory},
        {"512 KiB of save memory, more than a cartridge has", test::aresState(kBefore, {.saveMemory = 524288}),
         Damage::NoWorkMemory},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::expectRefusedAsDamaged(path, row.file, "ares savestate", row.damage);
    }
}

TEST_F(AresStates, AStateWithoutAGameInPlayLoadsOnlyWhenTold)
{
    test::expectLoadsOnlyWhenTold(path, test::aresState(kBefore, {.inPlay = false}));
}

// ares keeps the cartridge's save memory as it is, GAME.ram: a battery save
// by its content, whatever its name.
TEST(AresBatterySave, LoadsAndSavesAsABatterySave)
{
    test::TemporaryFolder folder;
    const std::string path = folder.file("zelda.ram");
    const Bytes file = test::batterySave({kBefore, std::nullopt, std::nullopt});
    test::writeFile(path, file);
    FormValues values;
    LoadedGame loaded;
    ASSERT_NO_FATAL_FAILURE(test::expectPlayersGame(path, "battery save", values, loaded));
    values.txtMoney = "999";
    const Outcome saved = GameFile(path).saveGame(values, loaded);
    ASSERT_TRUE(saved.ok()) << saved;
    const Bytes written = test::readFile(path);
    ASSERT_EQ(written.size(), file.size());
    EXPECT_EQ(test::fieldBytesOfCopy(written, test::firstCopyStart(0)), kAfter);
    EXPECT_EQ(test::fieldBytesOfCopy(written, test::mirrorStart(0)), kAfter);
    EXPECT_TRUE(test::checksumIsRight(written, test::firstCopyStart(0)));
}

} // namespace
} // namespace tovik
