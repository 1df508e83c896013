// RetroArch savestates (laid out by the tests' own support from RetroArch's
// and bsnes-mercury's rules): in RZIP with zlib or zstd, or as they stand;
// in blocks or the core's state alone; Snes9x's core or bsnes-mercury's.
#include "EmulatorStates.h"
#include "GameFile.h"
#include "GameFiles.h"
#include "kinds/FileKind.h"
#include "kinds/RetroArchState.h"
#include "SavestateChecks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace tovik {
namespace {

using test::Bytes;

// Each test gets its own temporary folder and path; `before` and `after` differ only in money, 500
// against 999, so a save that sets money to 999 must turn `before`'s field bytes into `after`'s
// and touch nothing else.
class RetroArchStates : public testing::Test {
protected:
    test::TemporaryFolder folder;
    const std::string path = folder.file("zelda.state");
    const FieldBytes before = test::game({.money = 500, .maxLife = 80, .arrows = 30, .silverBow = true});
    const FieldBytes after = test::game({.money = 999, .maxLife = 80, .arrows = 30, .silverBow = true});
    // The same game as a bsnes-mercury core state and as a Snes9x core state (version 14, no
    // name); the cases below wrap these two in RetroArch's blocks, RZIP or both.
    const Bytes mercury = test::bsnesMercuryState(before);
    const Bytes snes9x = test::snes9xState(before, {.version = 14, .nameSize = 0});
};

// Where work memory starts in a state that the tests' support made: in
// blocks or alone, bsnes-mercury's or Snes9x's.
std::size_t workMemoryIn(const Bytes& state)
{
    // A state in blocks yields where the core's own state starts; a bare core state yields
    // kNotFound and is read from offset 0.
    const std::size_t blocks = test::retroArchCoreState(state);
    const std::size_t start = blocks == test::kNotFound ? 0 : blocks;
    const Bytes core(state.begin() + static_cast<std::ptrdiff_t>(start), state.end());
    // A core state that opens with "BST1" is taken as bsnes-mercury's, whose work memory lies at a
    // fixed offset; any other is found as Snes9x's, from where its fields lie.
    if (std::string(core.begin(), core.begin() + 4) == "BST1")
        return start + test::kMercuryWorkMemory;
    return start + test::fieldsIn(core) - test::kFieldsInWorkMemory;
}

TEST_F(RetroArchStates, LoadAndSaveInTheContainerTheyCameIn)
{
    struct Case {
        const char* name;
        Bytes state;
        // An empty rzip writes the state to the file uncompressed; a layout chooses version, chunk
        // size and level.
        std::optional<test::RzipLayout> rzip; // none: as it stands
    };
    const Case cases[] = {
        {"bsnes-mercury alone, RZIP with zlib, as RetroArch 1.14 writes it", mercury, test::RzipLayout{}},
        {"bsnes-mercury in blocks, RZIP with zlib", test::retroArchBlocks(mercury), test::RzipLayout{}},
        {"Snes9x's core in blocks, RZIP with zstd", test::retroArchBlocks(snes9x), test::RzipLayout{.version = 2, .level = 3}},
        {"a block before MEM, small chunks, zlib's best", test::retroArchBlocks(mercury, {{"ACHV", Bytes(13, 1)}}),
         test::RzipLayout{.chunkSize = 4096, .level = 9}},
        {"the Balanced profile, as it stands", test::bsnesMercuryState(before, {.profile = "Balanced"}), std::nullopt},
        {"blocks as they stand", test::retroArchBlocks(mercury), std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Bytes file = row.rzip ? test::rzipped(row.state, *row.rzip) : row.state;
        test::writeFile(path, file);
        struct stat old {};
        ASSERT_EQ(::stat(path.c_str(), &old), 0);

        FormValues values;
        LoadedGame loaded;
        ASSERT_NO_FATAL_FAILURE(test::expectPlayersGame(path, "RetroArch savestate", values, loaded));

        values.txtMoney = "999";
        const Outcome saved = GameFile(path).saveGame(values, loaded);
        ASSERT_TRUE(saved.ok()) << saved;
        const Bytes written = test::readFile(path);
        // Decoding strips RZIP where there is one, so the state itself is compared whichever
        // container it came in.
        const Bytes decoded = test::retroArchDecoded(written);
        // Nothing but the field bytes changed, and the container is as it was.
        EXPECT_EQ(decoded, test::withFieldsAt(row.state, workMemoryIn(row.state), after));
        if (row.rzip) {
            // RZIP's first 20 bytes, its mark, version, chunk size and total size, are copied as
            // found; the chunks are compressed anew and the file may grow by at most 64 bytes.
            EXPECT_TRUE(std::equal(written.begin(), written.begin() + 20, file.begin())); // version, chunk and total size
            EXPECT_EQ(written.size() > file.size() + 64, false);
        }
        struct stat now {};
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
        // An uncompressed state is written in place and keeps its inode; an RZIP one, whose length
        // can change, is replaced whole and gets a new inode.
        EXPECT_EQ(now.st_ino == old.st_ino, !row.rzip);

        // A save without an edit leaves the state byte for byte as it was.
        ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
        // The second save, with no edit, must decode to what the first one wrote.
        const Bytes again = test::readFile(path);
        EXPECT_EQ(test::retroArchDecoded(again), decoded);
    }
}

TEST_F(RetroArchStates, KindsAreToldByContentAlone)
{
    struct Case {
        const char* name;
        Bytes file;
        const char* kind; // none: no kind that Tovik edits
    };
    // With its first byte overwritten the state no longer opens with bsnes-mercury's "BST1" mark.
    Bytes noMark = mercury;
    noMark[0] = 'X';
    const Case cases[] = {
        {"RZIP", test::rzipped(mercury), "RetroArch savestate"},
        {"RZIP of a version to come", test::rzipped(mercury, {.version = 3}), "RetroArch savestate"},
        {"RZIP of a state of another core", test::rzipped(Bytes(300'000, 9)), "RetroArch savestate"},
        {"blocks as they stand", test::retroArchBlocks(snes9x), "RetroArch savestate"},
        {"bsnes-mercury as it stands", mercury, "RetroArch savestate"},
        {"Snes9x's core as it stands: Snes9x's own", snes9x, "Snes9x savestate"},
        {"bsnes-mercury through gzip", test::gzipped(mercury), nullptr},
        {"blocks through gzip", test::gzipped(test::retroArchBlocks(mercury)), nullptr},
        {"bsnes-mercury without its mark", noMark, nullptr},
        {"RZIP's mark cut short", Bytes{'#', 'R', 'Z', 'I', 'P'}, nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Only the file's head, or the whole of a shorter file, is offered with the file's size,
        // so every kind here must be told from those bytes alone.
        const std::span head(row.file.data(), std::min(row.file.size(), kHeadSize));
        const FileKind* kind = recogniseKind(head, row.file.size());
        if (row.kind) {
            ASSERT_NE(kind, nullptr);
            EXPECT_EQ(kind->name(), row.kind);
        } else {
            // A file that no kind here claims may still be read as a battery save; only
            // RetroArch's or Snes9x's kind would be wrong.
            EXPECT_TRUE(kind == nullptr || kind->name() == "battery save") << kind->name();
        }
    }
}

TEST_F(RetroArchStates, DamagedStatesAreRefusedAndNotWritten)
{
    const Bytes blocks = test::retroArchBlocks(mercury);
    const Bytes compressed = test::rzipped(blocks);
    Bytes claimsFourGiB = compressed;
    // The total size, eight bytes at offset 12, is set to 0xFFFFFFFF, about 4 GiB.
    test::putLittleEndian(claimsFourGiB, 12, 0xFFFF'FFFFull, 8);
    Bytes chunkPastTheEnd = compressed;
    // The first chunk's length, four bytes at offset 20, is set to the whole file's size, so its
    // bytes would run past the end.
    test::putLittleEndian(chunkPastTheEnd, 20, compressed.size(), 4);
    Bytes badAdler = compressed;
    // Flipping the last byte's low bit spoils the last chunk's zlib stream, which ends with its
    // Adler-32 check.
    badAdler.at(badAdler.size() - 1) ^= 1;
    Bytes longerThanItsChunks = test::rzipped(Bytes(2 * 131072, 5));
    // Two chunks of data under a header claiming three: the third is sought past the end.
    test::putLittleEndian(longerThanItsChunks, 12, 3 * 131072, 8);
    Bytes shorterThanItsChunks = compressed;
    // The header claims one chunk less than the blocks hold, so the chunks decode to more than the
    // total.
    test::putLittleEndian(shorterThanItsChunks, 12, blocks.size() - 131072, 8);
    // One chunk that decodes to far more than the chunk size: a bomb.
    Bytes bomb = test::rzipped(Bytes(8 * 1024 * 1024, 0), {.chunkSize = 8 * 1024 * 1024});
    // Chunk size and total are rewritten after compressing 8 MiB in one chunk: that chunk now
    // decodes to 64 times the declared chunk size.
    test::putLittleEndian(bomb, 8, 131072, 4);
    test::putLittleEndian(bomb, 12, 131072, 8);
    Bytes memPastTheEnd = blocks;
    // In blocks the first block's length sits at offset 12, after the 8-byte header and its 4-byte
    // tag; here that is MEM's, set to the blocks' whole size.
    test::putLittleEndian(memPastTheEnd, 12, blocks.size(), 4);
    // Header with version 1, one ACHV block of three bytes padded to eight, then END: no MEM
    // anywhere.
    const Bytes noMem{'R', 'A', 'S', 'T', 'A', 'T', 'E', 1,   'A', 'C', 'H', 'V', 3, 0, 0, 0,
                      1,   2,   3,   0,   0,   0,   0,   0,   'E', 'N', 'D', ' ', 0, 0, 0, 0};
    Bytes otherStateVersion = blocks;
    // Byte 7 of the blocks' header is their version.
    otherStateVersion[7] = 2;
    struct Case {
        const char* name;
        Bytes file;
        Damage damage;
    };
    const Case cases[] = {
        {"RZIP of a version to come", test::rzipped(blocks, {.version = 3}), Damage::OtherVersion},
        {"RZIP that claims 4 GiB", claimsFourGiB, Damage::TooLarge},
        {"a chunk's length past the end", chunkPastTheEnd, Damage::LengthPastEnd},
        {"a chunk with a wrong check", badAdler, Damage::DoesNotDecode},
        {"fewer chunks than its size", longerThanItsChunks, Damage::LengthPastEnd},
        {"more chunks than its size", shorterThanItsChunks, Damage::DoesNotDecode},
        {"a chunk that decodes to more than a chunk", bomb, Damage::DoesNotDecode},
        {"cut short in its header", Bytes(compressed.begin(), compressed.begin() + 12), Damage::LengthPastEnd},
        {"MEM's length past the end", test::rzipped(memPastTheEnd), Damage::LengthPastEnd},
        {"blocks of another version", test::rzipped(otherStateVersion), Damage::OtherVersion},
        {"no MEM block", test::rzipped(noMem), Damage::NoWorkMemory},
        {"no END block", test::rzipped(Bytes(blocks.begin(), blocks.end() - 8)), Damage::LengthPastEnd},
        {"the state of another core", test::rzipped(test::retroArchBlocks(Bytes(300'000, 9))), Damage::OtherSystem},
        {"bsnes-mercury of another version", test::rzipped(test::bsnesMercuryState(before, {.version = 26})),
         Damage::OtherVersion},
        {"bsnes-mercury cut short before the end of work memory",
         Bytes(mercury.begin(), mercury.begin() + test::kMercuryWorkMemory + 0x1F000), Damage::NoWorkMemory},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::expectRefusedAsDamaged(path, row.file, "RetroArch savestate", row.damage);
    }
}

// Each chunk costs a codec's set-up besides its bytes: a file in more chunks
// than the bound is refused before any chunk is decoded, and one at the bound
// loads and saves as any other.
TEST_F(RetroArchStates, ChunksAreBoundedInNumber)
{
    // The blocks of the Snes9x state are the data chunked below.
    const Bytes blocks = test::retroArchBlocks(snes9x);
    const std::uint64_t size = blocks.size();
    const auto chunks = [&](std::uint64_t chunkSize) { return (size + chunkSize - 1) / chunkSize; };
    // The smallest chunk size whose chunk count stays within the bound, a rounded-up division: for
    // 1000 bytes and a bound of 10, chunk size 100 gives 10 chunks, and 99 gives 11.
    const auto atTheBound = static_cast<std::uint32_t>(chunks(retroarch::kMostRzipChunks));
    ASSERT_LE(chunks(atTheBound), retroarch::kMostRzipChunks);
    ASSERT_GT(chunks(atTheBound - 1), retroarch::kMostRzipChunks);

    for (const std::uint8_t version : {retroarch::kRzipZlib, retroarch::kRzipZstd}) {
        SCOPED_TRACE(version == retroarch::kRzipZlib ? "zlib" : "zstd");
        // Level 1 keeps compression of many chunks quick; only the count matters.
        test::writeFile(path, test::rzipped(blocks, {.version = version, .chunkSize = atTheBound, .level = 1}));
        FormValues values;
        LoadedGame loaded;
        ASSERT_NO_FATAL_FAILURE(test::expectPlayersGame(path, "RetroArch savestate", values, loaded));
        values.txtMoney = "999";
        const Outcome saved = GameFile(path).saveGame(values, loaded);
        ASSERT_TRUE(saved.ok()) << saved;
        const Bytes written = test::readFile(path);
        // The saved file keeps the chunk size it came with, at offset 8.
        EXPECT_EQ(test::readLittleEndian(written, 8), atTheBound);
        EXPECT_EQ(test::retroArchDecoded(written), test::withFieldsAt(blocks, workMemoryIn(blocks), after));

        // One byte less per chunk pushes the count past the bound.
        test::expectRefusedAsDamaged(path, test::rzipped(blocks, {.version = version, .chunkSize = atTheBound - 1}),
                                     "RetroArch savestate", Damage::TooManyChunks);
    }

    // 16 MiB in one-byte chunks: refused by its header alone.
    Bytes oneByteChunks{'#', 'R', 'Z', 'I', 'P', 'v', retroarch::kRzipZstd, '#'};
    // Chunk size 1 at offset 8, then a total of 16 MiB at offset 12: the header alone claims 16 Mi
    // chunks.
    test::appendLittleEndian(oneByteChunks, 1);
    test::appendLittleEndian(oneByteChunks, 16 * 1024 * 1024, 8);
    const Bytes chunk = test::rzipped(Bytes(1, 0), {.version = retroarch::kRzipZstd, .chunkSize = 1});
    for (int i = 0; i < 1000; ++i)
        oneByteChunks.insert(oneByteChunks.end(), chunk.begin() + 20, chunk.end());
    test::expectRefusedAsDamaged(path, oneByteChunks, "RetroArch savestate", Damage::TooManyChunks);
}

TEST_F(RetroArchStates, AStateWithoutAGameInPlayLoadsOnlyWhenTold)
{
    // A bsnes-mercury state whose game is not in play, in RZIP.
    test::expectLoadsOnlyWhenTold(path, test::rzipped(test::bsnesMercuryState(before, {.inPlay = false})));
}

} // namespace
} // namespace tovik
