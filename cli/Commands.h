// `tovik show` and `tovik set`: a saved game's values read and changed from
// the command line, through the same core, rules and refusals as the
// window; and `tovik restore`, which lists and puts back the copies that
// saves keep. Standard C++ over the core only, so that the commands need no
// display and start without Qt's application object.
#pragma once

#include "filesystem/FileIo.h"
#include "game/Fields.h"
#include "game/FormValues.h"
#include "game/GameValues.h"
#include "kinds/FileKind.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovik::cli {

// Exit statuses besides 0.
inline constexpr int kRefused = 1;  // the file or a value was refused; nothing was written
inline constexpr int kWrongUse = 2; // as for the window's command line

// Whether the program's first argument is a command rather than a file for
// the window.
bool isCommand(std::string_view argument);

// NAME=VALUE: the value that NAME names, and VALUE as given. A value of the
// whole game is named by its row of kGameValueRows instead of `field`.
struct Assignment {
    FieldRef field;
    std::string value;
    std::optional<std::size_t> gameRow = std::nullopt;

    bool operator==(const Assignment&) const = default;
};

// A command line, read.
struct Request {
    enum class Command {
        Show,
        Set,
        Restore,
    };
    Command command = Command::Show;
    std::string file;                    // as the user gave it
    std::optional<GameNumber> game;      // --game N
    bool allGames = false;               // --game all: every game of the file, in order
    std::optional<std::string> state;    // --state NAME: a state of a bsnes archive
    bool text = false;                   // show --text: a "name: value" line each
    bool yes = false;                    // --yes: load a savestate without a game in play
    bool noBackup = false;               // set --no-backup: keep no copy of the file before saving
    std::optional<int> backup;           // restore --backup N: the Nth newest copy; none lists them
    std::vector<Assignment> assignments; // set's, in the order given

    bool operator==(const Request&) const = default;
};

// What a command prints, and its exit status.
struct Result {
    int status = 0;
    std::string out; // standard output
    std::string err; // standard error: one line, or nothing

    bool operator==(const Result&) const = default;
};

// A first argument that is no command but near one, with more after it
// (tovik shwo FILE), which the window would take for two files: the wrong
// use it is, naming the command meant. None for anything else, which is the
// window's.
std::optional<Result> mistypedCommand(const std::vector<std::string>& arguments);

// Reads a command's arguments, the command's name first. Wrong use, and
// --help, end there with their Result.
std::variant<Request, Result> readRequest(const std::vector<std::string>& arguments);

// Runs a request on its file.
Result run(const Request& request, const FileIo& io = systemFileIo());

// Reads and runs.
Result runCommand(const std::vector<std::string>& arguments, const FileIo& io = systemFileIo());

// runCommand for main(): argv[1] is the command. Prints what it prints and
// returns the exit status.
int runFromMain(int argc, const char* const argv[]);

// The values as `show` prints them, from what a load gives: one JSON object
// on one line, or one "name: value" line each. The form's values first; then,
// when given, those of the whole game, in JSON nested by the part of their
// names before the dot (the dungeons' within "dungeons").
std::string valuesAsJson(const FormValues& values, const WholeGame* game = nullptr);
std::string valuesAsText(const FormValues& values, const WholeGame* game = nullptr);

} // namespace tovik::cli
