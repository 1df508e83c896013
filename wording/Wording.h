// The words of the command line's refusals, in plain text on one line: each
// sentence as the window's messages word it (ui/Messages.cpp), so that a
// script hears the same reason as a player, but with a path as the user
// typed it and a value by the name the command line gives it.
#pragma once

#include "filesystem/Outcome.h"
#include "GameFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace tovik::wording {

// What the command was doing when the core refused.
enum class Step {
    Load,
    Save,
    Restore, // restore: a backup put back into the file
};

// Text from outside, a path or a value, as every message of the command line
// and the window shows it: as given, but a byte that is not UTF-8 as U+FFFD,
// so that the output is always UTF-8, and a control character escaped as C
// writes it (\n, \a, \x1b, \u009b for the C1 controls), so that a name can
// neither break a message's lines nor send a terminal its commands; and the
// same in quotes.
std::string printable(std::string_view text);
std::string quoted(std::string_view text);

// Why the core refused, as the window's message says between its first and
// last lines. `name` and `text` name a refused value and what it was given.
std::string describeProblem(Step step, const Outcome& outcome, std::string_view name = {},
                            std::string_view text = {});

// What the refusal left of the file, as the window's message ends.
std::string describeConsequence(Step step, const Outcome& outcome);

// A saved game as the window's question lists it: "File 2 - LINK, 10 hearts,
// 1 rupee" (without a name when the file-select screen shows none), or a
// state of an archive by its title: "Slot 1 - 10 hearts, 1 rupee".
std::string describeGame(const GameSummary& game);
// Each of `games` so, joined by "; ".
std::string describeGames(const std::vector<GameSummary>& games);

// What a value of the whole game takes: "0 to 99", "on or off", "normal,
// half or quarter"; for the help and the refusals.
std::string describeRange(const GameValueRow& row);

// Why a flag of the world is shown and never changed, as a sentence:
// Ganon's, which the game never sets, and Agahnim's first.
std::string_view describeFixed(Fixed fixed);

// Why a save refuses a value of the whole game: `name` was given `text`.
// `game` holds the values the save checked, for the rule between life and
// the heart containers.
std::string describeGameRefusal(const Outcome& outcome, const WholeGame& game, std::string_view text);
// Text that is no value of the row's kind at all, which the command line
// refuses before reading the file: "deaths takes a number from 0 to 65535,
// not "abc"."
std::string describeUnreadableValue(std::size_t row, std::string_view text);

// The command line's own refusals, where the window would ask instead: a
// savestate without a game in play, a battery save of several games and no
// --game, and a --game that the file does not hold.
std::string describeNotInPlay(std::string_view path);
std::string describeSeveralGames(std::string_view path, const std::vector<GameSummary>& games);
std::string describeNoSuchGame(std::string_view path, GameNumber number, const std::vector<GameSummary>& games);
// A --state NAME that names no state of the file, or several: `named`.
std::string describeNoSuchState(std::string_view path, std::string_view name, const std::vector<GameSummary>& games);
std::string describeSeveralStates(std::string_view path, std::string_view name, const std::vector<GameSummary>& named);

} // namespace tovik::wording
