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

// The member that names a game's release, for a game of the Japanese layout.
constexpr std::string_view kReleaseKey = "release";
constexpr std::string_view kJapanese = "japanese";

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

// A name that is not known: the nearest one when one is near, as git does;
// or else where every name is listed, as they are too many for one line.
Result unknownName(std::string_view name)
{
    const std::vector<std::string> names = everyName();
    const std::vector<std::string_view> words(names.begin(), names.end());
    if (const std::optional<std::string_view> nearest = nearestWord(name, words))
        return wrongUse("Unknown name " + quoted(name) + "; did you mean " + std::string(*nearest) + "?");
    return wrongUse("Unknown name " + quoted(name) + "; the names are those that show prints and --help lists.");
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
        if (const std::optional<std::size_t> row = gameValueNamed(name)) {
            const std::string value = argument.substr(equals + 1);
            if (!readGameValueText(kGameValueRows[*row], value))
                return wrongUse(describeUnreadableValue(*row, value));
            return Assignment{{}, value, *row};
        }
        return unknownName(name);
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

// The box of a count given without the count, as bomb=off alone: the box
// only says whether the count is saved, so on its own it changes nothing.
std::optional<std::string> boxWithoutItsCount(const std::vector<Assignment>& assignments)
{
    for (std::size_t i = 0; i < kNumberFields.size(); ++i) {
        const NumberField& count = kNumberFields[i];
        if (count.writtenOnlyWhen == nullptr)
            continue;
        const FieldRef box = gatingBox(count);
        const Assignment* boxGiven = lastAssignment(assignments, box);
        if (boxGiven && !lastAssignment(assignments, {FieldRef::Kind::Number, i})) {
            const std::string countName(nameOf({FieldRef::Kind::Number, i}));
            return std::string(nameOf(box)) + "=" + printable(boxGiven->value) + " on its own changes nothing: the "
                + countName + " are the item itself. Give " + countName + "=0 to take them away, or " + countName
                + "=N to give N.";
        }
    }
    return std::nullopt;
}

// The last value of the whole game given for `row`, read; none when not given.
std::optional<int> givenGameNumber(const std::vector<Assignment>& assignments, std::size_t row)
{
    for (auto assignment = assignments.rbegin(); assignment != assignments.rend(); ++assignment) {
        if (assignment->gameRow == row)
            return readGameValueText(kGameValueRows[row], assignment->value)->number;
    }
    return std::nullopt;
}

// The row of the whole game that is the byte at `address`, if any.
std::optional<std::size_t> gameRowAt(std::uint32_t address)
{
    for (std::size_t i = 0; i < kGameValueRows.size(); ++i) {
        const GameValueRow& row = kGameValueRows[i];
        if (row.address == address && row.width == 1 && row.kind != ValueKind::Flag && row.kind != ValueKind::Name)
            return i;
    }
    return std::nullopt;
}

// What the command gives the byte at `address`, when it says: a value of the
// whole game there, or a ticked box's code.
std::optional<int> givenByte(const std::vector<Assignment>& assignments, std::uint32_t address)
{
    if (const std::optional<std::size_t> row = gameRowAt(address)) {
        if (const std::optional<int> number = givenGameNumber(assignments, *row))
            return number;
    }
    for (std::size_t i = 0; i < kCheckFields.size(); ++i) {
        const CheckField& field = kCheckFields[i];
        const Assignment* given = lastAssignment(assignments, {FieldRef::Kind::Check, i});
        if (field.address == address && field.test == TickTest::Equals && given && *boxValue(given->value))
            return field.code;
    }
    return std::nullopt;
}

// A box of the window and a value of the whole game that are one byte of the
// game, given so that they disagree (half_magic=on magic_use=quarter,
// max_life=on heart_containers=10, max_hearts=on life=3): one would silently
// win over the other.
std::optional<std::string> contradiction(const std::vector<Assignment>& assignments)
{
    for (std::size_t i = 0; i < kCheckFields.size(); ++i) {
        const CheckField& field = kCheckFields[i];
        const Assignment* box = lastAssignment(assignments, {FieldRef::Kind::Check, i});
        const std::optional<std::size_t> row = gameRowAt(field.address);
        if (!box || !field.hasCode || !row)
            continue;
        const std::optional<int> number = givenGameNumber(assignments, *row);
        if (!number)
            continue;
        const bool ticked = *boxValue(box->value);
        FieldBytes bytes{};
        bytes[fieldIndex(field.address)] = static_cast<std::uint8_t>(*number);
        bool agree = true;
        if (field.test == TickTest::Full) {
            // Filled to the heart containers: known only when the command gives them.
            const std::optional<int> fullOf = givenByte(assignments, field.fullOf);
            if (fullOf)
                bytes[fieldIndex(field.fullOf)] = static_cast<std::uint8_t>(*fullOf);
            agree = fullOf ? ticks(field, bytes) == ticked : !ticked;
        } else {
            agree = ticks(field, bytes) == ticked;
        }
        if (!agree) {
            std::string given;
            for (auto assignment = assignments.rbegin(); assignment != assignments.rend(); ++assignment) {
                if (assignment->gameRow == row) {
                    given = gameValueName(*row) + "=" + printable(assignment->value);
                    break;
                }
            }
            return std::string(nameOf(box->field)) + "=" + printable(box->value) + " and " + given
                + " set one value of the game two ways that disagree; give one of them.";
        }
    }
    return std::nullopt;
}

// A number given outside its field's range: refused rather than held, as a
// script has no one to show the held value to; but the number that the game
// already holds (`shown`) is no change, and is kept whatever it is.
Outcome numbersInRange(const std::vector<Assignment>& assignments, const std::string& path, const FormValues& shown)
{
    for (std::size_t i = 0; i < kNumberFields.size(); ++i) {
        const FieldRef field{FieldRef::Kind::Number, i};
        const Assignment* given = lastAssignment(assignments, field);
        if (given && !sameNumber(given->value, shown.*kNumberFields[i].text) && !savedNumber(kNumberFields[i], given->value)) {
            Outcome outcome = failure(Problem::ValueOutOfRange, path);
            outcome.field = field;
            return outcome;
        }
    }
    return {};
}

// The values after `assignments`, the last one of a name winning, each
// read when the command line was. A count that asks for its item ticks the
// item's box (bombs=5 gives the bombs).
void apply(const std::vector<Assignment>& assignments, FormValues& values, WholeGame& game)
{
    for (const Assignment& assignment : assignments) {
        if (assignment.gameRow) {
            game[*assignment.gameRow] = *readGameValueText(kGameValueRows[*assignment.gameRow], assignment.value);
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
    // max_hearts=on fills the life to the heart containers that the command
    // leaves, even when the file's box was ticked already; given with the
    // life, they agree (see contradiction()).
    for (std::size_t i = 0; i < kCheckFields.size(); ++i) {
        const CheckField& field = kCheckFields[i];
        const Assignment* box = lastAssignment(assignments, {FieldRef::Kind::Check, i});
        const std::optional<std::size_t> own = gameRowAt(field.address);
        const std::optional<std::size_t> fullOf = gameRowAt(field.fullOf);
        if (field.test != TickTest::Full || !box || !*boxValue(box->value) || !own || !fullOf
            || givenGameNumber(assignments, *own))
            continue;
        const std::optional<int> containers = givenByte(assignments, field.fullOf);
        game[*own].number = containers ? *containers : game[*fullOf].number;
    }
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
std::variant<std::vector<GameSummary>, Result> chooseGames(const Request& request, const GameFile& file)
{
    std::vector<GameSummary> games;
    if (const Outcome outcome = file.listGames(games); !outcome.ok())
        return refused(request, Step::Load, outcome, describeProblem(Step::Load, outcome));
    const Outcome nothing = failure(Problem::None, request.file);
    if (request.allGames)
        return games;
    if (request.state) {
        std::vector<GameSummary> named;
        std::copy_if(games.begin(), games.end(), std::back_inserter(named),
                     [&](const GameSummary& game) { return isNamed(game, *request.state); });
        if (named.size() == 1)
            return std::vector{named.front()};
        return refused(request, Step::Load, nothing,
                       named.empty() ? describeNoSuchState(request.file, *request.state, games)
                                     : describeSeveralStates(request.file, *request.state, named));
    }
    if (request.game) {
        for (const GameSummary& game : games) {
            if (game.number.value == request.game->value)
                return std::vector{game};
        }
        return refused(request, Step::Load, nothing, describeNoSuchGame(request.file, *request.game, games));
    }
    if (games.size() > 1)
        return refused(request, Step::Load, nothing, describeSeveralGames(request.file, games));
    return std::vector{games.front()};
}

// A game's values as show prints them, with its number first for --game all,
// then its release when it is not the US game's layout.
std::string shownGame(const Request& request, GameNumber game, Release release, const FormValues& values,
                      const WholeGame* wholeGame)
{
    const bool japanese = release == Release::Japanese;
    if (request.text) {
        const std::string text = (japanese ? std::string(kReleaseKey) + ": " + std::string(kJapanese) + "\n" : "")
            + valuesAsText(values, wholeGame);
        return request.allGames ? "game: " + std::to_string(game.value) + "\n" + text : text;
    }
    std::string json = valuesAsJson(values, wholeGame);
    if (japanese)
        json.insert(1, jsonString(kReleaseKey) + ": " + jsonString(kJapanese) + ", ");
    if (request.allGames)
        json.insert(1, jsonGameKey(game));
    return json;
}

// The refusal of a save, which for --game all says which games were saved
// before it.
// A game as a message names it among several: "file 3", or a state by its title.
std::string gameLabel(const GameSummary& game)
{
    return game.title.empty() ? "file " + std::to_string(game.number.value) : "the state " + quoted(game.title);
}

// `a`, `b` and `c`.
std::string listed(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

// A refusal's reason with the game it is about, when the command names
// several: "Cannot save file 3 of "zelda.srm": ...".
std::string inGame(const Request& request, const GameSummary& game, std::string reason)
{
    if (!request.allGames)
        return reason;
    const std::string start = "Cannot save " + quoted(request.file);
    if (reason.starts_with(start))
        return "Cannot save " + gameLabel(game) + " of " + quoted(request.file) + reason.substr(start.size());
    return gameLabel(game) + ": " + reason;
}

// Why a save was refused, worded with the value the user gave.
std::string saveRefusalReason(const Request& request, const Outcome& save, const WholeGame& checked)
{
    if (save.problem == Problem::ValueOutOfRange && save.gameRefusal)
        return describeGameRefusal(save, checked, givenGameValue(request.assignments, save.gameRefusal->row));
    if (save.problem == Problem::ValueOutOfRange && save.field) {
        std::string reason =
            describeProblem(Step::Save, save, nameOf(*save.field), givenValue(request.assignments, *save.field));
        if (save.field->kind == FieldRef::Kind::Bottle)
            reason += " Its entries are " + bottleEntries() + ".";
        return reason;
    }
    return describeProblem(Step::Save, save);
}

// A save of `game` that failed after the games of `savedBefore` were
// written: which games hold the new values, and what became of this one.
Result refusedSave(const Request& request, const Outcome& save, const GameSummary& game, const WholeGame& checked,
                   const std::vector<GameSummary>& savedBefore)
{
    // A value is the game's; a failure to write is the file's, whose games the consequence names.
    const std::string reason = save.problem == Problem::ValueOutOfRange
        ? inGame(request, game, saveRefusalReason(request, save, checked))
        : saveRefusalReason(request, save, checked);
    // The window asks whether to save without a copy; a script says so itself.
    const std::string hint = save.problem == Problem::CannotBackUp && save.backupTrouble == BackupTrouble::TooLargeToKeep
        ? " Add --no-backup to save it without one."
        : "";
    if (savedBefore.empty()) {
        Result result = refused(request, Step::Save, save, reason);
        result.err.insert(result.err.size() - 1, hint);
        return result;
    }
    std::vector<std::string> saved;
    for (const GameSummary& before : savedBefore)
        saved.push_back(gameLabel(before));
    const std::string rest = save.problem == Problem::SavedNotChecked ? " was saved too, but read it again to see what it holds."
        : save.fileMayHaveChanged                                      ? " may have been partly changed."
                                                                       : " holds the old ones.";
    return {kRefused, {},
            "tovik: " + reason + hint + " The new values are in " + listed(saved) + "; " + gameLabel(game) + rest + "\n"};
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
// time (to the millisecond when another copy was made in the same second),
// its size, and the games it holds, read as a load reads any file.
std::string backupLine(std::size_t number, const Backup& backup, bool toTheMillisecond)
{
    const std::time_t seconds = static_cast<std::time_t>(backup.madeAt / 1000);
    std::tm local {};
    ::localtime_r(&seconds, &local);
    char made[32];
    std::strftime(made, sizeof made, "%Y-%m-%d %H:%M:%S", &local);
    std::string line = std::to_string(number) + "  " + made;
    if (toTheMillisecond) {
        char milliseconds[8];
        std::snprintf(milliseconds, sizeof milliseconds, ".%03d", static_cast<int>(backup.madeAt % 1000));
        line += milliseconds;
    }
    line += "  " + std::to_string(backup.size) + (backup.size == 1 ? " byte" : " bytes");
    std::vector<GameSummary> games;
    if (GameFile(backup.path).listGames(games).ok() && !games.empty())
        line += "  " + describeGames(games);
    return line + "\n";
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
    // A folder that others may write in could hold any copy: none is listed.
    if (Outcome trusted = backups.check(); !trusted.ok()) {
        trusted.path = restore.file;
        return refused(restore, Step::Restore, trusted, describeProblem(Step::Restore, trusted));
    }
    const std::vector<Backup> found = backups.list(restore.file);
    if (!restore.backup) {
        if (found.empty())
            return {0, "No backups of " + quoted(restore.file) + " yet; Tovik keeps them in " + quoted(backups.folder())
                           + ".\n", {}};
        std::string out;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const bool sameSecond = std::any_of(found.begin(), found.end(), [&](const Backup& other) {
                return &other != &found[i] && other.madeAt / 1000 == found[i].madeAt / 1000;
            });
            out += backupLine(i + 1, found[i], sameSecond);
        }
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

std::optional<Result> mistypedCommand(const std::vector<std::string>& arguments)
{
    const bool more = std::any_of(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(),
                                  [](const std::string& argument) { return !argument.starts_with('-'); });
    if (!more || arguments[0].starts_with('-') || isCommand(arguments[0]))
        return std::nullopt;
    const std::optional<std::string_view> meant = nearestWord(arguments[0], {kShow, kSet, kRestore});
    if (!meant)
        return std::nullopt;
    return wrongUse("Unknown command " + quoted(arguments[0]) + "; did you mean " + std::string(*meant) + "?");
}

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
    for (const auto check : {countWithoutItsItem, boxWithoutItsCount, contradiction}) {
        if (const std::optional<std::string> wrong = check(request.assignments))
            return wrongUse(*wrong);
    }
    return request;
}

Result run(const Request& request, const FileIo& io)
{
    if (request.command == Request::Command::Restore)
        return runRestore(request, io);
    const BackupStore backups(defaultBackupFolder());
    const bool keepBackup = request.command == Request::Command::Set && !request.noBackup;
    const GameFile file(request.file, io, keepBackup ? &backups : nullptr);
    const std::variant<std::vector<GameSummary>, Result> chosen = chooseGames(request, file);
    if (const auto* refusal = std::get_if<Result>(&chosen))
        return *refusal;

    // Every game is loaded before any is saved, so that a game that cannot
    // be read is refused before anything is written.
    struct Game {
        GameSummary summary;
        FormValues values;
        LoadedGame loaded;
        WholeGame wholeGame;
    };
    std::vector<Game> games;
    for (const GameSummary& summary : std::get<std::vector<GameSummary>>(chosen)) {
        Game& game = games.emplace_back(Game{summary, {}, {}, {}});
        const Outcome load = file.loadGame(summary.number, game.values, game.loaded,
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
            out += shownGame(request, game.summary.number, game.loaded.release, game.values,
                             game.loaded.heldBytes == kSaveBlockSize ? &game.wholeGame : nullptr);
        return {0, out, {}};
    }

    // Every game is checked before any is written, so that a value that one
    // of them refuses leaves them all as they were. A value equal to the
    // game's own is no change, and is neither checked nor written.
    for (Game& game : games) {
        apply(request.assignments, game.values, game.wholeGame);
        const WholeGame checked = game.wholeGame;
        Outcome check = numbersInRange(request.assignments, request.file, game.loaded.shown);
        if (check.ok())
            check = file.checkSave(game.values, game.wholeGame, game.loaded, UnchangedValues::Kept);
        if (!check.ok())
            return refused(request, Step::Save, check, inGame(request, game.summary, saveRefusalReason(request, check, checked)));
    }
    // Loaded and saved in one go: a file that another program changes in
    // between is refused rather than saved over, as there is no one to ask.
    std::vector<GameSummary> saved;
    for (Game& game : games) {
        // One copy of the file for the command, made before its first save.
        game.loaded.backedUp = !saved.empty();
        const WholeGame checked = game.wholeGame;
        const Outcome save = file.saveGame(game.values, game.wholeGame, game.loaded, IfChangedSinceLoaded::Refuse,
                                           UnchangedValues::Kept);
        if (!save.ok())
            return refusedSave(request, save, game.summary, checked, saved);
        saved.push_back(game.summary);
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
