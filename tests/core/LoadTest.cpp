// Loading a savestate's field bytes into the values the window shows.
#include "GameFile.h"
#include "GameFiles.h"
#include "HandWrittenFields.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

namespace tovik {
namespace {

using test::byteAt;
using test::Bytes;

class Load : public testing::Test {
protected:
    // Loads a savestate holding `fieldBytes` over `values`, checking that the
    // load succeeds and leaves the file's bytes as they were.
    FormValues load(const FieldBytes& fieldBytes, FormValues values = {})
    {
        const Bytes before = test::savestateWith(fieldBytes);
        const std::string path = folder.file("state.zst");
        test::writeFile(path, before);
        LoadedGame loaded;
        const Outcome result = GameFile(path).loadGame(GameNumber{1}, values, loaded);
        EXPECT_TRUE(result.ok()) << result;
        EXPECT_EQ(loaded.fieldBytes, fieldBytes);
        EXPECT_EQ(test::readFile(path), before);
        return values;
    }

    test::TemporaryFolder folder;
};

TEST_F(Load, ShowsNumbersAsDecimalText)
{
    struct Case {
        std::uint8_t money[2];
        std::uint8_t byte; // used for bombs, arrows, magic and the levels
        const char* moneyText;
        const char* byteText;
    };
    const Case cases[] = {
        {{0xE7, 0x03}, 0, "999", "0"},
        {{0x9D, 0xFF}, 255, "-99", "255"},
        {{0x00, 0x80}, 7, "-32768", "7"},
        {{0xFF, 0x7F}, 128, "32767", "128"},
        {{0x00, 0x00}, 10, "0", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moneyText);
        FieldBytes fieldBytes{};
        byteAt(fieldBytes, 65396) = c.money[0];
        byteAt(fieldBytes, 65397) = c.money[1];
        for (const test::NumberAt& field : test::kNumbers) {
            if (!field.twoBytesSigned)
                byteAt(fieldBytes, field.position) = c.byte;
        }
        const FormValues values = load(fieldBytes);
        EXPECT_EQ(values.txtMoney, c.moneyText);
        for (const test::NumberAt& field : test::kNumbers) {
            if (!field.twoBytesSigned) {
                EXPECT_EQ(values.*field.text, c.byteText) << field.control;
            }
        }
    }
}

// Each row: the byte at one position, and the boxes it ticks there.
struct TickCase {
    int position;
    std::uint8_t byte;
    std::vector<bool FormValues::*> ticked;
};

TEST_F(Load, TicksABoxOnlyWhenItsBytePassesItsTest)
{
    const TickCase cases[] = {
        {65364, 4, {&FormValues::chkBow}},
        {65364, 3, {}},                               // only 4 is the silver bow
        {65365, 2, {&FormValues::chkBoomerang}},
        {65365, 1, {}},
        {65367, 10, {&FormValues::chkBomb}},          // any bombs tick the box
        {65367, 0, {}},
        {65376, 1, {&FormValues::chkShovel}},
        {65376, 2, {&FormValues::chkFlute}},
        {65376, 5, {&FormValues::chkFlute}},
        {65376, 0, {}},
        {65379, 3, {&FormValues::chkBottle}},         // any non-zero byte is a bottle
        {65383, 2, {&FormValues::chkMirror}},
        {65383, 1, {}},
        {65408, 160, {&FormValues::chkLife}},
        {65408, 159, {}},
        {65409, 160, {}},                             // life of 20 hearts is not full over no containers
        {65423, 1, {&FormValues::chkHalfMagic}},
        {65423, 2, {}},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.position) + " byte " + std::to_string(c.byte));
        FieldBytes fieldBytes{};
        byteAt(fieldBytes, c.position) = c.byte;
        // Every box starts ticked: a load must clear the ones whose byte fails.
        FormValues everythingTicked;
        for (const CheckField& field : kCheckFields)
            everythingTicked.*field.ticked = true;
        const FormValues values = load(fieldBytes, everythingTicked);
        for (const CheckField& field : kCheckFields) {
            const bool expected = std::find(c.ticked.begin(), c.ticked.end(), field.ticked) != c.ticked.end();
            EXPECT_EQ(values.*field.ticked, expected) << field.control;
        }
    }
}

// "Max H. Containers" is ticked when the life ($7EF36D) is as high as the
// heart containers ($7EF36C), whatever they are.
TEST_F(Load, TicksMaxHContainersWhenTheLifeIsFull)
{
    struct Case {
        std::uint8_t containers;
        std::uint8_t life;
        bool ticked;
    };
    const Case cases[] = {
        {0x60, 0x60, true},  // 12 hearts of 12
        {0xA0, 0xA0, true},  // 20 of 20
        {0x18, 0x18, true},  // 3 of 3
        {0x60, 0x5C, false}, // 11.5 of 12
        {0x60, 0xA0, false}, // above the containers: not what the game calls full
        {0x60, 0x00, false},
        {0x00, 0x00, false}, // no containers: no game
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.containers) + " " + std::to_string(c.life));
        FieldBytes fieldBytes{};
        byteAt(fieldBytes, 65408) = c.containers;
        byteAt(fieldBytes, 65409) = c.life;
        EXPECT_EQ(load(fieldBytes).chkHContainers, c.ticked);
    }
}

TEST_F(Load, TicksEveryItemOfAFullInventory)
{
    FieldBytes fieldBytes{};
    for (const test::BoxAt& box : test::kBoxes) {
        if (box.ticked != &FormValues::chkShovel) // shovel and flute share a byte; the flute wins
            byteAt(fieldBytes, box.position) = box.writes.value_or(1);
    }
    for (const test::BoxAt& box : test::kBoxes) {
        if (box.ticks == test::Ticks::WhenFull) // the life as high as the heart containers
            byteAt(fieldBytes, box.position) = byteAt(fieldBytes, box.fullOf);
    }
    const FormValues values = load(fieldBytes);
    for (const test::BoxAt& box : test::kBoxes)
        EXPECT_EQ(values.*box.ticked, box.ticked != &FormValues::chkShovel) << box.position;
}

TEST_F(Load, ChoosesTheBottleEntryOfEachSlot)
{
    FieldBytes fieldBytes{};
    const std::uint8_t bytes[] = {2, 8, 5, 9};
    for (int slot = 0; slot < kBottleCount; ++slot)
        byteAt(fieldBytes, test::kFirstBottle + slot) = bytes[slot];
    FormValues before;
    before.cboBottle = {6, 6, 6, 6};
    const FormValues values = load(fieldBytes, before);
    EXPECT_EQ(values.cboBottle[0], 0);            // Empty
    EXPECT_EQ(values.cboBottle[1], 6);            // Good Bee
    EXPECT_EQ(values.cboBottle[2], 3);            // All Medicine
    EXPECT_EQ(values.cboBottle[3], std::nullopt); // 9 is no bottle: the earlier choice goes
    EXPECT_EQ(kBottleEntries[*values.cboBottle[1]], "Good Bee");

    for (std::uint8_t noBottle : {0, 1, 9, 255}) {
        byteAt(fieldBytes, test::kFirstBottle) = noBottle;
        EXPECT_EQ(load(fieldBytes, before).cboBottle[0], std::nullopt) << int(noBottle);
    }
}

TEST_F(Load, TakesASavestateOfAnyZsnesVersion)
{
    for (const std::string version : {"0.6", "143", "151", ""}) {
        SCOPED_TRACE(version);
        Bytes bytes = test::savestateBytes();
        const Bytes start = test::savestateStart(version);
        std::copy(start.begin(), start.end(), bytes.begin());
        byteAt(bytes, 65382) = 1;
        const std::string path = folder.file("state.zs1");
        test::writeFile(path, bytes);
        FormValues values;
        LoadedGame loaded;
        ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
        EXPECT_TRUE(values.chkCape);
    }
}

TEST_F(Load, RemembersWhichFileItRead)
{
    const std::string path = folder.file("state.zst");
    test::writeFile(path, test::savestateBytes());
    FormValues values;
    LoadedGame loaded;
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());

    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(loaded.device, status.st_dev);
    EXPECT_EQ(loaded.inode, status.st_ino);
    EXPECT_EQ(loaded.fieldBytes, test::fieldBytesOf(test::readFile(path)));
    EXPECT_FALSE(loaded.unsynced);
}

TEST_F(Load, ReadsOnlyTheFieldBytesOfALongerOrExactlySizedFile)
{
    // A file that ends at the last field is long enough, though too short to
    // hold the in-use word of a game in play.
    Bytes exact = test::savestateBytes(test::kLastFieldPosition);
    byteAt(exact, 65423) = 1;
    byteAt(exact, 65396) = 0x2A;
    byteAt(exact, 65397) = 0x00;
    const std::string path = folder.file("exact.zst");
    test::writeFile(path, exact);
    FormValues values;
    LoadedGame loaded;
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded, IfNotInPlay::LoadAnyway).ok());
    EXPECT_TRUE(values.chkHalfMagic);
    EXPECT_EQ(values.txtMoney, "42");
    EXPECT_EQ(test::readFile(path), exact);
}

// Every savestate of the game made while playing holds its in-use word
// 0x55AA at $7EF3E5; one without it holds another game, or none yet.
TEST_F(Load, ASavestateWithoutAGameInPlayLoadsOnlyWhenTold)
{
    const std::size_t word = test::kInPlayOffset;
    struct Case {
        const char* name;
        std::size_t size;
        std::uint8_t low;
        std::uint8_t high;
        bool inPlay;
    };
    const Case cases[] = {
        {"in play", test::kSavestateSize, 0xAA, 0x55, true},
        {"ends just after the word", word + 2, 0xAA, 0x55, true},
        {"word cleared", test::kSavestateSize, 0x00, 0x00, false},
        {"word's bytes swapped", test::kSavestateSize, 0x55, 0xAA, false},
        {"ends inside the word", word + 1, 0xAA, 0x55, false},
        {"ends at the last field", test::kLastFieldPosition, 0, 0, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Bytes bytes = test::savestateBytes(row.size);
        byteAt(bytes, 65382) = 1;
        if (word < row.size)
            bytes[word] = row.low;
        if (word + 1 < row.size)
            bytes[word + 1] = row.high;
        const std::string path = folder.file("state.zst");
        test::writeFile(path, bytes);

        FormValues values;
        values.txtMoney = "7";
        LoadedGame loaded;
        loaded.game = GameNumber{5};
        const LoadedGame before = loaded;
        const Outcome refused = GameFile(path).loadGame(GameNumber{1}, values, loaded);
        EXPECT_EQ(refused.problem, row.inPlay ? Problem::None : Problem::NotInPlay) << refused;
        if (!row.inPlay) {
            EXPECT_EQ(values.txtMoney, "7");
            EXPECT_EQ(loaded, before);
        }
        ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded, IfNotInPlay::LoadAnyway).ok());
        EXPECT_TRUE(values.chkCape);
        EXPECT_EQ(loaded.inPlay, row.inPlay);
        EXPECT_EQ(test::readFile(path), bytes);
    }
}

} // namespace
} // namespace tovik
