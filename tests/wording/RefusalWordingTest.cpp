// What a refusal says a file is, on the near misses of each kind: a state of
// a version or variant that Tovik does not read is named by the emulator and
// the version it says it is of; a file of a kind whose state does not say is
// named by its kind; and a file that is no emulator's is named none.
#include "AresStates.h"
#include "BsnesStates.h"
#include "EmulatorStates.h"
#include "GameFile.h"
#include "GameFiles.h"
#include "MednafenStates.h"
#include "MesenStates.h"
#include "wording/Wording.h"

#include <gtest/gtest.h>

#include <string>

namespace tovik {
namespace {

using test::Bytes;

const FieldBytes kGame = test::game({.money = 500, .maxLife = 80, .arrows = 30, .silverBow = true});

TEST(RefusalWording, NamesWhatTheFileSaysItIs)
{
    const std::string newerLayout = "it was written by a newer version of the emulator than Tovik knows.";
    const std::string otherLayout = "it was written by a version of the emulator whose layout Tovik does not know.";
    const std::string noKind = "is not a file that Tovik can edit: it is neither a savestate of ZSNES, Snes9x, "
                               "RetroArch, Mesen, mednafen, bsnes or ares nor a battery save (.srm) of A Link to the "
                               "Past with a saved game in it.";
    const Bytes ares = test::aresState(kGame);
    const Bytes bsnes = test::bsnesState(kGame);
    Bytes blocksOfVersion2 = test::retroArchBlocks(bsnes);
    blocksOfVersion2[7] = 2;
    Bytes aresWithoutVersion = ares;
    std::fill_n(aresWithoutVersion.begin() + 5, 16, 0);
    struct Case {
        const char* name;
        Bytes file;
        std::string message; // after the quoted path and a space
    };
    const Case cases[] = {
        // ares
        {"ares, version 126", test::aresState(kGame, {.version = "126"}),
         "is a savestate of ares, version 126, that Tovik cannot read: " + otherLayout},
        {"ares, version 124.1", test::aresState(kGame, {.version = "124.1"}),
         "is a savestate of ares, version 124.1, that Tovik cannot read: " + otherLayout},
        {"ares, cut short in its header", Bytes(ares.begin(), ares.begin() + 200),
         "is an ares savestate that Tovik cannot read: a part of it runs past its end."},
        {"ares, cut short in work memory", Bytes(ares.begin(), ares.begin() + 100'000),
         "is an ares savestate that Tovik cannot read: it holds no copy of the game's memory."},
        {"ares's mark and flag with no version", aresWithoutVersion, noKind},
        {"ares's with a synchronize flag of 2", test::aresState(kGame, {.synchronize = 2}), noKind},
        // Its version then runs on where bsnes's starts, and the file is
        // taken for bsnes's; but nothing there says what it is.
        {"ares's with a synchronize flag of 2, version 125.1",
         test::aresState(kGame, {.version = "125.1", .synchronize = 2}),
         "is a RetroArch savestate that Tovik cannot read: " + otherLayout},
        // bsnes v115, as it stands, in RetroArch's blocks and RZIP, and in a .bst
        {"bsnes, version 116", test::bsnesState(kGame, {.version = "116"}),
         "is a savestate of bsnes, version 116, that Tovik cannot read: " + otherLayout},
        {"bsnes, version 116, in RetroArch's blocks and RZIP",
         test::rzipped(test::retroArchBlocks(test::bsnesState(kGame, {.version = "116"}))),
         "is a savestate of bsnes, version 116, that Tovik cannot read: " + otherLayout},
        {"bsnes, version 116, in a .bst", test::bsnesStateFile(test::bsnesState(kGame, {.version = "116"})),
         "is a savestate of bsnes, version 116, that Tovik cannot read: " + otherLayout},
        {"bsnes, a size that is not the state's", [&] {
             Bytes bytes = bsnes;
             test::putLittleEndian(bytes, 4, bsnes.size() - 8);
             return bytes;
         }(),
         "is a RetroArch savestate that Tovik cannot read: " + otherLayout},
        // bsnes-mercury
        {"bsnes-mercury, version 28", test::rzipped(test::bsnesMercuryState(kGame, {.version = 28})),
         "is a savestate of bsnes-mercury, version 28, that Tovik cannot read: " + otherLayout},
        // RetroArch itself
        {"RetroArch's blocks of version 2", test::rzipped(blocksOfVersion2),
         "is a savestate of RetroArch, version 2, that Tovik cannot read: " + otherLayout},
        {"RZIP of version 3", test::rzipped(test::retroArchBlocks(bsnes), {.version = 3}),
         "is a RetroArch savestate that Tovik cannot read: " + otherLayout},
        {"RetroArch, another core's state", test::rzipped(test::retroArchBlocks(Bytes(300'000, 9))),
         "is a RetroArch savestate that Tovik cannot read: it holds the state of another console or of an emulator "
         "core that Tovik does not know."},
        // Snes9x
        {"Snes9x, version 15", test::snes9xState(kGame, {.version = 15}),
         "is a savestate of Snes9x, version 15, that Tovik cannot read: " + newerLayout},
        {"Snes9x, version 15, in gzip", test::gzipped(test::snes9xState(kGame, {.version = 15})),
         "is a savestate of Snes9x, version 15, that Tovik cannot read: " + newerLayout},
        // Mesen
        {"Mesen 2.1.0, layout 5", test::mesenState(kGame, {.version = 5}).file,
         "is a savestate of Mesen, version 2.1.0, that Tovik cannot read: " + newerLayout},
        {"Mesen-S 0.4.0", test::mesenState(kGame, {.emulatorVersion = 0x000400, .version = 8}).file,
         "is a savestate of Mesen-S, version 0.4.0, that Tovik cannot read: " + otherLayout},
        {"Mesen, a Game Boy's", test::mesenState(kGame, {.console = 1}).file,
         "is a Mesen savestate that Tovik cannot read: it holds the state of another console or of an emulator core "
         "that Tovik does not know."},
        // mednafen, whose states give no version that Tovik names
        {"mednafen, a version it refuses", test::mednafenState(kGame, {.version = 0x800}).bytes,
         "is a mednafen savestate that Tovik cannot read: " + otherLayout},
    };
    test::TemporaryFolder folder;
    const std::string path = folder.file("state");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::writeFile(path, row.file);
        FormValues values;
        LoadedGame loaded;
        const Outcome load = GameFile(path).loadGame(GameNumber{1}, values, loaded);
        ASSERT_FALSE(load.ok());
        EXPECT_EQ(wording::describeProblem(wording::Step::Load, load), wording::quoted(path) + " " + row.message);
    }
}

} // namespace
} // namespace tovik
