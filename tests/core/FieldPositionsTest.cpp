// Where every value lives in a savestate and how it is coded, written out
// here by hand rather than taken from the editor's own field table, and
// checked through real loads and saves. Moving a field, or changing a code
// or a test, in the editor makes these fail.
#include "GameFile.h"
#include "GameFiles.h"
#include "HandWrittenFields.h"

#include <gtest/gtest.h>

#include <optional>

namespace tovik {
namespace {

using test::byteAt;
using test::Bytes;

using test::AbilityOf;
using test::kAbilities;
using test::kAbilitiesOfItems;
using test::kBoxes;
using test::kFirstBottle;
using test::kNumbers;
using test::BoxAt;
using test::NumberAt;
using test::Ticks;
using test::ticks;

class FieldPositions : public testing::Test {
protected:
    // Writes a savestate whose field bytes are all 0 but `bytes`, and loads it.
    FormValues load(const std::vector<std::pair<int, std::uint8_t>>& bytes)
    {
        FieldBytes fieldBytes{};
        for (const auto& [position, byte] : bytes)
            byteAt(fieldBytes, position) = byte;
        before = test::savestateWith(fieldBytes);
        test::writeFile(path, before);
        FormValues values;
        EXPECT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
        return values;
    }

    // Saves `values` and returns the positions whose bytes changed, with their new bytes.
    std::vector<std::pair<int, std::uint8_t>> save(FormValues& values)
    {
        const Outcome result = GameFile(path).saveGame(values, loaded);
        EXPECT_TRUE(result.ok()) << result;
        const Bytes after = test::readFile(path);
        std::vector<std::pair<int, std::uint8_t>> changed;
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (after[i] != before[i])
                changed.emplace_back(static_cast<int>(i) + 1, after[i]);
        }
        return changed;
    }

    test::TemporaryFolder folder;
    const std::string path = folder.file("state.zst");
    LoadedGame loaded;
    Bytes before;
};

using Changes = std::vector<std::pair<int, std::uint8_t>>;

TEST_F(FieldPositions, EachNumberIsReadAndWrittenAtItsPosition)
{
    for (const NumberAt& number : kNumbers) {
        SCOPED_TRACE(number.control);
        FormValues values = number.twoBytesSigned ? load({{number.position, 0x9D}, {number.position + 1, 0xFF}})
                                                  : load({{number.position, 2}});
        for (const NumberAt& other : kNumbers)
            EXPECT_EQ(values.*other.text, &other == &number ? (number.twoBytesSigned ? "-99" : "2") : "0") << other.control;

        values.*number.text = "1";
        if (number.text == &FormValues::txtBombs)
            values.chkBomb = true; // the count is written only with the bomb box ticked
        const Changes expected = number.twoBytesSigned ? Changes{{number.position, 1}, {number.position + 1, 0}}
                                                       : Changes{{number.position, 1}};
        EXPECT_EQ(save(values), expected);

        values.*number.text = std::to_string(number.maximum + 1);
        const Outcome result = GameFile(path).saveGame(values, loaded);
        if (number.held) {
            EXPECT_TRUE(result.ok()) << result;
            EXPECT_EQ(values.*number.text, std::to_string(number.maximum));
            EXPECT_EQ(test::readFile(path).at(test::fileOffset(number.position)), number.maximum);
        } else {
            EXPECT_EQ(result.problem, Problem::ValueOutOfRange);
            ASSERT_TRUE(result.field);
            EXPECT_EQ(result.field->kind, FieldRef::Kind::Number);
            EXPECT_EQ(kNumberFields[result.field->index].text, number.text) << number.control;
        }
    }
}

TEST_F(FieldPositions, EachBoxIsTickedByItsTestAtItsPosition)
{
    for (const BoxAt& box : kBoxes) {
        for (int byte : {0, 1, 2, 3, 4, 5, 159, 160, 161, 255}) {
            SCOPED_TRACE("position " + std::to_string(box.position) + " byte " + std::to_string(byte));
            const FormValues values = load({{box.position, static_cast<std::uint8_t>(byte)}});
            for (const BoxAt& other : kBoxes) {
                const bool expected = other.position == box.position && ticks(other, static_cast<std::uint8_t>(byte));
                EXPECT_EQ(values.*other.ticked, expected);
            }
        }
    }
}

TEST_F(FieldPositions, EachTickedBoxWritesItsCodeAtItsPosition)
{
    for (const BoxAt& box : kBoxes) {
        SCOPED_TRACE(box.position);
        FormValues values = load({});
        values.*box.ticked = true;
        Changes expected;
        if (box.writes)
            expected.emplace_back(box.position, *box.writes);
        for (const AbilityOf& ability : kAbilitiesOfItems) {
            if (ability.ticked == box.ticked)
                expected.emplace_back(kAbilities, ability.bit);
        }
        EXPECT_EQ(save(values), expected);

        // Clearing it again takes the item, and its ability, away, or for
        // max life and heart containers leaves them.
        values.*box.ticked = false;
        Changes cleared;
        if (!box.clearKeepsByte) {
            for (const auto& [position, byte] : expected)
                cleared.emplace_back(position, 0);
        }
        before = test::readFile(path);
        EXPECT_EQ(save(values), cleared);
    }
}

TEST_F(FieldPositions, EachBottleIsAtItsPosition)
{
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        FormValues values = load({{kFirstBottle + slot, 8}});
        for (int other = 0; other < 4; ++other)
            EXPECT_EQ(values.cboBottle[other], other == slot ? BottleChoice{6} : std::nullopt);
        values.cboBottle[slot] = 0; // "Empty"
        EXPECT_EQ(save(values), (Changes{{kFirstBottle + slot, 2}}));
    }
}

} // namespace
} // namespace tovik
