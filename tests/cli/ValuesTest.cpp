// What `show` prints of a game's values, and the names it prints them by.
#include "Commands.h"
#include "game/GameValues.h"
#include "ValueNames.h"
#include "wording/Help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tovik::FieldRef;
using tovik::FormValues;

// A game as a load gives it: money negative, the bomb box ticked, the flute,
// the moon pearl and full life, and bottles of the first and last entries,
// one of none.
FormValues someGame()
{
    FormValues values;
    values.txtMoney = "-999";
    values.txtBombs = "10";
    values.txtArrows = "30";
    values.txtMagic = "200"; // a load shows what the file holds, above the range a save holds it to
    values.txtLift = "1";
    values.txtSwordLvl = "2";
    values.txtShieldLvl = "3";
    values.txtArmorLvl = "0";
    values.chkBow = true;
    values.chkBomb = true;
    values.chkFlute = true;
    values.chkPearl = true;
    values.chkHContainers = true;
    values.cboBottle = {0, 6, std::nullopt, 3};
    return values;
}

// Every value's field, in the tables' order.
std::vector<FieldRef> everyField()
{
    std::vector<FieldRef> fields;
    for (std::size_t i = 0; i < tovik::kNumberFields.size(); ++i)
        fields.push_back({FieldRef::Kind::Number, i});
    for (std::size_t i = 0; i < tovik::kCheckFields.size(); ++i)
        fields.push_back({FieldRef::Kind::Check, i});
    for (std::size_t i = 0; i < tovik::kBottleCount; ++i)
        fields.push_back({FieldRef::Kind::Bottle, i});
    return fields;
}

TEST(Show, JsonIsOneObjectOnOneLineInTheDocumentedOrder)
{
    EXPECT_EQ(tovik::cli::valuesAsJson(someGame()),
              "{\"rupees\": -999, \"bombs\": 10, \"arrows\": 30, \"magic\": 200, \"lift\": 1, \"sword\": 2, "
              "\"shield\": 3, \"armor\": 0, \"items\": {\"bow\": true, \"boomerang\": false, \"hookshot\": false, "
              "\"bomb\": true, \"mushroom\": false, \"fire_rod\": false, \"ice_rod\": false, \"bombos\": false, "
              "\"ether\": false, \"quake\": false, \"lamp\": false, \"hammer\": false, \"shovel\": false, "
              "\"flute\": true, \"net\": false, \"book\": false, \"bottle\": false, \"somaria\": false, "
              "\"byrna\": false, \"cape\": false, \"mirror\": false, \"boots\": false, \"flippers\": false, "
              "\"moon_pearl\": true, \"half_magic\": false, \"max_life\": false, \"max_hearts\": true}, "
              "\"bottles\": [\"Empty\", \"Good Bee\", null, \"All Medicine\"]}\n");
}

TEST(Show, TextIsANameAndValueALineThatSetTakesBack)
{
    EXPECT_EQ(tovik::cli::valuesAsText(someGame()),
              "rupees: -999\nbombs: 10\narrows: 30\nmagic: 200\nlift: 1\nsword: 2\nshield: 3\narmor: 0\n"
              "bow: on\nboomerang: off\nhookshot: off\nbomb: on\nmushroom: off\nfire_rod: off\nice_rod: off\n"
              "bombos: off\nether: off\nquake: off\nlamp: off\nhammer: off\nshovel: off\nflute: on\nnet: off\n"
              "book: off\nbottle: off\nsomaria: off\nbyrna: off\ncape: off\nmirror: off\nboots: off\n"
              "flippers: off\nmoon_pearl: on\nhalf_magic: off\nmax_life: off\nmax_hearts: on\n"
              "bottle1: Empty\nbottle2: Good Bee\nbottle3: none\nbottle4: All Medicine\n");
}

TEST(Names, EachNamesItsFieldInAnyCase)
{
    const std::vector<FieldRef> fields = everyField();
    EXPECT_EQ(fields.size(), 8u + 27u + 4u);
    for (const FieldRef& field : fields) {
        const std::string name(tovik::cli::nameOf(field));
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        EXPECT_EQ(tovik::cli::fieldNamed(name), field) << name;
        EXPECT_EQ(tovik::cli::fieldNamed(upper), field) << upper;
    }
    for (const char* other : {"", "money", "txtMoney", "chkBow", "rupees ", "bottle0", "bottle5", "bottles", "items"})
        EXPECT_EQ(tovik::cli::fieldNamed(other), std::nullopt) << other;
}

// Every name that set takes, the whole game's too, is one that show --text
// prints, in its order: did-you-mean looks among them all.
TEST(Names, AreEveryNameShowPrintsInItsOrder)
{
    const tovik::WholeGame game{};
    const std::string text = tovik::cli::valuesAsText(someGame(), &game);
    std::vector<std::string> printed;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
        printed.push_back(text.substr(at, text.find(": ", at) - at));
    EXPECT_EQ(tovik::cli::everyName(), printed);
    EXPECT_EQ(printed.size(), 39 + tovik::kGameValueCount);
}

TEST(Help, NamesBothCommandsEveryNameAndFitsEightyColumns)
{
    const std::string help = tovik::wording::commandsHelp();
    for (const char* text : {"tovik show FILE [--game N|all] [--text] [--yes]",
                             "tovik set FILE NAME=VALUE... [--game N|all] [--yes]", "--game all", "&H1F",
                             "tovik -- show", "Good Bee", "none"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
    for (const FieldRef& field : everyField()) {
        const std::string name(tovik::cli::nameOf(field));
        EXPECT_TRUE(help.find(" " + name + " ") != std::string::npos || help.find(" " + name + "\n") != std::string::npos)
            << name;
    }
    std::size_t start = 0;
    for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    EXPECT_EQ(start, help.size()); // ends with a line feed
}

TEST(Help, ListsEveryNameOfTheWholeGameWithWhatItTakes)
{
    const std::string help = tovik::wording::commandsHelp();
    for (std::size_t i = 0; i < tovik::kGameValueCount; ++i) {
        const tovik::GameValueRow& row = tovik::kGameValueRows[i];
        // A dungeon's names are its name in the list of dungeons and the part
        // after the dot; a place's, "places.NAME" or "bosses.NAME" and its NAME.
        const bool dungeon = row.group == tovik::ValueGroup::Dungeons;
        const bool place = row.group == tovik::ValueGroup::Places;
        const std::string name = dungeon || place ? std::string(row.key) : tovik::gameValueName(i);
        if (place) {
            EXPECT_NE(help.find(" " + std::string(row.part) + ".NAME"), std::string::npos) << row.part;
        }
        EXPECT_NE(help.find(" " + name), std::string::npos) << name;
        if (dungeon) {
            EXPECT_NE(help.find(" " + std::string(row.part)), std::string::npos) << row.part;
        }
    }
    for (const char* takes : {"(whole hearts, 3 to 20)", "(hearts in halves, 0.5 to", "(0 to 99)",
                              "(normal, half or quarter)", "(0 to 65534 or none)", "light or dark"})
        EXPECT_NE(help.find(takes), std::string::npos) << takes;
}

} // namespace
