// Compares the editor's start-up with a bare QMainWindow of the same size that
// has only a menu bar: the least any window with a menu of text costs, fonts
// and all. Each start is a fresh process of this program in child mode, timed
// from its start until its window's first frame is painted, with its peak
// resident memory taken when it ends. The two kinds take turns, so both see the
// same machine, and medians are compared. Says OVER when the editor takes more
// than 1.15 times the bare window's time or memory; fails only when it cannot
// measure.
//   window_bench [RUNS]             the comparison
//   window_bench form1              child: the editor's window
//   window_bench bare WIDTHxHEIGHT  child: the bare window
#include "Application.h"
#include "Form1.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QWindow>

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
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Both windows pay for the process, Qt and its fonts; the editor's own
// controls, form, icon and code should add no more than a seventh to the
// time until its window shows and to its peak memory.
constexpr double kGoalRatio = 1.15;

// Writes "shown WxH" and quits once the window's first expose is handled,
// which paints it.
class ShownReporter final : public QObject {
public:
    explicit ShownReporter(QMainWindow& window)
        : QObject(&window)
        , m_window(window)
    {
        window.winId(); // makes the native window, so its expose can be watched
        window.windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !m_reported && m_window.windowHandle()->isExposed()) {
            m_reported = true;
            // Queued, so it runs after the expose has been painted.
            QMetaObject::invokeMethod(this, [this] { report(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void report()
    {
        std::printf("shown %dx%d\n", m_window.width(), m_window.height());
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    QMainWindow& m_window;
    bool m_reported = false;
};

int showWindow(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Both in the editor's style and font, so a desktop's own weighs on
    // neither side; the rest of the editor's set-up, its icon above all, is
    // its own cost.
    std::unique_ptr<QMainWindow> window;
    int width = 0;
    int height = 0;
    if (argc == 2 && std::strcmp(argv[1], "form1") == 0) {
        setUpApplication(application);
        window = std::make_unique<Form1>();
    } else if (argc == 3 && std::strcmp(argv[1], "bare") == 0
               && std::sscanf(argv[2], "%dx%d", &width, &height) == 2) {
        setUpStyleAndFont(application);
        window = std::make_unique<QMainWindow>();
        window->setFixedSize(width, height);
        window->menuBar()->addMenu(QStringLiteral("&File"));
        window->menuBar()->addMenu(QStringLiteral("&Help"));
    } else {
        std::fprintf(stderr, "usage: window_bench [RUNS] | form1 | bare WIDTHxHEIGHT\n");
        return 2;
    }
    new ShownReporter(*window);
    window->show();
    return QApplication::exec();
}

struct Run {
    double milliseconds = 0;
    long peakKiB = 0;
    std::string shown; // what the child reported, e.g. "shown 571x456"
};

[[noreturn]] void die(const std::string& message)
{
    std::fprintf(stderr, "window_bench: %s\n", message.c_str());
    std::exit(2);
}

Run runChild(std::vector<std::string> arguments)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        die(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);

    arguments.insert(arguments.begin(), "window_bench");
    std::vector<char*> argv;
    for (std::string& word : arguments)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0)
        die(std::string("cannot start a child: ") + std::strerror(spawned));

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
        die("the " + arguments[1] + " child failed (status " + std::to_string(status) + ")");
    while (!run.shown.empty() && run.shown.back() == '\n')
        run.shown.pop_back();
    if (run.shown.rfind("shown ", 0) != 0)
        die("the " + arguments[1] + " child never reported its window shown");
    run.peakKiB = usage.ru_maxrss;
    return run;
}

template <typename Value>
Value median(std::vector<Value> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Series {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<double> times;
    std::vector<long> memory;
};

} // namespace

int main(int argc, char* argv[])
{
    const bool child = argc > 1 && (std::strcmp(argv[1], "form1") == 0 || std::strcmp(argv[1], "bare") == 0);
    if (child)
        return showWindow(argc, argv);
    const int runs = argc == 2 ? std::atoi(argv[1]) : 21;
    if (argc > 2 || runs < 1)
        die("usage: window_bench [RUNS], RUNS a positive number");

    // One start of each first, unmeasured, so both go on with warm caches; the
    // editor's tells the size the bare window must have.
    const std::string size = runChild({"form1"}).shown.substr(std::strlen("shown "));
    runChild({"bare", size});

    Series bare{"bare QMainWindow", {"bare", size}, {}, {}};
    Series form{"Form1", {"form1"}, {}, {}};
    for (int i = 0; i < runs; ++i) {
        // Which goes first alternates, so neither always follows the other.
        for (Series* series : i % 2 == 0 ? std::vector{&bare, &form} : std::vector{&form, &bare}) {
            const Run run = runChild(series->arguments);
            series->times.push_back(run.milliseconds);
            series->memory.push_back(run.peakKiB);
        }
    }

    const double timeRatio = median(form.times) / median(bare.times);
    const double memoryRatio = double(median(form.memory)) / double(median(bare.memory));
    std::printf("Window start-up, median of %d fresh processes each, window %s pixels\n", runs, size.c_str());
    std::printf("  %-18s %12s %14s\n", "", "to shown", "peak memory");
    for (const Series* series : {&bare, &form})
        std::printf("  %-18s %9.1f ms %10ld KiB\n", series->name, median(series->times), median(series->memory));
    std::printf("  %-18s %12.3f %14.3f   (goal: at most %.2f)\n", "Form1 / bare", timeRatio, memoryRatio, kGoalRatio);
    if (timeRatio > kGoalRatio || memoryRatio > kGoalRatio) {
        std::printf("OVER: Form1 takes more than %.2f times the bare window's%s%s%s.\n", kGoalRatio,
                    timeRatio > kGoalRatio ? " start-up time" : "",
                    timeRatio > kGoalRatio && memoryRatio > kGoalRatio ? " and" : "",
                    memoryRatio > kGoalRatio ? " peak memory" : "");
    }
    return 0;
}
