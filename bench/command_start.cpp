// `tovik show` and `tovik set` as whole processes, against `tovik --version`
// started the same way in the same run. Each round starts each of them once,
// in turn, so that the machine's slow moments fall on all of them alike.
// Prints the median of each and holds the commands to their goals: show at
// most 1.5 times --version, and set at most that plus one sync, timed here
// too as a write and a sync of one byte of a savestate in the same folder.
// A program that does nothing (/bin/true), started the same way, shows what
// starting any process costs.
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

// One byte of the savestate at `path` written and synced, as a save of one
// changed value does at least.
void writeAndSync(const std::string& path, std::uint8_t byte)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const auto offset = static_cast<off_t>(tovik::test::fileOffset(65419)); // the arrows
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
    const std::string savestate = folder.file("bench.zst");
    const std::string synced = folder.file("synced.zst");
    tovik::test::writeFile(savestate, tovik::test::savestateBytes());
    tovik::test::writeFile(synced, tovik::test::savestateBytes());

    // Once each before timing, so that every program and file is in the cache.
    runToEnd(tovik, {"--version"});
    runToEnd(tovik, {"show", savestate});
    runToEnd("/bin/true", {});

    std::vector<double> version, show, set, sync, bare;
    for (int round = 0; round < rounds; ++round) {
        // Every set changes the arrows, so that every one writes and syncs.
        const std::string arrows = "arrows=" + std::to_string(round % 2 + 1);
        const auto byte = static_cast<std::uint8_t>(round % 2 + 1);
        version.push_back(timed([&] { runToEnd(tovik, {"--version"}); }));
        show.push_back(timed([&] { runToEnd(tovik, {"show", savestate}); }));
        set.push_back(timed([&] { runToEnd(tovik, {"set", savestate, arrows}); }));
        sync.push_back(timed([&] { writeAndSync(synced, byte); }));
        bare.push_back(timed([&] { runToEnd("/bin/true", {}); }));
    }

    const double versionMs = median(version), showMs = median(show), setMs = median(set), syncMs = median(sync);
    const double showGoal = 1.5 * versionMs;
    const double setGoal = showGoal + syncMs;
    std::printf("Whole processes, median of %d rounds, each started in turn:\n", rounds);
    std::printf("  %-28s %7.2f ms  (starting any process)\n", "/bin/true", median(bare));
    std::printf("  %-28s %7.2f ms\n", "tovik --version", versionMs);
    std::printf("  %-28s %7.2f ms  %.2f x --version; goal 1.5 x (%.2f ms): %s\n", "tovik show", showMs,
                showMs / versionMs, showGoal, showMs <= showGoal ? "met" : "MISSED");
    std::printf("  %-28s %7.2f ms\n", "one byte written and synced", syncMs);
    std::printf("  %-28s %7.2f ms  %.2f x --version; goal 1.5 x + one sync (%.2f ms): %s\n", "tovik set", setMs,
                setMs / versionMs, setGoal, setMs <= setGoal ? "met" : "MISSED");
    return 0;
}
