// Saving values back into a savestate: which bytes change, and how.
#include "game/Fields.h"
#include "GameFile.h"
#include "GameFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace tovik {
namespace {

using test::byteAt;
using test::Bytes;
using ByteAt = std::pair<int, std::uint8_t>; // position, byte
using TextOf = std::pair<std::string FormValues::*, const char*>;

struct SaveCase {
    const char* name;
    std::vector<ByteAt> before;       // the field bytes that are not 0
    std::function<void(FormValues&)> edit; // what the user changes after loading
    std::vector<ByteAt> changed;      // the bytes the save must change, and to what
    std::vector<TextOf> textsAfter = {}; // texts that the save shows otherwise than typed
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

const SaveCase kSaveCases[] = {
    {"money 999", {}, [](FormValues& v) { v.txtMoney = "999"; }, {{65396, 0xE7}, {65397, 0x03}}},
    {"money -99", {}, [](FormValues& v) { v.txtMoney = "-99"; }, {{65396, 0x9D}, {65397, 0xFF}}},
    {"money only its low byte changes", {{65396, 0x10}, {65397, 0x27}}, [](FormValues& v) { v.txtMoney = "10001"; },
     {{65396, 0x11}}},
    {"money rounds half to even", {}, [](FormValues& v) { v.txtMoney = "-32768.5"; }, {{65397, 0x80}}},
    {"arrows", {}, [](FormValues& v) { v.txtArrows = "30"; }, {{65419, 30}}},
    {"money that is no number", {{65396, 0x10}}, [](FormValues& v) { v.txtMoney = "abc"; }, {{65396, 0}},
     {{&FormValues::txtMoney, "0"}}},
    {"money 1e3", {}, [](FormValues& v) { v.txtMoney = "1e3"; }, {{65396, 0xE8}, {65397, 0x03}},
     {{&FormValues::txtMoney, "1000"}}},
    {"arrows junk after the number", {}, [](FormValues& v) { v.txtArrows = "12abc"; }, {{65419, 12}},
     {{&FormValues::txtArrows, "12"}}},
    {"arrows blank then 7", {}, [](FormValues& v) { v.txtArrows = " 7"; }, {{65419, 7}}, {{&FormValues::txtArrows, "7"}}},
    {"arrows 1 blank 2", {}, [](FormValues& v) { v.txtArrows = "1 2"; }, {{65419, 12}}, {{&FormValues::txtArrows, "12"}}},
    {"arrows empty", {{65419, 40}}, [](FormValues& v) { v.txtArrows = ""; }, {{65419, 0}}, {{&FormValues::txtArrows, "0"}}},
    {"arrows &H2F", {}, [](FormValues& v) { v.txtArrows = "&H2F"; }, {{65419, 47}}, {{&FormValues::txtArrows, "47"}}},
    // The file keeps no bombs, so the field shows none.
    {"bombs with the box clear stay", {}, [](FormValues& v) { v.txtBombs = "50"; }, {}, {{&FormValues::txtBombs, "0"}}},
    {"bombs with the box ticked", {}, [](FormValues& v) { v.chkBomb = true; v.txtBombs = "50"; }, {{65367, 50}}},
    {"clearing the bomb box keeps the bombs", {{65367, 10}}, [](FormValues& v) { v.chkBomb = false; v.txtBombs = "0"; },
     {}, {{&FormValues::txtBombs, "10"}}},
    {"magic held to 128", {}, [](FormValues& v) { v.txtMagic = "129"; }, {{65410, 128}}, {{&FormValues::txtMagic, "128"}}},
    {"magic 200", {}, [](FormValues& v) { v.txtMagic = "200"; }, {{65410, 128}}, {{&FormValues::txtMagic, "128"}}},
    {"lift 9 held to 2", {}, [](FormValues& v) { v.txtLift = "9"; }, {{65384, 2}}, {{&FormValues::txtLift, "2"}}},
    {"armor -1 held to 0", {{65391, 1}}, [](FormValues& v) { v.txtArmorLvl = "-1"; }, {{65391, 0}},
     {{&FormValues::txtArmorLvl, "0"}}},
    {"sword 3.5 rounds to 4", {}, [](FormValues& v) { v.txtSwordLvl = "3.5"; }, {{65389, 4}}},
    {"sword 2.5 rounds to 2 and shows 2", {}, [](FormValues& v) { v.txtSwordLvl = "2.5"; }, {{65389, 2}},
     {{&FormValues::txtSwordLvl, "2"}}},
    {"shield 3.5 is held to 3 before rounding", {}, [](FormValues& v) { v.txtShieldLvl = "3.5"; }, {{65390, 3}},
     {{&FormValues::txtShieldLvl, "3"}}},
    {"ticking the cape", {}, [](FormValues& v) { v.chkCape = true; }, {{65382, 1}}},
    {"ticking the bow over a byte of 3", {{65364, 3}}, [](FormValues& v) { v.chkBow = true; }, {{65364, 4}}},
    {"a clear bow leaves a byte of 3", {{65364, 3}}, [](FormValues&) {}, {}},
    {"clearing the bow removes it", {{65364, 4}}, [](FormValues& v) { v.chkBow = false; }, {{65364, 0}}},
    {"clearing the mirror removes it", {{65383, 2}}, [](FormValues& v) { v.chkMirror = false; }, {{65383, 0}}},
    {"shovel alone", {}, [](FormValues& v) { v.chkShovel = true; }, {{65376, 1}}},
    {"shovel and flute", {}, [](FormValues& v) { v.chkShovel = v.chkFlute = true; }, {{65376, 2}}},
    {"shovel and flute over the shovel", {{65376, 1}}, [](FormValues& v) { v.chkFlute = true; }, {{65376, 2}}},
    {"an activated flute stays", {{65376, 3}}, [](FormValues&) {}, {}},
    {"shovel and flute keep an activated flute", {{65376, 3}}, [](FormValues& v) { v.chkShovel = true; }, {}},
    {"flute swapped for the shovel", {{65376, 3}}, [](FormValues& v) { v.chkFlute = false; v.chkShovel = true; },
     {{65376, 1}}},
    {"both cleared over the flute", {{65376, 5}}, [](FormValues& v) { v.chkFlute = false; }, {{65376, 0}}},
    {"both cleared over the shovel", {{65376, 1}}, [](FormValues& v) { v.chkShovel = false; }, {{65376, 0}}},
    {"a ticked bottle keeps its byte", {{65379, 3}}, [](FormValues&) {}, {}},
    {"ticking the bottle", {}, [](FormValues& v) { v.chkBottle = true; }, {{65379, 1}}},
    {"clearing the bottle", {{65379, 3}}, [](FormValues& v) { v.chkBottle = false; }, {{65379, 0}}},
    {"ticking max life", {{65408, 159}}, [](FormValues& v) { v.chkLife = true; }, {{65408, 160}}},
    {"clearing max life keeps the byte", {{65408, 160}, {65409, 160}},
     [](FormValues& v) { v.chkLife = v.chkHContainers = false; }, {}},
    // "Max H. Containers" fills the life to the heart containers, never above them.
    {"ticking max h. containers fills the life to 12 containers", {{65408, 0x60}, {65409, 0x1C}},
     [](FormValues& v) { v.chkHContainers = true; }, {{65409, 0x60}}},
    {"ticking max h. containers with max life fills both to 20", {{65408, 0x60}, {65409, 0x1C}},
     [](FormValues& v) { v.chkLife = v.chkHContainers = true; }, {{65408, 160}, {65409, 160}}},
    {"a full life stays full", {{65408, 0x60}, {65409, 0x60}}, [](FormValues&) {}, {}},
    {"clearing max h. containers keeps the life", {{65408, 0x60}, {65409, 0x60}},
     [](FormValues& v) { v.chkHContainers = false; }, {}},
    {"half magic at the last position", {}, [](FormValues& v) { v.chkHalfMagic = true; }, {{65423, 1}}},
    {"ticking the boots gives the dash", {}, [](FormValues& v) { v.chkShoes = true; }, {{65385, 1}, {65421, 0x04}}},
    {"ticking the flippers keeps the other abilities", {{65421, 0xF9}}, [](FormValues& v) { v.chkFlippers = true; },
     {{65386, 1}, {65421, 0xFB}}},
    {"clearing the boots takes only the dash", {{65385, 1}, {65386, 1}, {65421, 0xFF}},
     [](FormValues& v) { v.chkShoes = false; }, {{65385, 0}, {65421, 0xFB}}},
    {"clearing the flippers takes the swim", {{65386, 1}, {65421, 0x06}}, [](FormValues& v) { v.chkFlippers = false; },
     {{65386, 0}, {65421, 0x04}}},
    {"boots held without the dash get it", {{65385, 1}, {65421, 0x01}}, [](FormValues&) {}, {{65421, 0x05}}},
    {"flippers that never showed keep the swim", {{65386, 2}, {65421, 0x02}}, [](FormValues&) {}, {}},
    {"bottles chosen", {{65393, 9}},
     [](FormValues& v) { v.cboBottle = {6, 0, std::nullopt, std::nullopt}; }, {{65392, 8}, {65393, 2}}},
    {"a bottle list without a choice keeps its byte", {{65394, 5}}, [](FormValues& v) { v.cboBottle[2].reset(); }, {}},
};

class Save : public testing::TestWithParam<SaveCase> {
protected:
    test::TemporaryFolder folder;
};

TEST_P(Save, ChangesExactlyTheBytesTheValuesCallFor)
{
    const SaveCase& c = GetParam();
    FieldBytes fieldBytes{};
    for (const auto& [position, byte] : c.before)
        byteAt(fieldBytes, position) = byte;
    const Bytes before = test::savestateWith(fieldBytes);
    const std::string path = folder.file("state.zst");
    test::writeFile(path, before);

    FormValues values;
    LoadedGame loaded;
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
    c.edit(values);

    const Outcome result = GameFile(path).saveGame(values, loaded);
    ASSERT_TRUE(result.ok()) << result;

    Bytes expected = before;
    for (const auto& [position, byte] : c.changed)
        byteAt(expected, position) = byte;
    EXPECT_EQ(test::readFile(path), expected);
    // The values are what the file now holds: what a load of it shows.
    FormValues reloaded;
    LoadedGame again;
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, reloaded, again).ok());
    EXPECT_EQ(values, reloaded);
    for (const auto& [text, shown] : c.textsAfter)
        EXPECT_EQ(values.*text, shown);
    EXPECT_EQ(loaded.fieldBytes, test::fieldBytesOf(expected)); // the next save compares with what this one wrote
}

INSTANTIATE_TEST_SUITE_P(Cases, Save, testing::ValuesIn(kSaveCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

struct RefusalCase {
    std::function<void(FormValues&)> edit;
    FieldRef field;
};

// The text fields by their rows in the window's order: money, bombs, arrows,
// magic, lift, sword, shield, armor.
constexpr FieldRef kMoney{FieldRef::Kind::Number, 0};
constexpr FieldRef kBombs{FieldRef::Kind::Number, 1};
constexpr FieldRef kArrows{FieldRef::Kind::Number, 2};
constexpr FieldRef kMagic{FieldRef::Kind::Number, 3};
constexpr FieldRef kArmor{FieldRef::Kind::Number, 7};

TEST(SaveRefusal, NamesTheFieldAndWritesNothing)
{
    const RefusalCase cases[] = {
        {[](FormValues& v) { v.txtMoney = "40000"; }, kMoney},
        {[](FormValues& v) { v.txtMoney = "-32769"; }, kMoney},
        {[](FormValues& v) { v.txtMoney = "32767.5"; }, kMoney},
        {[](FormValues& v) { v.txtMoney = "1e999"; }, kMoney},
        {[](FormValues& v) { v.chkBomb = true; v.txtBombs = "-1"; }, kBombs},
        {[](FormValues& v) { v.chkBomb = true; v.txtBombs = "&H100"; }, kBombs},
        {[](FormValues& v) { v.txtArrows = "-1"; }, kArrows},
        {[](FormValues& v) { v.txtArrows = "255.5"; }, kArrows},
        {[](FormValues& v) { v.txtArrows = "-0.6"; }, kArrows},
        {[](FormValues& v) { v.txtMagic = "1e999"; }, kMagic},
        {[](FormValues& v) { v.txtArmorLvl = "-1e999"; }, kArmor},
        {[](FormValues& v) { v.cboBottle[3] = 7; }, {FieldRef::Kind::Bottle, 3}},
    };
    test::TemporaryFolder folder;
    const Bytes before = test::savestateBytes();
    const std::string path = folder.file("state.zst");
    test::writeFile(path, before);
    FormValues loadedValues;
    LoadedGame loaded;
    ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, loadedValues, loaded).ok());

    for (const RefusalCase& c : cases) {
        FormValues values = loadedValues;
        // Changes that would be written, were the save not refused.
        values.txtLift = "9";
        values.chkCape = !values.chkCape;
        c.edit(values);
        SCOPED_TRACE(static_cast<int>(c.field.kind) * 100 + static_cast<int>(c.field.index));
        const FormValues edited = values;

        const Outcome result = GameFile(path).saveGame(values, loaded);
        EXPECT_EQ(result.problem, Problem::ValueOutOfRange);
        EXPECT_EQ(result.field, c.field);
        EXPECT_EQ(result.path, path);
        EXPECT_EQ(values, edited); // not even the held texts change
        EXPECT_EQ(test::readFile(path), before);
    }
}

// The bomb count is the bomb item itself: a count other than 0 asks for
// the item, and only a count gated by a box does.
TEST(AsksForItsItem, ACountOtherThanZero)
{
    const NumberField& bombs = numberFieldOf(&FormValues::txtBombs);
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"99", true}, {"-1", true}, {"1e999", true}, {"&H10", true}, {"0.6", true},
        {"0", false}, {"", false}, {"abc", false}, {"0.4", false}, {"0.5", false}, {"-0", false},
    };
    for (const auto& [text, asks] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(asksForItsItem(bombs, text), asks);
    }
    EXPECT_FALSE(asksForItsItem(numberFieldOf(&FormValues::txtArrows), "30"));
    EXPECT_EQ(kCheckFields[gatingBox(bombs).index].ticked, &FormValues::chkBomb);
}

TEST(SaveRefusal, IgnoresBombsThatAreNotWritten)
{
    FormValues values;
    values.txtBombs = "-1"; // the bomb box is clear, so the count is not saved
    EXPECT_FALSE(planSave(values, FieldBytes{}).refused);
}

// Loading and saving again without an edit gives back the same file, but for
// magic and levels above their maximum, which the save holds, and the
// abilities of boots and flippers that the hero holds without them.
TEST(SaveRoundTrip, LeavesAnUneditedSavestateAsItWas)
{
    test::TemporaryFolder folder;
    const std::string path = folder.file("state.zst");
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> smallByte(0, 10);

    for (int round = 0; round < 300; ++round) {
        FieldBytes fieldBytes{};
        for (std::uint8_t& byte : fieldBytes) // mostly the small values games use, sometimes anything
            byte = static_cast<std::uint8_t>(round % 3 == 0 ? anyByte(random) : smallByte(random));
        const Bytes before = test::savestateWith(fieldBytes);
        test::writeFile(path, before);

        FormValues values;
        LoadedGame loaded;
        ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
        const Outcome result = GameFile(path).saveGame(values, loaded);
        ASSERT_TRUE(result.ok()) << result;

        ASSERT_EQ(test::readFile(path), test::afterUneditedSave(before)) << "round " << round;
    }
}

} // namespace
} // namespace tovik
