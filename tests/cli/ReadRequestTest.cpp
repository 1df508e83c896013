// Reading the commands' arguments: what each command line asks for, and the
// wrong uses that end it with status 2 and one line.
#include "Commands.h"
#include "ValueNames.h"
#include "wording/Help.h"

#include "RowName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tovik::FieldRef;
using tovik::GameNumber;
using tovik::cli::Assignment;
using tovik::cli::Request;
using tovik::cli::Result;

using Kind = FieldRef::Kind;
using Arguments = std::vector<std::string>;

// Builds the request a plain show line must read as. Only the file is set, and every other field
// keeps the default of a fresh Request. The command is left at its default too, which these rows
// take to be show, since set() sets Request::Command::Set explicitly. Rows are compared with ==,
// so a new Request field must default to what readRequest leaves for a show line.
Request show(std::string file)
{
    Request request;
    request.file = std::move(file);
    return request;
}

// Builds the request a set line must read as. The assignments stay in command-line order with
// repeats kept: "every way to say on and off" expects six assignments to the same box, not one.
Request set(std::string file, std::vector<Assignment> assignments)
{
    Request request;
    request.command = Request::Command::Set;
    request.file = std::move(file);
    request.assignments = std::move(assignments);
    return request;
}

// Takes the request by value, applies one change to that copy and returns it. Rows can then stack
// options, as in with(with(show(f), text), yes), without a builder per combination.
template <typename Change>
Request with(Request request, Change change)
{
    change(request);
    return request;
}

// Each changer sets exactly one Request field, the one readRequest is expected to set for the
// matching option; every other field keeps its default.
const auto text = [](Request& request) { request.text = true; };
const auto yes = [](Request& request) { request.yes = true; };
// game sets only the number and leaves allGames false. Rows compare whole requests, so "a number
// after all wins" proves readRequest clears allGames when a later --game gives a number. "all
// after a number wins" likewise proves the earlier number is dropped.
const auto game = [](int number) { return [number](Request& request) { request.game = GameNumber{number}; }; };
const auto allGames = [](Request& request) { request.allGames = true; };
// The name is stored exactly as given, so a space ("Slot 1") or a slash ("Managed/Boss") must
// reach the request unchanged.
const auto state = [](const char* name) { return [name](Request& request) { request.state = name; }; };

// One command line that readRequest must accept, with the request it must produce; what names the
// row when a test fails.
struct Read {
    const char* what;
    Arguments arguments; // the command's name first
    Request request;
};
// Found by argument-dependent lookup, this lets googletest print a failing parameter as its
// description instead of its raw bytes.
void PrintTo(const Read& row, std::ostream* out) { *out << row.what; }

class Reads : public testing::TestWithParam<Read> {};

// readRequest returns either a Request or a Result that ends the run. This test needs the Request
// alternative and then equality of every field.
TEST_P(Reads, AsTheRequest)
{
    const auto read = tovik::cli::readRequest(GetParam().arguments);
    // googletest streams the message only when the assertion fails, and the variant then holds a
    // Result, so std::get<Result> cannot throw here. The ASSERT also stops the test before
    // std::get<Request> could throw on a Result.
    ASSERT_TRUE(std::holds_alternative<Request>(read)) << std::get<Result>(read).err;
    EXPECT_EQ(std::get<Request>(read), GetParam().request);
}

// What "rupees=5" reads as: the name resolved to the Number field with index 0, and the value kept
// as the text "5", unparsed.
const Assignment kRupees5{{Kind::Number, 0}, "5"};

// These rows show that options may come before or after the file. "--" ends option reading, so
// "--text" after it is a file. A lone "-" and the word show are files too. The first plain
// argument is always the file, even "rupees=5", and every later one is an assignment. Values are
// never checked for range here. rowName<Read> gives each generated test its name.
INSTANTIATE_TEST_SUITE_P(CommandLines, Reads, testing::Values(
    Read{"show", {"show", "link.zst"}, show("link.zst")},
    Read{"show --text", {"show", "link.zst", "--text"}, with(show("link.zst"), text)},
    Read{"options before the file", {"show", "--text", "--yes", "link.zst"}, with(with(show("link.zst"), text), yes)},
    Read{"--game N", {"show", "zelda.srm", "--game", "2"}, with(show("zelda.srm"), game(2))},
    Read{"--game=N", {"show", "--game=3", "zelda.srm"}, with(show("zelda.srm"), game(3))},
    Read{"--state NAME", {"show", "zelda.bsz", "--state", "Slot 1"}, with(show("zelda.bsz"), state("Slot 1"))},
    Read{"--state=NAME", {"show", "--state=Managed/Boss", "zelda.bsz"}, with(show("zelda.bsz"), state("Managed/Boss"))},
    Read{"the last --game wins", {"show", "--game=3", "zelda.srm", "--game", "1"}, with(show("zelda.srm"), game(1))},
    Read{"--game all", {"show", "zelda.srm", "--game", "all"}, with(show("zelda.srm"), allGames)},
    Read{"--game=all for set", {"set", "--game=all", "zelda.srm", "rupees=5"}, with(set("zelda.srm", {kRupees5}), allGames)},
    Read{"a number after all wins", {"show", "--game=all", "zelda.srm", "--game", "2"}, with(show("zelda.srm"), game(2))},
    Read{"all after a number wins", {"show", "--game=2", "zelda.srm", "--game", "all"}, with(show("zelda.srm"), allGames)},
    Read{"a file named as an option, after --", {"show", "--", "--text"}, show("--text")},
    Read{"a file named -", {"show", "-"}, show("-")},
    Read{"a file named show", {"show", "show"}, show("show")},
    Read{"set one number", {"set", "link.zst", "rupees=5"}, set("link.zst", {kRupees5})},
    // Kept as given, in every form that the window reads: the save reads
    // the text as the window reads its field.
    Read{"set numbers in the window's forms", {"set", "link.zst", "arrows=+12", "magic=&HFF", "lift=&o2", "sword=2.5e0",
                                               "shield=1D0", "armor=.5"},
         set("link.zst", {{{Kind::Number, 2}, "+12"}, {{Kind::Number, 3}, "&HFF"}, {{Kind::Number, 4}, "&o2"},
                          {{Kind::Number, 5}, "2.5e0"}, {{Kind::Number, 6}, "1D0"}, {{Kind::Number, 7}, ".5"}})},
    Read{"a value with =", {"set", "link.zst", "bottle1=a=b"}, set("link.zst", {{{Kind::Bottle, 0}, "a=b"}})},
    // Out of range is no wrong use: the file's save refuses it.
    Read{"a number out of range", {"set", "f", "magic=200"}, set("f", {{{Kind::Number, 3}, "200"}})},
    // A count with the box of its item: only a count above 0 needs the box.
    Read{"no bombs without the bomb", {"set", "f", "bombs=0", "bomb=off"},
         set("f", {{{Kind::Number, 1}, "0"}, {{Kind::Check, 3}, "off"}})},
    Read{"bombs with the bomb", {"set", "f", "bombs=5", "bomb=on"},
         set("f", {{{Kind::Number, 1}, "5"}, {{Kind::Check, 3}, "on"}})},
    Read{"bombs once the bomb's last word is on", {"set", "f", "bomb=off", "bombs=5", "bomb=on"},
         set("f", {{{Kind::Check, 3}, "off"}, {{Kind::Number, 1}, "5"}, {{Kind::Check, 3}, "on"}})},
    Read{"names in any case", {"set", "link.zst", "RUPEES=5", "Moon_Pearl=ON", "Bottle2=good BEE"},
         set("link.zst", {kRupees5, {{Kind::Check, 23}, "ON"}, {{Kind::Bottle, 1}, "good BEE"}})},
    Read{"every way to say on and off", {"set", "f", "bow=on", "bow=off", "bow=true", "bow=FALSE", "bow=1", "bow=0"},
         set("f", {{{Kind::Check, 0}, "on"}, {{Kind::Check, 0}, "off"}, {{Kind::Check, 0}, "true"},
                   {{Kind::Check, 0}, "FALSE"}, {{Kind::Check, 0}, "1"}, {{Kind::Check, 0}, "0"}})},
    // A bottle's name that is no entry is the save's to refuse, as the window's.
    Read{"a bottle of anything", {"set", "f", "bottle4=Milk"}, set("f", {{{Kind::Bottle, 3}, "Milk"}})},
    Read{"set with --yes and --game", {"set", "f", "--yes", "--game", "1", "rupees=5"},
         with(with(set("f", {kRupees5}), yes), game(1))},
    Read{"a file named like NAME=VALUE", {"set", "rupees=5", "rupees=5"}, set("rupees=5", {kRupees5})},
    Read{"a value that starts with a dash", {"set", "f", "rupees=-5"}, set("f", {{{Kind::Number, 0}, "-5"}})}
), rowName<Read>);

// One command line that readRequest must reject, with the single problem it must report.
struct Wrong {
    const char* what;
    Arguments arguments;
    std::string problem; // between "tovik: " and " See tovik --help."
};
// Lets a failing row print as its description.
void PrintTo(const Wrong& row, std::ostream* out) { *out << row.what; }

// Each row becomes its own test, so one wrong message does not hide the others.
class WrongUse : public testing::TestWithParam<Wrong> {};

// Every wrong use must end the same way: a Result with status 2, nothing on out, and exactly one
// line on err.
TEST_P(WrongUse, IsOneLineAndStatus2)
{
    const auto read = tovik::cli::readRequest(GetParam().arguments);
    // Asserted first, so std::get<Result> below cannot throw when a Request came back instead.
    ASSERT_TRUE(std::holds_alternative<Result>(read));
    const Result& result = std::get<Result>(read);
    EXPECT_EQ(result.status, 2);
    // A wrong use writes nothing to out, so a script reading out sees no partial output.
    EXPECT_EQ(result.out, "");
    // The line is the fixed "tovik: " prefix, the row's problem, and the pointer to --help, ended
    // by one newline.
    EXPECT_EQ(result.err, "tovik: " + GetParam().problem + " See tovik --help.\n");
}

// The rows show these rules. A missing file is reported before a missing NAME=VALUE, and options
// are checked per command, so --text is wrong for set. --game takes only 1, 2, 3 or lower-case
// all, so "02" and "ALL" fail. Names are looked up in any case, but messages use lower-case names
// and keep values as given: "BOMB=0" is reported as bomb=0. Suggestions come for close names:
// "rupes" gives rupees, and "moonpearls", two edits away, gives moon_pearl. "money" gets none, and
// a bad name after a good one still fails.
INSTANTIATE_TEST_SUITE_P(CommandLines, WrongUse, testing::Values(
    Wrong{"show without a file", {"show"}, "show needs a file."},
    Wrong{"show with only options", {"show", "--text"}, "show needs a file."},
    Wrong{"set without a file", {"set"}, "set needs a file."},
    Wrong{"show of two files", {"show", "a.zst", "b.zst"}, "show reads one file; 2 were given."},
    // A forgotten list of changes must not turn into a save.
    Wrong{"set without a value", {"set", "link.zst"}, "set needs at least one NAME=VALUE."},
    Wrong{"an unknown option", {"show", "link.zst", "--bogus"}, "Unknown option 'bogus' for show."},
    Wrong{"an unknown option with one dash", {"show", "-x", "link.zst"}, "Unknown option 'x' for show."},
    Wrong{"--text is show's", {"set", "link.zst", "--text", "rupees=5"}, "Unknown option 'text' for set."},
    Wrong{"--game without its number", {"show", "zelda.srm", "--game"}, "--game needs a file number from 1 to 3, or all."},
    Wrong{"--game 0", {"show", "zelda.srm", "--game", "0"}, "--game takes a file number from 1 to 3, or all, not \"0\"."},
    Wrong{"--game 4", {"show", "zelda.srm", "--game=4"}, "--game takes a file number from 1 to 3, or all, not \"4\"."},
    Wrong{"--game of a word", {"show", "zelda.srm", "--game=two"}, "--game takes a file number from 1 to 3, or all, not \"two\"."},
    Wrong{"--game 02", {"show", "zelda.srm", "--game", "02"}, "--game takes a file number from 1 to 3, or all, not \"02\"."},
    Wrong{"--game ALL", {"show", "zelda.srm", "--game", "ALL"}, "--game takes a file number from 1 to 3, or all, not \"ALL\"."},
    Wrong{"--state without its name", {"show", "zelda.bsz", "--state"}, "--state needs the name of a state."},
    Wrong{"a value without its name", {"set", "link.zst", "5"}, "\"5\" is not NAME=VALUE."},
    // The nearest name, when one is near, as git suggests a command.
    Wrong{"a letter missing", {"set", "link.zst", "rupes=5"}, "Unknown name \"rupes\"; did you mean rupees?"},
    Wrong{"two letters swapped", {"set", "link.zst", "arorws=5"}, "Unknown name \"arorws\"; did you mean arrows?"},
    Wrong{"a letter too many, in capitals", {"set", "link.zst", "HOOKSHOOT=on"},
          "Unknown name \"HOOKSHOOT\"; did you mean hookshot?"},
    Wrong{"two edits in a long name", {"set", "link.zst", "moonpearls=on"}, "Unknown name \"moonpearls\"; did you mean moon_pearl?"},
    Wrong{"nothing near", {"set", "link.zst", "money=5"},
          "Unknown name \"money\"; the names are those that show prints and --help lists."},
    Wrong{"the window's name", {"set", "link.zst", "txtMoney=5"},
          "Unknown name \"txtMoney\"; the names are those that show prints and --help lists."},
    Wrong{"no name", {"set", "link.zst", "=5"}, "Unknown name \"\"; the names are those that show prints and --help lists."},
    // The output stays UTF-8, whatever was given.
    Wrong{"a name that is not UTF-8", {"set", "link.zst", "caf\xe9=5"},
          "Unknown name \"caf\xEF\xBF\xBD\"; the names are those that show prints and --help lists."},
    Wrong{"a box neither on nor off", {"set", "link.zst", "bow=yes"},
          "bow takes on or off (also true or false, 1 or 0), not \"yes\"."},
    Wrong{"a box left empty", {"set", "link.zst", "Max_Life="},
          "max_life takes on or off (also true or false, 1 or 0), not \"\"."},
    // A number only when the whole value is one, named with its value.
    Wrong{"a number that is a word", {"set", "link.zst", "rupees=abc"},
          "rupees takes a number (such as 12, -3, 2.5, 1e2, &H1F or &O17), not \"abc\"."},
    Wrong{"C's hexadecimal", {"set", "link.zst", "rupees=0x10"},
          "rupees takes a number (such as 12, -3, 2.5, 1e2, &H1F or &O17), not \"0x10\"."},
    Wrong{"a number with words after it", {"set", "link.zst", "bombs=5 bombs"},
          "bombs takes a number (such as 12, -3, 2.5, 1e2, &H1F or &O17), not \"5 bombs\"."},
    Wrong{"a number with blanks", {"set", "link.zst", "arrows= 1 2"},
          "arrows takes a number (such as 12, -3, 2.5, 1e2, &H1F or &O17), not \" 1 2\"."},
    Wrong{"a number left empty", {"set", "link.zst", "lift="},
          "lift takes a number (such as 12, -3, 2.5, 1e2, &H1F or &O17), not \"\"."},
    Wrong{"an exponent without digits", {"set", "link.zst", "magic=1e"},
          "magic takes a number (such as 12, -3, 2.5, 1e2, &H1F or &O17), not \"1e\"."},
    // The bomb count is the bomb item itself.
    Wrong{"bombs without the bomb", {"set", "link.zst", "bombs=5", "bomb=off"},
          "bombs=5 gives the hero the item, so bomb=off cannot go with it."},
    Wrong{"the bomb cleared before bombs", {"set", "link.zst", "BOMB=0", "bombs=&H63"},
          "bombs=&H63 gives the hero the item, so bomb=0 cannot go with it."},
    // The bomb box alone changes nothing of its own.
    Wrong{"the bomb box alone", {"set", "link.zst", "bomb=off"},
          "bomb=off on its own changes nothing: the bombs are the item itself. Give bombs=0 to take them away, or "
          "bombs=N to give N."},
    // A box of the window and a value of the whole game that are one byte, given so that they disagree.
    Wrong{"half magic and quarter magic", {"set", "link.zst", "half_magic=on", "magic_use=quarter"},
          "half_magic=on and magic_use=quarter set one value of the game two ways that disagree; give one of them."},
    Wrong{"normal magic and half magic", {"set", "link.zst", "magic_use=half", "half_magic=off"},
          "half_magic=off and magic_use=half set one value of the game two ways that disagree; give one of them."},
    Wrong{"max life and 10 containers", {"set", "link.zst", "max_life=on", "heart_containers=10"},
          "max_life=on and heart_containers=10 set one value of the game two ways that disagree; give one of them."},
    Wrong{"max hearts and a life", {"set", "link.zst", "max_hearts=on", "life=3"},
          "max_hearts=on and life=3 set one value of the game two ways that disagree; give one of them."},
    Wrong{"max hearts and a life below the containers", {"set", "link.zst", "max_hearts=on", "heart_containers=5", "life=3"},
          "max_hearts=on and life=3 set one value of the game two ways that disagree; give one of them."},
    Wrong{"max hearts and max life, a life below", {"set", "link.zst", "max_life=on", "max_hearts=on", "life=12"},
          "max_hearts=on and life=12 set one value of the game two ways that disagree; give one of them."},
    // Text that is no value of its kind, found before the file is read.
    Wrong{"a flag of another word", {"set", "link.zst", "master_sword_taken=yes"},
          "master_sword_taken takes on or off (also true or false, 1 or 0), not \"yes\"."},
    Wrong{"a count that is a word", {"set", "link.zst", "deaths=abc"}, "deaths takes a number from 0 to 65535, not \"abc\"."},
    Wrong{"an empty choice", {"set", "link.zst", "world="}, "world takes light or dark, by name, not \"\"."},
    Wrong{"a capacity by its level", {"set", "link.zst", "bomb_capacity=5"},
          "bomb_capacity takes 10, 15, 20, 25, 30, 35, 40 or 50, not \"5\"."},
    // Every name set takes is one did-you-mean finds.
    Wrong{"a container short", {"set", "link.zst", "heart_container=5"},
          "Unknown name \"heart_container\"; did you mean heart_containers?"},
    Wrong{"lifes", {"set", "link.zst", "lifes=5"}, "Unknown name \"lifes\"; did you mean life?"},
    Wrong{"nmae", {"set", "link.zst", "nmae=LINK"}, "Unknown name \"nmae\"; did you mean name?"},
    Wrong{"a dungeon without its underscore", {"set", "link.zst", "crystals.icepalace=on"},
          "Unknown name \"crystals.icepalace\"; did you mean crystals.ice_palace?"},
    Wrong{"one key", {"set", "link.zst", "eastern_palace.key=1"},
          "Unknown name \"eastern_palace.key\"; did you mean eastern_palace.keys?"},
    Wrong{"a fifth bottle", {"set", "link.zst", "bottle5=Bee"}, "Unknown name \"bottle5\"; did you mean bottle4?"},
    // Wrong use is found before any file is read, whatever comes first.
    Wrong{"a bad name after a good one", {"set", "link.zst", "rupees=5", "hearts=20"},
          "Unknown name \"hearts\"; the names are those that show prints and --help lists."}
), rowName<Wrong>);

// A help flag ends reading at once with status 0 and the commands' help. Whatever follows it, even
// the unknown word bogus, is never reported.
TEST(ReadRequest, HelpEndsAtOnceWithTheCommandsHelp)
{
    // The first line puts --help right after the command. The second puts -h after the file and
    // before a bad argument, so help wins wherever it stands.
    for (const Arguments& arguments : {Arguments{"show", "--help"}, Arguments{"set", "link.zst", "-h", "bogus"}}) {
        const auto read = tovik::cli::readRequest(arguments);
        ASSERT_TRUE(std::holds_alternative<Result>(read));
        // Compares the whole Result, so any extra text on err or a status other than 0 fails.
        EXPECT_EQ(std::get<Result>(read), (Result{0, tovik::wording::commandsHelp(), ""}));
    }
}

// Commands match exactly and are case-sensitive: "Show", "SET" and "shows" are not commands.
// Neither are the empty string, "--", a file name or an unknown word.
TEST(ReadRequest, OnlyShowAndSetAreCommands)
{
    EXPECT_TRUE(tovik::cli::isCommand("show"));
    EXPECT_TRUE(tovik::cli::isCommand("set"));
    // Streams the rejected word so a failure names which one was wrongly taken for a command.
    for (const char* other : {"Show", "SET", "shows", "", "--", "link.zst", "get"})
        EXPECT_FALSE(tovik::cli::isCommand(other)) << other;
}

// A box and a value of the whole game that agree, as show prints them, are
// no contradiction.
TEST(ReadRequest, TakesABoxAndItsValueThatAgree)
{
    // Each line gives a box and a whole-game value that agree, and must read as a Request. In the
    // wrong-use rows, half_magic=on with magic_use=quarter fails; here half_magic=on with
    // magic_use=half passes. max_life=on passes with heart_containers=20 but failed with 10. With
    // max_hearts=on, life=12 passes beside heart_containers=12, and life=20 passes beside
    // max_life=on, where life=12 failed.
    for (const Arguments& arguments : {
             Arguments{"set", "link.zst", "half_magic=on", "magic_use=half"},
             Arguments{"set", "link.zst", "half_magic=off", "magic_use=quarter"},
             Arguments{"set", "link.zst", "max_life=on", "heart_containers=20"},
             Arguments{"set", "link.zst", "max_life=off", "heart_containers=10"},
             Arguments{"set", "link.zst", "max_hearts=on", "heart_containers=12", "life=12"},
             Arguments{"set", "link.zst", "max_hearts=on", "max_life=on", "life=20"},
             Arguments{"set", "link.zst", "max_hearts=off", "heart_containers=12", "life=3"},
             Arguments{"set", "link.zst", "max_hearts=off", "life=3"},
             Arguments{"set", "link.zst", "max_hearts=on", "heart_containers=12"}}) {
        const auto read = tovik::cli::readRequest(arguments);
        // On failure this prints err when a Result came back; the ternary keeps std::get from
        // throwing when a Request came back.
        EXPECT_TRUE(std::holds_alternative<tovik::cli::Request>(read))
            << (std::holds_alternative<Result>(read) ? std::get<Result>(read).err : "");
    }
}

// A command mistyped, with a file after it, is named rather than taken for
// two files for the window; anything else is the window's.
TEST(ReadRequest, AMistypedCommandIsNamed)
{
    // A word that is near a command is reported as mistyped when another argument follows it, here
    // the file. The user then sees a named mistake rather than an attempt to open two files.
    const auto mistyped = tovik::cli::mistypedCommand({"shwo", "link.zst"});
    // Asserted before the -> below so an empty answer is never dereferenced.
    ASSERT_TRUE(mistyped);
    EXPECT_EQ(mistyped->status, 2);
    // Same one-line form as every other wrong use, with the nearest command suggested.
    EXPECT_EQ(mistyped->err, "tovik: Unknown command \"shwo\"; did you mean show? See tovik --help.\n");
    // "restroe" with a file and --list also counts as mistyped; only the presence of an answer is
    // checked here.
    EXPECT_TRUE(tovik::cli::mistypedCommand({"restroe", "link.zst", "--list"}));
    // None of these is reported: a lone word, a lone file, a word with only --help after it,
    // arguments after "--", or two files. Each of these is left for the window to handle.
    for (const Arguments& window : {Arguments{"shwo"}, Arguments{"link.zst"}, Arguments{"shwo", "--help"},
                                    Arguments{"--", "shwo", "x"}, Arguments{"link.zst", "zelda.srm"}})
        EXPECT_FALSE(tovik::cli::mistypedCommand(window)) << window.front();
}

} // namespace
