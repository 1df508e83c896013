/*
 * Builds the commands' help text, taking every list of names from the program's tables rather than
 * from fixed text. commandsHelp writes the usage and options as fixed text, then adds the number
 * fields, boxes, bottle names and entries, the whole game's values (wholeGameHelp) and the world's
 * places and bosses (placesHelp). Every list goes through wrapped, which breaks it between items
 * into lines indented by four spaces, so a table that grows reflows the help by itself. The whole
 * game's part asks describeRange for what each value takes, so the help and the refusals word a
 * range alike.
 */
#include "wording/Help.h"

#include "wording/Wording.h"
#include "game/FieldTable.h"
#include "game/GameTable.h"
#include "game/GameValues.h"
#include "game/Places.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace tovik::wording {

namespace {

// `items` joined by `separator` in lines of a help text, each indented by
// four spaces and no longer than 79 columns.
std::string wrapped(const std::vector<std::string_view>& items, std::string_view separator = " ")
{
    // An item is measured without its trailing space, so a separator's space never pushes an item
    // onto the next line.
    constexpr std::size_t kWidth = 79;
    const std::string indent = "    ";
    // `text` gathers the finished lines; `line` is the one being filled and always starts with the
    // indent.
    std::string text, line = indent;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string item(items[i]);
        if (i + 1 < items.size())
            item += separator;
        const std::size_t shown = item.find_last_not_of(' ') + 1; // a separator's space may end the line
        // Only a line that already holds an item is closed, so an item wider than the whole line
        // still goes in, alone, past column 79. With a 70-character line, a next item "abcdefghi,
        // " shows 10 characters: 80 > 79, so the line closes and the item starts the next.
        if (line.size() > indent.size() && line.size() + shown > kWidth) {
            // The separator's space before the break is dropped, so no line ends in a blank.
            while (line.ends_with(' '))
                line.pop_back();
            text += line + "\n";
            line = indent;
        }
        line += item;
    }
    // The last line is trimmed the same way; with no items at all the result is a lone newline.
    while (line.ends_with(' '))
        line.pop_back();
    return text + line + "\n";
}

// The whole game's names in the help, by the window's groups, each with
// what it takes; the dungeons' five names once for all of them.
std::string wholeGameHelp()
{
    // The groups in the order the help prints them, each heading written before its names.
    static constexpr std::array<std::pair<ValueGroup, std::string_view>, 4> kGroups{{
        {ValueGroup::LifeAndMagic, "  life and magic:\n"},
        {ValueGroup::Dungeons, "  dungeons, DUNGEON.NAME (the Sewers' keys are hyrule_castle.keys):\n"},
        {ValueGroup::Progress, "  progress:\n"},
        {ValueGroup::NameAndCounters, "  name and counters:\n"},
    }};
    std::string help = "The whole game's values:\n";
    for (const auto& [group, heading] : kGroups) {
        // Names that take alike share their words: "map, compass (on or off)".
        std::vector<std::pair<std::string, std::string>> items; // names, what they take
        for (std::size_t i = 0; i < kGameValueRows.size(); ++i) {
            const GameValueRow& row = kGameValueRows[i];
            // In the dungeons' group, dungeon rows of every part but hyrule_castle are skipped:
            // that part's rows stand for every dungeon's values of the same key, and the DUNGEON
            // list after the group says what to put before them.
            if (row.group != group || (row.dungeon >= 0 && row.part != "hyrule_castle" && group == ValueGroup::Dungeons))
                continue;
            // Dungeon rows are named by their bare key, since the DUNGEON. prefix is given once in
            // the heading; the other groups use the full name.
            const std::string name = group == ValueGroup::Dungeons ? std::string(row.key) : gameValueName(i);
            const std::string takes = describeRange(row);
            // Only neighbours merge: two names with the same range but another name between them
            // stay in separate items.
            if (!items.empty() && items.back().second == takes)
                items.back().first += ", " + name;
            else
                items.emplace_back(name, takes);
        }
        // Merged items are joined by semicolons, giving text such as "a, b (on or off); c (0 to
        // 9)".
        std::string text;
        for (const auto& [names, takes] : items)
            text += (text.empty() ? "" : "; ") + names + " (" + takes + ")";
        // Word by word: a choice's list may be longer than a line.
        std::vector<std::string_view> words;
        // Splits the text at each space into views of `text`, which stays alive until wrapped has
        // copied them; wrapped joins them again with single spaces, so a long list of choices can
        // break between any two words.
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find(' ', at), text.size());
            words.push_back(std::string_view(text).substr(at, end - at));
            at = end + 1;
        }
        help += std::string(heading) + wrapped(words);
        // The dungeons' names follow their group, as the words to put in place of DUNGEON.
        if (group == ValueGroup::Dungeons) {
            std::vector<std::string_view> dungeons;
            for (const Dungeon& dungeon : kDungeons)
                dungeons.push_back(dungeon.name);
            help += "  DUNGEON:\n" + wrapped(dungeons, ", ");
        }
    }
    return help + "  Choices by their names; life is also at most heart_containers.\n";
}

// The world's places by region, and its bosses; each name once.
std::string placesHelp()
{
    std::string help = "The world, on or off: a chest opened, a heart piece or container taken, a boss\n"
                       "beaten (and its heart container taken):\n"
                       "  places.NAME, by region:\n";
    std::vector<std::string_view> bosses;
    // Regions are walked by index and cast back to Region, so the label printed for index r must
    // belong to the region whose rows placeRowsOf returns; a region with no places but bosses gets
    // no heading.
    for (std::size_t r = 0; r < kRegionLabels.size(); ++r) {
        std::vector<std::string_view> names;
        for (const std::size_t row : placeRowsOf(static_cast<Region>(r))) {
            // Bosses are left out here and listed once, after all regions, from kPlaces.
            if (!kGameValueRows[row].place->isBoss())
                names.push_back(kGameValueRows[row].key);
        }
        if (!names.empty())
            help += "  " + std::string(kRegionLabels[r]) + ":\n" + wrapped(names, ", ");
    }
    // The bosses in the order the game meets them.
    std::string shownOnly;
    // One pass over kPlaces gathers the bosses and the keys of every place whose fixed is not No;
    // the latter are joined by "and" into the heading of the bosses' list.
    for (const WorldPlace& place : kPlaces) {
        if (place.isBoss())
            bosses.push_back(place.key);
        if (place.fixed != Fixed::No)
            shownOnly += (shownOnly.empty() ? "" : " and ") + std::string(place.key);
    }
    // The bosses' list comes last, after the keys that are only shown.
    return help + "  bosses.NAME (" + shownOnly + " shown, never set):\n" + wrapped(bosses, ", ");
}

} // namespace

std::string commandsHelp()
{
    // The names come straight from the field tables in their order, so a field added to a table
    // appears in the help with no change here.
    std::vector<std::string_view> numbers, boxes;
    for (const NumberField& field : kNumberFields)
        numbers.push_back(field.name);
    for (const CheckField& field : kCheckFields)
        boxes.push_back(field.name);
    // The bottle entries are copied into views so wrapped can join them with commas.
    std::vector<std::string_view> entries(kBottleEntries.begin(), kBottleEntries.end());
    return "Commands, which need no display:\n"
           "  tovik show FILE [--game N|all] [--text] [--yes]\n"
           "      Prints the values of the game in FILE as one JSON object on one line,\n"
           "      or with --text as one \"name: value\" line each.\n"
           "  tovik set FILE NAME=VALUE... [--game N|all] [--yes] [--no-backup]\n"
           "      Changes the named values and saves FILE; a value as the file holds it\n"
           "      is no change, even beyond its range, and every other value stays as\n"
           "      the file holds it. The last of a name wins. With --game all every game\n"
           "      is checked before any is written.\n"
           "  tovik restore FILE [--list | --backup N]\n"
           "      Lists the copies of FILE that set and the window kept before saving it,\n"
           "      newest first and numbered from 1 (also with no option); --backup N puts\n"
           "      the Nth back, after keeping a copy of FILE as it is now. The copies are\n"
           "      in $XDG_DATA_HOME/tovik/backups (~/.local/share/tovik/backups): the 20\n"
           "      newest of each file, and no more than 200 MiB in all.\n"
           "  --game N  the game in file N (1 to 3) of a battery save, which it needs\n"
           "            when it holds several games; --game all takes every game in\n"
           "            turn, and show then prints each with its \"game\" number\n"
           "  --state NAME\n"
           "            a state of a bsnes archive (.bsz), by the name it is listed\n"
           "            by (\"Slot 1\"); --game N picks the Nth\n"
           "  --yes     loads a savestate that does not look like a game in play\n"
           "  --no-backup  set saves without first keeping a copy of FILE as it was\n"
           "Names, in either case, in the order that show prints them:\n"
           "  numbers, each value one whole number in a form the window reads (12, -3,\n"
           "  2.5, 1e2, &H1F, &O17) and within the field's range; bombs above 0 tick bomb,\n"
           "  which is given only with bombs:\n"
        + wrapped(numbers)
        + "  boxes, on or off (also true or false, 1 or 0):\n"
        + wrapped(boxes)
        + "  bottles, an entry of the list (in either case), or none to leave it as it is:\n"
        + wrapped({kBottleNames.begin(), kBottleNames.end()})
        + "  the list:\n"
        + wrapped(entries, ", ")
        + wholeGameHelp()
        + "  A box and the whole game's value of the same byte (max_life and\n"
          "  heart_containers, max_hearts and life, half_magic and magic_use) must agree.\n"
        + placesHelp()
        + "Exit status: 0 done, 1 refused (nothing written, unless the message names the\n"
          "games that were), 2 wrong use (found before the file is read).\n"
          "A file named show, set or restore opens in the window with: tovik -- show\n";
}

} // namespace tovik::wording
