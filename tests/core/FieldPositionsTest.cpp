// Where every value lives in a savestate and how it is coded, written out
// here by hand rather than taken from the editor's own field table, and
// checked through real loads and saves. Moving a field, or changing a code
// or a test, in the editor makes these fail.
#include "Savestate.h"
#include "SavestateFiles.h"

#include <gtest/gtest.h>

#include <optional>

namespace tovik {
namespace {

using test::byteAt;
using test::Bytes;

struct NumberAt {
    std::string FormValues::*text;
    const char* control;
    int position;
    bool twoBytesSigned; // else one unsigned byte
    int maximum;         // a save holds the text to 0..maximum, or refuses beyond it
    bool held;
};

const NumberAt kNumbers[] = {
    {&FormValues::txtMoney, "txtMoney", 65396, true, 32767, false},
    {&FormValues::txtBombs, "txtBombs", 65367, false, 255, false},
    {&FormValues::txtArrows, "txtArrows", 65419, false, 255, false},
    {&FormValues::txtMagic, "txtMagic", 65410, false, 128, true},
    {&FormValues::txtLift, "txtLift", 65384, false, 2, true},
    {&FormValues::txtSwordLvl, "txtSwordLvl", 65389, false, 4, true},
    {&FormValues::txtShieldLvl, "txtShieldLvl", 65390, false, 3, true},
    {&FormValues::txtArmorLvl, "txtArmorLvl", 65391, false, 2, true},
};

enum class Ticks { WhenEqual, WhenNotZero, WhenAtLeast };

struct BoxAt {
    bool FormValues::*ticked;
    int position;
    Ticks ticks;
    std::uint8_t code;              // compared with, for WhenEqual and WhenAtLeast
    std::optional<std::uint8_t> writes; // what a ticked box writes over a 0; none for the bomb box
    bool clearKeepsByte = false;        // else clearing the box takes the item away
};

const BoxAt kBoxes[] = {
    {&FormValues::chkBow, 65364, Ticks::WhenEqual, 4, 4},
    {&FormValues::chkBoomerang, 65365, Ticks::WhenEqual, 2, 2},
    {&FormValues::chkHookshot, 65366, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkBomb, 65367, Ticks::WhenNotZero, 0, std::nullopt, true},
    {&FormValues::chkMushroom, 65368, Ticks::WhenEqual, 2, 2},
    {&FormValues::chkFireRod, 65369, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkIceRod, 65370, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkBombos, 65371, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkEther, 65372, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkQuake, 65373, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkLamp, 65374, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkHammer, 65375, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkShovel, 65376, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkFlute, 65376, Ticks::WhenAtLeast, 2, 2},
    {&FormValues::chkNet, 65377, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkBook, 65378, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkBottle, 65379, Ticks::WhenNotZero, 0, 1},
    {&FormValues::chkSomaria, 65380, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkMyrna, 65381, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkCape, 65382, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkMirror, 65383, Ticks::WhenEqual, 2, 2},
    {&FormValues::chkShoes, 65385, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkFlippers, 65386, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkPearl, 65387, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkHalfMagic, 65423, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkLife, 65408, Ticks::WhenEqual, 160, 160, true},
    {&FormValues::chkHContainers, 65409, Ticks::WhenEqual, 160, 160, true},
};

// The abilities byte, and the bit each item's box keeps in step.
constexpr int kAbilities = 65421;
struct AbilityOf {
    bool FormValues::*ticked;
    std::uint8_t bit;
};
const AbilityOf kAbilitiesOfItems[] = {{&FormValues::chkShoes, 0x04}, {&FormValues::chkFlippers, 0x02}};

constexpr int kFirstBottle = 65392; // then 65393, 65394, 65395

bool ticks(const BoxAt& box, std::uint8_t byte)
{
    switch (box.ticks) {
    case Ticks::WhenEqual: return byte == box.code;
    case Ticks::WhenNotZero: return byte != 0;
    case Ticks::WhenAtLeast: return byte >= box.code;
    }
    return false;
}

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
        EXPECT_TRUE(LoadSavestate(path, 0, values, loaded).ok());
        return values;
    }

    // Saves `values` and returns the positions whose bytes changed, with their new bytes.
    std::vector<std::pair<int, std::uint8_t>> save(FormValues& values)
    {
        const SavestateResult result = SaveSavestate(path, values, loaded);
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
    LoadedFile loaded;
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
        const SavestateResult result = SaveSavestate(path, values, loaded);
        if (number.held) {
            EXPECT_TRUE(result.ok()) << result;
            EXPECT_EQ(values.*number.text, std::to_string(number.maximum));
            EXPECT_EQ(test::readFile(path).at(fileOffset(number.position)), number.maximum);
        } else {
            EXPECT_EQ(result.problem, SavestateProblem::ValueOutOfRange);
            EXPECT_EQ(result.field, number.control);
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
