#include "Commands.h"

#include "filesystem/Backups.h"
#include "game/FieldTable.h"
#include "game/Numbers.h"
#include "GameFile.h"
#include "Suggestion.h"
#include "ValueNames.h"
#include "wording/Help.h"
#include "wording/Wording.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

namespace tovik::cli {

using namespace wording;

namespace {

constexpr std::string_view kShow = "show";
constexpr std::string_view kSet = "set";
constexpr std::string_view kRestore = "restore";

// --game all, and the member of each game's JSON object that numbers it.
constexpr std::string_view kAllGames = "all";
constexpr std::string_view kGameKey = "game";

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

// A name that is not known: the nearest one when one is near, as git does,
// or else every name.
std::string unknownName(std::string_view name)
{
    // The whole game's names too, the world's places among them.
    std::vector<std::string> gameNames;
    for (std::size_t i = 0; i < kGameValueRows.size(); ++i)
        gameNames.push_back(gameValueName(i));
    std::vector<std::string_view> names = everyName();
    names.insert(names.end(), gameNames.begin(), gameNames.end());
    if (const std::optional<std::string_view> nearest = nearestWord(name, names))
        return "Unknown name " + quoted(name) + "; did you mean " + std::string(*nearest) + "?";
    return "Unknown name " + quoted(name) + "; the names are " + allNames() + ".";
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
        return wrongUse(unknownName(name));
    }
    Assignment assignment{*field, argument.substr(equals + 1)};
    if (field->kind == FieldRef::Kind::Number && !isWholeNumber(assignment.value))
        return wrongUse(std::string(nameOf(*field)) + " takes a number (such as 12, -3, 2.5, 1e2, &H1F or &O17), not "
                        + quoted(assignment.value) + ".");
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

// The last of `assignments` that names `field`, which wins; nullptr for none.
const Assignment* lastAssignment(const std::vector<Assignment>& assignments, FieldRef field)
{
    for (auto assignment = assignments.rbegin(); assignment != assignments.rend(); ++assignment) {
        if (!assignment->gameRow && assignment->field == field)
            return &*assignment;
    }
    return nullptr;
}

// A count that asks for its item given with the item's box cleared, as
// bombs=5 with bomb=off: in the game the count is the item, so the two
// cannot both hold.
std::optional<std::string> countWithoutItsItem(const std::vector<Assignment>& assignments)
{
    for (std::size_t i = 0; i < kNumberFields.size(); ++i) {
        const NumberField& count = kNumberFields[i];
        if (count.writtenOnlyWhen == nullptr)
            continue;
        const FieldRef box = gatingBox(count);
        const Assignment* countGiven = lastAssignment(assignments, {FieldRef::Kind::Number, i});
        const Assignment* boxGiven = lastAssignment(assignments, box);
        if (countGiven && boxGiven && asksForItsItem(count, countGiven->value) && !*boxValue(boxGiven->value))
            return std::string(nameOf(countGiven->field)) + "=" + printable(countGiven->value) + " gives the hero the item, so "
                + std::string(nameOf(box)) + "=" + printable(boxGiven->value) + " cannot go with it.";
    }
    return std::nullopt;
}

// A number given outside its field's range: refused rather than held, as a
// script has no one to show the held value to.
Outcome numbersInRange(const std::vector<Assignment>& assignments, const std::string& path)
{
    for (std::size_t i = 0; i < kNumberFields.size(); ++i) {
        const FieldRef field{FieldRef::Kind::Number, i};
        const Assignment* given = lastAssignment(assignments, field);
        if (given && !savedNumber(kNumberFields[i], given->value)) {
            Outcome outcome = failure(Problem::ValueOutOfRange, path);
            outcome.field = field;
            return outcome;
        }
    }
    return {};
}

// The values after `assignments`, the last one of a name winning. A count
// that asks for its item ticks the item's box (bombs=5 gives the bombs).
// Returns the first value of the whole game that is not of its row's kind, if any.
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
    for (std::size_t i = 0; i < kNumberFields.size(); ++i) {
        const NumberField& count = kNumberFields[i];
        const Assignment* given = lastAssignment(assignments, {FieldRef::Kind::Number, i});
        if (given && asksForItsItem(count, given->value))
            values.*count.writtenOnlyWhen = true;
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
    const Assignment* given = lastAssignment(assignments, field);
    return given ? given->value : std::string();
}

// One line that names the file or the value and why, and for set what
// became of the file.
Result refused(const Request& request, Step step, const Outcome& outcome, const std::string& reason)
{
    std::string line = "tovik: " + reason;
    if (request.command != Request::Command::Show)
        line += " " + describeConsequence(step, outcome);
    return {kRefused, {}, line + "\n"};
}

std::string jsonBool(bool value) { return value ? "true" : "false"; }

// The names and bottle entries are plain ASCII words: nothing to escape.
std::string jsonString(std::string_view text) { return "\"" + std::string(text) + "\""; }

// "game": N, as the first member of a game's object for --game all.
std::string jsonGameKey(GameNumber game) { return jsonString(kGameKey) + ": " + std::to_string(game.value) + ", "; }

// Whether a state of an archive is the one --state names: by its title, or
// by bsnes's own name for it ("Quick/Slot 1"), in either case.
bool isNamed(const GameSummary& game, std::string_view name)
{
    constexpr std::string_view kEntryEnd = ".bst";
    std::string_view entry = game.number.name;
    if (entry.ends_with(kEntryEnd))
        entry.remove_suffix(kEntryEnd.size());
    return !game.title.empty() && (sameWord(game.title, name) || sameWord(entry, name));
}

// The games that the request names, in order: the one named (by --game or
// --state), the only one, or with --game all every one; or the refusal when
// the file holds several and none was named, or not the one named.
std::variant<std::vector<GameNumber>, Result> chooseGames(const Request& request, const GameFile& file)
{
    std::vector<GameSummary> games;
    if (const Outcome outcome = file.listGames(games); !outcome.ok())
        return refused(request, Step::Load, outcome, describeProblem(Step::Load, outcome));
    const Outcome nothing = failure(Problem::None, request.file);
    if (request.allGames) {
        std::vector<GameNumber> numbers;
        for (const GameSummary& game : games)
            numbers.push_back(game.number);
        return numbers;
    }
    if (request.state) {
        std::vector<GameSummary> named;
        std::copy_if(games.begin(), games.end(), std::back_inserter(named),
                     [&](const GameSummary& game) { return isNamed(game, *request.state); });
        if (named.size() == 1)
            return std::vector{named.front().number};
        return refused(request, Step::Load, nothing,
                       named.empty() ? describeNoSuchState(request.file, *request.state, games)
                                     : describeSeveralStates(request.file, *request.state, named));
    }
    if (request.game) {
        for (const GameSummary& game : games) {
            if (game.number.value == request.game->value)
                return std::vector{game.number};
        }
        return refused(request, Step::Load, nothing, describeNoSuchGame(request.file, *request.game, games));
    }
    if (games.size() > 1)
        return refused(request, Step::Load, nothing, describeSeveralGames(request.file, games));
    return std::vector{games.front().number};
}

// A game's values as show prints them, with its number first for --game all.
std::string shownGame(const Request& request, GameNumber game, const FormValues& values, const WholeGame* wholeGame)
{
    if (request.text) {
        const std::string text = valuesAsText(values, wholeGame);
        return request.allGames ? "game: " + std::to_string(game.value) + "\n" + text : text;
    }
    std::string json = valuesAsJson(values, wholeGame);
    if (request.allGames)
        json.insert(1, jsonGameKey(game));
    return json;
}

// The refusal of a save, which for --game all says which games were saved
// before it.
Result refusedSave(const Request& request, const Outcome& save, const std::vector<GameNumber>& savedBefore)
{
    Result result;
    if (save.problem == Problem::ValueOutOfRange && save.field) {
        std::string reason =
            describeProblem(Step::Save, save, nameOf(*save.field), givenValue(request.assignments, *save.field));
        if (save.field->kind == FieldRef::Kind::Bottle)
            reason += " Its entries are " + bottleEntries() + ".";
        result = refused(request, Step::Save, save, reason);
    } else {
        result = refused(request, Step::Save, save, describeProblem(Step::Save, save));
    }
    if (!savedBefore.empty()) {
        std::string saved;
        for (const GameNumber& game : savedBefore)
            saved += (saved.empty() ? "" : ", ") + std::to_string(game.value);
        result.err.insert(result.err.size() - 1, " The games before it were saved: file " + saved + ".");
    }
    return result;
}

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

// restore's N: a whole number from 1, as the list numbers the copies.
std::optional<int> backupNumber(std::string_view text)
{
    if (text.empty() || text.size() > 6 || text[0] == '0')
        return std::nullopt;
    int number = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        number = number * 10 + (digit - '0');
    }
    return number;
}

std::variant<Request, Result> readRestore(const std::vector<std::string>& arguments)
{
    Request request;
    request.command = Request::Command::Restore;
    std::vector<std::string> positional;
    bool optionsEnded = false, list = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            positional.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            return Result{0, commandsHelp(), {}};
        } else if (argument == "--list") {
            list = true;
        } else if (argument == "--backup" || argument.starts_with("--backup=")) {
            std::string number;
            if (argument == "--backup") {
                if (i + 1 == arguments.size())
                    return wrongUse("--backup needs the number that --list gives the backup.");
                number = arguments[++i];
            } else {
                number = argument.substr(std::strlen("--backup="));
            }
            request.backup = backupNumber(number);
            if (!request.backup)
                return wrongUse("--backup takes the number that --list gives the backup, from 1, not " + quoted(number)
                                + ".");
        } else {
            const std::size_t dashes = argument.starts_with("--") ? 2 : 1;
            return wrongUse("Unknown option '" + printable(argument.substr(dashes)) + "' for restore.");
        }
    }
    if (list && request.backup)
        return wrongUse("restore either lists the backups (--list) or restores one (--backup N), not both.");
    if (positional.empty())
        return wrongUse("restore needs a file.");
    if (positional.size() > 1)
        return wrongUse("restore takes one file; " + std::to_string(positional.size()) + " were given.");
    request.file = positional[0];
    return request;
}

// A backup's line in restore's list: its number, when it was made in local
// time, and its size.
std::string backupLine(std::size_t number, const Backup& backup)
{
    const std::time_t seconds = static_cast<std::time_t>(backup.madeAt / 1000);
    std::tm local {};
    ::localtime_r(&seconds, &local);
    char made[32];
    std::strftime(made, sizeof made, "%Y-%m-%d %H:%M:%S", &local);
    return std::to_string(number) + "  " + made + "  " + std::to_string(backup.size)
        + (backup.size == 1 ? " byte\n" : " bytes\n");
}

// Lists the file's backups, or puts the one asked for back into it.
Result runRestore(const Request& request, const FileIo& io)
{
    const Request& restore = request;
    struct stat status {};
    if (::stat(restore.file.c_str(), &status) != 0) {
        const Outcome missing = failure(Problem::CannotOpen, restore.file, errno);
        return refused(restore, Step::Restore, missing, describeProblem(Step::Restore, missing));
    }
    if (S_ISDIR(status.st_mode)) {
        const Outcome folder = failure(Problem::IsAFolder, restore.file);
        return refused(restore, Step::Restore, folder, describeProblem(Step::Restore, folder));
    }
    const BackupStore backups(defaultBackupFolder());
    const Outcome nothing = failure(Problem::None, restore.file);
    if (backups.folder().empty())
        return refused(restore, Step::Restore, nothing,
                       "Tovik keeps no backups here: neither XDG_DATA_HOME nor HOME is set to say where.");
    const std::vector<Backup> found = backups.list(restore.file);
    if (!restore.backup) {
        if (found.empty())
            return {0, "No backups of " + quoted(restore.file) + " yet; Tovik keeps them in " + quoted(backups.folder())
                           + ".\n", {}};
        std::string out;
        for (std::size_t i = 0; i < found.size(); ++i)
            out += backupLine(i + 1, found[i]);
        return {0, out, {}};
    }
    const auto number = static_cast<std::size_t>(*restore.backup);
    if (number > found.size()) {
        return refused(restore, Step::Restore, nothing,
                       quoted(restore.file) + " has no backup " + std::to_string(number) + "; it has "
                           + (found.empty() ? std::string("none yet") : "backups 1 to " + std::to_string(found.size()))
                           + ".");
    }
    const Outcome outcome = GameFile(restore.file, io, &backups).restore(found[number - 1].path);
    if (!outcome.ok())
        return refused(restore, Step::Restore, outcome, describeProblem(Step::Restore, outcome));
    return {};
}


} // namespace

bool isCommand(std::string_view argument) { return argument == kShow || argument == kSet || argument == kRestore; }

std::variant<Request, Result> readRequest(const std::vector<std::string>& arguments)
{
    if (!arguments.empty() && arguments[0] == kRestore)
        return readRestore(arguments);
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
                    return wrongUse("--game needs a file number from 1 to 3, or all.");
                number = arguments[++i];
            } else {
                number = argument.substr(std::strlen("--game="));
            }
            request.allGames = number == kAllGames;
            request.game = request.allGames ? std::nullopt : gameNumber(number);
            if (!request.game && !request.allGames)
                return wrongUse("--game takes a file number from 1 to 3, or all, not " + quoted(number) + ".");
        } else if (argument == "--state" || argument.starts_with("--state=")) {
            if (argument == "--state" && i + 1 == arguments.size())
                return wrongUse("--state needs the name of a state.");
            request.state = argument == "--state" ? arguments[++i] : argument.substr(std::strlen("--state="));
        } else if (argument == "--yes") {
            request.yes = true;
        } else if (argument == "--no-backup" && set) {
            request.noBackup = true;
        } else if (argument == "--text" && !set) {
            request.text = true;
        } else {
            const std::size_t dashes = argument.starts_with("--") ? 2 : 1;
            return wrongUse("Unknown option '" + printable(argument.substr(dashes)) + "' for " + command + ".");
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
    if (const std::optional<std::string> wrong = countWithoutItsItem(request.assignments))
        return wrongUse(*wrong);
    return request;
}

Result run(const Request& request, const FileIo& io)
{
    if (request.command == Request::Command::Restore)
        return runRestore(request, io);
    const BackupStore backups(defaultBackupFolder());
    const bool keepBackup = request.command == Request::Command::Set && !request.noBackup;
    const GameFile file(request.file, io, keepBackup ? &backups : nullptr);
    const std::variant<std::vector<GameNumber>, Result> chosen = chooseGames(request, file);
    if (const auto* refusal = std::get_if<Result>(&chosen))
        return *refusal;

    // Every game is loaded before any is saved, so that a game that cannot
    // be read is refused before anything is written.
    struct Game {
        GameNumber number;
        FormValues values;
        LoadedGame loaded;
        WholeGame wholeGame;
    };
    std::vector<Game> games;
    for (const GameNumber& number : std::get<std::vector<GameNumber>>(chosen)) {
        Game& game = games.emplace_back(Game{number, {}, {}, {}});
        const Outcome load = file.loadGame(number, game.values, game.loaded,
                                           request.yes ? IfNotInPlay::LoadAnyway : IfNotInPlay::Refuse);
        if (load.problem == Problem::NotInPlay)
            return refused(request, Step::Load, load, describeNotInPlay(request.file));
        if (!load.ok())
            return refused(request, Step::Load, load, describeProblem(Step::Load, load));
        game.wholeGame = game.loaded.shownGame;
    }
    if (request.command == Request::Command::Show) {
        std::string out;
        for (const Game& game : games)
            out += shownGame(request, game.number, game.values, game.loaded.heldBytes == kSaveBlockSize ? &game.wholeGame : nullptr);
        return {0, out, {}};
    }

    // Loaded and saved in one go: a file that another program changes in
    // between is refused rather than saved over, as there is no one to ask.
    if (const Outcome outside = numbersInRange(request.assignments, request.file); !outside.ok())
        return refusedSave(request, outside, {});
    std::vector<GameNumber> saved;
    for (Game& game : games) {
        if (const std::optional<Assignment> unreadable = apply(request.assignments, game.values, game.wholeGame)) {
            const Outcome nothing = failure(Problem::ValueOutOfRange, request.file);
            return refused(request, Step::Save, nothing,
                           describeUnreadableValue(request.file, *unreadable->gameRow, unreadable->value));
        }
        // One copy of the file for the command, made before its first save.
        game.loaded.backedUp = !saved.empty();
        const WholeGame checked = game.wholeGame;
        const Outcome save = file.saveGame(game.values, game.wholeGame, game.loaded, IfChangedSinceLoaded::Refuse);
        if (save.problem == Problem::ValueOutOfRange && save.gameRefusal)
            return refused(request, Step::Save, save,
                           describeGameRefusal(save, checked, givenGameValue(request.assignments, save.gameRefusal->row)));
        if (!save.ok())
            return refusedSave(request, save, saved);
        saved.push_back(game.number);
    }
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
    for (const NumberField& field : kNumberFields)
        json += jsonString(field.name) + ": " + values.*field.text + ", ";
    json += jsonString(kItemsKey) + ": {";
    for (std::size_t i = 0; i < kCheckFields.size(); ++i)
        json += (i ? ", " : "") + jsonString(kCheckFields[i].name) + ": " + jsonBool(values.*kCheckFields[i].ticked);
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
    for (const NumberField& field : kNumberFields)
        line(field.name, values.*field.text);
    for (const CheckField& field : kCheckFields)
        line(field.name, values.*field.ticked ? "on" : "off");
    for (std::size_t i = 0; i < values.cboBottle.size(); ++i) {
        const BottleChoice choice = values.cboBottle[i];
        line(kBottleNames[i], choice ? kBottleEntries[static_cast<std::size_t>(*choice)] : kNoBottle);
    }
    for (std::size_t i = 0; game && i < kGameValueRows.size(); ++i)
        line(gameValueName(i), gameValueText(kGameValueRows[i], (*game)[i]));
    return text;
}

} // namespace tovik::cli
