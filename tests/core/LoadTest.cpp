// Loading a savestate's field window into the values the window shows.
#include "Savestate.h"
#include "SavestateFiles.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

using testing::byteAt;
using testing::Bytes;

class Load : public ::testing::Test {
protected:
    // Loads a savestate holding `window` over `values`, checking that the
    // load succeeds and leaves the file's bytes as they were.
    FormValues load(const FieldWindow& window, FormValues values = {})
    {
        const Bytes before = testing::savestateWith(window);
        const std::string path = folder.file("state.zst");
        testing::writeFile(path, before);
        const SavestateResult result = LoadSavestate(path, values);
        EXPECT_TRUE(result.ok()) << result.describe();
        EXPECT_EQ(testing::readFile(path), before);
        return values;
    }

    testing::TemporaryFolder folder;
};

TEST_F(Load, ShowsNumbersAsDecimalText)
{
    struct Case {
        std::uint8_t money[2];
        std::uint8_t byte; // used for bombs, arrows, magic and the levels
        const char* money_text;
        const char* byte_text;
    };
    const Case cases[] = {
        {{0xE7, 0x03}, 0, "999", "0"},
        {{0x9D, 0xFF}, 255, "-99", "255"},
        {{0x00, 0x80}, 7, "-32768", "7"},
        {{0xFF, 0x7F}, 128, "32767", "128"},
        {{0x00, 0x00}, 10, "0", "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money_text);
        FieldWindow window{};
        byteAt(window, 65396) = c.money[0];
        byteAt(window, 65397) = c.money[1];
        for (const NumberField& field : kNumberFields) {
            if (field.encoding == Encoding::UnsignedByte)
                byteAt(window, field.position) = c.byte;
        }
        const FormValues values = load(window);
        EXPECT_EQ(values.txtMoney, c.money_text);
        for (const NumberField& field : kNumberFields) {
            if (field.encoding == Encoding::UnsignedByte) {
                EXPECT_EQ(values.*field.text, c.byte_text) << field.control;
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
        {65409, 160, {&FormValues::chkHContainers}},
        {65409, 161, {}},
        {65423, 1, {&FormValues::chkHalfMagic}},
        {65423, 2, {}},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.position) + " byte " + std::to_string(c.byte));
        FieldWindow window{};
        byteAt(window, c.position) = c.byte;
        // Every box starts ticked: a load must clear the ones whose byte fails.
        FormValues everythingTicked;
        for (const CheckField& field : kCheckFields)
            everythingTicked.*field.ticked = true;
        const FormValues values = load(window, everythingTicked);
        for (const CheckField& field : kCheckFields) {
            const bool expected = std::find(c.ticked.begin(), c.ticked.end(), field.ticked) != c.ticked.end();
            EXPECT_EQ(values.*field.ticked, expected) << field.control;
        }
    }
}

TEST_F(Load, TicksEveryItemOfAFullInventory)
{
    FieldWindow window{};
    for (const CheckField& field : kCheckFields) {
        if (field.control != "chkShovel") // shovel and flute share a byte; the flute wins
            byteAt(window, field.position) = field.hasCode ? field.code : 1;
    }
    const FormValues values = load(window);
    for (const CheckField& field : kCheckFields)
        EXPECT_EQ(values.*field.ticked, field.control != "chkShovel") << field.control;
}

TEST_F(Load, ChoosesTheBottleEntryOfEachSlot)
{
    FieldWindow window{};
    const std::uint8_t bytes[] = {2, 8, 5, 9};
    for (int slot = 0; slot < kBottleSlotCount; ++slot)
        byteAt(window, kFirstBottlePosition + slot) = bytes[slot];
    FormValues before;
    before.cboBottle = {6, 6, 6, 6};
    const FormValues values = load(window, before);
    EXPECT_EQ(values.cboBottle[0], 0);            // Empty
    EXPECT_EQ(values.cboBottle[1], 6);            // Good Bee
    EXPECT_EQ(values.cboBottle[2], 3);            // All Medicine
    EXPECT_EQ(values.cboBottle[3], std::nullopt); // 9 is no bottle: the earlier choice goes
    EXPECT_EQ(kBottleEntries[*values.cboBottle[1]], "Good Bee");

    for (std::uint8_t noBottle : {0, 1, 9, 255}) {
        byteAt(window, kFirstBottlePosition) = noBottle;
        EXPECT_EQ(load(window, before).cboBottle[0], std::nullopt) << int(noBottle);
    }
}

TEST_F(Load, ReadsOnlyTheFieldWindowOfALongerOrExactlySizedFile)
{
    // A file that ends at the last field is long enough.
    Bytes exact = testing::patternBytes(kLastFieldPosition);
    byteAt(exact, 65423) = 1;
    byteAt(exact, 65396) = 0x2A;
    byteAt(exact, 65397) = 0x00;
    const std::string path = folder.file("exact.zst");
    testing::writeFile(path, exact);
    FormValues values;
    ASSERT_TRUE(LoadSavestate(path, values).ok());
    EXPECT_TRUE(values.chkHalfMagic);
    EXPECT_EQ(values.txtMoney, "42");
    EXPECT_EQ(testing::readFile(path), exact);
}

} // namespace
} // namespace tovik
