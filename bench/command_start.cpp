// `tovik show` and `tovik set` as whole processes, side by side in the same
// run with the floors they are held to: `cat FILE` (starting a program and
// reading the file is all that show must do), and `tovik --version`. Each
// round starts each of them once, in turn, so that the machine's slow
// moments fall on all of them alike. Prints the median of each and holds the
// commands to their goals, on a ZSNES savestate and on a battery save: show
// at most 3 times cat FILE, and set at most that plus one sync, timed here
// too as a write and a sync of one byte of a copy of the file in the same
// folder; and, as before, show at most 1.5 times --version and set at most
// that plus one sync. A program that does nothing (/bin/true), started the
// same way, shows what starting any process costs.
//
// command_start [TOVIK [ROUNDS]]
#include "GameFiles.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds that `act` took.
double timed(const std::function<void()>& act)
{
    const Clock::time_point start = Clock::now();
    act();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Starts `program` with `arguments` and its output thrown away, and waits
// for it; ends the benchmark when it fails, so that a refusal is never timed.
void runToEnd(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int status = 0;
    const bool ran = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0
        && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!ran) {
        std::fprintf(stderr, "command_start: %s %s failed\n", program.c_str(), arguments.empty() ? "" : arguments[0].c_str());
        std::exit(1);
    }
}

// One byte of the file at `path` written and synced, as a save of one
// changed value does at least.
void writeAndSync(const std::string& path, std::uint8_t byte)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const auto offset = static_cast<off_t>(tovik::test::fileOffset(65419)); // a savestate's arrows
    if (fd < 0 || ::pwrite(fd, &byte, 1, offset) != 1 || ::fsync(fd) != 0) {
        std::perror("command_start: the sync's file");
        std::exit(1);
    }
    ::close(fd);
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

// A file of one kind, and the times of its commands and floors.
struct Kind {
    const char* name;
    std::string file;
    std::string copy; // the same bytes, for the floor's sync
    std::vector<double> cat, show, set, sync;
};

void printGoal(const char* what, double ms, double floorMs, const char* floorName, double factor, double syncMs)
{
    const double goal = factor * floorMs + syncMs;
    std::printf("  %-28s %7.2f ms  %.2f x %s; goal %.1f x%s (%.2f ms): %s\n", what, ms, ms / floorMs, floorName,
                factor, syncMs > 0 ? " + one sync" : "", goal, ms <= goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string tovik = argc > 1 ? argv[1] : TOVIK_PROGRAM;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: command_start [TOVIK [ROUNDS]]\n");
        return 2;
    }

    const tovik::test::TemporaryFolder folder;
    const tovik::test::Bytes batterySave = tovik::test::batterySave({tovik::test::game({.arrows = 1})});
    std::vector<Kind> kinds{
        {"ZSNES savestate", folder.file("bench.zst"), folder.file("synced.zst"), {}, {}, {}, {}},
        {"battery save", folder.file("bench.srm"), folder.file("synced.srm"), {}, {}, {}, {}},
    };
    for (const std::string& path : {kinds[0].file, kinds[0].copy})
        tovik::test::writeFile(path, tovik::test::savestateBytes());
    for (const std::string& path : {kinds[1].file, kinds[1].copy})
        tovik::test::writeFile(path, batterySave);

    // Once each before timing, so that every program and file is in the cache.
    runToEnd(tovik, {"--version"});
    runToEnd("/bin/true", {});
    for (const Kind& kind : kinds) {
        runToEnd(tovik, {"show", kind.file});
        runToEnd("/bin/cat", {kind.file});
    }

    std::vector<double> version, bare;
    for (int round = 0; round < rounds; ++round) {
        // Every set changes the arrows, so that every one writes and syncs.
        const std::string arrows = "arrows=" + std::to_string(round % 2 + 2);
        const auto byte = static_cast<std::uint8_t>(round % 2 + 2);
        version.push_back(timed([&] { runToEnd(tovik, {"--version"}); }));
        bare.push_back(timed([&] { runToEnd("/bin/true", {}); }));
        for (Kind& kind : kinds) {
            kind.cat.push_back(timed([&] { runToEnd("/bin/cat", {kind.file}); }));
            kind.show.push_back(timed([&] { runToEnd(tovik, {"show", kind.file}); }));
            kind.set.push_back(timed([&] { runToEnd(tovik, {"set", kind.file, arrows}); }));
            kind.sync.push_back(timed([&] { writeAndSync(kind.copy, byte); }));
        }
    }

    const double versionMs = median(version);
    std::printf("Whole processes, median of %d rounds, each started in turn:\n", rounds);
    std::printf("  %-28s %7.2f ms  (starting any process)\n", "/bin/true", median(bare));
    std::printf("  %-28s %7.2f ms  (the window's program, which loads Qt)\n", "tovik --version", versionMs);
    for (const Kind& kind : kinds) {
        const double catMs = median(kind.cat), showMs = median(kind.show), setMs = median(kind.set),
                     syncMs = median(kind.sync);
        std::printf("A %s:\n", kind.name);
        std::printf("  %-28s %7.2f ms\n", "cat FILE", catMs);
        std::printf("  %-28s %7.2f ms\n", "one byte written and synced", syncMs);
        printGoal("tovik show", showMs, catMs, "cat FILE", 3.0, 0.0);
        printGoal("tovik set", setMs, catMs, "cat FILE", 3.0, syncMs);
        printGoal("tovik show", showMs, versionMs, "--version", 1.5, 0.0);
        printGoal("tovik set", setMs, versionMs, "--version", 1.5, syncMs);
    }
    return 0;
}
