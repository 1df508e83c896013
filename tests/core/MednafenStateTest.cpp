// mednafen savestates (laid out by the tests' own support from mednafen's
// rules), of its snes and snes_faust modules: found by walking the header,
// preview, sections and variables; loaded and saved as they stand and through
// gzip; damaged ones, and those of other consoles, refused.
#include "GameFile.h"
#include "EmulatorStates.h"
#include "GameFiles.h"
#include "SavestateChecks.h"
#include "MednafenStates.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>

namespace tovik {
namespace {

using test::Bytes;
using test::gunzipped;
using test::gzipped;
using test::MednafenLayout;
using test::MednafenModule;
using test::mednafenState;

// Each test gets its own temporary folder. The state file's name carries a 32-hex-digit part and
// the .mc0 ending. before and after differ only in money (500 against 999), so a save that sets
// money to 999 should turn a state built from before into one built from after.
class MednafenStates : public testing::Test {
protected:
    test::TemporaryFolder folder;
    const std::string path = folder.file("Zelda.0123456789abcdef0123456789abcdef.mc0");
    const FieldBytes before = test::game({.money = 500, .maxLife = 80, .arrows = 30, .silverBow = true});
    const FieldBytes after = test::game({.money = 999, .maxLife = 80, .arrows = 30, .silverBow = true});
};

void putNumber(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// Where `text` first lies in `bytes`.
std::size_t find(const Bytes& bytes, const std::string& text)
{
    // std::search returns end() when text is absent, which is turned into npos. An empty text is
    // found at 0.
    const auto found = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    return found == bytes.end() ? std::string::npos : static_cast<std::size_t>(found - bytes.begin());
}

const FileKind* kindOf(const Bytes& file)
{
    // Hands recogniseKind at most the first kHeadSize bytes, together with the whole file's size,
    // so recognition here can only judge from the head and the length.
    return recogniseKind(std::span(file).first(std::min(file.size(), kHeadSize)), file.size());
}

// kNumbered adds a 256x224 preview to the default module. kFaust switches to snes_faust and keeps
// the other defaults.
const MednafenLayout kNumbered{.previewWidth = 256, .previewHeight = 224};
const MednafenLayout kFaust{.module = MednafenModule::SnesFaust};

TEST_F(MednafenStates, RecognisedByTheirMarkAsTheyStandOrInGzip)
{
    const FieldBytes fields = test::game({});
    struct Case {
        const char* name;
        Bytes file;
        bool mednafen;
    };
    // The other console's state is expected to be recognised: the kind is decided from the mark,
    // and the refusal comes later, at load (see OtherSystem below). A bare seven-byte file is not
    // recognised.
    const Case cases[] = {
        {"gzip, as mednafen saves it", gzipped(mednafenState(fields).bytes), true},
        {"as it stands", mednafenState(fields).bytes, true},
        {"the older mark", mednafenState(fields, {.olderMagic = true}).bytes, true},
        {"the older mark in gzip", gzipped(mednafenState(fields, {.olderMagic = true}).bytes), true},
        {"another console's: recognised, to be refused",
         gzipped(mednafenState(fields, {.module = MednafenModule::OtherConsole}).bytes), true},
        {"gzip of something else", gzipped(test::patternBytes(300000)), false},
        {"gzip of a Snes9x state", gzipped(test::snes9xState(fields)), false},
        {"a mark cut short", Bytes{'M', 'D', 'F', 'N', 'S', 'V', 'S'}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const FileKind* kind = kindOf(row.file);
        // kind is null when no kind claims the file, and the && keeps that case from being
        // dereferenced.
        EXPECT_EQ(kind && kind->name() == "mednafen savestate", row.mednafen);
    }
}

TEST_F(MednafenStates, LoadAndSaveAsTheyStandOrThroughGzip)
{
    struct Case {
        const char* name;
        MednafenLayout layout;
        bool compressed;
    };
    // The rows vary the module, the preview, compression, the mark, byte order, and how many
    // sections and variables come first. Between them, the fields sit at shifting offsets, and the
    // save has to find them each time.
    const Case cases[] = {
        {"snes, the autosave .mca, gzip", {}, true},
        {"snes, a numbered state with its preview, gzip", kNumbered, true},
        {"snes, as it stands", {}, false},
        {"snes, numbered, as it stands", kNumbered, false},
        {"snes_faust, the autosave, gzip", kFaust, true},
        {"snes_faust, numbered, as it stands",
         {.module = MednafenModule::SnesFaust, .previewWidth = 256, .previewHeight = 224}, false},
        {"the older mark", {.olderMagic = true}, true},
        {"variables stored big-endian", {.bigEndian = true}, false},
        {"more sections and variables before", {.sectionsBefore = 4, .variablesBefore = 6}, true},
        {"snes_faust, more before",
         {.module = MednafenModule::SnesFaust, .sectionsBefore = 3, .variablesBefore = 5},
         false},
        {"an odd preview", {.previewWidth = 301, .previewHeight = 7}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const test::MednafenState state = mednafenState(before, row.layout);
        // original is kept so the gzip header can be compared after the save.
        const Bytes original = row.compressed ? gzipped(state.bytes) : state.bytes;
        test::writeFile(path, original);
        // The inode is taken before the save so that patching in place can be told apart from
        // replacing the file.
        struct stat old {};
        ASSERT_EQ(::stat(path.c_str(), &old), 0);

        FormValues values;
        LoadedGame loaded;
        ASSERT_NO_FATAL_FAILURE(test::expectPlayersGame(path, "mednafen savestate", values, loaded));

        // Only money is edited, and 999 is the value held in after.
        values.txtMoney = "999";
        const Outcome saved = GameFile(path).saveGame(values, loaded);
        ASSERT_TRUE(saved.ok()) << saved;
        const Bytes file = test::readFile(path);
        // Compressed files are decoded before comparing, so the check rests on the state's content
        // and not on the compressor's exact bytes.
        const Bytes decoded = row.compressed ? gunzipped(file) : file;
        EXPECT_EQ(decoded, state.with(after)); // nothing but the fields changed
        struct stat now {};
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
        // A state as it stands is patched in place; a gzip one replaced whole.
        EXPECT_EQ(now.st_ino == old.st_ino, !row.compressed);
        if (row.compressed) {
            // Bytes 0 to 9 are gzip's fixed member header (RFC 1952), so the rewritten file keeps
            // the original's header.
            EXPECT_TRUE(std::equal(file.begin(), file.begin() + 10, original.begin())); // the same gzip header
        }

        // Saving again without an edit changes nothing in the state.
        ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
        const Bytes again = test::readFile(path);
        // Compared against the first save's result, not against the original, because the first
        // save changed the money.
        EXPECT_EQ(row.compressed ? gunzipped(again) : again, decoded);
    }
}

// mednafen loads through zlib's gzread too: a file of several gzip members is
// one state, and a save writes back all of it.
TEST_F(MednafenStates, GzipOfSeveralMembersIsReadAndSavedWhole)
{
    // Covers both modules, since snes and snes_faust keep work memory under different names.
    for (const MednafenLayout& layout : {MednafenLayout{}, kFaust}) {
        SCOPED_TRACE(layout.module == MednafenModule::SnesFaust ? "snes_faust" : "snes");
        const test::MednafenState state = mednafenState(before, layout);
        Bytes original = test::gzippedInMembers(state.bytes, {32, state.fields + 1});
        original.resize(original.size() + 100, 0); // zero bytes after the last member, which gzread skips
        test::writeFile(path, original);
        // Checks that the test file itself reads back as the state through gzread, so a later
        // failure points at the save and not at the test data.
        ASSERT_EQ(test::gzreadFile(path), state.bytes);

        FormValues values;
        LoadedGame loaded;
        ASSERT_NO_FATAL_FAILURE(test::expectPlayersGame(path, "mednafen savestate", values, loaded));
        values.txtMoney = "999";
        const Outcome saved = GameFile(path).saveGame(values, loaded);
        ASSERT_TRUE(saved.ok()) << saved;
        // Reading back through gzread checks the whole state across all the members.
        EXPECT_EQ(test::gzreadFile(path), state.with(after));
        const Bytes file = test::readFile(path);
        // The 100 zero bytes after the last member are still at the end after the save.
        EXPECT_TRUE(std::equal(file.end() - 100, file.end(), original.end() - 100));
    }
}

TEST_F(MednafenStates, ASaveWithoutAnEditKeepsTheState)
{
    for (const MednafenLayout& layout : {MednafenLayout{}, kFaust}) {
        const Bytes state = mednafenState(before, layout).bytes;
        test::writeFile(path, gzipped(state));
        FormValues values;
        LoadedGame loaded;
        ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
        ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
        // With no edit, the decoded file equals the state byte for byte, in both modules.
        EXPECT_EQ(gunzipped(test::readFile(path)), state);
    }
}

// A file that is a mednafen state, but one that Tovik cannot read: refused,
// naming the kind and what is wrong, and nothing is written.
TEST_F(MednafenStates, DamagedStatesAreRefusedAndNotWritten)
{
    const Bytes state = mednafenState(before).bytes;
    const Bytes faust = mednafenState(before, kFaust).bytes;
    // Offsets of the names in the built states. The asserts below keep npos out of the offset
    // arithmetic in the cases.
    const std::size_t dataSection = find(state, "DATA");
    const std::size_t snesSection = find(faust, "SNES");
    const std::size_t omniCat = find(state, "OmniCat");
    const std::size_t wram = find(faust, "WRAM");
    ASSERT_NE(dataSection, std::string::npos);
    ASSERT_NE(snesSection, std::string::npos);
    ASSERT_NE(omniCat, std::string::npos);
    ASSERT_NE(wram, std::string::npos);
    // Copies the first size bytes. size must not be larger than bytes.size().
    const auto cut = [](const Bytes& bytes, std::size_t size) {
        Bytes shorter(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        return shorter;
    };
    // Takes bytes by value, so each case damages its own copy and state stays whole.
    const auto withNumber = [](Bytes bytes, std::size_t at, std::uint32_t value) {
        putNumber(bytes, at, value);
        return bytes;
    };
    // Cut short, with the length in the header cut too.
    const auto cutWhole = [&](const Bytes& bytes, std::size_t size) {
        // Offset 20 holds the state's length (see the 2 GiB case). Rewriting it to the new size
        // makes the header agree with the shorter file. For cutWhole(state, omniCat + 10000), the
        // header check passes, and the refusal must come from work memory running past the end.
        return withNumber(cut(bytes, size), 20, static_cast<std::uint32_t>(size));
    };
    const Bytes compressed = gzipped(state);
    // state padded with zeros to 32 MiB. Its gzip is small on disk, but it decodes to 32 MiB,
    // which is expected to be refused as TooLarge.
    Bytes bomb = state;
    bomb.resize(32 * 1024 * 1024, 0);

    struct Case {
        const char* name;
        Bytes file;
        Damage damage;
    };
    // Offsets 24 and 28 take the preview's two dimensions. At 1000 by 1000 the preview outgrows
    // the state. At 0xFFFFFFFF each, their product does not fit in 32 bits, so the length check
    // must not overflow.
    const Case cases[] = {
        {"cut short in the header", cut(state, 20), Damage::LengthPastEnd},
        {"shorter than its header says", cut(state, state.size() - 1), Damage::LengthPastEnd},
        {"a length of 2 GiB", withNumber(state, 20, 0x7FFFFFFF), Damage::LengthPastEnd},
        {"a preview larger than the state", withNumber(withNumber(state, 24, 1000), 28, 1000), Damage::LengthPastEnd},
        {"a preview of 2^64 bytes", withNumber(withNumber(state, 24, 0xFFFFFFFF), 28, 0xFFFFFFFF),
         Damage::LengthPastEnd},
        {"a section past the end", withNumber(state, dataSection + 32, 0xFFFFFFFF), Damage::LengthPastEnd},
        {"a variable past its section", withNumber(state, omniCat + 7, 0x10000000), Damage::LengthPastEnd},
        {"snes_faust, WRAM past its section", withNumber(faust, wram + 4, 0x30000), Damage::LengthPastEnd},
        {"cut short in work memory", cutWhole(state, omniCat + 10000), Damage::LengthPastEnd},
        {"no OmniCat", mednafenState(before, {.workMemoryName = "OmniDog"}).bytes, Damage::NoWorkMemory},
        {"no WRAM",
         mednafenState(before, {.module = MednafenModule::SnesFaust, .workMemoryName = "VRAM"}).bytes,
         Damage::NoWorkMemory},
        {"WRAM of another size",
         mednafenState(before, {.module = MednafenModule::SnesFaust, .workMemorySize = 0x10000}).bytes,
         Damage::NoWorkMemory},
        {"OmniCat too short for work memory", mednafenState(before, {.workMemorySize = 0x100}).bytes,
         Damage::NoWorkMemory},
        {"another bsnes state version", mednafenState(before, {.bsnesVersion = 5}).bytes, Damage::OtherVersion},
        {"a version mednafen refuses", mednafenState(before, {.version = 0x800}).bytes, Damage::OtherVersion},
        {"another console's", gzipped(mednafenState(before, {.module = MednafenModule::OtherConsole}).bytes),
         Damage::OtherSystem},
        {"gzip cut short", cut(compressed, compressed.size() / 2), Damage::DoesNotDecode},
        {"gzip that decodes to 32 MiB", gzipped(bomb), Damage::TooLarge},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row is written to path in turn, and the refusal must name the mednafen kind and the
        // row's damage.
        test::expectRefusedAsDamaged(path, row.file, "mednafen savestate", row.damage);
    }
}

TEST_F(MednafenStates, AStateWithoutAGameInPlayLoadsOnlyWhenTold)
{
    // inPlay = false for each module: a state without a game in play.
    const MednafenLayout layouts[] = {{.inPlay = false}, {.module = MednafenModule::SnesFaust, .inPlay = false}};
    for (const MednafenLayout& layout : layouts) {
        test::expectLoadsOnlyWhenTold(path, gzipped(mednafenState(before, layout).bytes));
    }
}

} // namespace
} // namespace tovik
