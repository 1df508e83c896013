// Compares the editor's start with a bare Qt Widgets window of the same size,
// side by side: each run starts one program, times it from the start until it
// reports its window shown, and takes its peak resident memory. The programs
// take turns, so all see the same machine; medians are compared.
//   window_bench BARE FORM1 [RUNS]
// Says OVER when the editor takes more than 1.15 times the bare window's time
// or memory, the goal; it fails only when it cannot measure. For scale it also
// shows the bare window with one label, the least that any window showing
// text costs.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double kGoalRatio = 1.15;

struct Run {
    double milliseconds = 0;
    long peakKiB = 0;
    std::string shown; // what the program reported, e.g. "shown 571x456"
};

[[noreturn]] void die(const std::string& message)
{
    std::fprintf(stderr, "window_bench: %s\n", message.c_str());
    std::exit(2);
}

Run runOnce(const std::vector<std::string>& command)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        die(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);

    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0)
        die("cannot start " + command[0] + ": " + std::strerror(spawned));

    Run run;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        if (run.shown.empty())
            run.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        run.shown.append(buffer, std::size_t(got));
    }
    close(pipeFds[0]);

    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        die(std::string("wait4: ") + std::strerror(errno));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die(command[0] + " failed (status " + std::to_string(status) + ")");
    while (!run.shown.empty() && run.shown.back() == '\n')
        run.shown.pop_back();
    if (run.shown.rfind("shown ", 0) != 0)
        die(command[0] + " never reported its window shown");
    run.peakKiB = usage.ru_maxrss;
    return run;
}

template <typename Value>
Value median(std::vector<Value> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: window_bench BARE FORM1 [RUNS]\n");
        return 2;
    }
    const int runs = argc == 4 ? std::atoi(argv[3]) : 21;
    if (runs < 1)
        die("RUNS must be a positive number");

    // One run of each first, unmeasured, so both start with warm caches; the
    // editor's reports the size the bare window must have.
    const Run first = runOnce({argv[2]});
    const std::string size = first.shown.substr(std::strlen("shown "));
    runOnce({argv[1], size});

    struct Series {
        const char* name;
        std::vector<std::string> command;
        std::vector<double> times;
        std::vector<long> memory;
    };
    Series bare{"bare Qt Widgets window", {argv[1], size}, {}, {}};
    Series label{"bare window, one label", {argv[1], size, "Money:"}, {}, {}};
    Series form{"Form1", {argv[2]}, {}, {}};
    for (int i = 0; i < runs; ++i) {
        for (Series* series : {&bare, &label, &form}) {
            const Run run = runOnce(series->command);
            series->times.push_back(run.milliseconds);
            series->memory.push_back(run.peakKiB);
        }
    }

    const double timeRatio = median(form.times) / median(bare.times);
    const double memoryRatio = double(median(form.memory)) / double(median(bare.memory));
    std::printf("Window start-up, median of %d runs each, window %s pixels\n", runs, size.c_str());
    std::printf("  %-24s %12s %14s\n", "", "to shown", "peak memory");
    for (const Series* series : {&bare, &label, &form})
        std::printf("  %-24s %9.1f ms %10ld KiB\n", series->name, median(series->times), median(series->memory));
    std::printf("  %-24s %12.3f %14.3f\n", "one label / bare", median(label.times) / median(bare.times),
                double(median(label.memory)) / double(median(bare.memory)));
    std::printf("  %-24s %12.3f %14.3f   (goal: at most %.2f)\n", "Form1 / bare", timeRatio, memoryRatio, kGoalRatio);
    if (timeRatio > kGoalRatio || memoryRatio > kGoalRatio) {
        std::printf("OVER: Form1 takes more than %.2f times the bare window's%s%s%s.\n", kGoalRatio,
                    timeRatio > kGoalRatio ? " start-up time" : "",
                    timeRatio > kGoalRatio && memoryRatio > kGoalRatio ? " and" : "",
                    memoryRatio > kGoalRatio ? " peak memory" : "");
    }
    return 0;
}
