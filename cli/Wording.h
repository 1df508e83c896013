// The words of the command line's refusals, in plain text on one line: each
// sentence as the window's messages word it (ui/Messages.cpp), so that a
// script hears the same reason as a player, but with a path as the user
// typed it and a value by the name the command line gives it.
#pragma once

#include "GameFile.h"
#include "Outcome.h"

#include <string>
#include <string_view>
#include <vector>

namespace tovik::cli {

// What the command was doing when the core refused.
enum class Step {
    Load,
    Save,
    Restore, // restore: a backup put back into the file
};

// Text as the user gave it, a path or a value, but a byte that is not UTF-8
// shown as U+FFFD, as the window shows it, so that the output is always
// UTF-8; and the same in quotes.
std::string inUtf8(std::string_view text);
std::string quoted(std::string_view text);

// Why the core refused, as the window's message says between its first and
// last lines. `name` and `text` name a refused value and what it was given.
std::string describeProblem(Step step, const Outcome& outcome, std::string_view name = {},
                            std::string_view text = {});

// What the refusal left of the file, as the window's message ends.
std::string describeConsequence(Step step, const Outcome& outcome);

// A saved game as the window's question lists it: "File 2 - 10 hearts, 1 rupee".
std::string describeGame(const GameSummary& game);

// The command line's own refusals, where the window would ask instead: a
// savestate without a game in play, a battery save of several games and no
// --game, and a --game that the file does not hold.
std::string describeNotInPlay(std::string_view path);
std::string describeSeveralGames(std::string_view path, const std::vector<GameSummary>& games);
std::string describeNoSuchGame(std::string_view path, GameNumber number, const std::vector<GameSummary>& games);

} // namespace tovik::cli
