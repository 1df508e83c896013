// A program that the tests run, in a process group of its own and with its
// output in a file. Whatever of it still runs when the object goes, or when
// the test program itself dies, is killed, so that a failed test leaves no
// emulator behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tovik::test {

// How long the tests wait for an emulator to do anything: far longer than
// it takes, so that only a real fault runs into it.
inline constexpr std::chrono::seconds kDeadline{60};

// Asks `ready` every few milliseconds until it says yes or `limit` runs out.
template <class Ready>
bool waitUntil(Ready ready, std::chrono::milliseconds limit = kDeadline);

// Changes to the environment: a variable set to a value, or removed.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& arguments, const EnvironmentChanges& changes,
                 const std::string& outputPath);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running();
    void signal(int number);
    // Waits for its end; its exit status (or 128 + the signal that ended
    // it), or nothing when it still runs at the deadline.
    std::optional<int> waitForExit(std::chrono::milliseconds limit = kDeadline);
    // The end of what it printed, for a failure's message.
    std::string outputTail(std::size_t size = 4000) const;

private:
    void kill();

    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::string m_outputPath;
};

// A program on the PATH or in one of `moreFolders`; empty when there is none.
std::string findProgram(const std::string& name, const std::vector<std::string>& moreFolders = {});

template <class Ready>
bool waitUntil(Ready ready, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (ready())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace tovik::test
