// Tovik: an editor for the hero's progress in savestates and battery saves of
// A Link to the Past. This is the one `tovik` command. `tovik show` and
// `tovik set` run here, on the core alone; anything else is the window's,
// which this program becomes by running tovik-window in its place. So the
// commands never load Qt's libraries, which would take most of their time.
#include "Commands.h"
#include "WindowProgram.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The folder that this program's file is in, with its trailing slash.
std::string ownFolder()
{
    std::vector<char> path(4096);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) == path.size())
        return {};
    const std::string self(path.data(), static_cast<std::size_t>(length));
    return self.substr(0, self.rfind('/') + 1);
}

// Runs the window's program in this process's place, with the same
// arguments; returns only when it cannot, with the exit status.
int startWindow(char* argv[])
{
    const std::string folder = ownFolder();
    // Where it is installed, or beside this program in the build's folder.
    const std::string installed = folder + tovik::kWindowProgramFromProgram;
    const std::string beside = folder + "tovik-window";
    ::execv(installed.c_str(), argv);
    const std::string* failed = &installed;
    int error = errno;
    if (error == ENOENT) {
        ::execv(beside.c_str(), argv);
        if (errno != ENOENT) {
            failed = &beside;
            error = errno;
        }
    }
    std::fprintf(stderr, "tovik: Cannot start the window, %s: %s.\n", failed->c_str(), std::strerror(error));
    return tovik::cli::kRefused;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && tovik::cli::isCommand(argv[1]))
        return tovik::cli::runFromMain(argc, argv);
    if (const auto mistyped = tovik::cli::mistypedCommand(std::vector<std::string>(argv + 1, argv + argc))) {
        std::fputs(mistyped->err.c_str(), stderr);
        return mistyped->status;
    }
    return startWindow(argv);
}
