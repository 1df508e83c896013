// Mesen 2 savestates (laid out by the tests' own support from Mesen 2's
// rules): recognised by their mark, loaded, and saved whole with everything
// before the body kept; damaged ones, and those of other consoles, refused.
#include "GameFile.h"
#include "EmulatorStates.h"
#include "GameFiles.h"
#include "SavestateChecks.h"
#include "MesenStates.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>

namespace tovik {
namespace {

using test::Bytes;
using test::MesenLayout;
using test::mesenBodyOf;
using test::mesenState;

// Each test gets its own temporary folder and a .mss path. before and after differ only in money,
// 500 against 999.
class MesenStates : public testing::Test {
protected:
    test::TemporaryFolder folder;
    const std::string path = folder.file("Zelda_1.mss");
    const FieldBytes before = test::game({.money = 500, .maxLife = 80, .arrows = 30, .silverBow = true});
    const FieldBytes after = test::game({.money = 999, .maxLife = 80, .arrows = 30, .silverBow = true});
};

// Little-endian, four bytes, least significant first. at() throws std::out_of_range rather than
// writing past the end.
void putNumber(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

const FileKind* kindOf(const Bytes& file)
{
    // Recognition sees at most the first kHeadSize bytes, plus the whole file's size.
    return recogniseKind(std::span(file).first(std::min(file.size(), kHeadSize)), file.size());
}

TEST_F(MesenStates, RecognisedByTheirMark)
{
    const FieldBytes fields = test::game({});
    struct Case {
        const char* name;
        Bytes file;
        bool mesen;
    };
    // Three bytes holding only the mark are recognised here and refused later as LengthPastEnd. A
    // gzip-wrapped state and a bare zlib body are not recognised, so the mark must stand at the
    // start of the raw file.
    const Case cases[] = {
        {"compressed, as Mesen saves it", mesenState(fields).file, true},
        {"a body as it stands", mesenState(fields, {.compressed = false}).file, true},
        {"layout 3, with its hash", mesenState(fields, {.version = 3}).file, true},
        {"of another console: recognised, to be refused", mesenState(fields, {.console = 2}).file, true},
        {"no more than the mark", Bytes{'M', 'S', 'S'}, true},
        {"gzip of a Mesen state", test::gzipped(mesenState(fields).file), false},
        {"another program's", Bytes{'M', 'S', 'T', 1, 2, 3}, false},
        {"zlib alone", test::zlibCompressed(mesenState(fields).body, 1), false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const FileKind* kind = kindOf(row.file);
        EXPECT_EQ(kind && kind->name() == "Mesen savestate", row.mesen);
    }
}

TEST_F(MesenStates, LoadAndSaveWholeKeepingWhatComesBeforeTheBody)
{
    struct Case {
        const char* name;
        MesenLayout layout;
    };
    // The rows vary compression, layout version, zlib level, a long name with a large value, and a
    // larger screenshot, each of which moves bodyAt.
    const Case cases[] = {
        {"Mesen 2.1, compressed at level 1", {}},
        {"a body as it stands", {.compressed = false}},
        {"layout 3", {.emulatorVersion = 0x020000, .version = 3}},
        {"compressed at level 9", {.level = 9}},
        {"a long value and a long name before", {.romName = std::string(300, 'z'), .valueBeforeWorkMemory = 70000}},
        {"a large screenshot", {.frameBufferSize = 512 * 478 * 2}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const test::MesenState state = mesenState(before, row.layout);
        test::writeFile(path, state.file);
        struct stat old {};
        ASSERT_EQ(::stat(path.c_str(), &old), 0);

        FormValues values;
        LoadedGame loaded;
        ASSERT_NO_FATAL_FAILURE(test::expectPlayersGame(path, "Mesen savestate", values, loaded));

        values.txtMoney = "999";
        const Outcome saved = GameFile(path).saveGame(values, loaded);
        ASSERT_TRUE(saved.ok()) << saved;
        const Bytes file = test::readFile(path);
        // The header, screenshot and name, byte for byte.
        ASSERT_GT(file.size(), state.bodyAt);
        EXPECT_TRUE(std::equal(state.file.begin(), state.file.begin() + static_cast<std::ptrdiff_t>(state.bodyAt),
                               file.begin()));
        const test::MesenBody read = mesenBodyOf(file, state.bodyAt);
        // The byte at bodyAt is the flag: 1 for a compressed body, 0 for a plain one.
        EXPECT_EQ(read.flag, row.layout.compressed ? 1 : 0);
        EXPECT_EQ(read.body, state.bodyWith(after)); // nothing but the fields changed
        if (row.layout.compressed) {
            EXPECT_EQ(read.decodedSize, read.body.size());
            // After bodyAt come 9 bytes: the flag and two 4-byte lengths. With bodyAt at 1000 and
            // a file of 5009 bytes, for example, the stream is 4000 bytes.
            EXPECT_EQ(read.compressedSize, file.size() - state.bodyAt - 9);
        }
        struct stat now {};
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
        // Replaced whole in both cases, plain bodies too, unlike the mednafen states, whose plain
        // files are patched in place.
        EXPECT_NE(now.st_ino, old.st_ino); // replaced whole

        // Saving again without an edit changes nothing in the body.
        ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
        // The second save, with no edit, leaves the body as the first save wrote it.
        EXPECT_EQ(mesenBodyOf(test::readFile(path), state.bodyAt).body, read.body);
    }
}

TEST_F(MesenStates, ASaveWithoutAnEditKeepsTheBody)
{
    const test::MesenState state = mesenState(before);
    test::writeFile(path, state.file);
    FormValues values;
    LoadedGame loaded;
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
    ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
    const Bytes file = test::readFile(path);
    // Both the body and every byte before it come back unchanged.
    EXPECT_EQ(mesenBodyOf(file, state.bodyAt).body, state.body);
    EXPECT_TRUE(
        std::equal(state.file.begin(), state.file.begin() + static_cast<std::ptrdiff_t>(state.bodyAt), file.begin()));
}

// A file that is a Mesen state, but one that Tovik cannot read: refused,
// naming the kind and what is wrong, and nothing is written.
TEST_F(MesenStates, DamagedStatesAreRefusedAndNotWritten)
{
    const test::MesenState state = mesenState(before);
    const test::MesenState plain = mesenState(before, {.compressed = false});
    // 31, the offset of the screenshot's length field.
    const std::size_t screenshotLength = 3 + 4 + 4 + 4 + 16; // after the magic, versions, console and four numbers
    // The name's 4-byte length sits just before the name, and the name ends at bodyAt.
    const std::size_t nameLength = state.bodyAt - 4 - MesenLayout{}.romName.size();
    // Just past the flag byte: the decoded length is at sizes, the compressed length at sizes + 4,
    // and the stream starts at sizes + 8.
    const std::size_t sizes = state.bodyAt + 1;
    const auto cut = [](const Bytes& bytes, std::size_t size) {
        return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    };
    const auto withNumber = [](Bytes bytes, std::size_t at, std::uint32_t value) {
        putNumber(bytes, at, value);
        return bytes;
    };
    Bytes damagedStream = state.file;
    // Flips 40 bytes from 20 bytes into the stream, leaving the stream's start untouched, so the
    // damage lies in the compressed data.
    for (std::size_t i = sizes + 8 + 20; i < sizes + 8 + 60; ++i)
        damagedStream.at(i) ^= 0x5A;
    Bytes oddKey = plain.file;
    // bodyAt + 1 skips the flag, so this is the body's third byte.
    oddKey.at(plain.bodyAt + 1 + 2) = ' '; // "cp u.a": Mesen refuses a key with a space
    // A stream that decodes to 32 MiB, though its header says less.
    Bytes bomb = cut(state.file, state.bodyAt);
    const Bytes bombStream = test::zlibCompressed(Bytes(32 * 1024 * 1024, 0), 9);
    bomb.push_back(1);
    bomb.resize(bomb.size() + 8);
    putNumber(bomb, state.bodyAt + 1, static_cast<std::uint32_t>(state.body.size()));
    putNumber(bomb, state.bodyAt + 5, static_cast<std::uint32_t>(bombStream.size()));
    bomb.insert(bomb.end(), bombStream.begin(), bombStream.end());

    struct Case {
        const char* name;
        Bytes file;
        Damage damage;
    };
    // When a stream is cut short and its compressed length is rewritten to match, the refusal
    // moves from LengthPastEnd to DoesNotDecode. A wrong decoded length of 4096 fails to decode.
    // Decoded lengths of 4 GiB and 32 MiB are refused as TooLarge. Layout 5 counts as newer;
    // layout 2 and Mesen-S 0.4's layout 8 count as other versions.
    const Case cases[] = {
        {"no more than the mark", cut(state.file, 3), Damage::LengthPastEnd},
        {"cut short in the screenshot", cut(state.file, 100), Damage::LengthPastEnd},
        {"a screenshot longer than the file", withNumber(state.file, screenshotLength, 0x7FFFFFFF),
         Damage::LengthPastEnd},
        {"a name longer than the file", withNumber(state.file, nameLength, 0xFFFFFFFF), Damage::LengthPastEnd},
        {"cut short before the body", cut(state.file, state.bodyAt), Damage::LengthPastEnd},
        {"a compressed length past the end", withNumber(state.file, sizes + 4, 0x00FFFFFF), Damage::LengthPastEnd},
        {"the compressed body cut short", cut(state.file, state.file.size() - 100), Damage::LengthPastEnd},
        {"a stream cut short, its length too",
         withNumber(cut(state.file, state.file.size() - 100), sizes + 4,
                    static_cast<std::uint32_t>(state.file.size() - 100 - sizes - 8)),
         Damage::DoesNotDecode},
        {"a damaged stream", damagedStream, Damage::DoesNotDecode},
        {"a decoded length that is not the stream's", withNumber(state.file, sizes, 4096), Damage::DoesNotDecode},
        {"a decoded length of 4 GiB", withNumber(state.file, sizes, 0xFFFFFFFF), Damage::TooLarge},
        {"a decoded length of 32 MiB", withNumber(state.file, sizes, 32 * 1024 * 1024), Damage::TooLarge},
        {"a stream that decodes to 32 MiB", bomb, Damage::DoesNotDecode},
        {"a body cut short in work memory", cut(plain.file, plain.bodyAt + 1 + plain.fields), Damage::LengthPastEnd},
        {"a key Mesen refuses", oddKey, Damage::NoWorkMemory},
        {"no work memory", mesenState(before, {.workMemoryKey = "memoryManager.workRam2"}).file, Damage::NoWorkMemory},
        {"work memory of another size", mesenState(before, {.workMemorySize = 0x10000}).file, Damage::NoWorkMemory},
        {"a Game Boy's", mesenState(before, {.console = 1}).file, Damage::OtherSystem},
        {"a NES's", mesenState(before, {.console = 2}).file, Damage::OtherSystem},
        {"a newer layout", mesenState(before, {.version = 5}).file, Damage::NewerVersion},
        {"an older layout", mesenState(before, {.version = 2}).file, Damage::OtherVersion},
        {"Mesen-S 0.4's", mesenState(before, {.emulatorVersion = 0x000400, .version = 8}).file, Damage::OtherVersion},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row is written to path, and the refusal must name the Mesen kind and the row's
        // damage.
        test::expectRefusedAsDamaged(path, row.file, "Mesen savestate", row.damage);
    }
}

TEST_F(MesenStates, AStateWithoutAGameInPlayLoadsOnlyWhenTold)
{
    // inPlay = false builds a state without a game in play.
    test::expectLoadsOnlyWhenTold(path, mesenState(before, {.inPlay = false}).file);
}

} // namespace
} // namespace tovik
