// The real tovik program's show and set, run without a display on real
// files in a temporary folder: a table of command lines with their exit
// status, their output and every file's bytes after; show then set of every
// value that show printed, against the window's unedited save; and the
// window's own refusals for the window's tests' inputs.
#include "BsnesStates.h"
#include "Commands.h"
#include "EmulatorStates.h"
#include "filesystem/Backups.h"
#include "game/Fields.h"
#include "GameFile.h"
#include "GameFiles.h"
#include "GameStates.h"
#include "MednafenStates.h"
#include "MesenStates.h"
#include "ValueNames.h"

#include "RowName.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Runs the built program as a child process in a fresh temporary folder of sample files, and
// checks its exit status, its standard output and error, and the bytes of every file afterwards.
// startTovik forks and execs the program with a trimmed environment and redirected streams, finish
// reaps it and collects its output, and runTovik joins the two. Folder writes every file of
// startingFiles() anew for each run, so no run sees another's edits. The CommandLines suites hold
// the table of command lines; the others cover backups, two sets racing on one file, which
// libraries the loader loads, and show followed by set of everything it printed. environ is the
// test's own environment, which the child inherits after filtering.
extern char** environ;

namespace {

using tovik::FieldBytes;
using tovik::test::Bytes;
using tovik::test::withFieldBytes;
using Arguments = std::vector<std::string>;
using Changes = tovik::test::ByteChanges;

// What the program did.
struct Ran {
    // Stays -1 when the child could not be started or waited for, or did not exit normally; out
    // and err are then left empty.
    int status = -1;
    std::string out;
    std::string err;
};

// Reads the whole file as raw bytes; a file that cannot be opened gives empty text, because
// nothing is inserted from the stream.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A run of tovik under way: its process and where its output goes.
struct Running {
    // -1 when fork failed; finish then returns a Ran with status -1.
    pid_t pid = -1;
    std::string out;
    std::string err;
    // When set, finish neither reads nor removes the output file, which belongs to the caller.
    bool keepOut = false; // the caller named the output's file
};

// The data folder of every run that names none: the backups that its saves
// keep go there, never into the user's own.
const std::string& testDataFolder()
{
    // A function-local static, so one temporary folder is made on first use and shared by every
    // run of the whole test program that names no data folder of its own.
    static const tovik::test::TemporaryFolder data;
    return data.path().native();
}

// Starts tovik with `arguments` in `folder`, with no display and nothing on
// its standard input; its standard output goes to `output` when given.
// `settings` are further NAME=VALUE settings of its environment, which win
// over its own; XDG_DATA_HOME is a folder of the tests' unless they set it. Each run
// at once needs a `name` of its own, for its output's files.
Running startTovik(const std::filesystem::path& folder, const Arguments& arguments, const std::string& output = {},
                   const Arguments& settings = {}, const std::string& name = "")
{
    // The pointers into `arguments` stay valid in the child, whose memory fork copies, until
    // execve replaces it.
    std::vector<char*> argv{const_cast<char*>(TOVIK_PROGRAM)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // Both argv and envp end in a null pointer, as execve requires.
    argv.push_back(nullptr);
    // The first of a name is the one that the program reads.
    std::vector<char*> envp;
    for (const std::string& setting : settings)
        envp.push_back(const_cast<char*>(setting.c_str()));
    // Appended after `settings`, so a test's own XDG_DATA_HOME in `settings` comes first and wins;
    // kept static so the text it points to lives past this call.
    static std::string data;
    data = "XDG_DATA_HOME=" + testDataFolder();
    envp.push_back(data.data());
    // Inherited variables come last so that every setting above overrides them. Display variables
    // are dropped so the program has no display to reach, and any inherited XDG_DATA_HOME is
    // dropped so that no run writes backups into the user's own folder.
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view setting = *variable;
        if (!setting.starts_with("DISPLAY=") && !setting.starts_with("WAYLAND_DISPLAY=")
            && !setting.starts_with("QT_QPA_PLATFORM=") && !setting.starts_with("XDG_DATA_HOME="))
            envp.push_back(*variable);
    }
    envp.push_back(nullptr);
    Running running;
    running.keepOut = !output.empty();
    // The file names carry `name` so that two runs started at once in one folder do not write into
    // the same .out and .err files.
    running.out = output.empty() ? (folder / (".out" + name)).string() : output;
    running.err = (folder / (".err" + name)).string();

    running.pid = ::fork();
    // The child: from here to the exec it only opens files, changes folder and duplicates
    // descriptors before replacing itself.
    if (running.pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        // A caller's output is opened without O_TRUNC, so a device such as /dev/full can be given;
        // the default output file is truncated in case a former run left it.
        const int outFd = ::open(running.out.c_str(), O_WRONLY | O_CREAT | (output.empty() ? O_TRUNC : 0), 0600);
        const int errFd = ::open(running.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Any failure to set up the streams or the folder exits with 127, the same status as a
        // failed execve, so a test sees 127 instead of the program's own status.
        if (in < 0 || outFd < 0 || errFd < 0 || ::chdir(folder.c_str()) != 0 || ::dup2(in, 0) < 0
            || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent returns at once, without waiting; every Running must be passed to finish, which
    // reaps the child and removes its files.
    return running;
}

// Waits for the run to end: its status and output.
Ran finish(const Running& running)
{
    Ran ran;
    int status = 0;
    // On a failed start, a failed wait or a child killed by a signal, the Ran keeps status -1 and
    // the output files are left where they are.
    if (running.pid < 0 || ::waitpid(running.pid, &status, 0) != running.pid || !WIFEXITED(status))
        return ran;
    ran.status = WEXITSTATUS(status);
    // The default output and error files are removed after reading, so that CommandLines' count of
    // the folder's entries sees only startingFiles() and "saves".
    ran.out = running.keepOut ? std::string() : readText(running.out);
    ran.err = readText(running.err);
    if (!running.keepOut)
        std::filesystem::remove(running.out);
    std::filesystem::remove(running.err);
    return ran;
}

// Starts a run and waits for it, for tests that need to do nothing while the program runs.
Ran runTovik(const std::filesystem::path& folder, const Arguments& arguments, const std::string& output = {},
             const Arguments& settings = {})
{
    return finish(startTovik(folder, arguments, output, settings));
}

// Sets one byte for each change at its position through byteAt; when a position appears twice, the
// later change wins.
Bytes withBytes(Bytes bytes, const Changes& changes)
{
    for (const auto& [position, byte] : changes)
        tovik::test::byteAt(bytes, position) = byte;
    return bytes;
}

// The window's tests' player: every field's byte given.
const FieldBytes kPlayerFields = tovik::test::playerFields();
const Bytes kPlayer = tovik::test::savestateWith(kPlayerFields);
// The same in Snes9x savestates: as RetroArch's Snes9x writes them, and
// through gzip as Snes9x itself does.
const Bytes kSnes9xPlayer = tovik::test::snes9xState(kPlayerFields);
const Bytes kSnes9xGzipped = tovik::test::gzipped(kSnes9xPlayer);
// And in the savestates of RetroArch (bsnes-mercury in RZIP), Mesen and mednafen.
const Bytes kRetroArchPlayer = tovik::test::rzipped(tovik::test::retroArchBlocks(tovik::test::bsnesMercuryState(kPlayerFields)));
const Bytes kMesenPlayer = tovik::test::mesenState(kPlayerFields).file;
const Bytes kMednafenPlayer = tovik::test::gzipped(tovik::test::mednafenState(kPlayerFields).bytes);
// And bsnes's: the libretro core's state in RZIP, a .bst, and a .bsz whose
// second slot is the player's.
const Bytes kBsnesPlayer = tovik::test::bsnesState(kPlayerFields);
const Bytes kBsnesStateFile = tovik::test::bsnesStateFile(kBsnesPlayer);
// The three entries of a bsnes archive, with the given state as its second; the first and third
// hold games of their own money and life, so a pick by name or by place can be told apart from the
// others.
std::vector<tovik::test::ZipEntry> bsnesSlots(const Bytes& secondSlot)
{
    return {{"Quick/Slot 1.bst", tovik::test::bsnesStateFile(tovik::test::bsnesState(tovik::test::game({.money = 3, .maxLife = 24})))},
            {"Quick/Slot 2.bst", secondSlot},
            {"Quick/Undo.bst", tovik::test::bsnesStateFile(tovik::test::bsnesState(tovik::test::game({.money = 1, .maxLife = 80})))}};
}
const Bytes kBsnesArchive = tovik::test::zipArchive(bsnesSlots(kBsnesStateFile));
// The list as the program words it: life is counted in eighths of a heart, so 24 gives 3 hearts
// and 80 gives 10, and money 1 gives the singular "rupee".
const std::string kBsnesSlotsListed = "Slot 1 - 3 hearts, 3 rupees; Slot 2 - 20 hearts, 999 rupees; Undo Last Save - 10 hearts, 1 rupee";

// The form's values of kPlayerFields as show prints them in JSON on one line ending in a newline,
// with an empty bottle slot as null; withWholeGame appends the whole game's values before the
// closing brace.
const std::string kPlayerJson =
    "{\"rupees\": 999, \"bombs\": 10, \"arrows\": 30, \"magic\": 64, \"lift\": 1, \"sword\": 2, \"shield\": 1, "
    "\"armor\": 0, \"items\": {\"bow\": true, \"boomerang\": false, \"hookshot\": true, \"bomb\": true, "
    "\"mushroom\": false, \"fire_rod\": false, \"ice_rod\": false, \"bombos\": false, \"ether\": false, "
    "\"quake\": false, \"lamp\": false, \"hammer\": false, \"shovel\": false, \"flute\": true, \"net\": false, "
    "\"book\": false, \"bottle\": true, \"somaria\": false, \"byrna\": false, \"cape\": false, \"mirror\": false, "
    "\"boots\": false, \"flippers\": false, \"moon_pearl\": true, \"half_magic\": false, \"max_life\": true, "
    "\"max_hearts\": false}, \"bottles\": [\"Empty\", \"Good Bee\", null, \"All Medicine\"]}\n";

// The same values as --text prints them, one "name: value" a line, boxes as on or off and an empty
// bottle slot as none.
const std::string kPlayerText =
    "rupees: 999\nbombs: 10\narrows: 30\nmagic: 64\nlift: 1\nsword: 2\nshield: 1\narmor: 0\n"
    "bow: on\nboomerang: off\nhookshot: on\nbomb: on\nmushroom: off\nfire_rod: off\nice_rod: off\nbombos: off\n"
    "ether: off\nquake: off\nlamp: off\nhammer: off\nshovel: off\nflute: on\nnet: off\nbook: off\nbottle: on\n"
    "somaria: off\nbyrna: off\ncape: off\nmirror: off\nboots: off\nflippers: off\nmoon_pearl: on\n"
    "half_magic: off\nmax_life: on\nmax_hearts: off\n"
    "bottle1: Empty\nbottle2: Good Bee\nbottle3: none\nbottle4: All Medicine\n";

// The window's tests' battery save: three games, each with money, arrows
// and life of its own, and the silver bow.
const FieldBytes kFirstGame = tovik::test::game({.money = 999, .maxLife = 160, .arrows = 11, .silverBow = true});
const FieldBytes kSecondGame = tovik::test::game({.money = 1, .maxLife = 84, .arrows = 22, .silverBow = true});
const FieldBytes kThirdGame = tovik::test::game({.money = 0, .maxLife = 24, .arrows = 33, .silverBow = true});
const Bytes kThreeGames = tovik::test::batterySave({kFirstGame, kSecondGame, kThirdGame});
// Files 1 and 3 hold no game, so a command on this file picks file 2 without --game and a pick of
// file 1 is refused.
const Bytes kOnlySecondGame = tovik::test::batterySave({std::nullopt, kSecondGame, std::nullopt});

// The JSON of a battery save's game, built from kPlayerJson: only the money, the arrows and the
// max_life box vary; every other number is 0, five boxes are turned off and every bottle slot is
// null.
std::string gameJson(int money, int arrows, bool maxLife)
{
    std::string json = kPlayerJson;
    // Each `from` must occur in the text; only its first occurrence is replaced.
    const auto replace = [&json](const std::string& from, const std::string& to) {
        json.replace(json.find(from), from.size(), to);
    };
    replace("\"rupees\": 999, \"bombs\": 10, \"arrows\": 30, \"magic\": 64, \"lift\": 1, \"sword\": 2, \"shield\": 1",
            "\"rupees\": " + std::to_string(money) + ", \"bombs\": 0, \"arrows\": " + std::to_string(arrows)
                + ", \"magic\": 0, \"lift\": 0, \"sword\": 0, \"shield\": 0");
    // The boxes that kPlayerJson has on and these games have off; bow stays on.
    for (const char* item : {"hookshot", "bomb", "flute", "bottle", "moon_pearl"})
        replace("\"" + std::string(item) + "\": true", "\"" + std::string(item) + "\": false");
    if (!maxLife)
        replace("\"max_life\": true", "\"max_life\": false");
    replace("[\"Empty\", \"Good Bee\", null, \"All Medicine\"]", "[null, null, null, null]");
    return json;
}

// A game's object as show --game all prints it: its number first.
std::string numbered(int game, std::string json) { return json.insert(1, "\"game\": " + std::to_string(game) + ", "); }

// `file` with game `game` (0 to 2) given `fieldBytes` in both copies, each
// with its checksum set, as the window's save of that game writes it.
Bytes withGame(Bytes file, int game, const FieldBytes& fieldBytes)
{
    // Writes the fields into both the first copy and its mirror, each at kCopyFieldOffset within
    // its copy, and sets that copy's checksum after its bytes, so each copy passes the check.
    for (const std::size_t copy : {tovik::test::firstCopyStart(game), tovik::test::mirrorStart(game)}) {
        std::copy(fieldBytes.begin(), fieldBytes.end(),
                  file.begin() + static_cast<std::ptrdiff_t>(copy + tovik::test::kCopyFieldOffset));
        tovik::test::fixChecksum(file, copy);
    }
    return file;
}

// A savestate of no game in play: the in-use word cleared.
Bytes notInPlay(Bytes savestate)
{
    // Only the byte at kInPlayOffset is set to 0; every other byte stays as the savestate had it.
    savestate[tovik::test::kInPlayOffset] = 0;
    return savestate;
}

// `form`, show's output of the form's values, followed by the whole game's
// values of game `number` of `file` as the core loads them. Those values
// are checked byte by byte in the core's tests and, for the game's own
// states, in full below; here they must be the right game's, after the
// form's and in its format.
std::string withWholeGame(const std::string& form, const Bytes& file, int number = 1)
{
    // The expected text is built through the library's own load and printing, so a case checks
    // that the program shows the right game after the form's values, not the bytes of each value.
    const tovik::test::TemporaryFolder folder;
    tovik::test::writeFile(folder.file("game"), file);
    tovik::FormValues values;
    tovik::LoadedGame loaded;
    // A failed load returns text that no output equals, so the case fails and names the game.
    if (!tovik::GameFile(folder.file("game")).loadGame(tovik::GameNumber{number}, values, loaded, tovik::IfNotInPlay::LoadAnyway).ok())
        return "no game " + std::to_string(number);
    // The format is told from the form's text: JSON starts with a brace, --text never does.
    const bool text = !form.starts_with("{");
    if (text)
        return form + tovik::cli::valuesAsText({}, &loaded.shownGame).substr(tovik::cli::valuesAsText({}).size());
    const std::string formOnly = tovik::cli::valuesAsJson({});
    const std::string whole = tovik::cli::valuesAsJson({}, &loaded.shownGame);
    // Drops the form's closing "}\n" and joins the whole output from the same place, so the game's
    // members follow the form's last member inside one object ending in "}\n".
    return form.substr(0, form.size() - 2) + whole.substr(formOnly.size() - 2);
}

// The files in the folder of every case. A name that is not UTF-8, "café"
// in Latin-1, stands for the names that older systems wrote.
const std::string kLatin1Name = "caf\xe9.zst";

// The game's own states, a new file, the first dungeon done and the game
// finished, as files 1 to 3 of a battery save.
const Bytes kHeroes = tovik::test::batterySaveOf(
    {tovik::test::newFileBlock(), tovik::test::afterFirstDungeonBlock(), tovik::test::finishedGameBlock()});

// kHeroes after a set of file 2's Eastern Palace keys to 2, its life to 3.5
// and its name to "Zelda", as the game's own save writes them.
Bytes heroesAfterSet()
{
    // Only file 2's block changes; files 1 and 3 are rebuilt from the same blocks as in kHeroes,
    // so only the edited game's bytes and checksums differ.
    tovik::test::GameBlock block = tovik::test::afterFirstDungeonBlock();
    block[0x37E] = 2;
    // 28 is 3.5 hearts in the eighths that life is counted in.
    block[0x36D] = 28;
    for (const auto& [offset, tile] : std::vector<std::pair<std::size_t, std::uint16_t>>{
             {0x3D9, 0x29}, {0x3DB, 0x2E}, {0x3DD, 0xAF}, {0x3DF, 0x2D}, {0x3E1, 0x2A}, {0x3E3, 0xA9}})
        tovik::test::putWord(block, offset, tile);
    // Each name word is written at its offset with putWord, and batterySaveOf builds the file with
    // the edited block.
    return tovik::test::batterySaveOf({tovik::test::newFileBlock(), block, tovik::test::finishedGameBlock()});
}

const std::map<std::string, Bytes>& startingFiles()
{
    // Built once; every Folder writes each of these files, and CommandLines checks each one's
    // bytes after every run. cut.zst is one byte short of kLastFieldPosition, 65422 bytes against
    // the 65423 a savestate needs; broken.002 is the first half of a gzipped savestate.
    static const std::map<std::string, Bytes> files{
        {"heroes.srm", kHeroes},
        {"link.zst", kPlayer},
        {"zelda.srm", kThreeGames},
        {"second.srm", kOnlySecondGame},
        {"other game.zst", notInPlay(kPlayer)},
        {"notes.txt", Bytes{'D', 'e', 'a', 'r', ' ', 'd', 'i', 'a', 'r', 'y', '\n'}},
        {"cut.zst", Bytes(kPlayer.begin(), kPlayer.begin() + tovik::test::kLastFieldPosition - 1)},
        {kLatin1Name, kPlayer},
        {"link.000", kSnes9xPlayer},
        {"link.001", kSnes9xGzipped},
        {"broken.002", Bytes(kSnes9xGzipped.begin(), kSnes9xGzipped.begin() + std::ptrdiff_t(kSnes9xGzipped.size() / 2))},
        {"link.state", kRetroArchPlayer},
        {"old.state", tovik::test::rzipped(tovik::test::bsnesMercuryState(kPlayerFields, {.version = 26}))},
        {"link_1.mss", kMesenPlayer},
        {"link.mca", kMednafenPlayer},
        {"bsnes.state", tovik::test::rzipped(kBsnesPlayer)},
        {"link.bst", kBsnesStateFile},
        {"link.bsz", kBsnesArchive},
    };
    return files;
}

class Folder {
public:
    // The "saves" folder is the one entry beyond startingFiles() that CommandLines' count of
    // entries allows for.
    Folder()
    {
        for (const auto& [name, bytes] : startingFiles())
            tovik::test::writeFile(m_folder.file(name), bytes);
        std::filesystem::create_directory(m_folder.path() / "saves");
    }
    const std::filesystem::path& path() const { return m_folder.path(); }
    std::string file(const std::string& name) const { return m_folder.file(name); }

private:
    tovik::test::TemporaryFolder m_folder;
};

struct Case {
    // An empty `saved` means that no file may change; `after` is called only for the file named by
    // `saved`.
    Case(std::string what, Arguments arguments, int status, std::string out, std::string err, std::string saved = {},
         std::function<Bytes()> after = {})
        : what(std::move(what)), arguments(std::move(arguments)), status(status), out(std::move(out)),
          err(std::move(err)), saved(std::move(saved)), after(std::move(after))
    {
    }

    std::string what;
    Arguments arguments;
    int status;
    std::string out;
    std::string err;
    // Naming a file here without an `after` would make the test call an empty std::function, which
    // throws.
    std::string saved;             // the one file that may change; every other stays as it was
    std::function<Bytes()> after;  // its bytes after
};
// Lets googletest name a failing row by its `what` instead of by its bytes.
void PrintTo(const Case& row, std::ostream* out) { *out << row.what; }

class CommandLines : public testing::TestWithParam<Case> {};

TEST_P(CommandLines, StatusOutputAndFiles)
{
    const Case& row = GetParam();
    const Folder folder;
    // Each row runs in a fresh Folder, so no row sees the files another row changed.
    const Ran ran = runTovik(folder.path(), row.arguments);
    EXPECT_EQ(ran.status, row.status);
    EXPECT_EQ(ran.out, row.out);
    EXPECT_EQ(ran.err, row.err);
    for (const auto& [name, bytes] : startingFiles()) {
        // For a refused row `saved` is empty and matches no name, so every file must keep its
        // starting bytes.
        const Bytes expected = name == row.saved ? row.after() : bytes;
        EXPECT_EQ(tovik::test::readFile(folder.file(name)), expected) << name;
    }
    // Counting the folder's entries catches any file the program leaves behind, such as a
    // temporary file of a save; backups go to the data folder, outside this one.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, startingFiles().size() + 1) << "a file was made or removed";
}

const std::string kThreeGamesListed =
    "File 1 - 20 hearts, 999 rupees; File 2 - 10 hearts, 1 rupee; File 3 - 3 hearts, 0 rupees";
const std::string kNeither = " is not a file that Tovik can edit: it is neither a savestate of ZSNES, Snes9x, RetroArch, Mesen, mednafen, bsnes or ares nor a "
                             "battery save (.srm) of A Link to the Past with a saved game in it.";
const std::string kNotInPlay =
    "tovik: \"other game.zst\" does not look like a game of A Link to the Past in play: it may be a savestate of "
    "another game, and a save would then write into that game's memory. Give --yes to load it anyway.";
const std::string kBottleEntries =
    " Its entries are Empty, Life Medicine, Magic Medicine, All Medicine, Faerie, Bee, Good Bee, or none.";

// Status 0 means done, 1 a refusal once the file was read, and 2 wrong use found from the command
// line alone, before the file is opened.
INSTANTIATE_TEST_SUITE_P(WholeGame, CommandLines, testing::Values(
    Case{"each hero named in the list of games", {"show", "heroes.srm"}, 1, "",
         "tovik: \"heroes.srm\" holds 3 saved games; pick one with --game N: File 1 - LINK, 3 hearts, 0 rupees; "
         "File 2 - LINK, 4 hearts, 150 rupees; File 3 - LINK, 20 hearts, 150 rupees.\n"},
    Case{"keys, life and the name", {"set", "heroes.srm", "--game", "2", "eastern_palace.keys=2", "LIFE=3.5", "name=Zelda"},
         0, "", "", "heroes.srm", heroesAfterSet},
    Case{"a value the file holds already", {"set", "heroes.srm", "--game", "3", "world=dark", "deaths_total=2"}, 0, "", "",
         "heroes.srm", [] { return kHeroes; }},
    Case{"containers lowered below life", {"set", "heroes.srm", "--game=3", "heart_containers=5"}, 1, "",
         "tovik: Cannot save \"heroes.srm\": heart_containers cannot be below the life of 10 hearts unless life is given "
         "too, and \"5\" is. Nothing was changed.\n"},
    Case{"life above the containers", {"set", "heroes.srm", "--game=2", "life=4.5"}, 1, "",
         "tovik: Cannot save \"heroes.srm\": life must be at most the heart containers, 4, and \"4.5\" is not. "
         "Nothing was changed.\n"},
    Case{"containers out of range", {"set", "heroes.srm", "--game=1", "heart_containers=21"}, 1, "",
         "tovik: Cannot save \"heroes.srm\": heart_containers must be whole hearts, 3 to 20, and \"21\" is not. "
         "Nothing was changed.\n"},
    Case{"heart pieces 4", {"set", "heroes.srm", "--game=1", "heart_pieces=4"}, 1, "",
         "tovik: Cannot save \"heroes.srm\": heart_pieces must be a number from 0 to 3, and \"4\" is not. "
         "Nothing was changed.\n"},
    Case{"a follower not offered", {"set", "heroes.srm", "--game=1", "follower=zelda"}, 1, "",
         "tovik: Cannot save \"heroes.srm\": follower can only be set to none, or the value the file holds, and "
         "\"zelda\" is neither. Nothing was changed.\n"},
    // Text that is no value of its kind is wrong use, found before the file is read.
    Case{"a choice that does not exist", {"set", "heroes.srm", "--game=1", "world=twilight"}, 2, "",
         "tovik: world takes light or dark, by name, not \"twilight\". See tovik --help.\n"},
    Case{"a choice by its code", {"set", "heroes.srm", "--game=1", "world=64"}, 2, "",
         "tovik: world takes light or dark, by name, not \"64\". See tovik --help.\n"},
    Case{"progress by its code", {"set", "heroes.srm", "--game=1", "progress=2"}, 2, "",
         "tovik: progress takes start, sword, zelda_rescued or agahnim_beaten, by name, not \"2\". See tovik --help.\n"},
    Case{"an empty choice", {"set", "heroes.srm", "--game=1", "world="}, 2, "",
         "tovik: world takes light or dark, by name, not \"\". See tovik --help.\n"},
    Case{"a flag of another word", {"set", "heroes.srm", "--game=1", "master_sword_taken=yes"}, 2, "",
         "tovik: master_sword_taken takes on or off (also true or false, 1 or 0), not \"yes\". See tovik --help.\n"},
    Case{"a count that is a word", {"set", "heroes.srm", "--game=1", "deaths=abc"}, 2, "",
         "tovik: deaths takes a number from 0 to 65535, not \"abc\". See tovik --help.\n"},
    // A capacity is one of the game's, not its upgrade level.
    Case{"a bomb capacity by its level", {"set", "heroes.srm", "--game=1", "bomb_capacity=5"}, 2, "",
         "tovik: bomb_capacity takes 10, 15, 20, 25, 30, 35, 40 or 50, not \"5\". See tovik --help.\n"},
    Case{"an arrow capacity by its level", {"set", "heroes.srm", "--game=1", "arrow_capacity=3"}, 2, "",
         "tovik: arrow_capacity takes 30, 35, 40, 45, 50, 55, 60 or 70, not \"3\". See tovik --help.\n"},
    Case{"a bomb capacity the game has not", {"set", "heroes.srm", "--game=1", "bomb_capacity=12"}, 1, "",
         "tovik: Cannot save \"heroes.srm\": bomb_capacity must be 10, 15, 20, 25, 30, 35, 40 or 50, and \"12\" is "
         "not. Nothing was changed.\n"},
    Case{"a name the game cannot draw", {"set", "heroes.srm", "--game=1", "name=Link*"}, 1, "",
         "tovik: Cannot save \"heroes.srm\": name must be up to 6 of A-Z a-z 0-9 - . , ! ? ( ) and space, not all "
         "blank, and \"Link*\" is not. Nothing was changed.\n"},
    Case{"an all-blank name", {"set", "heroes.srm", "--game=1", "name=  "}, 1, "",
         "tovik: Cannot save \"heroes.srm\": name must be up to 6 of A-Z a-z 0-9 - . , ! ? ( ) and space, not all "
         "blank, and \"  \" is not. Nothing was changed.\n"},
    Case{"keys that are no number, with a good value before", {"set", "heroes.srm", "--game=1", "life=2", "hyrule_castle.keys=two"},
         2, "", "tovik: hyrule_castle.keys takes a number from 0 to 99, not \"two\". See tovik --help.\n"},
    Case{"the Sewers have no keys of their own", {"set", "heroes.srm", "--game=1", "sewers.keys=1"}, 2, "",
         "tovik: Unknown name \"sewers.keys\"; the names are those that show prints and --help lists. See tovik --help.\n"},
    Case{"a chest, a heart piece and a boss by their names",
         {"set", "heroes.srm", "--game=2", "places.kakariko_well_top=on", "PLACES.Spectacle_Rock=on",
          "bosses.armos_knights=on"},
         0, "", "", "heroes.srm",
         [] {
             // Each of the three changes sets one byte of file 2's block, starting from the block
             // as the file holds it.
             tovik::test::GameBlock block = tovik::test::afterFirstDungeonBlock();
             block[0x05E] = 0x10; // room 0x02F, chest 0
             block[0x283] = 0x40; // area 0x03
             block[0x191] = 0x08; // room 0x0C8, bit 11
             // Files 1 and 3 keep their blocks, so only file 2's bytes and checksums may differ
             // from kHeroes.
             return tovik::test::batterySaveOf(
                 {tovik::test::newFileBlock(), block, tovik::test::finishedGameBlock()});
         }},
    Case{"Ganon's flag", {"set", "heroes.srm", "--game=3", "bosses.ganon=on"}, 1, "",
         "tovik: Cannot save \"heroes.srm\": bosses.ganon is shown and never changed. The game never sets it. "
         "Nothing was changed.\n"},
    Case{"Agahnim's flag", {"set", "heroes.srm", "--game=3", "places.links_house=on", "bosses.agahnim=on"}, 1, "",
         "tovik: Cannot save \"heroes.srm\": bosses.agahnim is shown and never changed. Beating Agahnim again would "
         "turn the Light and Dark Worlds over and take the story back to after the castle. Nothing was changed.\n"},
    Case{"Agahnim's flag as the file holds it", {"set", "heroes.srm", "--game=3", "bosses.agahnim=off"}, 0, "", "",
         "heroes.srm", [] { return kHeroes; }},
    Case{"a place misspelt", {"set", "heroes.srm", "--game=1", "places.spectacle_rok=on"}, 2, "",
         "tovik: Unknown name \"places.spectacle_rok\"; did you mean places.spectacle_rock? See tovik --help.\n"},
    Case{"a place that is no value", {"set", "heroes.srm", "--game=1", "places.sanctuary=taken"}, 2, "",
         "tovik: places.sanctuary takes on or off (also true or false, 1 or 0), not \"taken\". See tovik --help.\n"}
), rowName<Case>);

// Every accepted show prints the form's values followed by the whole game's, as withWholeGame
// builds them; names that cannot be printed as they are come out escaped, and bytes that are not
// UTF-8 come out replaced.
INSTANTIATE_TEST_SUITE_P(Show, CommandLines, testing::Values(
    Case{"json", {"show", "link.zst"}, 0, withWholeGame(kPlayerJson, kPlayer), ""},
    Case{"text", {"show", "link.zst", "--text"}, 0, withWholeGame(kPlayerText, kPlayer), ""},
    Case{"path as given", {"show", "./saves/../link.zst"}, 0, withWholeGame(kPlayerJson, kPlayer), ""},
    Case{"name that is not UTF-8", {"show", kLatin1Name}, 0, withWholeGame(kPlayerJson, kPlayer), ""},
    Case{"game 1 of a savestate", {"show", "link.zst", "--game", "1"}, 0, withWholeGame(kPlayerJson, kPlayer), ""},
    Case{"a game of several", {"show", "zelda.srm", "--game=2"}, 0, withWholeGame(gameJson(1, 22, false), kThreeGames, 2), ""},
    Case{"the only game", {"show", "second.srm"}, 0, withWholeGame(gameJson(1, 22, false), kOnlySecondGame, 2), ""},
    Case{"the only game, named", {"show", "--game", "2", "second.srm"}, 0, withWholeGame(gameJson(1, 22, false), kOnlySecondGame, 2), ""},
    Case{"not in play, --yes", {"show", "other game.zst", "--yes"}, 0, withWholeGame(kPlayerJson, notInPlay(kPlayer)), ""},
    Case{"Snes9x", {"show", "link.000"}, 0, withWholeGame(kPlayerJson, kSnes9xPlayer), ""},
    Case{"Snes9x through gzip", {"show", "link.001"}, 0, withWholeGame(kPlayerJson, kSnes9xGzipped), ""},
    Case{"RetroArch", {"show", "link.state"}, 0, withWholeGame(kPlayerJson, kRetroArchPlayer), ""},
    Case{"Mesen", {"show", "link_1.mss"}, 0, withWholeGame(kPlayerJson, kMesenPlayer), ""},
    Case{"mednafen", {"show", "link.mca"}, 0, withWholeGame(kPlayerJson, kMednafenPlayer), ""},
    Case{"every game, one a line", {"show", "zelda.srm", "--game", "all"}, 0,
         numbered(1, withWholeGame(gameJson(999, 11, true), kThreeGames, 1))
             + numbered(2, withWholeGame(gameJson(1, 22, false), kThreeGames, 2))
             + numbered(3, withWholeGame(gameJson(0, 33, false), kThreeGames, 3)),
         ""},
    Case{"every game of one", {"show", "--game=all", "second.srm"}, 0,
         numbered(2, withWholeGame(gameJson(1, 22, false), kOnlySecondGame, 2)), ""},
    Case{"every game of a savestate", {"show", "link.zst", "--game", "all"}, 0,
         numbered(1, withWholeGame(kPlayerJson, kPlayer)), ""},
    Case{"every game as text", {"show", "second.srm", "--game", "all", "--text"}, 0,
         "game: 2\n"
             + withWholeGame("rupees: 1\nbombs: 0\narrows: 22\nmagic: 0\nlift: 0\nsword: 0\nshield: 0\narmor: 0\n"
                             "bow: on\nboomerang: off\nhookshot: off\nbomb: off\nmushroom: off\nfire_rod: off\nice_rod: off\n"
                             "bombos: off\nether: off\nquake: off\nlamp: off\nhammer: off\nshovel: off\nflute: off\nnet: off\n"
                             "book: off\nbottle: off\nsomaria: off\nbyrna: off\ncape: off\nmirror: off\nboots: off\nflippers: off\n"
                             "moon_pearl: off\nhalf_magic: off\nmax_life: off\nmax_hearts: off\n"
                             "bottle1: none\nbottle2: none\nbottle3: none\nbottle4: none\n",
                             kOnlySecondGame, 2),
         ""},
    Case{"every game, not in play", {"show", "other game.zst", "--game", "all"}, 1, "", kNotInPlay + "\n"},
    Case{"RetroArch's bsnes", {"show", "bsnes.state"}, 0, withWholeGame(kPlayerJson, kBsnesStateFile), ""},
    Case{"a bsnes .bst", {"show", "link.bst"}, 0, withWholeGame(kPlayerJson, kBsnesStateFile), ""},
    Case{"a state of a bsnes archive", {"show", "link.bsz", "--state", "Slot 2"}, 0, withWholeGame(kPlayerJson, kBsnesStateFile), ""},
    Case{"a state by bsnes's own name", {"show", "--state=quick/slot 2", "link.bsz"}, 0, withWholeGame(kPlayerJson, kBsnesStateFile), ""},
    Case{"a state by its place", {"show", "link.bsz", "--game", "2"}, 0, withWholeGame(kPlayerJson, kBsnesStateFile), ""},
    Case{"several states", {"show", "link.bsz"}, 1, "",
         "tovik: \"link.bsz\" holds 3 states; pick one with --state NAME: " + kBsnesSlotsListed + ".\n"},
    Case{"a state the archive lacks", {"show", "link.bsz", "--state", "Slot 4"}, 1, "",
         "tovik: \"link.bsz\" holds no state named \"Slot 4\"; it holds " + kBsnesSlotsListed + ".\n"},
    Case{"several games", {"show", "zelda.srm"}, 1, "",
         "tovik: \"zelda.srm\" holds 3 saved games; pick one with --game N: " + kThreeGamesListed + ".\n"},
    Case{"a game the file lacks", {"show", "second.srm", "--game", "1"}, 1, "",
         "tovik: \"second.srm\" holds no saved game as file 1; it holds File 2 - 10 hearts, 1 rupee.\n"},
    Case{"game 2 of a savestate", {"show", "link.zst", "--game", "2"}, 1, "",
         "tovik: \"link.zst\" holds no saved game as file 2; it holds File 1 - 20 hearts, 999 rupees.\n"},
    Case{"not in play", {"show", "other game.zst"}, 1, "", kNotInPlay + "\n"},
    Case{"missing", {"show", "missing.zst"}, 1, "", "tovik: Cannot open \"missing.zst\": No such file or directory.\n"},
    Case{"missing, not UTF-8", {"show", "nowhere\xe9/link.zst"}, 1, "",
         "tovik: Cannot open \"nowhere\xEF\xBF\xBD/link.zst\": No such file or directory.\n"},
    Case{"missing, a name with a newline, escapes and a bell", {"show", "a\nb\x1b]0;hi\a\x1b[2J.zst"}, 1, "",
         "tovik: Cannot open \"a\\nb\\x1b]0;hi\\a\\x1b[2J.zst\": No such file or directory.\n"},
    Case{"an unknown option that would clear the terminal", {"show", "link.zst", "--\x1b[2J"}, 2, "",
         "tovik: Unknown option '\\x1b[2J' for show. See tovik --help.\n"},
    Case{"a folder", {"show", "saves/"}, 1, "", "tovik: \"saves/\" is a folder, not a file that Tovik can edit.\n"},
    Case{"a device", {"show", "/dev/null"}, 1, "",
         "tovik: \"/dev/null\" is not a file that Tovik can edit: it is not a regular file.\n"},
    Case{"neither kind", {"show", "notes.txt"}, 1, "", "tovik: \"notes.txt\"" + kNeither + "\n"},
    Case{"too short", {"show", "cut.zst"}, 1, "",
         "tovik: \"cut.zst\" is a ZSNES savestate too short to hold a game: it holds 65422 bytes, but a ZSNES "
         "savestate holds at least 65423.\n"},
    Case{"damaged", {"show", "broken.002"}, 1, "",
         "tovik: \"broken.002\" is a Snes9x savestate that Tovik cannot read: its compressed data is damaged or cut "
         "short.\n"},
    Case{"of a layout Tovik does not know", {"show", "old.state"}, 1, "",
         "tovik: \"old.state\" is a savestate of bsnes-mercury, version 26, that Tovik cannot read: it was written by "
         "a version of the emulator whose layout Tovik does not know.\n"},
    Case{"two files", {"show", "link.zst", "zelda.srm"}, 2, "",
         "tovik: show reads one file; 2 were given. See tovik --help.\n"},
    Case{"no file", {"show"}, 2, "", "tovik: show needs a file. See tovik --help.\n"}
), rowName<Case>);

// Positions are those of kPlayer's fields: money is two bytes, low first, so rupees=-5, 0xFFFB in
// two's complement, puts 0xFB at 65396 and 0xFF at 65397; sword=2.5 is saved as 2 at 65389.
INSTANTIATE_TEST_SUITE_P(Set, CommandLines, testing::Values(
    // The window's own edit and save (Form1CommandsTest.editAndSave), but
    // for the lift of 9 that the window holds to 2 and set refuses.
    Case{"the window's edit", {"set", "link.zst", "rupees=-5", "arrows=45", "lift=2", "sword=2.5", "cape=on", "bow=off",
                               "bottle3=bee"},
         0, "", "", "link.zst", [] {
             // The eight byte changes are exactly those of the window's edit; every other byte of
             // the savestate must stay as it was.
             return withBytes(kPlayer, {{65396, 0xFB}, {65397, 0xFF}, {65419, 45}, {65384, 2}, {65389, 2},
                                        {65382, 1}, {65364, 0}, {65394, 7}});
         }},
    // The window holds a level to its range; a script hears that it is out of it.
    Case{"a level out of its range", {"set", "link.zst", "magic=200"}, 1, "",
         "tovik: Cannot save \"link.zst\": magic must be a number from 0 to 128, and \"200\" is not. Nothing was "
         "changed.\n"},
    Case{"a level out of its range, given last", {"set", "link.zst", "sword=3", "sword=&H5"}, 1, "",
         "tovik: Cannot save \"link.zst\": sword must be a number from 0 to 4, and \"&H5\" is not. Nothing was "
         "changed.\n"},
    Case{"an earlier value out of range loses to the last", {"set", "link.zst", "sword=5", "sword=3"}, 0, "", "",
         "link.zst", [] { return withBytes(kPlayer, {{65389, 3}}); }},
    Case{"the last of a name wins", {"set", "link.zst", "arrows=1", "ARROWS=&H2F", "Bow=Off", "bow=TRUE"}, 0, "", "",
         "link.zst", [] { return withBytes(kPlayer, {{65419, 0x2F}}); }},
    Case{"the boots with their dash", {"set", "link.zst", "boots=1", "flippers=true"}, 0, "", "", "link.zst",
         [] { return withBytes(kPlayer, {{65385, 1}, {65386, 1}, {65421, 0x06}}); }},
    // The bomb count is the bomb item: bombs given to a hero without any.
    Case{"bombs to a hero without the bomb", {"set", "second.srm", "bombs=99"}, 0, "", "", "second.srm",
         [] { return withGame(kOnlySecondGame, 1, withFieldBytes(kSecondGame, {{65367, 99}})); }},
    Case{"bombs taken with the bomb box", {"set", "link.zst", "bombs=0"}, 0, "", "", "link.zst",
         [] { return withBytes(kPlayer, {{65367, 0}}); }},
    Case{"bombs with the bomb box cleared", {"set", "link.zst", "bomb=off", "bombs=99"}, 2, "",
         "tovik: bombs=99 gives the hero the item, so bomb=off cannot go with it. See tovik --help.\n"},
    // Clearing the box alone leaves the count, as in the window.
    // The box alone changes nothing: the count is the item.
    Case{"the bomb box cleared alone", {"set", "link.zst", "bomb=off"}, 2, "",
         "tovik: bomb=off on its own changes nothing: the bombs are the item itself. Give bombs=0 to take them away, "
         "or bombs=N to give N. See tovik --help.\n"},
    Case{"the bomb box ticked alone", {"set", "link.zst", "BOMB=on"}, 2, "",
         "tovik: bomb=on on its own changes nothing: the bombs are the item itself. Give bombs=0 to take them away, "
         "or bombs=N to give N. See tovik --help.\n"},
    Case{"a number that is not one", {"set", "link.zst", "arrows=45", "rupees=abc"}, 2, "",
         "tovik: rupees takes a number (such as 12, -3, 2.5, 1e2, &H1F or &O17), not \"abc\". See tovik --help.\n"},
    Case{"bottles: none keeps one", {"set", "link.zst", "bottle1=none", "bottle2=FAERIE"}, 0, "", "", "link.zst",
         [] { return withBytes(kPlayer, {{65393, 6}}); }},
    // The window's battery save edit (Form1CommandsTest.editAndSaveBatterySave).
    Case{"a game of several", {"set", "zelda.srm", "--game", "2", "rupees=-5", "arrows=45", "cape=on", "bow=off"}, 0,
         "", "", "zelda.srm", [] {
             // Only game 2's field bytes change, written into both copies with their checksums by
             // withGame; games 1 and 3 keep their bytes.
             return withGame(kThreeGames, 1, withFieldBytes(kSecondGame, {{65396, 0xFB}, {65397, 0xFF}, {65419, 45},
                                                                          {65382, 1}, {65364, 0}}));
         }},
    Case{"every game", {"set", "zelda.srm", "--game", "all", "arrows=45", "sword=1"}, 0, "", "", "zelda.srm", [] {
             // Each game gets the same two changes over its own fields; `game` counts 0 to 2, the
             // index that withGame takes.
             Bytes file = kThreeGames;
             int game = 0;
             for (const FieldBytes& fields : {kFirstGame, kSecondGame, kThirdGame})
                 file = withGame(file, game++, withFieldBytes(fields, {{65419, 45}, {65389, 1}}));
             return file;
         }},
    // Every game is checked before any is written: the third refusing
    // leaves the first two as they were too.
    Case{"every game, the last refusing", {"set", "zelda.srm", "--game", "all", "arrows=45", "life=5"}, 1, "",
         "tovik: Cannot save file 3 of \"zelda.srm\": life must be at most the heart containers, 3, and \"5\" is not. "
         "Nothing was changed.\n"},
    // Max H. Containers fills the life to the heart containers, never above.
    Case{"max hearts over 20 containers", {"set", "link.zst", "max_hearts=on"}, 0, "", "", "link.zst",
         [] { return withBytes(kPlayer, {{65409, 160}}); }},
    Case{"max hearts over 3 containers", {"set", "zelda.srm", "--game", "3", "max_hearts=on"}, 0, "", "", "zelda.srm",
         [] { return withGame(kThreeGames, 2, withFieldBytes(kThirdGame, {{65409, 24}})); }},
    Case{"max hearts with the containers", {"set", "zelda.srm", "--game", "3", "max_hearts=on", "heart_containers=12"}, 0,
         "", "", "zelda.srm", [] { return withGame(kThreeGames, 2, withFieldBytes(kThirdGame, {{65408, 96}, {65409, 96}})); }},
    Case{"every game, a value out of range", {"set", "zelda.srm", "--game", "all", "arrows=45", "sword=5"}, 1, "",
         "tovik: Cannot save file 1 of \"zelda.srm\": sword must be a number from 0 to 4, and \"5\" is not. Nothing "
         "was changed.\n"},
    Case{"every game, a bottle of no entry", {"set", "zelda.srm", "--game", "all", "bottle2=Milk"}, 1, "",
         "tovik: Cannot save file 1 of \"zelda.srm\": bottle2 must hold one of its list's entries, and \"Milk\" is not "
         "one." + kBottleEntries + " Nothing was changed.\n"},
    Case{"the only game", {"set", "second.srm", "arrows=45"}, 0, "", "", "second.srm",
         [] { return withGame(kOnlySecondGame, 1, withFieldBytes(kSecondGame, {{65419, 45}})); }},
    Case{"not in play, --yes", {"set", "--yes", "other game.zst", "arrows=45"}, 0, "", "", "other game.zst",
         [] { return withBytes(notInPlay(kPlayer), {{65419, 45}}); }},
    Case{"a name that is not UTF-8", {"set", kLatin1Name, "arrows=45"}, 0, "", "", kLatin1Name,
         [] { return withBytes(kPlayer, {{65419, 45}}); }},
    Case{"Snes9x", {"set", "link.000", "arrows=45"}, 0, "", "", "link.000",
         [] { return tovik::test::withFields(kSnes9xPlayer, withFieldBytes(kPlayerFields, {{65419, 45}})); }},
    Case{"a state of a bsnes archive", {"set", "link.bsz", "--state", "Slot 2", "arrows=45"}, 0, "", "", "link.bsz", [] {
             const Bytes state = tovik::test::withFieldsAt(kBsnesPlayer, tovik::test::bsnesWorkMemory(8192),
                                                           withFieldBytes(kPlayerFields, {{65419, 45}}));
             return tovik::test::zipArchive(bsnesSlots(tovik::test::bsnesStateFile(state)));
         }},

    Case{"several games", {"set", "zelda.srm", "arrows=45"}, 1, "",
         "tovik: \"zelda.srm\" holds 3 saved games; pick one with --game N: " + kThreeGamesListed
             + ". Nothing was changed.\n"},
    Case{"not in play", {"set", "other game.zst", "arrows=45"}, 1, "", kNotInPlay + " Nothing was changed.\n"},
    // Never a new file.
    Case{"missing", {"set", "missing.zst", "arrows=45"}, 1, "",
         "tovik: Cannot open \"missing.zst\": No such file or directory. Nothing was changed.\n"},
    Case{"neither kind", {"set", "notes.txt", "arrows=45"}, 1, "",
         "tovik: \"notes.txt\"" + kNeither + " Nothing was changed.\n"},
    Case{"a bottle of no entry", {"set", "link.zst", "bottle2=Milk"}, 1, "",
         "tovik: Cannot save \"link.zst\": bottle2 must hold one of its list's entries, and \"Milk\" is not one."
             + kBottleEntries + " Nothing was changed.\n"},
    Case{"a box neither on nor off", {"set", "link.zst", "arrows=45", "bow=yes"}, 2, "",
         "tovik: bow takes on or off (also true or false, 1 or 0), not \"yes\". See tovik --help.\n"},
    Case{"a name misspelt", {"set", "link.zst", "rupes=20"}, 2, "",
         "tovik: Unknown name \"rupes\"; did you mean rupees? See tovik --help.\n"},
    Case{"a bottle with an escape sequence", {"set", "link.zst", "bottle2=Milk\x1b[8m\n"}, 1, "",
         "tovik: Cannot save \"link.zst\": bottle2 must hold one of its list's entries, and \"Milk\\x1b[8m\\n\" is not "
         "one." + kBottleEntries + " Nothing was changed.\n"},
    Case{"an unknown name", {"set", "link.zst", "hearts=20"}, 2, "",
         "tovik: Unknown name \"hearts\"; the names are those that show prints and --help lists. See tovik --help.\n"},
    Case{"a whole game's name mistyped", {"set", "link.zst", "heart_container=20"}, 2, "",
         "tovik: Unknown name \"heart_container\"; did you mean heart_containers? See tovik --help.\n"},
    Case{"nothing to set", {"set", "link.zst"}, 2, "", "tovik: set needs at least one NAME=VALUE. See tovik --help.\n"},
    Case{"an unknown command", {"get", "link.zst"}, 2, "", "tovik: Unknown command \"get\"; did you mean set? See tovik --help.\n"},
    Case{"a mistyped command", {"shwo", "link.zst"}, 2, "", "tovik: Unknown command \"shwo\"; did you mean show? See tovik --help.\n"},
    Case{"two files and no command", {"link.zst", "zelda.srm"}, 2, "",
         "tovik: Only one file can be loaded; 2 were given. See tovik --help.\n"},
    Case{"no backup, an option of set only", {"show", "link.zst", "--no-backup"}, 2, "",
         "tovik: Unknown option 'no-backup' for show. See tovik --help.\n"}
), rowName<Case>);

// restore's wrong use, and the refusals that need no backup.
INSTANTIATE_TEST_SUITE_P(Restore, CommandLines, testing::Values(
    Case{"no file", {"restore"}, 2, "", "tovik: restore needs a file. See tovik --help.\n"},
    Case{"two files", {"restore", "link.zst", "zelda.srm"}, 2, "",
         "tovik: restore takes one file; 2 were given. See tovik --help.\n"},
    Case{"a list and a backup", {"restore", "link.zst", "--list", "--backup", "1"}, 2, "",
         "tovik: restore either lists the backups (--list) or restores one (--backup N), not both. See tovik "
         "--help.\n"},
    Case{"backup 0", {"restore", "link.zst", "--backup=0"}, 2, "",
         "tovik: --backup takes the number that --list gives the backup, from 1, not \"0\". See tovik --help.\n"},
    Case{"backup of no number", {"restore", "link.zst", "--backup", "newest"}, 2, "",
         "tovik: --backup takes the number that --list gives the backup, from 1, not \"newest\". See tovik --help.\n"},
    Case{"backup without its number", {"restore", "link.zst", "--backup"}, 2, "",
         "tovik: --backup needs the number that --list gives the backup. See tovik --help.\n"},
    Case{"an option of set's", {"restore", "link.zst", "--no-backup"}, 2, "",
         "tovik: Unknown option 'no-backup' for restore. See tovik --help.\n"},
    Case{"a missing file", {"restore", "missing.zst", "--list"}, 1, "",
         "tovik: Cannot open \"missing.zst\": No such file or directory. Nothing was changed.\n"},
    Case{"a folder", {"restore", "saves", "--backup", "1"}, 1, "",
         "tovik: \"saves\" is a folder, not a file that Tovik can edit. Nothing was changed.\n"},
    Case{"a backup that is not there", {"restore", "notes.txt", "--backup", "3"}, 1, "",
         "tovik: \"notes.txt\" has no backup 3; it has none yet. Nothing was changed.\n"}
), rowName<Case>);

// The backups that set keeps, listed and put back by restore; every run
// with a data folder of this test's own, and in UTC, so that the list's
// local times are known.
class Backups : public testing::Test {
protected:
    // XDG_DATA_HOME comes first among the settings, so it wins over startTovik's shared folder;
    // TZ=UTC makes the program print the backups' times in UTC, as listed() does.
    Ran tovik(const Arguments& arguments, const std::string& dataHome = {}) const
    {
        return runTovik(folder.path(), arguments, {},
                        {"XDG_DATA_HOME=" + (dataHome.empty() ? data.path().string() : dataHome), "TZ=UTC"});
    }

    // Lists the backups through the library on the same folder the program keeps them in,
    // data/tovik/backups, newest first.
    std::vector<tovik::Backup> backups(const std::string& name) const { return store.list(folder.file(name)); }

    // A line of restore's list, for `backup`: its time in UTC, and the game it `holds`.
    static std::string listed(std::size_t number, const tovik::Backup& backup, const std::string& holds)
    {
        // madeAt is in milliseconds; dividing by 1000 gives whole seconds, so 1500 gives second 1
        // and the milliseconds are not shown.
        const std::time_t seconds = static_cast<std::time_t>(backup.madeAt / 1000);
        std::tm utc {};
        ::gmtime_r(&seconds, &utc);
        char made[32];
        std::strftime(made, sizeof made, "%Y-%m-%d %H:%M:%S", &utc);
        // Number, two spaces, time, two spaces, size with " bytes", two spaces and the game; the
        // program prints the time this way when no other backup shares its second.
        return std::to_string(number) + "  " + made + "  " + std::to_string(backup.size) + " bytes  " + holds + "\n";
    }

    const Folder folder;
    const tovik::test::TemporaryFolder data;
    const tovik::BackupStore store{data.file("tovik/backups")};
};

TEST_F(Backups, SetKeepsTheFileAsItWasAndRestorePutsItBack)
{
    const std::string kPlayerHolds = "File 1 - 20 hearts, 999 rupees";
    const std::string kSixRupees = "File 1 - 20 hearts, 6 rupees";
    // Before any set: no backups yet, status 0, and the message names the folder they go to.
    const Ran none = tovik({"restore", "link.zst"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "No backups of \"link.zst\" yet; Tovik keeps them in \"" + store.folder() + "\".\n");

    // The first set keeps the file as it was, so its one backup holds kPlayer, rupees 999.
    ASSERT_EQ(tovik({"set", "link.zst", "rupees=5"}).status, 0);
    const Bytes saved = tovik::test::readFile(folder.file("link.zst"));
    ASSERT_EQ(backups("link.zst").size(), 1u);
    EXPECT_EQ(tovik::test::readFile(backups("link.zst")[0].path), kPlayer);
    // A script that keeps its own copies.
    const Ran unkept = tovik({"set", "link.zst", "--no-backup", "rupees=6"});
    EXPECT_EQ(unkept.status, 0) << unkept.err;
    EXPECT_EQ(backups("link.zst").size(), 1u);
    // A battery save's games, each saved in turn, are one copy.
    ASSERT_EQ(tovik({"set", "zelda.srm", "--game", "all", "arrows=45"}).status, 0);
    ASSERT_EQ(backups("zelda.srm").size(), 1u);
    EXPECT_EQ(tovik::test::readFile(backups("zelda.srm")[0].path), kThreeGames);

    const Ran list = tovik({"restore", "link.zst", "--list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, listed(1, backups("link.zst")[0], kPlayerHolds));
    EXPECT_EQ(list.err, "");

    // The file now holds rupees 6 from the unkept set, so it differs from the first set's result.
    const Bytes beforeRestore = tovik::test::readFile(folder.file("link.zst"));
    EXPECT_NE(beforeRestore, saved);
    const Ran restored = tovik({"restore", "link.zst", "--backup", "1"});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(restored.out, "");
    // The restore puts back the backup, kPlayer, and keeps the file as it was before the restore
    // as a new backup.
    EXPECT_EQ(tovik::test::readFile(folder.file("link.zst")), kPlayer);
    // The file as it was before the restore is the newest copy now.
    const std::vector<tovik::Backup> after = backups("link.zst");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(tovik::test::readFile(after[0].path), beforeRestore);
    // Each with what it holds: a copy made in the same second as another
    // also shows its milliseconds.
    const Ran both = tovik({"restore", "link.zst"});
    // When the two backups fall in different seconds the list is plain; otherwise each line also
    // carries milliseconds, and the check turns to the lines' layout.
    if (after[0].madeAt / 1000 != after[1].madeAt / 1000) {
        EXPECT_EQ(both.out, listed(1, after[0], kSixRupees) + listed(2, after[1], kPlayerHolds));
    } else {
        std::istringstream lines(both.out);
        for (std::string line; std::getline(lines, line);) // "N  YYYY-MM-DD HH:MM:SS.mmm  SIZE bytes  GAME"
            EXPECT_EQ(line.find("  ", 3), std::string("1  2026-12-14 06:49:30.123").size()) << line;
        EXPECT_NE(both.out.find(" bytes  " + kSixRupees + "\n2  "), std::string::npos) << both.out;
    }
    // A battery save's copy, its three games.
    EXPECT_EQ(tovik({"restore", "zelda.srm"}).out, listed(1, backups("zelda.srm")[0], "File 1 - 20 hearts, 999 rupees; "
                                                                                     "File 2 - 10 hearts, 1 rupee; "
                                                                                     "File 3 - 3 hearts, 0 rupees"));

    // With two backups, number 3 is refused and the file keeps the restored bytes.
    const Ran beyond = tovik({"restore", "link.zst", "--backup", "3"});
    EXPECT_EQ(beyond.status, 1);
    EXPECT_EQ(beyond.err, "tovik: \"link.zst\" has no backup 3; it has backups 1 to 2. Nothing was changed.\n");
    EXPECT_EQ(tovik::test::readFile(folder.file("link.zst")), kPlayer);
}

// A save whose copy cannot be made writes nothing: here the data folder
// would be under a regular file.
TEST_F(Backups, ASetWhoseCopyCannotBeMadeIsRefused)
{
    // XDG_DATA_HOME names a regular file, so the backups' folder cannot be made under it and the
    // program's attempt fails with "Not a directory".
    const std::string notAFolder = data.file("file");
    tovik::test::writeFile(notAFolder, Bytes{'x'});
    // Both a plain savestate and a gzipped one must be refused before a byte of either is written.
    for (const char* file : {"link.zst", "link.001"}) {
        SCOPED_TRACE(file);
        const Ran ran = tovik({"set", file, "rupees=5"}, notAFolder);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.err, "tovik: Cannot save \"" + std::string(file)
                               + "\": Tovik keeps a copy of the file as it is before writing to it, and could not make "
                                 "one in \"" + notAFolder + "/tovik/backups\": Not a directory. Nothing was changed.\n");
        EXPECT_EQ(tovik::test::readFile(folder.file(file)), startingFiles().at(file));
    }
    // Unless told to keep none.
    EXPECT_EQ(tovik({"set", "link.zst", "rupees=5", "--no-backup"}, notAFolder).status, 0);
}

// A backups' folder that others may write in could hold a copy that they
// planted: restore neither lists nor puts back any from it, and says why.
TEST_F(Backups, RestoreRefusesAFolderThatOthersMayWriteIn)
{
    ASSERT_EQ(tovik({"set", "link.zst", "rupees=5"}).status, 0);
    ASSERT_EQ(backups("link.zst").size(), 1u);
    const Bytes saved = tovik::test::readFile(folder.file("link.zst"));
    // perms::all gives every user write access to the folder, 0777.
    std::filesystem::permissions(store.folder(), std::filesystem::perms::all);
    const std::string reason = "tovik: Cannot restore \"link.zst\": users other than its owner may write in the "
                               "backups' folder \"" + store.folder() + "\", and could put copies of their own in it; "
                               "only its owner should (chmod 700). Nothing was changed.\n";
    // Both listing and restoring are refused with the same reason and print nothing on standard
    // output.
    for (const Arguments& arguments : {Arguments{"restore", "link.zst"}, Arguments{"restore", "link.zst", "--backup", "1"}}) {
        const Ran ran = tovik(arguments);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.err, reason);
    }
    EXPECT_EQ(tovik::test::readFile(folder.file("link.zst")), saved);
    // Nor does set keep a copy there.
    const Ran set = tovik({"set", "link.zst", "rupees=6"});
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(tovik::test::readFile(folder.file("link.zst")), saved);
}

// Values that could not be printed are not "done".
TEST(Output, ThatCannotBeWrittenIsAFailure)
{
    // On a system without /dev/full, which fails every write with "No space left on device", the
    // test is skipped.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "this system has no /dev/full";
    const Folder folder;
    // The output is named, so startTovik opens /dev/full without truncating it and finish neither
    // reads nor removes it.
    const Ran ran = runTovik(folder.path(), {"show", "link.zst"}, "/dev/full");
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "tovik: Cannot write the output: No space left on device.\n");
}

// show and set link only the core and the C and C++ libraries: the dynamic
// loader, asked to say which libraries it loads, names none of Qt's. The
// window's --version, run the same way, shows that it would.
TEST(Commands, LoadNoQtLibrary)
{
    const Folder folder;
    // LD_DEBUG=libs makes the dynamic loader report on standard error each library it looks for.
    const Arguments debugLoader{"LD_DEBUG=libs"};
    for (const Arguments& command : {Arguments{"show", "link.zst"}, Arguments{"set", "link.zst", "arrows=45"},
                                     Arguments{"show", "missing.zst"}}) {
        // A failing show is also checked, so that an error path loads no Qt library either.
        const Ran ran = runTovik(folder.path(), command, {}, debugLoader);
        // Finding libzstd proves the loader's report is there, so an empty standard error cannot
        // pass the Qt check below.
        EXPECT_NE(ran.err.find("libzstd.so"), std::string::npos) << command[0] << ": the loader said nothing";
        EXPECT_EQ(ran.err.find("libQt"), std::string::npos) << command[0] << " loaded Qt:\n" << ran.err;
    }
    const Ran version = runTovik(folder.path(), {"--version"}, {}, debugLoader);
    EXPECT_EQ(version.status, 0);
    // The same report does name Qt for --version, so the check above can fail when Qt is loaded.
    EXPECT_NE(version.err.find("libQt6Core.so"), std::string::npos) << version.err;
}

// The window's refusals of a save (Form1CommandsTest.refusedSaveChangesNothing),
// with its inputs; the field is named as the command line names it.
INSTANTIATE_TEST_SUITE_P(WindowsRefusals, CommandLines, testing::Values(
    Case{"money too large", {"set", "link.zst", "sword=9", "rupees=1e9"}, 1, "",
         "tovik: Cannot save \"link.zst\": rupees must be a number from -32768 to 32767, and \"1e9\" is not. Nothing "
         "was changed.\n"},
    Case{"arrows below 0", {"set", "link.zst", "sword=9", "arrows=-1"}, 1, "",
         "tovik: Cannot save \"link.zst\": arrows must be a number from 0 to 255, and \"-1\" is not. Nothing was "
         "changed.\n"},
    Case{"bombs below 0", {"set", "link.zst", "sword=9", "bombs=-1"}, 1, "",
         "tovik: Cannot save \"link.zst\": bombs must be a number from 0 to 255, and \"-1\" is not. Nothing was "
         "changed.\n"},
    Case{"lift ability too large to read", {"set", "link.zst", "sword=9", "lift=1e999"}, 1, "",
         "tovik: Cannot save \"link.zst\": lift must be a number from 0 to 2, and \"1e999\" is not. Nothing was "
         "changed.\n"}
), rowName<Case>);

// The window's refusals of a load (Form1CommandsTest.failedLoadChangesNothing),
// for files of the same bytes.
struct BadFile {
    std::string what;
    Bytes bytes;
    // Worded after the quoted file name; the test appends " Nothing was changed." for set.
    std::string reason; // after the file's name
};
void PrintTo(const BadFile& row, std::ostream* out) { *out << row.what; }

class WindowsLoadRefusals : public testing::TestWithParam<BadFile> {};

TEST_P(WindowsLoadRefusals, AreTheCommandsToo)
{
    const Folder folder;
    // The extra file is not among startingFiles(), and this test counts no entries, so it may add
    // one.
    tovik::test::writeFile(folder.file("other.zst"), GetParam().bytes);
    for (const Arguments& arguments : {Arguments{"show", "other.zst"}, Arguments{"set", "other.zst", "arrows=7"}}) {
        const Ran ran = runTovik(folder.path(), arguments);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "");
        // show and set refuse the file with the same reason, and neither changes its bytes.
        EXPECT_EQ(ran.err, "tovik: \"other.zst\" " + GetParam().reason + (arguments[0] == "set" ? " Nothing was changed." : "")
                               + "\n");
        EXPECT_EQ(tovik::test::readFile(folder.file("other.zst")), GetParam().bytes);
    }
}

// Drops the leading space, since the test puts its own after the quoted name.
const std::string kNeitherReason = kNeither.substr(1);

INSTANTIATE_TEST_SUITE_P(Files, WindowsLoadRefusals, testing::Values(
    BadFile{"empty", {}, kNeitherReason},
    BadFile{"300 KB without the ZSNES start", tovik::test::patternBytes(300 * 1024), kNeitherReason},
    BadFile{"first letter changed", withBytes(kPlayer, {{1, 'z'}}), kNeitherReason},
    BadFile{"ZSNES start cut short", Bytes(kPlayer.begin(), kPlayer.begin() + 10), kNeitherReason},
    BadFile{"battery save with every game erased", tovik::test::batterySave({}), kNeitherReason},
    BadFile{"battery save size without a game", tovik::test::patternBytes(8192), kNeitherReason},
    BadFile{"one byte short", Bytes(kPlayer.begin(), kPlayer.begin() + tovik::test::kLastFieldPosition - 1),
            "is a ZSNES savestate too short to hold a game: it holds 65422 bytes, but a ZSNES savestate holds at "
            "least 65423."}
), rowName<BadFile>);

// show, then set of every value that show printed, changes nothing, even
// where the file holds values beyond what a save takes: a value as the file
// holds it is no change. The window's unedited save, by contrast, holds them.
struct Game {
    std::string what;
    Bytes bytes;
    Arguments options; // --game, --yes
    // True for the savestates whose unedited save is checked against afterUneditedSave; the
    // battery saves and the savestates written anew skip that check.
    bool savestate;
};
void PrintTo(const Game& row, std::ostream* out) { *out << row.what; }

class ShowThenSet : public testing::TestWithParam<Game> {};

// Whether processes wait for a lock of the system's list: each of `pids`.
bool allWaitForALock(const std::vector<pid_t>& pids)
{
    // Each line of /proc/locks describes a lock; a request that waits is marked "->" and names the
    // waiting process's pid between spaces.
    std::ifstream locks("/proc/locks");
    std::vector<bool> waiting(pids.size(), false);
    for (std::string line; std::getline(locks, line);) {
        // A pid counts as waiting once any waiting line names it; the result is true only when
        // every pid was found.
        for (std::size_t i = 0; i < pids.size(); ++i)
            waiting[i] = waiting[i]
                || (line.find("->") != std::string::npos && line.find(" " + std::to_string(pids[i]) + " ") != std::string::npos);
    }
    return std::all_of(waiting.begin(), waiting.end(), [](bool waits) { return waits; });
}

// Two scripts set one file at once, one the rupees and one the arrows. The
// test holds the file's lock until both programs wait for it, so that both
// have loaded the file before either saves: then the one that saves second
// finds the file changed since its load and refuses, and neither edit is
// lost without a word.
TEST(TwoSetsAtOnce, NeverLoseAnEdit)
{
    // One plain savestate and two compressed ones, so the refusal holds whether a save writes
    // bytes in place or writes the file anew.
    const std::pair<const char*, Bytes> files[] = {
        {"savestate", kPlayer},
        {"Snes9x savestate in gzip", kSnes9xGzipped},
        {"RetroArch savestate in RZIP", tovik::test::rzipped(tovik::test::retroArchBlocks(tovik::test::bsnesMercuryState(kPlayerFields)))},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        tovik::test::TemporaryFolder folder;
        const std::string path = folder.file("zelda.state");
        tovik::test::writeFile(path, bytes);

        // O_CLOEXEC keeps the children from inheriting the descriptor, and with it the lock;
        // otherwise closing it here would not release the lock while they run.
        const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        // The names keep the two runs' output files apart in one folder.
        const Running rupees = startTovik(folder.path(), {"set", "zelda.state", "rupees=777"}, {}, {}, "rupees");
        const Running arrows = startTovik(folder.path(), {"set", "zelda.state", "arrows=99"}, {}, {}, "arrows");
        bool bothWait = false;
        // Polls up to 30000 times, 1 ms apart, about 30 seconds, until both programs are seen
        // waiting.
        for (int tries = 0; tries < 30000 && !bothWait; ++tries) {
            bothWait = allWaitForALock({rupees.pid, arrows.pid});
            if (!bothWait)
                ::usleep(1000);
        }
        EXPECT_TRUE(bothWait) << "each set waits for the file's lock before it saves";
        ::close(held);
        // waitpid blocks for each in turn, so the order of the finishes does not matter.
        const Ran first = finish(rupees);
        const Ran second = finish(arrows);

        // One saved, the other refused with the reason.
        EXPECT_EQ(std::min(first.status, second.status), 0) << first.err << second.err;
        EXPECT_EQ(std::max(first.status, second.status), 1) << first.err << second.err;
        // The refused run is the one with status 1; its error must give the reason.
        const std::string& refusal = first.status == 1 ? first.err : second.err;
        EXPECT_NE(refusal.find("was changed by another program since it was loaded"), std::string::npos) << refusal;
        tovik::FormValues values;
        tovik::LoadedGame loaded;
        // Loaded after both runs: exactly one of the two edits is in the file, the one whose run
        // ended with status 0.
        ASSERT_TRUE(tovik::GameFile(path).loadGame(tovik::GameNumber{1}, values, loaded).ok());
        EXPECT_EQ(values.txtMoney == "777", first.status == 0);
        EXPECT_EQ(values.txtArrows == "99", second.status == 0);
    }
}

TEST_P(ShowThenSet, ChangesNothing)
{
    const Game& game = GetParam();
    const Folder folder;
    const std::string path = folder.file("game");
    tovik::test::writeFile(path, game.bytes);

    // The window's unedited save, on a copy, holds what lies beyond its ranges.
    const std::string copy = folder.file("copy");
    tovik::test::writeFile(copy, game.bytes);
    const tovik::GameFile copyFile(copy);
    std::vector<tovik::GameSummary> games;
    ASSERT_TRUE(copyFile.listGames(games).ok());
    tovik::FormValues values;
    tovik::LoadedGame loaded;
    // The game is the one --game names when given, else the first game the file lists.
    const tovik::GameNumber number{game.options.size() > 1 && game.options[0] == "--game" ? std::stoi(game.options[1])
                                                                                          : games.front().number.value};
    ASSERT_TRUE(copyFile.loadGame(number, values, loaded, tovik::IfNotInPlay::LoadAnyway).ok());
    // A save with the values exactly as loaded, which writes what lies beyond the window's ranges
    // held into them.
    ASSERT_TRUE(copyFile.saveGame(values, loaded).ok());
    if (game.savestate) {
        EXPECT_EQ(tovik::test::readFile(copy), tovik::test::afterUneditedSave(game.bytes));
    }

    Arguments show{"show", "game", "--text"};
    show.insert(show.end(), game.options.begin(), game.options.end());
    const Ran shown = runTovik(folder.path(), show);
    ASSERT_EQ(shown.status, 0) << shown.err;
    Arguments set{"set", "game"};
    set.insert(set.end(), game.options.begin(), game.options.end());
    // Each "name: value" line of show's output becomes "name=value" for set.
    std::istringstream lines(shown.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        set.push_back(line.substr(0, colon) + "=" + line.substr(colon + 2));
    }
    // "set" and the file, the options, 8 numbers, 27 boxes, 4 bottles and every value of the whole
    // game.
    EXPECT_EQ(set.size(), 2 + game.options.size() + 8 + 27 + 4 + tovik::kGameValueCount);
    const Ran saved = runTovik(folder.path(), set);
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out, "");
    EXPECT_EQ(saved.err, "");
    // Setting every value as show printed it leaves the file byte for byte as it was.
    EXPECT_EQ(tovik::test::readFile(path), game.bytes);
    // Each number alone too, those beyond their ranges among them.
    const std::size_t firstNumber = 2 + game.options.size();
    for (std::size_t i = firstNumber; i < firstNumber + tovik::kNumberFields.size(); ++i) {
        // Each run gives only that one number; the file must still accept it and stay unchanged.
        Arguments alone(set.begin(), set.begin() + std::ptrdiff_t(firstNumber));
        alone.push_back(set[i]);
        const Ran one = runTovik(folder.path(), alone);
        EXPECT_EQ(one.status, 0) << set[i] << ": " << one.err;
    }
    EXPECT_EQ(tovik::test::readFile(path), game.bytes);
}

// What show prints of the game's own states after the form's values: a new
// file in full, the others by the lines that differ from it, each read
// from the bytes the game's rules give it.
const std::string kNewFileShown =
    "heart_containers: 3\nlife: 3\nheart_pieces: 0\nmagic_use: normal\nbomb_capacity: 10\n"
    "arrow_capacity: 30\nsewers.map: off\nsewers.compass: off\nsewers.big_key: off\nsewers.deaths: 0\n"
    "hyrule_castle.map: off\nhyrule_castle.compass: off\nhyrule_castle.big_key: off\n"
    "hyrule_castle.keys: 0\nhyrule_castle.deaths: 0\neastern_palace.map: off\n"
    "eastern_palace.compass: off\neastern_palace.big_key: off\neastern_palace.keys: 0\n"
    "eastern_palace.deaths: 0\ndesert_palace.map: off\ndesert_palace.compass: off\n"
    "desert_palace.big_key: off\ndesert_palace.keys: 0\ndesert_palace.deaths: 0\ncastle_tower.map: off\n"
    "castle_tower.compass: off\ncastle_tower.big_key: off\ncastle_tower.keys: 0\ncastle_tower.deaths: 0\n"
    "swamp_palace.map: off\nswamp_palace.compass: off\nswamp_palace.big_key: off\nswamp_palace.keys: 0\n"
    "swamp_palace.deaths: 0\npalace_of_darkness.map: off\npalace_of_darkness.compass: off\n"
    "palace_of_darkness.big_key: off\npalace_of_darkness.keys: 0\npalace_of_darkness.deaths: 0\n"
    "misery_mire.map: off\nmisery_mire.compass: off\nmisery_mire.big_key: off\nmisery_mire.keys: 0\n"
    "misery_mire.deaths: 0\nskull_woods.map: off\nskull_woods.compass: off\nskull_woods.big_key: off\n"
    "skull_woods.keys: 0\nskull_woods.deaths: 0\nice_palace.map: off\nice_palace.compass: off\n"
    "ice_palace.big_key: off\nice_palace.keys: 0\nice_palace.deaths: 0\ntower_of_hera.map: off\n"
    "tower_of_hera.compass: off\ntower_of_hera.big_key: off\ntower_of_hera.keys: 0\n"
    "tower_of_hera.deaths: 0\nthieves_town.map: off\nthieves_town.compass: off\n"
    "thieves_town.big_key: off\nthieves_town.keys: 0\nthieves_town.deaths: 0\nturtle_rock.map: off\n"
    "turtle_rock.compass: off\nturtle_rock.big_key: off\nturtle_rock.keys: 0\nturtle_rock.deaths: 0\n"
    "ganons_tower.map: off\nganons_tower.compass: off\nganons_tower.big_key: off\nganons_tower.keys: 0\n"
    "ganons_tower.deaths: 0\npendants.courage: off\npendants.power: off\npendants.wisdom: off\n"
    "crystals.palace_of_darkness: off\ncrystals.swamp_palace: off\ncrystals.skull_woods: off\n"
    "crystals.thieves_town: off\ncrystals.ice_palace: off\ncrystals.misery_mire: off\n"
    "crystals.turtle_rock: off\nprogress: start\nworld: light\nstart_location: links_house\n"
    "map_markers: 0\nstory.uncle_gift_taken: off\nstory.priest_gone: off\nstory.zelda_in_sanctuary: off\n"
    "story.uncle_left_home: off\nstory.aginah_met: off\nside_quests.hobo_bottle: off\n"
    "side_quests.vendor_bottle: off\nside_quests.flute_boy_done: off\n"
    "side_quests.purple_chest_opened: off\nside_quests.smith_reunited: off\n"
    "side_quests.sword_at_smithy: off\nmaster_sword_taken: off\nfollower: none\nname: LINK\ndeaths: 0\n"
    "deaths_total: none\n";

// Prepends a newline so that the first line also matches "\n" + name + ": ", and removes it at the
// end; each listed line's value is replaced up to its newline.
std::string withLines(const std::string& shown, const std::vector<std::pair<std::string, std::string>>& lines)
{
    std::string text = "\n" + shown;
    for (const auto& [name, value] : lines) {
        const std::size_t at = text.find("\n" + name + ": ");
        // A name with no line returns text that no output equals, so the comparison fails and
        // names it.
        if (at == std::string::npos)
            return "no line " + name;
        const std::size_t end = text.find('\n', at + 1);
        text.replace(at + 1, end - at - 1, name + ": " + value);
    }
    return text.substr(1);
}

// The world of a game that has taken nothing, as show prints it after the
// rest: every place and boss, in --text one line each, in JSON an object of
// the places and one of the bosses.
std::string nothingTakenShown()
{
    // Only the rows marked as places, in the table's order, each off.
    std::string text;
    for (std::size_t i = 0; i < tovik::kGameValueCount; ++i) {
        if (tovik::kGameValueRows[i].place)
            text += tovik::gameValueName(i) + ": off\n";
    }
    return text;
}

// Rows of the "bosses" part go to the bosses' object, every other place to the places' object,
// each by its key and false.
std::string nothingTakenJson()
{
    std::string places, bosses;
    for (const tovik::GameValueRow& row : tovik::kGameValueRows) {
        if (!row.place)
            continue;
        std::string& part = row.part == "bosses" ? bosses : places;
        part += (part.empty() ? "\"" : ", \"") + std::string(row.key) + "\": false";
    }
    return ", \"places\": {" + places + "}, \"bosses\": {" + bosses + "}";
}

// The lines in which a game after the first dungeon differs from a new file; every other line is
// the new file's.
const std::string kAfterFirstDungeonShown = withLines(kNewFileShown, {
    {"heart_containers", "4"}, {"heart_pieces", "2"}, {"hyrule_castle.map", "on"}, {"hyrule_castle.big_key", "on"},
    {"eastern_palace.map", "on"}, {"eastern_palace.compass", "on"}, {"eastern_palace.big_key", "on"},
    {"eastern_palace.deaths", "1"}, {"pendants.courage", "on"}, {"progress", "zelda_rescued"},
    {"start_location", "sanctuary"}, {"map_markers", "3"}, {"story.uncle_gift_taken", "on"},
    {"story.zelda_in_sanctuary", "on"}, {"story.uncle_left_home", "on"}, {"deaths", "1"}});

std::string finishedGameShown()
{
    std::vector<std::pair<std::string, std::string>> lines{
        {"heart_containers", "20"}, {"life", "10"}, {"magic_use", "half"}, {"bomb_capacity", "50"},
        {"arrow_capacity", "70"}, {"eastern_palace.deaths", "1"}, {"swamp_palace.deaths", "1"},
        {"pendants.courage", "on"}, {"pendants.power", "on"}, {"pendants.wisdom", "on"},
        {"progress", "agahnim_beaten"}, {"world", "dark"}, {"start_location", "sanctuary"}, {"map_markers", "8"},
        {"master_sword_taken", "on"}, {"deaths_total", "2"}};
    // Every dungeon's map, compass and big key are on, then all seven crystals and the story and
    // side quest flags; sword_at_smithy is not listed, so it stays off.
    for (const char* dungeon : {"sewers", "hyrule_castle", "eastern_palace", "desert_palace", "castle_tower",
                                "swamp_palace", "palace_of_darkness", "misery_mire", "skull_woods", "ice_palace",
                                "tower_of_hera", "thieves_town", "turtle_rock", "ganons_tower"}) {
        for (const char* item : {".map", ".compass", ".big_key"})
            lines.emplace_back(std::string(dungeon) + item, "on");
    }
    for (const char* crystal : {"palace_of_darkness", "swamp_palace", "skull_woods", "thieves_town", "ice_palace",
                                "misery_mire", "turtle_rock"})
        lines.emplace_back(std::string("crystals.") + crystal, "on");
    for (const char* flag : {"story.uncle_gift_taken", "story.priest_gone", "story.zelda_in_sanctuary",
                             "story.uncle_left_home", "story.aginah_met", "side_quests.hobo_bottle",
                             "side_quests.vendor_bottle", "side_quests.flute_boy_done",
                             "side_quests.purple_chest_opened", "side_quests.smith_reunited"})
        lines.emplace_back(flag, "on");
    return withLines(kNewFileShown, lines);
}

// The JSON of the first dungeon done, after the form's "bottles".
const std::string kAfterFirstDungeonJson =
    ", \"heart_containers\": 4, \"life\": 3, \"heart_pieces\": 2, \"magic_use\": \"normal\", "
    "\"bomb_capacity\": 10, \"arrow_capacity\": 30, \"dungeons\": {\"sewers\": {\"map\": false, "
    "\"compass\": false, \"big_key\": false, \"deaths\": 0}, \"hyrule_castle\": {\"map\": true, "
    "\"compass\": false, \"big_key\": true, \"keys\": 0, \"deaths\": 0}, "
    "\"eastern_palace\": {\"map\": true, \"compass\": true, \"big_key\": true, \"keys\": 0, "
    "\"deaths\": 1}, \"desert_palace\": {\"map\": false, \"compass\": false, \"big_key\": false, "
    "\"keys\": 0, \"deaths\": 0}, \"castle_tower\": {\"map\": false, \"compass\": false, "
    "\"big_key\": false, \"keys\": 0, \"deaths\": 0}, \"swamp_palace\": {\"map\": false, "
    "\"compass\": false, \"big_key\": false, \"keys\": 0, \"deaths\": 0}, "
    "\"palace_of_darkness\": {\"map\": false, \"compass\": false, \"big_key\": false, \"keys\": 0, "
    "\"deaths\": 0}, \"misery_mire\": {\"map\": false, \"compass\": false, \"big_key\": false, "
    "\"keys\": 0, \"deaths\": 0}, \"skull_woods\": {\"map\": false, \"compass\": false, "
    "\"big_key\": false, \"keys\": 0, \"deaths\": 0}, \"ice_palace\": {\"map\": false, "
    "\"compass\": false, \"big_key\": false, \"keys\": 0, \"deaths\": 0}, "
    "\"tower_of_hera\": {\"map\": false, \"compass\": false, \"big_key\": false, \"keys\": 0, "
    "\"deaths\": 0}, \"thieves_town\": {\"map\": false, \"compass\": false, \"big_key\": false, "
    "\"keys\": 0, \"deaths\": 0}, \"turtle_rock\": {\"map\": false, \"compass\": false, "
    "\"big_key\": false, \"keys\": 0, \"deaths\": 0}, \"ganons_tower\": {\"map\": false, "
    "\"compass\": false, \"big_key\": false, \"keys\": 0, \"deaths\": 0}}, "
    "\"pendants\": {\"courage\": true, \"power\": false, \"wisdom\": false}, "
    "\"crystals\": {\"palace_of_darkness\": false, \"swamp_palace\": false, \"skull_woods\": false, "
    "\"thieves_town\": false, \"ice_palace\": false, \"misery_mire\": false, \"turtle_rock\": false}, "
    "\"progress\": \"zelda_rescued\", \"world\": \"light\", \"start_location\": \"sanctuary\", "
    "\"map_markers\": 3, \"story\": {\"uncle_gift_taken\": true, \"priest_gone\": false, "
    "\"zelda_in_sanctuary\": true, \"uncle_left_home\": true, \"aginah_met\": false}, "
    "\"side_quests\": {\"hobo_bottle\": false, \"vendor_bottle\": false, \"flute_boy_done\": false, "
    "\"purple_chest_opened\": false, \"smith_reunited\": false, \"sword_at_smithy\": false}, "
    "\"master_sword_taken\": false, \"follower\": \"none\", \"name\": \"LINK\", \"deaths\": 1, "
    "\"deaths_total\": null}";

TEST(TheGamesOwnStates, ShowPrintsEachInFull)
{
    const Folder folder;
    // Each expected text starts with the newline that ends the bottle4 line, where the comparison
    // below begins.
    const std::vector<std::string> expected{"\n" + kNewFileShown + nothingTakenShown(),
                                            "\n" + kAfterFirstDungeonShown + nothingTakenShown(),
                                            "\n" + finishedGameShown() + nothingTakenShown()};
    for (int game = 1; game <= 3; ++game) {
        const Ran text = runTovik(folder.path(), {"show", "heroes.srm", "--text", "--game", std::to_string(game)});
        EXPECT_EQ(text.status, 0) << text.err;
        // bottle4 is the form's last line, so what follows its line is the whole game's values.
        const std::size_t after = text.out.find("\nbottle4: ");
        ASSERT_NE(after, std::string::npos);
        EXPECT_EQ(text.out.substr(text.out.find('\n', after + 1)), expected[static_cast<std::size_t>(game - 1)])
            << "file " << game;
    }
    const Ran json = runTovik(folder.path(), {"show", "heroes.srm", "--game", "2"});
    ASSERT_EQ(json.status, 0);
    const std::size_t bottles = json.out.find("\"bottles\": [null, null, null, null]");
    ASSERT_NE(bottles, std::string::npos);
    // The game's members from kAfterFirstDungeonJson without its closing brace, then the places'
    // and bosses' objects, then the one closing brace and the newline.
    EXPECT_EQ(json.out.substr(bottles + std::string("\"bottles\": [null, null, null, null]").size()),
              kAfterFirstDungeonJson.substr(0, kAfterFirstDungeonJson.size() - 1) + nothingTakenJson() + "}\n");
}

// Beyond the window's ranges and between its entries: levels above their
// maximum, the boots and flippers without their bits, an activated flute, a
// bottle byte of no entry, money below 0, life that the box does not show.
const Bytes kOddSavestate = withBytes(kPlayer, {
    {65410, 200}, {65384, 9}, {65389, 7}, {65390, 5}, {65391, 3}, // magic and levels
    {65385, 1}, {65386, 1}, {65421, 0x40},                        // boots and flippers, without their bits
    {65376, 3},                                                   // the flute, activated
    {65392, 0x09},                                                // a bottle of no entry
    {65396, 0x19}, {65397, 0xFC},                                 // money -999
    {65408, 0x50}, {65409, 160},                                  // life 10 hearts, containers full
});

// A value as the file holds it is no change, and is not checked against
// the range a save takes: magic 200, which another program wrote, and the
// levels above theirs.
TEST(SetWhatTheFileHolds, IsNoChangeWhateverItIs)
{
    struct Row {
        const char* value;
        int status;
    };
    // 200 is what the file holds, and &HC8 is 200 in hexadecimal; 200.4 is taken as the same
    // value. 201 and 129 are new values beyond magic's 0 to 128, and lift=8 beyond its 0 to 2, so
    // they are refused.
    const Row rows[] = {
        {"magic=200", 0}, {"magic=&HC8", 0}, {"magic=200.4", 0}, {"lift=9", 0}, {"sword=7", 0},
        {"magic=201", 1}, {"magic=129", 1}, {"lift=8", 1},
    };
    // Each row gets a fresh folder and file, so a row that writes cannot change what the next row
    // sees.
    for (const Row& row : rows) {
        const Folder folder;
        tovik::test::writeFile(folder.file("odd.zst"), kOddSavestate);
        const Ran ran = runTovik(folder.path(), {"set", "odd.zst", row.value});
        EXPECT_EQ(ran.status, row.status) << row.value << ": " << ran.err;
        // Accepted or refused, every row leaves the file byte for byte as it was.
        EXPECT_EQ(tovik::test::readFile(folder.file("odd.zst")), kOddSavestate) << row.value;
    }
}

// The unedited save is compared with afterUneditedSave only for the first three rows.
INSTANTIATE_TEST_SUITE_P(Files, ShowThenSet, testing::Values(
    Game{"the player's savestate", kPlayer, {}, true},
    Game{"a savestate beyond the window's ranges", kOddSavestate, {}, true},
    Game{"a savestate not in play", notInPlay(kOddSavestate), {"--yes"}, true},
    Game{"the second of three games", kThreeGames, {"--game", "2"}, false},
    Game{"the only game", kOnlySecondGame, {}, false},
    Game{"a Snes9x savestate through gzip, written anew",
         tovik::test::gzipped(tovik::test::withFields(kSnes9xPlayer, tovik::test::fieldBytesOf(kOddSavestate))), {}, false},
    Game{"a RetroArch savestate in RZIP, written anew",
         tovik::test::rzipped(tovik::test::retroArchBlocks(tovik::test::bsnesMercuryState(tovik::test::fieldBytesOf(kOddSavestate)))),
         {}, false},
    Game{"a Mesen savestate, written anew", tovik::test::mesenState(tovik::test::fieldBytesOf(kOddSavestate)).file, {},
         false},
    Game{"a mednafen savestate as it stands", tovik::test::mednafenState(tovik::test::fieldBytesOf(kOddSavestate)).bytes,
         {}, false}
), rowName<Game>);

} // namespace
