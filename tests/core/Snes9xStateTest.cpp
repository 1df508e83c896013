// Snes9x savestates (laid out by the tests' own support from Snes9x's rules):
// found, loaded and saved as they stand and through gzip; damaged ones refused.
#include "EmulatorStates.h"
#include "GameFile.h"
#include "GameFiles.h"
#include "kinds/FileKind.h"
#include "SavestateChecks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace tovik {
namespace {

using test::Bytes;

using test::gunzipped;
using test::gzipped;
using test::snes9xState;
using test::StateLayout;
using test::withFields;

// before and after differ only in money, 500 and 999, so a save that changes anything other than
// that field shows in a byte comparison.
class Snes9xStates : public testing::Test {
protected:
    test::TemporaryFolder folder;
    const std::string path = folder.file("zelda.000");
    const FieldBytes before = test::game({.money = 500, .maxLife = 80, .arrows = 30, .silverBow = true});
    const FieldBytes after = test::game({.money = 999, .maxLife = 80, .arrows = 30, .silverBow = true});
};

TEST_F(Snes9xStates, LoadAndSaveAsTheyStandOrThroughGzip)
{
    struct Case {
        const char* name;
        StateLayout layout;
        bool compressed;
    };
    // Covers the core's own version, older Snes9x versions with gzip, a name block that is empty
    // or 60 bytes long, and a very large block placed ahead of RAM.
    const Case cases[] = {
        {"the core's, version 14", {.version = 14, .nameSize = 0}, false},
        {"Snes9x 1.53, version 7, gzip", {.version = 7, .nameSize = 60}, true},
        {"Snes9x 1.62, version 11, gzip", {.version = 11}, true},
        {"a block of a million bytes or more before RAM", {.videoSize = 1'000'001}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Bytes state = snes9xState(before, row.layout);
        test::writeFile(path, row.compressed ? gzipped(state) : state);
        // The inode is recorded before the save, to tell a file patched in place from one written
        // new and renamed over it.
        struct stat old {};
        ASSERT_EQ(::stat(path.c_str(), &old), 0);

        FormValues values;
        LoadedGame loaded;
        // expectPlayersGame uses ASSERT, which only returns from the helper; this wrapper stops
        // the row as well.
        ASSERT_NO_FATAL_FAILURE(test::expectPlayersGame(path, "Snes9x savestate", values, loaded));

        values.txtMoney = "999";
        const Outcome saved = GameFile(path).saveGame(values, loaded);
        ASSERT_TRUE(saved.ok()) << saved;
        const Bytes file = test::readFile(path);
        const Bytes decoded = row.compressed ? gunzipped(file) : file;
        // The whole decoded state is compared, not just the money field, so a write anywhere else
        // in the state fails the row.
        EXPECT_EQ(decoded, withFields(state, after)); // nothing but the fields changed
        struct stat now {};
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
        // A state as it stands is patched in place; a gzip one replaced whole.
        EXPECT_EQ(now.st_ino == old.st_ino, !row.compressed);
        if (row.compressed) {
            // Compares the first 10 bytes, the fixed gzip header, with those that gzipped()
            // produces for the same state.
            EXPECT_TRUE(std::equal(file.begin(), file.begin() + 10, gzipped(state).begin())); // the same gzip header
        }

        // Saving again without an edit changes nothing in the state.
        ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
        // A second save with no edit, checked against the first save's decoded bytes.
        const Bytes again = test::readFile(path);
        EXPECT_EQ(row.compressed ? gunzipped(again) : again, decoded);
    }
}

// A gzip file of several members, as `cat a.gz b.gz` makes, is one stream to
// zlib's gzread, which Snes9x loads with: Tovik reads every member, and a save
// writes back the whole state, and what gzread skipped after the last member.
TEST_F(Snes9xStates, GzipOfSeveralMembersIsReadAndSavedWhole)
{
    const Bytes state = snes9xState(before);
    // The split points below are counted from this value, to put member boundaries before or
    // inside the game's bytes.
    const std::size_t fields = test::fieldsIn(state);
    struct Case {
        const char* name;
        Bytes members;
        Bytes trailing; // after the last member
    };
    const Case cases[] = {
        {"two members, the game in the second", test::gzippedInMembers(state, {fields - 1000}), {}},
        {"two members split inside the game's bytes", test::gzippedInMembers(state, {fields + 10}), {}},
        {"three members, the first empty", test::gzippedInMembers(state, {0, 100}), {}},
        {"two members, then zero bytes", test::gzippedInMembers(state, {state.size() / 2}), Bytes(512, 0)},
        {"one member, then bytes that start no member", gzipped(state), {'x', 0x1F, 0x8B}},
        {"one member whose header has its CRC", test::withGzipHeaderCrc(gzipped(state), true), {0x1F}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The file on disk is the members followed by the trailing bytes.
        Bytes original = row.members;
        original.insert(original.end(), row.trailing.begin(), row.trailing.end());
        test::writeFile(path, original);
        // zlib's gzread is the reference for what the file holds before Tovik touches it.
        ASSERT_EQ(test::gzreadFile(path), state); // as Snes9x reads it

        FormValues values;
        LoadedGame loaded;
        ASSERT_NO_FATAL_FAILURE(test::expectPlayersGame(path, "Snes9x savestate", values, loaded));
        values.txtMoney = "999";
        const Outcome saved = GameFile(path).saveGame(values, loaded);
        ASSERT_TRUE(saved.ok()) << saved;

        // gzread must see the edited state, whatever members the save wrote.
        EXPECT_EQ(test::gzreadFile(path), withFields(state, after));
        const Bytes file = test::readFile(path);
        ASSERT_GE(file.size(), 10 + row.trailing.size());
        // The written file keeps the first member's 10-byte header.
        EXPECT_TRUE(std::equal(file.begin(), file.begin() + 10, original.begin())); // the first member's header
        // Reverse iterators check that the file ends with exactly the trailing bytes, which gzread
        // had skipped.
        EXPECT_TRUE(std::equal(row.trailing.rbegin(), row.trailing.rend(), file.rbegin()));
    }
}

TEST_F(Snes9xStates, KindsAreToldByContentAlone)
{
    const Bytes state = snes9xState(before);
    // Changing byte 1 makes the mark another one; the space inserted below moves the mark one byte
    // in, which content recognition must not accept.
    Bytes otherMark = state;
    otherMark[1] = '?';
    Bytes laterMark = state;
    laterMark.insert(laterMark.begin(), ' ');
    struct Case {
        const char* name;
        Bytes file;
        bool snes9x;
    };
    const Case cases[] = {
        {"as it stands", state, true},
        {"through gzip", gzipped(state), true},
        {"only its mark and version", Bytes(state.begin(), state.begin() + 14), true},
        {"gzip of something else", gzipped(test::patternBytes(300'000)), false},
        {"another mark", otherMark, false},
        {"its mark cut short", Bytes(state.begin(), state.begin() + 8), false},
        {"its mark further in", laterMark, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Only the first kHeadSize bytes are given, together with the file's full size, as a real
        // lookup would give them.
        const std::span head(row.file.data(), std::min(row.file.size(), kHeadSize));
        const FileKind* kind = recogniseKind(head, row.file.size());
        // Passes only when the kind is recognised as Snes9x for Snes9x rows and is anything else,
        // or nothing, for the rest.
        EXPECT_EQ(kind && kind->name() == "Snes9x savestate", row.snes9x);
    }
}

// A file that is a Snes9x state, but one that Tovik cannot read: refused,
// naming the kind and what is wrong, and nothing is written.
TEST_F(Snes9xStates, DamagedStatesAreRefusedAndNotWritten)
{
    const Bytes state = snes9xState(before);
    // Copied into a string so the blocks can be found by their names.
    const std::string text(state.begin(), state.end());
    const std::size_t workMemoryBlock = text.find("RAM:131072:");
    const std::size_t videoBlock = text.find("VRA:065536:");
    ASSERT_NE(workMemoryBlock, std::string::npos);
    ASSERT_NE(videoBlock, std::string::npos);
    Bytes noWorkMemory = state;
    // Renaming RAM to XAM leaves the state with no work-memory block under its name.
    noWorkMemory.at(workMemoryBlock) = 'X';
    Bytes wrongSize = state;
    // Byte 9 of "RAM:131072:" is the final '2' of the size, so the block claims 131073 bytes.
    wrongSize.at(workMemoryBlock + 9) = '3';
    Bytes longerThanTheFile = state;
    // Byte 4 of "VRA:065536:" is the size's leading '0', so the block claims 965536 bytes, more
    // than the file holds.
    longerThanTheFile.at(videoBlock + 4) = '9';
    const Bytes compressed = gzipped(state);
    Bytes badCrc = compressed;
    // A gzip file ends with a 4-byte CRC-32 and a 4-byte length, so size - 6 falls inside the CRC.
    badCrc.at(badCrc.size() - 6) ^= 1;
    const auto withFlags = [](Bytes gzip, std::uint8_t flags) {
        // Byte 3 of a gzip header is its flag byte; 0x20, 0x40 and 0x80 are the reserved flags.
        gzip.at(3) |= flags;
        return gzip;
    };
    const auto joined = [](Bytes first, const Bytes& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    struct Case {
        const char* name;
        Bytes file;
        Damage damage;
    };
    const Case cases[] = {
        {"cut short", Bytes(state.begin(), state.begin() + static_cast<std::ptrdiff_t>(workMemoryBlock + 100)),
         Damage::LengthPastEnd},
        {"a length past the end", longerThanTheFile, Damage::LengthPastEnd},
        {"no RAM block", noWorkMemory, Damage::NoWorkMemory},
        {"a RAM block of another size", wrongSize, Damage::NoWorkMemory},
        {"a newer version", snes9xState(before, {.version = 15}), Damage::NewerVersion},
        {"gzip cut short", Bytes(compressed.begin(), compressed.begin() + static_cast<std::ptrdiff_t>(compressed.size() / 2)),
         Damage::DoesNotDecode},
        {"gzip with a wrong check", badCrc, Damage::DoesNotDecode},
        {"gzip that decodes to 32 MiB", gzipped(Bytes(32 * 1024 * 1024, 0)), Damage::TooLarge},
        {"a reserved flag set, which zlib refuses", withFlags(compressed, 0x20), Damage::DoesNotDecode},
        {"the last reserved flag set", withFlags(compressed, 0x80), Damage::DoesNotDecode},
        {"a header CRC that does not match", test::withGzipHeaderCrc(compressed, false), Damage::DoesNotDecode},
        {"a second member cut short", joined(compressed, Bytes(compressed.begin(), compressed.begin() + 100)),
         Damage::DoesNotDecode},
        {"a second member with a wrong check", joined(compressed, badCrc), Damage::DoesNotDecode},
        {"a second member with a reserved flag set", joined(compressed, withFlags(compressed, 0x40)),
         Damage::DoesNotDecode},
    };
    // A bomb is recognised only by its start; give it one.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Bytes file = row.file;
        // The all-zero 32 MiB row would not be recognised as Snes9x at all, so it is rebuilt from
        // the state padded with zeros to 32 MiB.
        if (row.damage == Damage::TooLarge) {
            Bytes bomb = state;
            bomb.resize(32 * 1024 * 1024, 0);
            file = gzipped(bomb);
        }
        // Each row is written and then both loaded and saved; the helper checks that the file's
        // bytes stay as written.
        test::expectRefusedAsDamaged(path, file, "Snes9x savestate", row.damage);
    }
    // Members of 16 MiB each, each within the bound, but not together.
    Bytes twoHalves = state;
    // Split into two members of 16 MiB: each member stays within the limit, but the two together
    // pass it.
    twoHalves.resize(32 * 1024 * 1024, 0);
    test::expectRefusedAsDamaged(path, test::gzippedInMembers(twoHalves, {16 * 1024 * 1024}), "Snes9x savestate",
                                 Damage::TooLarge);
}

TEST_F(Snes9xStates, AStateWithoutAGameInPlayLoadsOnlyWhenTold)
{
    // Gzipped, so the question of whether a game is in play is asked of a decoded state.
    test::expectLoadsOnlyWhenTold(path, gzipped(snes9xState(before, {.inPlay = false})));
}

} // namespace
} // namespace tovik
