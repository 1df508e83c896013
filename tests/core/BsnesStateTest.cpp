// bsnes v115's states (laid out by the tests' own support from bsnes's
// rules): the core's state in RetroArch, beside bsnes-mercury's; standalone
// bsnes's .bst files; and its .bsz archives, whose states are the file's
// games.
#include "BsnesStates.h"
#include "EmulatorStates.h"
#include "GameFile.h"
#include "GameFiles.h"
#include "kinds/BsnesArchive.h"
#include "kinds/BsnesState.h"
#include "kinds/FileKind.h"
#include "SavestateChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace tovik {
namespace {

using test::Bytes;

// kBefore and kAfter differ only in money (500 against 999), so a save that sets the money field
// to 999 should turn kBefore's field bytes into exactly kAfter's and touch nothing else.
const FieldBytes kBefore = test::game({.money = 500, .maxLife = 80, .arrows = 30, .silverBow = true});
const FieldBytes kAfter = test::game({.money = 999, .maxLife = 80, .arrows = 30, .silverBow = true});

// Each test gets a fresh temporary folder. The members are initialised in declaration order, so
// folder exists before path asks it for a file name. state is a default-layout v115 core state
// that holds kBefore.
class BsnesStates : public testing::Test {
protected:
    test::TemporaryFolder folder;
    const std::string path = folder.file("zelda.state");
    const Bytes state = test::bsnesState(kBefore);
};

// Loads the player's game, saves 999 rupees, and checks that the decoded
// state changed in the field bytes alone; then that a save without an edit
// changes nothing.
void expectRoundTrip(const std::string& path, std::string_view kind, const Bytes& state, std::size_t workMemory,
                     const std::function<Bytes(const Bytes&)>& decode)
{
    FormValues values;
    LoadedGame loaded;
    // The assertion returns from this helper if the player's game did not load, so the edit and
    // saves below never run on empty values or an empty loaded game.
    ASSERT_NO_FATAL_FAILURE(test::expectPlayersGame(path, kind, values, loaded));
    values.txtMoney = "999";
    const Outcome saved = GameFile(path).saveGame(values, loaded);
    ASSERT_TRUE(saved.ok()) << saved;
    // decode removes the container (RetroArch blocks and RZIP, or a .bst's code) so the comparison
    // is on the core state. withFieldsAt writes kAfter at workMemory, so a change to any other
    // byte fails the test.
    const Bytes decoded = decode(test::readFile(path));
    EXPECT_EQ(decoded, test::withFieldsAt(state, workMemory, kAfter));
    // values still holds "999" here, so the second save writes the same edit again. An identical
    // file shows that re-encoding the container gives the same bytes each time.
    const Bytes written = test::readFile(path);
    ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
    EXPECT_EQ(test::readFile(path), written);
}

TEST_F(BsnesStates, RetroArchStatesLoadAndSaveWhereverWorkMemoryIs)
{
    // blocks wraps the core state in RetroArch's block layout before any RZIP. rzip chooses the
    // RZIP format version, compression level or chunk size.
    struct Case {
        const char* name;
        test::BsnesLayout layout;
        bool blocks;
        std::optional<test::RzipLayout> rzip; // none: as it stands
    };
    // The rows cover each combination the loop must handle: bare or in blocks, compressed or not,
    // fast or accurate PPU, other version strings, save memory from none to 256 KiB, and PAL.
    const Case cases[] = {
        {"v115 alone in RZIP, as RetroArch 1.14 writes it", {}, false, test::RzipLayout{}},
        {"v115 in blocks, RZIP with zstd", {}, true, test::RzipLayout{.version = 2, .level = 3}},
        {"v115 as it stands", {}, false, std::nullopt},
        {"v115 in blocks as they stand", {}, true, std::nullopt},
        {"the accurate PPU", {.fastPpu = false}, false, test::RzipLayout{}},
        {"115.1 of later bsnes", {.version = "115.1"}, true, test::RzipLayout{}},
        {"114.2 of bsnes-hd", {.version = "114.2"}, false, std::nullopt},
        {"no save memory", {.saveMemory = 0}, false, test::RzipLayout{}},
        {"32 KiB of save memory, accurate PPU", {.saveMemory = 32768, .fastPpu = false}, true, std::nullopt},
        {"256 KiB of save memory", {.saveMemory = 262144}, false, test::RzipLayout{.chunkSize = 4096}},
        {"a PAL console", {.pal = true}, false, test::RzipLayout{}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Bytes core = test::bsnesState(kBefore, row.layout);
        const Bytes decoded = row.blocks ? test::retroArchBlocks(core) : core;
        test::writeFile(path, row.rzip ? test::rzipped(decoded, *row.rzip) : decoded);
        // start is where the core state begins inside the blocks, and 0 when the state is bare.
        // Work memory follows the save memory, so its offset is start plus bsnesWorkMemory of that
        // row's save-memory size.
        const std::size_t start = row.blocks ? test::retroArchCoreState(decoded) : 0;
        expectRoundTrip(path, "RetroArch savestate", decoded, start + test::bsnesWorkMemory(row.layout.saveMemory),
                        test::retroArchDecoded);
        // The header, and so the length, the version and the flags, as they were.
        const Bytes after = test::retroArchDecoded(test::readFile(path));
        // Equal sizes show the save neither grew nor shrank the decoded file, and the header
        // compared next is read from the same start offset as before.
        ASSERT_EQ(after.size(), decoded.size());
        EXPECT_TRUE(std::equal(core.begin(), core.begin() + test::kBsnesHeaderSize, after.begin() + static_cast<std::ptrdiff_t>(start)));
    }
}

TEST_F(BsnesStates, KindsAreToldByContentAlone)
{
    struct Case {
        const char* name;
        Bytes file;
        const char* kind; // none: no kind that Tovik edits
    };
    // The change to byte 20 is checked after the loop, because the outcome it leads to is a
    // refusal and not another kind.
    Bytes mercuryWithAZero = test::bsnesMercuryState(kBefore);
    mercuryWithAZero[20] = 0;
    const Bytes stateFile = test::bsnesStateFile(state);
    // The rows with a null kind must not be claimed by any editable kind. Examples are a ZIP whose
    // first entry is not a .bst even though it holds one later, and a .bst that wraps
    // bsnes-mercury's state.
    const Case cases[] = {
        {"v115 as it stands", state, "RetroArch savestate"},
        {"v115 in RZIP", test::rzipped(state), "RetroArch savestate"},
        {"bsnes-mercury as it stands", test::bsnesMercuryState(kBefore), "RetroArch savestate"},
        {"a .bst", stateFile, "bsnes savestate"},
        {"a .bst without its preview", test::bsnesStateFile(state, {}), "bsnes savestate"},
        {"a .bsz", test::zipArchive({{"Quick/Slot 1.bst", stateFile}}), "bsnes savestate archive"},
        {"a ZIP of something else", test::zipArchive({{"readme.txt", Bytes(100, 'a')}, {"Quick/Slot 1.bst", stateFile}}), nullptr},
        {"a .bst of bsnes-mercury's state", test::bsnesStateFile(test::bsnesMercuryState(kBefore)), nullptr},
        {"a .bst's mark and nothing else", Bytes{0, 0, 0x22, 0x5A}, nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The head is clipped to the file's size, so the four-byte file is never read past its
        // end. Recognition sees only this head and the total size, and no file name.
        const std::span head(row.file.data(), std::min(row.file.size(), kHeadSize));
        const FileKind* kind = recogniseKind(head, row.file.size());
        if (row.kind) {
            ASSERT_NE(kind, nullptr);
            EXPECT_EQ(kind->name(), row.kind);
        } else {
            // gtest evaluates a streamed message only when the assertion fails, so kind->name()
            // runs only when kind is non-null.
            EXPECT_EQ(kind, nullptr) << kind->name();
        }
    }
    // A zero among bsnes-mercury's hash digits makes it a v115 state, of a
    // version that Tovik does not know.
    test::expectRefusedAsDamaged(path, mercuryWithAZero, "RetroArch savestate", Damage::OtherVersion);
}

TEST_F(BsnesStates, RetroArchStatesThatAreNotCertainAreRefused)
{
    // bytes is taken by value, so each call returns a patched copy and leaves state and blocks as
    // they were for the other rows.
    const auto with = [&](std::size_t at, std::uint64_t value, int size, Bytes bytes) {
        test::putLittleEndian(bytes, at, value, size);
        return bytes;
    };
    Bytes junkAfterVersion = state;
    // A digit is placed at offset 8 + 5, which the matching row names as lying past the end of the
    // version text.
    junkAfterVersion[8 + 5] = '1';
    // The NTSC frequency where no-save-memory's would be, too: two places fit.
    const Bytes twoPlaces = with(test::bsnesWorkMemory(0) - 38, test::kNtscFrequency, 4, state);
    // The value written differs from kNtscFrequency and sits at the spot used for an 8192-byte
    // save memory. The row expects no work memory to be found because of it.
    const Bytes noFrequency = with(test::bsnesWorkMemory(8192) - 38, 21477270, 4, state);
    const Bytes blocks = test::retroArchBlocks(state);
    // mem is the core state's offset inside the blocks. The four bytes before it are what the
    // "MEM's length past the end" row overwrites.
    const std::size_t mem = test::retroArchCoreState(blocks);
    struct Case {
        const char* name;
        Bytes file;
        Damage damage;
    };
    // Offset 4 holds the state's size. A size larger than the bytes present is LengthPastEnd,
    // while a smaller one leaves bytes unaccounted for and counts as OtherVersion. Where two
    // save-memory sizes fit, or the size exceeds 256 KiB, work memory cannot be placed and the
    // result is NoWorkMemory.
    const Case cases[] = {
        {"cut short in the header", Bytes(state.begin(), state.begin() + 300), Damage::LengthPastEnd},
        {"cut short", Bytes(state.begin(), state.end() - 1000), Damage::LengthPastEnd},
        {"a size field larger than the state", with(4, state.size() + 8, 4, state), Damage::LengthPastEnd},
        {"a size field smaller than the state", with(4, state.size() - 8, 4, state), Damage::OtherVersion},
        {"MEM longer than the state's size", test::rzipped(test::retroArchBlocks(with(4, state.size() - 8, 4, state))),
         Damage::OtherVersion},
        {"MEM's length past the end", test::rzipped(with(mem - 4, state.size() + 64, 4, blocks)), Damage::LengthPastEnd},
        {"version 116", test::rzipped(test::bsnesState(kBefore, {.version = "116"})), Damage::OtherVersion},
        {"version 114", test::bsnesState(kBefore, {.version = "114"}), Damage::OtherVersion},
        {"bytes after the version's end", junkAfterVersion, Damage::OtherVersion},
        {"no CPU frequency where one is looked for", test::rzipped(noFrequency), Damage::NoWorkMemory},
        {"two save-memory sizes fit", twoPlaces, Damage::NoWorkMemory},
        {"512 KiB of save memory, more than bsnes gives", test::bsnesState(kBefore, {.saveMemory = 524288}),
         Damage::NoWorkMemory},
    };
    // Each row is written to path and must be refused with exactly the Damage given for it.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::expectRefusedAsDamaged(path, row.file, "RetroArch savestate", row.damage);
    }
}

TEST_F(BsnesStates, AStateWithoutAGameInPlayLoadsOnlyWhenTold)
{
    // The same game-less state is tried in both containers, RZIP for RetroArch and a .bst for
    // standalone bsnes.
    test::expectLoadsOnlyWhenTold(path, test::rzipped(test::bsnesState(kBefore, {.inPlay = false})));
    test::expectLoadsOnlyWhenTold(path, test::bsnesStateFile(test::bsnesState(kBefore, {.inPlay = false})));
}

// bsnes's run-length code, byte for byte: literals, runs of 4 to 131, and
// literal runs of at most 128.
TEST(BsnesRunLength, CodesAsBsnesDoes)
{
    // Every code starts with an eight-byte little-endian decoded length. Only the low byte is set
    // here, which covers the lengths up to 131 used below.
    const auto length = [](std::uint8_t size) { return Bytes{size, 0, 0, 0, 0, 0, 0, 0}; };
    const auto join = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The values 0 to 127 have no two neighbours alike, so no run forms and all 128 bytes become
    // one literal group.
    Bytes distinct(128);
    for (std::size_t i = 0; i < distinct.size(); ++i)
        distinct[i] = static_cast<std::uint8_t>(i);
    // A literal group is coded as its count minus one, so 128 literals take the control byte 127.
    Bytes distinctCode = join(length(128), Bytes{127});
    distinctCode = join(distinctCode, distinct);
    struct Case {
        const char* name;
        Bytes bytes;
        Bytes code;
    };
    // Runs are coded as 128 plus (length minus 4). Traced for the rows: five 3s give 129, and 131
    // 9s give 255. The {1,2,...} row codes "1, 1, 2" (two literals), then "129, 3", then "0, 4"
    // (one literal). For 132, the 132nd byte starts a new one-literal group.
    const Case cases[] = {
        {"nothing", {}, length(0)},
        {"three alike stay literal", {7, 7, 7}, join(length(3), {2, 7, 7, 7})},
        {"four alike are a run", {1, 2, 3, 3, 3, 3, 3, 4}, join(length(8), {1, 1, 2, 129, 3, 0, 4})},
        {"131 alike are one run", Bytes(131, 9), join(length(131), {255, 9})},
        {"132 alike: a run and a literal", Bytes(132, 9), join(length(132), {255, 9, 0, 9})},
        {"128 literals are one run of them", distinct, distinctCode},
    };
    // Each row checks the encoder under test and the test support's own encoder against the same
    // expected code, and that decoding gives the bytes back within a 1024-byte limit.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(bsnes::rle::encode(row.bytes), row.code);
        EXPECT_EQ(test::bsnesRle(row.bytes), row.code);
        EXPECT_EQ(bsnes::rle::decode(row.code, 1024), row.bytes);
    }
    // A whole state, with long zero runs and mixed data, must code the same way in both encoders.
    const Bytes state = test::bsnesState(kBefore);
    EXPECT_EQ(bsnes::rle::encode(state), test::bsnesRle(state));
}

TEST(BsnesRunLength, DamagedCodeIsRefused)
{
    // This is the "four alike" code from above: length 8, then "1, 1, 2", "129, 3" and "0, 4".
    const Bytes code{8, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 129, 3, 0, 4};
    const auto with = [&](std::size_t at, std::uint8_t byte) {
        Bytes damaged = code;
        damaged[at] = byte;
        return damaged;
    };
    Bytes longer = code;
    longer.push_back(0);
    // Traced from the code: 130 makes a run of six, for 2 + 6 + 1 = 9 bytes against a length of 8.
    // Control 1 at byte 13 asks for two literals where only one byte remains. Byte 0 set to 200
    // exceeds the decode limit of 64.
    const Bytes cases[] = {
        with(11, 130),                           // a run past the length
        with(13, 1),                             // literals past the length
        Bytes(code.begin(), code.end() - 1),     // ends early
        longer,                                  // goes on after the length
        Bytes(code.begin(), code.begin() + 5),   // no whole length
        with(0, 200),                            // more than allowed
    };
    for (const Bytes& damaged : cases)
        EXPECT_EQ(bsnes::rle::decode(damaged, 64), std::nullopt);
}

TEST_F(BsnesStates, StateFilesLoadAndSaveWithTheirPreview)
{
    struct Case {
        const char* name;
        test::BsnesLayout layout;
        Bytes preview;
    };
    // An empty preview is the case where the .bst has no image yet. The 114.2 and 115.1 rows check
    // that other version strings and save-memory sizes are accepted in .bst form too.
    const Case cases[] = {
        {"v115 with a preview", {}, test::bsnesRle(test::bsnesPreview(), 2)},
        {"no preview yet", {}, {}},
        {"bsnes-hd, accurate PPU, 32 KiB of save memory", {.version = "114.2", .saveMemory = 32768, .fastPpu = false},
         test::bsnesRle(test::bsnesPreview(), 2)},
        {"115.1, no save memory", {.version = "115.1", .saveMemory = 0}, {}},
    };
    const std::string bst = folder.file("Slot 1.bst");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Bytes core = test::bsnesState(kBefore, row.layout);
        const Bytes file = test::bsnesStateFile(core, row.preview);
        test::writeFile(bst, file);
        // There is no container offset in a .bst, so work memory is at bsnesWorkMemory of the
        // row's save-memory size.
        expectRoundTrip(bst, "bsnes savestate", core, test::bsnesWorkMemory(row.layout.saveMemory), test::bsnesStateOf);
        // Written as bsnes writes it: the same header and code as bsnes's
        // for the new state, and the preview as it was.
        EXPECT_EQ(test::readFile(bst), test::bsnesStateFile(test::withFieldsAt(core, test::bsnesWorkMemory(row.layout.saveMemory), kAfter), row.preview));
    }
}

TEST_F(BsnesStates, DamagedStateFilesAreRefused)
{
    const Bytes file = test::bsnesStateFile(state);
    const auto with = [&](std::size_t at, std::uint64_t value, int size) {
        Bytes bytes = file;
        test::putLittleEndian(bytes, at, value, size);
        return bytes;
    };
    // The four bytes at offset 4 hold the size of the code region that the preview follows. The
    // "ends in the preview" row shrinks it by 10.
    const std::size_t codeSize = test::readLittleEndian(file, 4);
    struct Case {
        const char* name;
        Bytes file;
        Damage damage;
    };
    // The run-length code begins at offset 12, with its eight-byte decoded length first.
    // state.size() - 1 there makes the code produce more than it declares, and + 1 makes it
    // produce less. A length of 0xFFFFFFFF is refused as TooLarge.
    const Case cases[] = {
        {"cut short", Bytes(file.begin(), file.end() - 100), Damage::LengthPastEnd},
        {"a state size past the end", with(4, file.size(), 4), Damage::LengthPastEnd},
        {"sizes that leave bytes over", with(8, test::readLittleEndian(file, 8) - 2, 4), Damage::DoesNotDecode},
        {"a code longer than its length", with(12, state.size() - 1, 8), Damage::DoesNotDecode},
        {"a code shorter than its length", with(12, state.size() + 1, 8), Damage::DoesNotDecode},
        {"a length of 4 GiB", with(12, 0xFFFF'FFFFull, 8), Damage::TooLarge},
        {"a code that ends in the preview", with(4, codeSize - 10, 4), Damage::DoesNotDecode},
        {"a state of another version", test::bsnesStateFile(test::bsnesState(kBefore, {.version = "116"})), Damage::OtherVersion},
    };
    const std::string bst = folder.file("Slot 1.bst");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::expectRefusedAsDamaged(bst, row.file, "bsnes savestate", row.damage);
    }
}

// An archive as bsnes leaves it: three slots, the undo state, a managed
// state, each a .bst with its preview, of games of their own.
class BsnesArchives : public testing::Test {
protected:
    // Each slot has its own money and maxLife, so a listed or loaded game can be matched to the
    // entry it came from.
    struct Slot {
        const char* entry;
        const char* title;
        int money;
        std::uint8_t maxLife;
    };
    static constexpr Slot kSlots[] = {
        {"Quick/Slot 1.bst", "Slot 1", 10, 24},
        {"Quick/Slot 2.bst", "Slot 2", 500, 80},
        {"Quick/Slot 3.bst", "Slot 3", 720, 96},
        {"Quick/Undo.bst", "Undo Last Save", 11, 24},
        {"Managed/Before the boss.bst", "Before the boss", 42, 160},
    };

    // The save memory is fixed at 8192 bytes, so every slot's work memory is at
    // bsnesWorkMemory(8192), which the save checks rely on.
    static Bytes slotState(const Slot& slot)
    {
        return test::bsnesState(test::game({.money = slot.money, .maxLife = slot.maxLife, .arrows = 30, .silverBow = true}),
                                {.saveMemory = 8192});
    }

    static std::vector<test::ZipEntry> entries()
    {
        std::vector<test::ZipEntry> entries;
        // Each entry's time is one more than the previous one's, so a save that reorders entries
        // or rewrites their times shows up in the comparisons.
        std::uint16_t time = 0x5A00;
        for (const Slot& slot : kSlots)
            entries.push_back({slot.entry, test::bsnesStateFile(slotState(slot)), time++});
        return entries;
    }

    test::TemporaryFolder folder;
    const std::string path = folder.file("zelda.bsz");
    // Tests call entries() again as the expected list, which works only because it builds the same
    // entries on every call.
    const Bytes archive = test::zipArchive(entries());
};

TEST_F(BsnesArchives, EachStateIsAGameNamedAsBsnesShowsIt)
{
    test::writeFile(path, archive);
    std::vector<GameSummary> games;
    const Outcome listed = GameFile(path).listGames(games);
    ASSERT_TRUE(listed.ok()) << listed;
    ASSERT_EQ(games.size(), std::size(kSlots));
    for (std::size_t i = 0; i < games.size(); ++i) {
        SCOPED_TRACE(kSlots[i].entry);
        // A game number pairs the 1-based position in the archive with the entry's name. Both must
        // match.
        EXPECT_EQ(games[i].number, (GameNumber{static_cast<int>(i) + 1, kSlots[i].entry}));
        EXPECT_EQ(games[i].title, kSlots[i].title);
        EXPECT_EQ(games[i].money, kSlots[i].money);
        EXPECT_EQ(games[i].maxLife, kSlots[i].maxLife);
    }
    // Redo has a fixed title. An entry outside the known folders keeps its path, minus ".bst", as
    // its title.
    EXPECT_EQ(bsnes::stateTitle("Quick/Redo.bst"), "Redo Last Undo");
    EXPECT_EQ(bsnes::stateTitle("Other/Name.bst"), "Other/Name");
    // Listing must not write to the archive.
    EXPECT_EQ(test::readFile(path), archive);
}

TEST_F(BsnesArchives, ASaveChangesItsStateAloneAndKeepsEveryOtherEntry)
{
    // The chosen slots are the first, a middle one and the last, the last being in the Managed
    // folder.
    for (std::size_t chosen : {std::size_t{0}, std::size_t{1}, std::size_t{4}}) {
        SCOPED_TRACE(kSlots[chosen].entry);
        test::writeFile(path, archive);
        FormValues values;
        LoadedGame loaded;
        const GameNumber game{static_cast<int>(chosen) + 1, kSlots[chosen].entry};
        ASSERT_TRUE(GameFile(path).loadGame(game, values, loaded).ok());
        EXPECT_EQ(values.txtMoney, std::to_string(kSlots[chosen].money));
        values.txtMoney = "999";
        const Outcome saved = GameFile(path).saveGame(values, loaded);
        ASSERT_TRUE(saved.ok()) << saved;

        const Bytes written = test::readFile(path);
        const std::vector<test::ZipEntry> before = entries();
        const std::vector<test::ZipEntry> after = test::zipEntries(written);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].name, before[i].name);
            EXPECT_EQ(after[i].time, before[i].time);
            EXPECT_EQ(after[i].date, before[i].date);
            // Every entry is expected to be stored uncompressed after the save, the edited one
            // included.
            EXPECT_FALSE(after[i].deflated);
            if (i != chosen) {
                EXPECT_EQ(after[i].data, before[i].data);
                continue;
            }
            FieldBytes edited = test::game({.money = 999, .maxLife = kSlots[i].maxLife, .arrows = 30, .silverBow = true});
            const Bytes state = slotState(kSlots[i]);
            // Only the chosen entry changes. It must equal a .bst built by the test support from
            // the edited state.
            EXPECT_EQ(after[i].data, test::bsnesStateFile(test::withFieldsAt(state, test::bsnesWorkMemory(8192), edited)));
        }
        // Every other entry's local header and data, byte for byte.
        const std::vector<std::size_t> oldData = test::zipDataOffsets(archive);
        const std::vector<std::size_t> newData = test::zipDataOffsets(written);
        ASSERT_EQ(newData.size(), oldData.size());
        for (std::size_t i = 0; i < oldData.size(); ++i) {
            if (i == chosen)
                continue;
            // A ZIP local header is 30 fixed bytes followed by the name. For "Quick/Slot 1.bst"
            // that is 30 + 16 = 46 bytes before the data.
            const std::size_t header = 30 + std::string(kSlots[i].entry).size();
            // The compared range runs from the header's first byte to the data's last byte, in
            // both archives.
            EXPECT_TRUE(std::equal(archive.begin() + static_cast<std::ptrdiff_t>(oldData[i] - header),
                                   archive.begin() + static_cast<std::ptrdiff_t>(oldData[i] + before[i].data.size()),
                                   written.begin() + static_cast<std::ptrdiff_t>(newData[i] - header)));
        }
        // A save without an edit writes the same archive again.
        ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
        EXPECT_EQ(test::readFile(path), written);
    }
}

TEST_F(BsnesArchives, AStateIsFoundByItsNameWhereverBsnesHasMovedIt)
{
    test::writeFile(path, archive);
    FormValues values;
    LoadedGame loaded;
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{2, "Quick/Slot 2.bst"}, values, loaded).ok());
    // bsnes saves slot 1 again: it writes the archive anew with slot 1 last.
    std::vector<test::ZipEntry> moved = entries();
    // After the rotation, Slot 1 is last and Slot 2 is first, while loaded still refers to game
    // number 2.
    std::rotate(moved.begin(), moved.begin() + 1, moved.end());
    test::writeFile(path, test::zipArchive(moved));
    values.txtMoney = "999";
    // The save must locate the entry by its name, since position 2 now holds another slot.
    const Outcome saved = GameFile(path).saveGame(values, loaded);
    ASSERT_TRUE(saved.ok()) << saved;
    const std::vector<test::ZipEntry> after = test::zipEntries(test::readFile(path));
    ASSERT_EQ(after.size(), moved.size());
    EXPECT_EQ(after[0].name, "Quick/Slot 2.bst");
    EXPECT_EQ(test::bsnesStateOf(after[0].data), test::withFieldsAt(slotState(kSlots[1]), test::bsnesWorkMemory(8192),
                                                                    test::game({.money = 999, .maxLife = 80, .arrows = 30, .silverBow = true})));
    // The remaining entries must stay in their new order with their data unchanged.
    for (std::size_t i = 1; i < after.size(); ++i)
        EXPECT_EQ(after[i].data, moved[i].data);
}

TEST_F(BsnesArchives, EntriesOtherThanStatesAreKeptAndAreNoGame)
{
    std::vector<test::ZipEntry> withOthers = entries();
    // notes.txt goes at index 2, so Slot 3 moves to index 3. It must still be listed, while the
    // text file is not a game.
    withOthers.insert(withOthers.begin() + 2, {"notes.txt", Bytes(77, 'n')});
    test::writeFile(path, test::zipArchive(withOthers));
    std::vector<GameSummary> games;
    ASSERT_TRUE(GameFile(path).listGames(games).ok());
    EXPECT_EQ(games.size(), std::size(kSlots));
    FormValues values;
    LoadedGame loaded;
    // games[2] is Slot 3 (money 720), which now sits at archive index 3.
    ASSERT_TRUE(GameFile(path).loadGame(games[2].number, values, loaded).ok());
    EXPECT_EQ(values.txtMoney, "720");
    values.txtMoney = "1";
    ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
    const std::vector<test::ZipEntry> after = test::zipEntries(test::readFile(path));
    ASSERT_EQ(after.size(), withOthers.size());
    // The text entry keeps its data, and the entry after it is the one the save changed.
    EXPECT_EQ(after[2].data, withOthers[2].data);
    EXPECT_NE(after[3].data, withOthers[3].data);
}

TEST_F(BsnesArchives, DamagedArchivesAreRefusedAndNotWritten)
{
    const auto entriesWith = [&](std::size_t index, const std::function<void(test::ZipEntry&)>& change) {
        std::vector<test::ZipEntry> changed = entries();
        change(changed[index]);
        return test::zipArchive(changed);
    };
    const auto with = [&](std::size_t at, std::uint64_t value, int size) {
        Bytes bytes = archive;
        test::putLittleEndian(bytes, at, value, size);
        return bytes;
    };
    Bytes badCrc = archive;
    // One bit is flipped 5000 bytes into entry 1's data, so its stored CRC no longer matches.
    badCrc[test::zipDataOffsets(archive)[1] + 5000] ^= 1;
    const Bytes stateFile = test::bsnesStateFile(test::bsnesState(kBefore));
    Bytes shortRun = stateFile;
    // Raising the decoded length by 10 makes the code end before it has produced that many bytes.
    test::putLittleEndian(shortRun, 12, test::readLittleEndian(stateFile, 12, 8) + 10, 8);
    // With no archive comment, the end-of-central-directory record is the last 22 bytes. Its
    // offset 16 holds the central directory's offset, and offset 4 holds the disk number.
    const std::size_t end = archive.size() - 22;
    const std::size_t directory = test::readLittleEndian(archive, end + 16);
    struct Case {
        const char* name;
        Bytes file;
        Damage damage;
    };
    // In the central directory's first record, offset 42 holds the local header's offset. Offset
    // 30 of the archive is the first byte of the first entry's name. A renamed entry that
    // duplicates Slot 1 must be refused.
    const Case cases[] = {
        {"cut short", Bytes(archive.begin(), archive.end() - 30), Damage::LengthPastEnd},
        {"cut short in an entry", Bytes(archive.begin(), archive.begin() + 200000), Damage::LengthPastEnd},
        {"an entry's CRC that fails", badCrc, Damage::DoesNotDecode},
        {"a deflated entry", entriesWith(3, [](test::ZipEntry& entry) { entry.deflated = true; }), Damage::OtherVersion},
        {"an entry of a state whose code ends early", entriesWith(1, [&](test::ZipEntry& entry) { entry.data = shortRun; }),
         Damage::DoesNotDecode},
        {"an entry whose code runs past its length",
         entriesWith(2, [&](test::ZipEntry& entry) {
             entry.data = stateFile;
             test::putLittleEndian(entry.data, 12, 3, 8); // its first run holds more than 3 bytes
         }),
         Damage::DoesNotDecode},
        {"an entry of another version", entriesWith(0, [](test::ZipEntry& entry) {
             entry.data = test::bsnesStateFile(test::bsnesState(kBefore, {.version = "116"}));
         }),
         Damage::OtherVersion},
        {"an entry without the .bst mark", entriesWith(4, [](test::ZipEntry& entry) { entry.data[3] = 0; }),
         Damage::OtherVersion},
        {"a central directory past the end", with(end + 16, end + 1, 4), Damage::LengthPastEnd},
        {"an entry at another offset than its record says", with(directory + 42, 1, 4), Damage::DoesNotDecode},
        {"an entry's name that differs from its record's", with(30, 'q', 1), Damage::DoesNotDecode},
        {"several disks", with(end + 4, 1, 2), Damage::OtherVersion},
        {"two states of one name", entriesWith(2, [](test::ZipEntry& entry) { entry.name = "Quick/Slot 1.bst"; }),
         Damage::DoesNotDecode},
    };
    // For each row, expectRefusedAsDamaged checks that the archive is refused with that row's
    // Damage.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::expectRefusedAsDamaged(path, row.file, "bsnes savestate archive", row.damage);
    }
}

} // namespace
} // namespace tovik
