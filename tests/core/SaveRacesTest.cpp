// Saves that race: two of Tovik's saves of one file at once, another program
// putting a file of its own at the path during a save, and a save killed
// between its writes. Each race is made to happen at one exact call of the
// save through the fake file layer, and the other party is a real second
// process.
#include "GameFile.h"
#include "EmulatorStates.h"
#include "FakeFileIo.h"
#include "GameFiles.h"
#include "MesenStates.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <thread>

namespace tovik {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

// The names in a folder, in order.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The tests' player: 500 rupees, 30 arrows and the silver bow.
FieldBytes player() { return test::game({.money = 500, .arrows = 30, .silverBow = true}); }

struct Kind {
    const char* name;
    Bytes (*file)();
    bool inPlace;

    friend void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }
};

const Kind kKinds[] = {
    {"ZSNES savestate", [] { return test::savestateWith(player()); }, true},
    {"Snes9x savestate", [] { return test::snes9xState(player()); }, true},
    {"battery save", [] { return test::batterySave({player(), std::nullopt, std::nullopt}); }, true},
    {"Snes9x savestate in gzip", [] { return test::gzipped(test::snes9xState(player())); }, false},
    {"RetroArch savestate in RZIP",
     [] { return test::rzipped(test::retroArchBlocks(test::bsnesMercuryState(player()))); }, false},
    {"Mesen savestate", [] { return test::mesenState(player()).file; }, false},
};

// A second process, forked from this one, that runs `work` and exits with
// what it returns.
class Child {
public:
    explicit Child(const std::function<int()>& work)
    {
        m_pid = ::fork();
        if (m_pid == 0)
            ::_exit(work());
    }
    ~Child()
    {
        if (m_pid > 0 && !m_exit) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t pid() const { return m_pid; }

    // Whether it has exited, without waiting.
    bool exited()
    {
        int status = 0;
        if (!m_exit && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_exit.has_value();
    }
    // Its exit status, or 128 and the signal that ended it.
    int exitStatus()
    {
        int status = 0;
        if (!m_exit && ::waitpid(m_pid, &status, 0) == m_pid)
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_exit.value_or(-1);
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_exit;
};

// Whether `pid` waits for a lock of the system's list, or some process waits
// for a lease on the file `inode` to be let go.
bool waitsForTheFile(pid_t pid, ino_t inode)
{
    std::ifstream locks("/proc/locks");
    const std::string waiter = " " + std::to_string(pid) + " ";
    const std::string file = ":" + std::to_string(inode) + " ";
    for (std::string line; std::getline(locks, line);) {
        if ((line.find("->") != std::string::npos && line.find(waiter) != std::string::npos)
            || (line.find("BREAKING") != std::string::npos && line.find(file) != std::string::npos))
            return true;
    }
    return false;
}

// Waits until the child has exited or waits for the file: the point of a
// race where, without a lock, its save would run to its end.
void waitUntilDoneOrWaiting(Child& child, ino_t inode)
{
    for (int tries = 0; tries < 60000; ++tries) {
        if (child.exited() || waitsForTheFile(child.pid(), inode))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ADD_FAILURE() << "the second save neither ended nor waited for the file";
}

class SaveRaces : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        test::writeFile(path, GetParam().file());
        ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
    }

    ino_t inode() const
    {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        return status.st_ino;
    }

    FormValues valuesInFile() const
    {
        FormValues now;
        LoadedGame seen;
        EXPECT_TRUE(GameFile(path).loadGame(GameNumber{1}, now, seen).ok());
        return now;
    }

    test::TemporaryFolder folder;
    const std::string path = folder.file("zelda.state");
    FormValues values;
    LoadedGame loaded;
};

// Two saves of values loaded alike, one of rupees and one of arrows: the
// second waits for the first, then finds the file changed since its load and
// refuses, as it would a change by the emulator. Without the wait, both
// succeed and the first save's rupees, or the second's arrows, are lost.
// With a third program holding the file open, no write lease holds the
// second save's open back: only the lock does.
TEST_P(SaveRaces, TwoSavesAtOnceNeverLoseOne)
{
    for (const bool thirdProgramHasItOpen : {false, true}) {
        SCOPED_TRACE(thirdProgramHasItOpen ? "a third program has the file open" : "no other program has it open");
        test::writeFile(path, GetParam().file());
        ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok());
        const int thirdProgram = thirdProgramHasItOpen ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;

        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        Child second([&] {
            char signal = 0;
            if (::read(go[0], &signal, 1) != 1)
                return 100;
            FormValues arrows = values;
            arrows.txtArrows = "99";
            return static_cast<int>(GameFile(path).saveGame(arrows, loaded).problem);
        });
        const ino_t checked = inode();

        // The first save lets the second one go once it holds the file.
        test::FakeFileIo io;
        io.afterCall = [&](test::FileCall call, int) {
            if (call == test::FileCall::Lock) {
                ASSERT_EQ(::write(go[1], "!", 1), 1);
                waitUntilDoneOrWaiting(second, checked);
            }
        };
        values.txtMoney = "777";
        EXPECT_TRUE(GameFile(path, io).saveGame(values, loaded).ok());
        EXPECT_EQ(second.exitStatus(), static_cast<int>(Problem::ChangedSinceLoaded));
        ::close(go[0]);
        ::close(go[1]);
        if (thirdProgram >= 0)
            ::close(thirdProgram);

        const FormValues now = valuesInFile();
        EXPECT_EQ(now.txtMoney, "777");
        EXPECT_EQ(now.txtArrows, "30");
    }
}

// Another program puts a file of its own at the path after the save has
// checked the file and before it is done: the save says so, never "saved",
// and the other program's file stays as it was.
TEST_P(SaveRaces, AFileRenamedOverThePathDuringTheSaveIsReported)
{
    const Bytes others = GetParam().file();
    const std::string othersPath = folder.file("others");
    test::FakeFileIo io;
    bool renamed = false;
    io.afterCall = [&](test::FileCall call, int) {
        // After the first write: in place, into the file; replaced, into the new one.
        if (call == test::FileCall::Write && !renamed) {
            renamed = true;
            test::writeFile(othersPath, others);
            ASSERT_EQ(::rename(othersPath.c_str(), path.c_str()), 0);
        }
    };
    values.txtMoney = "777";
    const FormValues edited = values;
    const Outcome result = GameFile(path, io).saveGame(values, loaded);
    EXPECT_EQ(result.problem, Problem::ReplacedDuringSave) << result;
    EXPECT_EQ(values, edited);
    EXPECT_EQ(test::readFile(path), others);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"zelda.state"});
}

// A save killed after any of its writes leaves the old game or the new one,
// never rupees of one and arrows of the other.
TEST_P(SaveRaces, AKilledSaveLeavesTheOldGameOrTheNew)
{
    const Bytes original = GetParam().file();
    for (int killedAfter = 1; killedAfter <= 3; ++killedAfter) {
        SCOPED_TRACE("killed after write " + std::to_string(killedAfter));
        test::writeFile(path, original);
        Child saving([&] {
            test::FakeFileIo io;
            int writes = 0;
            io.afterCall = [&](test::FileCall call, int) {
                if (call == test::FileCall::Write && ++writes == killedAfter)
                    ::raise(SIGKILL);
            };
            FormValues edited = values;
            edited.txtMoney = "777";
            edited.txtArrows = "99";
            edited.chkBow = false;
            return GameFile(path, io).saveGame(edited, loaded).ok() ? 0 : 1;
        });
        saving.exitStatus();
        const FormValues now = valuesInFile();
        const bool old = now.txtMoney == "500" && now.txtArrows == "30" && now.chkBow;
        const bool saved = now.txtMoney == "777" && now.txtArrows == "99" && !now.chkBow;
        EXPECT_TRUE(old || saved) << now.txtMoney << " rupees, " << now.txtArrows << " arrows";
        if (std::string_view(GetParam().name) == "battery save") { // as the game itself finds it at power-on
            const std::optional<Bytes> atPowerOn = test::gameAtPowerOn(test::readFile(path), 0);
            ASSERT_TRUE(atPowerOn.has_value());
            EXPECT_EQ((*atPowerOn)[0x360] + ((*atPowerOn)[0x361] << 8), saved ? 777 : 500);
        }
    }
}

// A save killed while it wrote its new file leaves it beside the old one;
// the next save of that file removes it, and leaves alone such a file of a
// process that still runs.
TEST_P(SaveRaces, TheNewFileOfAKilledSaveIsRemovedByTheNextSave)
{
    if (GetParam().inPlace)
        GTEST_SKIP() << "saved in place, without a new file";
    Child killed([&] {
        test::FakeFileIo io;
        io.afterCall = [&](test::FileCall call, int) {
            if (call == test::FileCall::Write)
                ::raise(SIGKILL);
        };
        FormValues edited = values;
        edited.txtMoney = "777";
        return GameFile(path, io).saveGame(edited, loaded).ok() ? 0 : 1;
    });
    EXPECT_EQ(killed.exitStatus(), 128 + SIGKILL);
    Child running([] {
        ::pause();
        return 0;
    });
    const std::string runningsFile = folder.file(".zelda.state.tovik-" + std::to_string(running.pid()) + "-abcd1234");
    test::writeFile(runningsFile, Bytes(10, 1));
    const std::string othersFile = folder.file(".zelda.state.other");
    test::writeFile(othersFile, Bytes(10, 2));

    const std::vector<std::string> before = namesIn(folder.path());
    ASSERT_EQ(before.size(), 4u) << "the killed save's file is left";
    const std::string killedsPrefix = ".zelda.state.tovik-" + std::to_string(killed.pid()) + "-";
    EXPECT_EQ(std::count_if(before.begin(), before.end(), [&](const std::string& name) { return name.starts_with(killedsPrefix); }), 1);

    values.txtArrows = "31";
    ASSERT_TRUE(GameFile(path).saveGame(values, loaded).ok());
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{".zelda.state.other", fs::path(runningsFile).filename().string(), "zelda.state"}));
}

// A file that its user may not write is refused by every kind alike, with
// the system's reason, before anything is written: also by the kinds that
// save through a new file, which the folder would allow.
TEST_P(SaveRaces, AFileItsUserMayNotWriteIsRefusedBeforeAnyWrite)
{
    const Bytes original = test::readFile(path);
    test::FakeFileIo io;
    io.deniesWriting = path;
    values.txtMoney = "777";
    const Outcome result = GameFile(path, io).saveGame(values, loaded);
    EXPECT_EQ(result.problem, Problem::CannotOpen) << result;
    EXPECT_EQ(result.error, EACCES);
    EXPECT_EQ(io.writes, 0);
    EXPECT_EQ(test::readFile(path), original);
}

// The new file is in place, but cannot be opened to be read back: the save
// says that it went through unchecked, not that another program is to blame.
TEST_P(SaveRaces, ASaveThatCannotBeReadBackSaysItWentThrough)
{
    if (GetParam().inPlace)
        GTEST_SKIP() << "read back through the file it wrote";
    test::FakeFileIo io;
    io.afterCall = [&](test::FileCall call, int) {
        if (call == test::FileCall::Rename)
            io.failOpen = {io.opens + 2, EMFILE}; // the folder's open, then the read back's
    };
    values.txtMoney = "777";
    const Outcome result = GameFile(path, io).saveGame(values, loaded);
    EXPECT_EQ(result.problem, Problem::SavedNotChecked) << result;
    EXPECT_EQ(result.error, EMFILE);
    EXPECT_EQ(valuesInFile().txtMoney, "777");
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SaveRaces, testing::ValuesIn(kKinds), [](const auto& info) {
    std::string name;
    for (const char* letter = info.param.name; *letter; ++letter) {
        if (std::isalnum(static_cast<unsigned char>(*letter)))
            name += *letter;
    }
    return name;
});

} // namespace
} // namespace tovik
