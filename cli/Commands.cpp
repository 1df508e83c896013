#include "Commands.h"

#include "FieldTable.h"
#include "GameFile.h"
#include "ValueNames.h"
#include "Wording.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tovik::cli {

namespace {

constexpr std::string_view kShow = "show";
constexpr std::string_view kSet = "set";

// The bottle choice of a name that is no entry of the list: the save
// refuses it, as the window's save refuses a bottle that holds none.
constexpr int kNoSuchEntry = -1;

Result wrongUse(const std::string& problem) { return {kWrongUse, {}, "tovik: " + problem + " See tovik --help.\n"}; }

// "on", "true", "1" tick a box; "off", "false", "0" clear it.
std::optional<bool> boxValue(std::string_view value)
{
    for (const std::string_view on : {"on", "true", "1"}) {
        if (sameWord(value, on))
            return true;
    }
    for (const std::string_view off : {"off", "false", "0"}) {
        if (sameWord(value, off))
            return false;
    }
    return std::nullopt;
}

// An entry of the list, none (the bottle stays as it is), or kNoSuchEntry.
BottleChoice bottleValue(std::string_view value)
{
    if (sameWord(value, kNoBottle))
        return std::nullopt;
    for (std::size_t i = 0; i < kBottleEntries.size(); ++i) {
        if (sameWord(value, kBottleEntries[i]))
            return static_cast<int>(i);
    }
    return kNoSuchEntry;
}

std::string bottleEntries()
{
    std::string entries;
    for (const std::string_view entry : kBottleEntries)
        entries += std::string(entry) + ", ";
    return entries + "or " + std::string(kNoBottle);
}

// NAME=VALUE, or the wrong use that it is.
std::variant<Assignment, Result> readAssignment(const std::string& argument)
{
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos)
        return wrongUse(quoted(argument) + " is not NAME=VALUE.");
    const std::string name = argument.substr(0, equals);
    const std::optional<FieldRef> field = fieldNamed(name);
    if (!field) {
        if (const std::optional<std::size_t> row = gameValueNamed(name))
            return Assignment{{}, argument.substr(equals + 1), *row};
        return wrongUse("Unknown name " + quoted(name) + "; the names are " + allNames() + ".");
    }
    Assignment assignment{*field, argument.substr(equals + 1)};
    if (field->kind == FieldRef::Kind::Check && !boxValue(assignment.value))
        return wrongUse(std::string(nameOf(*field)) + " takes on or off (also true or false, 1 or 0), not "
                        + quoted(assignment.value) + ".");
    return assignment;
}

// --game's N: a battery save's file, 1 to 3.
std::optional<GameNumber> gameNumber(std::string_view text)
{
    if (text.size() != 1 || text[0] < '1' || text[0] > '3')
        return std::nullopt;
    return GameNumber{text[0] - '0'};
}

// The values after `assignments`, the last one of a name winning; the
// first value of the whole game that is not of its row's kind, if any.
std::optional<Assignment> apply(const std::vector<Assignment>& assignments, FormValues& values, WholeGame& game)
{
    for (const Assignment& assignment : assignments) {
        if (assignment.gameRow) {
            const std::optional<GameValue> value =
                readGameValueText(kGameValueRows[*assignment.gameRow], assignment.value);
            if (!value)
                return assignment;
            game[*assignment.gameRow] = *value;
            continue;
        }
        const std::size_t i = assignment.field.index;
        switch (assignment.field.kind) {
        case FieldRef::Kind::Number:
            values.*kNumberFields[i].text = assignment.value; // read on saving, as the window's text
            break;
        case FieldRef::Kind::Check:
            values.*kCheckFields[i].ticked = *boxValue(assignment.value);
            break;
        case FieldRef::Kind::Bottle:
            values.cboBottle[i] = bottleValue(assignment.value);
            break;
        }
    }
    return std::nullopt;
}

// What the user gave a value of the whole game that a save refused.
std::string givenGameValue(const std::vector<Assignment>& assignments, std::size_t row)
{
    for (auto assignment = assignments.rbegin(); assignment != assignments.rend(); ++assignment) {
        if (assignment->gameRow == row)
            return assignment->value;
    }
    return {};
}

// What the user gave the value that a save refused.
std::string givenValue(const std::vector<Assignment>& assignments, FieldRef field)
{
    for (auto assignment = assignments.rbegin(); assignment != assignments.rend(); ++assignment) {
        if (!assignment->gameRow && assignment->field == field)
            return assignment->value;
    }
    return {};
}

// One line that names the file or the value and why, and for set what
// became of the file.
Result refused(const Request& request, Step step, const Outcome& outcome, const std::string& reason)
{
    std::string line = "tovik: " + reason;
    if (request.command == Request::Command::Set)
        line += " " + describeConsequence(step, outcome);
    return {kRefused, {}, line + "\n"};
}

// The game that the request names, or the refusal when the file holds
// several and none was named, or not the one named.
std::variant<GameNumber, Result> chooseGame(const Request& request, const GameFile& file)
{
    std::vector<GameSummary> games;
    if (const Outcome outcome = file.listGames(games); !outcome.ok())
        return refused(request, Step::Load, outcome, describeProblem(Step::Load, outcome));
    const Outcome nothing = failure(Problem::None, request.file);
    if (request.game) {
        for (const GameSummary& game : games) {
            if (game.number == *request.game)
                return game.number;
        }
        return refused(request, Step::Load, nothing, describeNoSuchGame(request.file, *request.game, games));
    }
    if (games.size() > 1)
        return refused(request, Step::Load, nothing, describeSeveralGames(request.file, games));
    return games.front().number;
}

// `items` joined by `separator` in lines of a help text, each indented by
// four spaces and no longer than 79 columns.
std::string wrapped(const std::vector<std::string_view>& items, std::string_view separator = " ")
{
    constexpr std::size_t kWidth = 79;
    const std::string indent = "    ";
    std::string text, line = indent;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string item(items[i]);
        if (i + 1 < items.size())
            item += separator;
        const std::size_t shown = item.find_last_not_of(' ') + 1; // a separator's space may end the line
        if (line.size() > indent.size() && line.size() + shown > kWidth) {
            while (line.ends_with(' '))
                line.pop_back();
            text += line + "\n";
            line = indent;
        }
        line += item;
    }
    while (line.ends_with(' '))
        line.pop_back();
    return text + line + "\n";
}

std::string jsonBool(bool value) { return value ? "true" : "false"; }

// The names and bottle entries are plain ASCII words: nothing to escape.
std::string jsonString(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool isDungeon(std::string_view part)
{
    return std::any_of(kDungeons.begin(), kDungeons.end(), [&](const Dungeon& dungeon) { return dungeon.name == part; });
}

// A value of the whole game in JSON: numbers as numbers (Hearts with their
// fraction, a choice of digits such as a capacity too), flags as true or
// false, "none" as null, choices and the name as strings.
std::string jsonValue(const GameValueRow& row, const GameValue& value)
{
    const std::string text = gameValueText(row, value);
    switch (row.kind) {
    case ValueKind::Count:
        return value.number == row.noneCode ? "null" : text;
    case ValueKind::Hearts:
        return text;
    case ValueKind::Flag:
        return jsonBool(value.number != 0);
    case ValueKind::Choice:
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) ? text : jsonString(text);
    case ValueKind::Name:
        return jsonString(text); // the keyboard's characters and "{XXXX}": nothing to escape
    }
    return "null";
}

// ", " and the whole game's keys, for after the form's: the rows in order,
// those of one part in an object of their own, the dungeons' in "dungeons".
std::string wholeGameAsJson(const WholeGame& game)
{
    std::string json;
    std::string_view openPart; // the part whose object is open, if any
    bool inDungeons = false;
    for (std::size_t i = 0; i < kGameValueRows.size(); ++i) {
        const GameValueRow& row = kGameValueRows[i];
        if (!openPart.empty() && row.part == openPart) {
            json += ", ";
        } else {
            if (!openPart.empty())
                json += "}";
            const bool dungeon = isDungeon(row.part);
            if (inDungeons && !dungeon) {
                json += "}";
                inDungeons = false;
            }
            json += ", ";
            if (dungeon && !inDungeons) {
                json += jsonString("dungeons") + ": {";
                inDungeons = true;
            }
            if (!row.part.empty())
                json += jsonString(row.part) + ": {";
        }
        json += jsonString(row.key) + ": " + jsonValue(row, game[i]);
        openPart = row.part;
    }
    if (!openPart.empty())
        json += "}";
    if (inDungeons)
        json += "}";
    return json;
}

// The whole game's names in the help, by the window's groups, each with
// what it takes; the dungeons' five names once for all of them.
std::string wholeGameHelp()
{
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
            if (row.group != group || (row.dungeon >= 0 && row.part != "hyrule_castle" && group == ValueGroup::Dungeons))
                continue;
            const std::string name = group == ValueGroup::Dungeons ? std::string(row.key) : gameValueName(i);
            const std::string takes = describeRange(row);
            if (!items.empty() && items.back().second == takes)
                items.back().first += ", " + name;
            else
                items.emplace_back(name, takes);
        }
        std::string text;
        for (const auto& [names, takes] : items)
            text += (text.empty() ? "" : "; ") + names + " (" + takes + ")";
        // Word by word: a choice's list may be longer than a line.
        std::vector<std::string_view> words;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find(' ', at), text.size());
            words.push_back(std::string_view(text).substr(at, end - at));
            at = end + 1;
        }
        help += std::string(heading) + wrapped(words);
        if (group == ValueGroup::Dungeons) {
            std::vector<std::string_view> dungeons;
            for (const Dungeon& dungeon : kDungeons)
                dungeons.push_back(dungeon.name);
            help += "  DUNGEON:\n" + wrapped(dungeons, ", ");
        }
    }
    return help + "  life is also at most heart_containers.\n";
}

} // namespace

bool isCommand(std::string_view argument) { return argument == kShow || argument == kSet; }

std::variant<Request, Result> readRequest(const std::vector<std::string>& arguments)
{
    Request request;
    request.command = !arguments.empty() && arguments[0] == kSet ? Request::Command::Set : Request::Command::Show;
    const bool set = request.command == Request::Command::Set;
    const std::string command(set ? kSet : kShow);
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            return Result{0, commandsHelp(), {}};
        } else if (argument == "--game" || argument.starts_with("--game=")) {
            std::string number;
            if (argument == "--game") {
                if (i + 1 == arguments.size())
                    return wrongUse("--game needs a file number from 1 to 3.");
                number = arguments[++i];
            } else {
                number = argument.substr(std::strlen("--game="));
            }
            request.game = gameNumber(number);
            if (!request.game)
                return wrongUse("--game takes a file number from 1 to 3, not " + quoted(number) + ".");
        } else if (argument == "--yes") {
            request.yes = true;
        } else if (argument == "--text" && !set) {
            request.text = true;
        } else {
            const std::size_t dashes = argument.starts_with("--") ? 2 : 1;
            return wrongUse("Unknown option '" + inUtf8(argument.substr(dashes)) + "' for " + command + ".");
        }
    }
    if (positional.empty())
        return wrongUse(command + " needs a file.");
    request.file = positional[0];
    if (!set && positional.size() > 1)
        return wrongUse("show reads one file; " + std::to_string(positional.size()) + " were given.");
    if (set && positional.size() == 1)
        return wrongUse("set needs at least one NAME=VALUE.");
    for (std::size_t i = 1; i < positional.size(); ++i) {
        std::variant<Assignment, Result> assignment = readAssignment(positional[i]);
        if (auto* wrong = std::get_if<Result>(&assignment))
            return std::move(*wrong);
        request.assignments.push_back(std::get<Assignment>(std::move(assignment)));
    }
    return request;
}

Result run(const Request& request, const FileIo& io)
{
    const GameFile file(request.file, io);
    const std::variant<GameNumber, Result> game = chooseGame(request, file);
    if (const auto* refusal = std::get_if<Result>(&game))
        return *refusal;

    FormValues values;
    LoadedGame loaded;
    const Outcome load = file.loadGame(std::get<GameNumber>(game), values, loaded,
                                       request.yes ? IfNotInPlay::LoadAnyway : IfNotInPlay::Refuse);
    if (load.problem == Problem::NotInPlay)
        return refused(request, Step::Load, load, describeNotInPlay(request.file));
    if (!load.ok())
        return refused(request, Step::Load, load, describeProblem(Step::Load, load));
    // The whole game's values only when the file holds its whole save block.
    WholeGame wholeGame = loaded.shownGame;
    const WholeGame* shownGame = loaded.heldBytes == kSaveBlockSize ? &wholeGame : nullptr;
    if (request.command == Request::Command::Show)
        return {0, request.text ? valuesAsText(values, shownGame) : valuesAsJson(values, shownGame), {}};

    // Loaded and saved in one go: a file that another program changes in
    // between is refused rather than saved over, as there is no one to ask.
    if (const std::optional<Assignment> unreadable = apply(request.assignments, values, wholeGame)) {
        const Outcome nothing = failure(Problem::ValueOutOfRange, request.file);
        return refused(request, Step::Save, nothing,
                       describeUnreadableValue(request.file, *unreadable->gameRow, unreadable->value));
    }
    const WholeGame checked = wholeGame;
    const Outcome save = file.saveGame(values, wholeGame, loaded, IfChangedSinceLoaded::Refuse);
    if (save.problem == Problem::ValueOutOfRange && save.gameRefusal)
        return refused(request, Step::Save, save,
                       describeGameRefusal(save, checked, givenGameValue(request.assignments, save.gameRefusal->row)));
    if (save.problem == Problem::ValueOutOfRange && save.field) {
        std::string reason = describeProblem(Step::Save, save, nameOf(*save.field),
                                             givenValue(request.assignments, *save.field));
        if (save.field->kind == FieldRef::Kind::Bottle)
            reason += " Its entries are " + bottleEntries() + ".";
        return refused(request, Step::Save, save, reason);
    }
    if (!save.ok())
        return refused(request, Step::Save, save, describeProblem(Step::Save, save));
    return {};
}

Result runCommand(const std::vector<std::string>& arguments, const FileIo& io)
{
    std::variant<Request, Result> request = readRequest(arguments);
    if (auto* result = std::get_if<Result>(&request))
        return std::move(*result);
    return run(std::get<Request>(request), io);
}

int runFromMain(int argc, const char* const argv[])
{
    const Result result = runCommand(std::vector<std::string>(argv + 1, argv + argc));
    std::fputs(result.err.c_str(), stderr);
    // A full disk or a closed pipe behind the output is a failure too.
    if (std::fputs(result.out.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tovik: Cannot write the output: %s.\n", std::strerror(errno));
        return kRefused;
    }
    return result.status;
}

std::string valuesAsJson(const FormValues& values, const WholeGame* game)
{
    std::string json = "{";
    for (const NumberName& number : kNumberNames)
        json += jsonString(number.name) + ": " + values.*number.text + ", ";
    json += jsonString(kItemsKey) + ": {";
    for (std::size_t i = 0; i < kBoxNames.size(); ++i)
        json += (i ? ", " : "") + jsonString(kBoxNames[i].name) + ": " + jsonBool(values.*kBoxNames[i].ticked);
    json += "}, " + jsonString(kBottlesKey) + ": [";
    for (std::size_t i = 0; i < values.cboBottle.size(); ++i) {
        const BottleChoice choice = values.cboBottle[i];
        json += (i ? ", " : "") + (choice ? jsonString(kBottleEntries[static_cast<std::size_t>(*choice)]) : "null");
    }
    json += "]";
    if (game)
        json += wholeGameAsJson(*game);
    return json + "}\n";
}

std::string valuesAsText(const FormValues& values, const WholeGame* game)
{
    std::string text;
    const auto line = [&text](std::string_view name, std::string_view value) {
        text += std::string(name) + ": " + std::string(value) + "\n";
    };
    for (const NumberName& number : kNumberNames)
        line(number.name, values.*number.text);
    for (const BoxName& box : kBoxNames)
        line(box.name, values.*box.ticked ? "on" : "off");
    for (std::size_t i = 0; i < values.cboBottle.size(); ++i) {
        const BottleChoice choice = values.cboBottle[i];
        line(kBottleNames[i], choice ? kBottleEntries[static_cast<std::size_t>(*choice)] : kNoBottle);
    }
    for (std::size_t i = 0; game && i < kGameValueRows.size(); ++i)
        line(gameValueName(i), gameValueText(kGameValueRows[i], (*game)[i]));
    return text;
}

std::string commandsHelp()
{
    std::vector<std::string_view> numbers, boxes;
    for (const NumberName& number : kNumberNames)
        numbers.push_back(number.name);
    for (const BoxName& box : kBoxNames)
        boxes.push_back(box.name);
    std::vector<std::string_view> entries(kBottleEntries.begin(), kBottleEntries.end());
    return "Commands, which need no display:\n"
           "  tovik show FILE [--game N] [--text] [--yes]\n"
           "      Prints the values of the game in FILE as one JSON object on one line,\n"
           "      or with --text as one \"name: value\" line each.\n"
           "  tovik set FILE NAME=VALUE... [--game N] [--yes]\n"
           "      Changes the named values and saves FILE, as the window's Save would;\n"
           "      every other value stays as the file holds it. The last of a name wins.\n"
           "  --game N  the game in file N (1 to 3) of a battery save, which it needs\n"
           "            when it holds several games\n"
           "  --yes     loads a savestate that does not look like a game in play\n"
           "Names, in either case, in the order that show prints them:\n"
           "  numbers, read as the window reads its fields:\n"
        + wrapped(numbers)
        + "  boxes, on or off (also true or false, 1 or 0):\n"
        + wrapped(boxes)
        + "  bottles, an entry of the list (in either case), or none to leave it as it is:\n"
        + wrapped({kBottleNames.begin(), kBottleNames.end()})
        + "  the list:\n"
        + wrapped(entries, ", ")
        + wholeGameHelp()
        + "Exit status: 0 done, 1 refused (and nothing written), 2 wrong use.\n"
          "A file named show or set opens in the window with: tovik -- show\n";
}

} // namespace tovik::cli
