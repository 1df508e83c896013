/*
 * Starts a program with fork and execve in a process group of its own, with its input from
 * /dev/null and both its outputs in one file, and follows it by its pid and the status it ended
 * with. running() reaps it without blocking and keeps that status, which waitForExit, signal and
 * kill then go by, so a reaped pid is never used again. The destructor kills the whole group and
 * reaps its leader. findProgram looks for an executable on the PATH and then in further folders.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tovik::test {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const EnvironmentChanges& changes,
                           const std::string& outputPath)
    : m_outputPath(outputPath)
{
    // Everything the child needs is made before the fork, which leaves it
    // only calls that are safe there.
    std::map<std::string, std::string> environment;
    // The environment becomes a map so that the changes below can replace or remove a variable by
    // name; an entry without '=' is dropped.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value)
            environment[name] = *value;
        else
            environment.erase(name);
    }
    // These vectors outlive the fork, so the pointers into them are still valid at execve; the map
    // hands the child its variables sorted by name.
    std::vector<std::string> environmentTexts;
    for (const auto& [name, value] : environment)
        environmentTexts.push_back(name + '=' + value);
    std::vector<char*> environmentPointers;
    for (std::string& text : environmentTexts)
        environmentPointers.push_back(text.data());
    environmentPointers.push_back(nullptr);
    // Copied because execve takes char*, not const char*.
    std::vector<std::string> argumentTexts = arguments;
    std::vector<char*> argumentPointers;
    for (std::string& text : argumentTexts)
        argumentPointers.push_back(text.data());
    argumentPointers.push_back(nullptr);

    // O_CLOEXEC keeps both files from reaching the program except as 0, 1 and 2, since dup2 does
    // not copy the flag.
    const int output = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (output < 0 || input < 0)
        throw std::runtime_error("cannot open the output of " + arguments.at(0));
    // Taken before the fork, so that the child can tell afterwards whether its parent is still the
    // test program.
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::setpgid(0, 0);
        // Killed with the test program, even when that is killed itself.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the test program died before prctl, the child would already have a new parent and
        // the death signal would never come: it ends itself instead.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(input, 0);
        ::dup2(output, 1);
        ::dup2(output, 2);
        ::execve(argumentPointers[0], argumentPointers.data(), environmentPointers.data());
        ::_exit(127);
    }
    ::close(output);
    ::close(input);
    // The files are closed first, so a failed fork leaves neither open.
    if (m_pid < 0)
        throw std::runtime_error("cannot start " + arguments.at(0));
    ::setpgid(m_pid, m_pid); // also here, so that a kill right away reaches the group
}

ChildProcess::~ChildProcess() { kill(); }

bool ChildProcess::running()
{
    if (m_status)
        return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
        return true;
    // A child killed by SIGKILL (9), for example, gives 137.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

void ChildProcess::signal(int number)
{
    // Only while it is not reaped, so that a pid that has since gone to another process is never
    // signalled.
    if (running())
        ::kill(m_pid, number);
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit)
{
    // waitUntil calls running() every 20 ms, which sets m_status once it has ended.
    if (!waitUntil([&] { return !running(); }, limit))
        return std::nullopt;
    return m_status;
}

void ChildProcess::kill()
{
    // Nothing to do when the fork failed or the child was already reaped.
    if (m_pid <= 0 || m_status)
        return;
    // Until its leader is reaped, the group's id is still this child's: the
    // whole group, in case the program started others.
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_status = 128 + SIGKILL;
}

std::string ChildProcess::outputTail(std::size_t size) const
{
    std::ifstream in(m_outputPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    // With size 4000 and 10000 bytes of output, the last 4000 bytes.
    return "--- output of the emulator ---\n" + (all.size() > size ? all.substr(all.size() - size) : all);
}

std::string findProgram(const std::string& name, const std::vector<std::string>& moreFolders)
{
    std::vector<std::string> folders;
    if (const char* path = std::getenv("PATH")) {
        std::stringstream list(path);
        // An empty entry of PATH is skipped, not taken as the current folder.
        for (std::string folder; std::getline(list, folder, ':');)
            if (!folder.empty())
                folders.push_back(folder);
    }
    // The further folders come after PATH, so a program on the PATH wins.
    folders.insert(folders.end(), moreFolders.begin(), moreFolders.end());
    for (const std::string& folder : folders) {
        const std::string candidate = folder + '/' + name;
        // A folder can be searchable, which passes X_OK, hence the second check.
        if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate))
            return candidate;
    }
    return {};
}

} // namespace tovik::test
