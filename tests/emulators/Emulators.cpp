/*
 * Starts the emulators that the tests drive and finds the files they write. RetroArch gets a
 * configuration file of its own and a UDP socket connected to its command port, through which ask
 * and waitForMemory poll the game's memory; mednafen is followed through the length of its sound
 * recording. VirtualDisplay starts Xvfb and learns its display number, and Ares runs on that
 * display, found by xdotool searching for its window and driven by xdotool key presses. Each
 * program is started through ChildProcess with HOME and the XDG folders in the test's folder, so
 * its settings and files go there.
 */
#include "Emulators.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tovik::test {

namespace fs = std::filesystem;

namespace {

// Port and address are turned into network byte order; port 0 lets bind choose one.
sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A UDP port that nothing holds now, for RetroArch's command port, so that
// tests run side by side do not share one.
int freeUdpPort()
{
    // Binding to port 0 makes the system choose a free port, which getsockname then reports; the
    // probe is closed so that RetroArch can bind that port.
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    const bool bound = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                       && ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    if (probe >= 0)
        ::close(probe);
    if (!bound)
        throw std::runtime_error("cannot find a free UDP port");
    return ntohs(address.sin_port);
}

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    // A file that could not be opened also leaves the stream failed, so it throws too.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

std::string hexBytes(const Bytes& bytes)
{
    std::string text;
    for (std::uint8_t byte : bytes) {
        char digits[4];
        // Four chars: a space, two digits and the terminating nul. {0x0A, 0xFF} becomes "0A FF",
        // in the form of RetroArch's answers that waitForMemory compares with.
        std::snprintf(digits, sizeof digits, "%s%02X", text.empty() ? "" : " ", byte);
        text += digits;
    }
    return text;
}

// The one file of `folder` whose name ends with `ending`.
std::string onlyFileEndingWith(const fs::path& folder, const std::string& ending)
{
    std::string found;
    std::error_code error;
    // With an error_code, a folder that is not there yields no entries and so an empty result
    // instead of an exception.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
            // A second match makes the result empty, so a caller never gets one of several.
            if (!found.empty())
                return {};
            found = entry.path().string();
        }
    }
    return found;
}

// run-1.log, run-2.log...: each run's output of its own.
fs::path logPath(const fs::path& folder)
{
    // The first number not yet taken: with run-1.log there, run-2.log, so that starting an
    // emulator again in the same home keeps the earlier run's output.
    for (int run = 1;; ++run) {
        const fs::path path = folder / ("run-" + std::to_string(run) + ".log");
        if (!fs::exists(path))
            return path;
    }
}

} // namespace

std::string bsnesMercuryCore(const std::string& profile)
{
    return "/usr/lib/x86_64-linux-gnu/libretro/bsnes_mercury_" + profile + "_libretro.so";
}

RetroArch::RetroArch(const std::string& program, const std::string& core, const fs::path& folder,
                     const std::string& rom)
    : m_folder(folder), m_name(fs::path(rom).stem().string())
{
    // Chosen first, since the configuration names it.
    const int port = freeUdpPort();
    fs::create_directories(folder / "states");
    fs::create_directories(folder / "saves");
    fs::create_directories(folder / "home");
    // Only what is written here counts: without a configuration file of its
    // own RetroArch would read Debian's and the user's. The core's folder
    // and Debian's core information are needed for savestates at all, since
    // RetroArch allows them only to cores whose information says so.
    std::ostringstream config;
    config << "video_driver = \"null\"\n"
           << "audio_driver = \"null\"\n"
           << "input_driver = \"null\"\n"
           << "input_joypad_driver = \"null\"\n"
           << "menu_driver = \"null\"\n"
           << "network_cmd_enable = \"true\"\n"
           << "network_cmd_port = \"" << port << "\"\n"
           << "quit_press_twice = \"false\"\n"
           << "pause_nonactive = \"false\"\n"
           << "config_save_on_exit = \"false\"\n"
           << "history_list_enable = \"false\"\n"
           << "core_info_cache_enable = \"false\"\n" // it would write into Debian's folder
           << "libretro_directory = \"" << fs::path(core).parent_path().string() << "\"\n"
           << "libretro_info_path = \"/usr/share/libretro/info\"\n"
           << "savestate_auto_load = \"false\"\n"
           << "savestate_auto_save = \"false\"\n"
           << "savestate_thumbnail_enable = \"false\"\n"
           << "sort_savefiles_enable = \"false\"\n"
           << "sort_savestates_enable = \"false\"\n"
           << "savefile_directory = \"" << (folder / "saves").string() << "\"\n"
           << "savestate_directory = \"" << (folder / "states").string() << "\"\n";
    writeText(folder / "retroarch.cfg", config.str());

    // Bound to a loopback port of its own and connected to RetroArch's, so send needs no address
    // and recv takes datagrams from that port alone; while nothing listens there, recv fails,
    // which ask reads as refused.
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in here = loopback(0);
    sockaddr_in there = loopback(port);
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&here), sizeof here) != 0
        || ::connect(m_socket, reinterpret_cast<sockaddr*>(&there), sizeof there) != 0)
        throw std::runtime_error("cannot open a UDP socket");

    const std::string home = (folder / "home").string();
    // DISPLAY and WAYLAND_DISPLAY are removed, so RetroArch finds no display to open a window on.
    m_process = std::make_unique<ChildProcess>(
        std::vector<std::string>{program, "--verbose", "-c", (folder / "retroarch.cfg").string(), "-L", core, rom},
        EnvironmentChanges{{"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}, {"DISPLAY", std::nullopt},
                           {"WAYLAND_DISPLAY", std::nullopt}},
        (folder / "retroarch.log").string());
}

RetroArch::~RetroArch()
{
    // The process is killed before the socket it answers on is closed.
    m_process.reset();
    if (m_socket >= 0)
        ::close(m_socket);
}

// A datagram: nothing tells whether it arrived, which is why waitForMemory asks again and again.
void RetroArch::tell(const std::string& command) { ::send(m_socket, command.data(), command.size(), 0); }

std::optional<std::string> RetroArch::ask(const std::string& command)
{
    // An answer that came after its question was given up on is dropped.
    char stale[4096];
    // MSG_DONTWAIT empties the queue without waiting once it is empty.
    while (::recv(m_socket, stale, sizeof stale, MSG_DONTWAIT) > 0) {
    }
    tell(command);
    pollfd ready{m_socket, POLLIN, 0};
    // One second for each question; then nothing, and waitUntil asks again.
    if (::poll(&ready, 1, 1000) != 1)
        return std::nullopt;
    char answer[4096];
    const ssize_t size = ::recv(m_socket, answer, sizeof answer, 0);
    if (size <= 0)
        return std::nullopt; // refused: the port is not open yet
    return std::string(answer, static_cast<std::size_t>(size));
}

bool RetroArch::waitForMemory(std::uint32_t address, const Bytes& bytes)
{
    char command[64];
    // Address 0x7e0010 and three bytes give "READ_CORE_MEMORY 7e0010 3", and the expected answer
    // "READ_CORE_MEMORY 7e0010 " followed by the bytes in hex and a newline.
    std::snprintf(command, sizeof command, "READ_CORE_MEMORY %x %zu", address, bytes.size());
    char answerStart[64];
    std::snprintf(answerStart, sizeof answerStart, "READ_CORE_MEMORY %x ", address);
    const std::string expected = answerStart + hexBytes(bytes) + "\n";
    // An unanswered question leaves m_lastAnswer as it was; the check after waitUntil makes an
    // emulator that ended report false.
    return waitUntil([&] {
        if (!m_process->running())
            return true; // nothing more to wait for
        if (std::optional<std::string> answer = ask(command))
            m_lastAnswer = *answer;
        return m_lastAnswer == expected;
    }) && m_lastAnswer == expected;
}

// RetroArch's slot 0 file, NAME.state in states, and NAME.srm in saves.
std::string RetroArch::statePath() const { return (m_folder / "states" / (m_name + ".state")).string(); }
std::string RetroArch::batterySavePath() const { return (m_folder / "saves" / (m_name + ".srm")).string(); }

Mednafen::Mednafen(const std::string& program, const fs::path& home, const std::string& module,
                   const std::string& rom)
    : m_home(home), m_recording(home / "sound.wav")
{
    fs::create_directories(home);
    // A recording of an earlier run is removed, so its size measures this run only.
    fs::remove(m_recording);
    // The sound goes to SexyAL's dummy driver, which still paces the game
    // as a sound card would; the recording of it tells how far the game has run.
    m_process = std::make_unique<ChildProcess>(
        std::vector<std::string>{program, "-force_module", module, "-autosave", "1", "-video.driver", "softfb",
                                 "-sound", "1", "-sound.driver", "dummy", "-soundrecord", m_recording.string(), rom},
        EnvironmentChanges{{"MEDNAFEN_HOME", home.string()}, {"HOME", home.string()}, {"SDL_VIDEODRIVER", "dummy"},
                           {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
        logPath(home).string());
}

bool Mednafen::waitUntilRunning()
{
    // A WAV file: 44 bytes of header, whose bytes a second of sound take at
    // offset 28, then the samples.
    return waitUntil([&] {
        if (!m_process->running())
            return true;
        std::ifstream in(m_recording, std::ios::binary);
        char header[44];
        if (!in.read(header, sizeof header))
            return false;
        const auto byteAt = [&](int i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(header[i])); };
        // Little-endian, as in every WAV header.
        const std::uint32_t bytesPerSecond = byteAt(28) | byteAt(29) << 8 | byteAt(30) << 16 | byteAt(31) << 24;
        std::error_code error;
        const auto size = fs::file_size(m_recording, error);
        // At 44100 Hz, 16 bits and two channels, 176400 bytes a second: ready once the file holds
        // 44 + 88200 bytes.
        return !error && bytesPerSecond > 0 && size >= 44 + bytesPerSecond / 2;
    }) && m_process->running();
}

std::optional<int> Mednafen::stop()
{
    // SIGTERM rather than SIGKILL, so that it writes its state and battery save before it ends.
    m_process->signal(SIGTERM);
    return m_process->waitForExit();
}

VirtualDisplay::VirtualDisplay(const std::string& program, const fs::path& folder)
{
    fs::create_directories(folder);
    // Its output goes to a run-N.log of its own in `folder`.
    const fs::path output = logPath(folder);
    // It writes the number of the display it took once it is ready for
    // clients, on a line of its own.
    m_process = std::make_unique<ChildProcess>(
        std::vector<std::string>{program, "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"},
        EnvironmentChanges{}, output.string());
    waitUntil([&] {
        std::ifstream in(output);
        for (std::string line; std::getline(in, line);) {
            // A number is taken only when more follows it (!in.eof()), so a line still being
            // written, "1" without its newline, is not read as the display's name.
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos && !in.eof()) {
                m_name = ":" + line;
                return true;
            }
        }
        // Waiting ends too when Xvfb has ended; m_name then stays empty, which the tests read as
        // no display.
        return !m_process->running();
    });
}

Ares::Ares(const std::string& program, const std::string& xdotool, const fs::path& home, const std::string& display,
           const std::string& rom)
    : m_xdotool(xdotool), m_display(display), m_home(home), m_game(fs::path(rom).replace_extension())
{
    // ares reads its settings from $XDG_DATA_HOME/ares/settings.bml. Keys are
    // bound as "0x1/0/N": the keyboard, its buttons, and the Nth key of
    // ares's list, which starts Escape, F1, F2...
    const fs::path data = home / ".local" / "share";
    fs::create_directories(data / "ares");
    writeText(data / "ares" / "settings.bml",
              "Video\n  Driver: None\n"
              "Audio\n  Driver: None\n"
              "Input\n  Driver: Xlib\n  Defocus: Allow\n"
              "General\n  AutoSaveMemory: false\n"
              "Hotkey\n  SaveState: 0x1/0/2;;\n  LoadState: 0x1/0/4;;\n  QuitEmulator: 0x1/0/12;;\n");
    m_process = std::make_unique<ChildProcess>(
        std::vector<std::string>{program, rom},
        EnvironmentChanges{{"HOME", home.string()}, {"XDG_DATA_HOME", data.string()},
                           {"XDG_CONFIG_HOME", (home / ".config").string()}, {"DISPLAY", display},
                           {"WAYLAND_DISPLAY", std::nullopt}, {"GDK_BACKEND", "x11"}, {"NO_AT_BRIDGE", "1"}},
        logPath(home).string());
}

bool Ares::waitUntilPlaying()
{
    // Anchored, so the title must be exactly the game's name: rom /tmp/x/tovik_test.sfc gives
    // "^tovik_test$".
    const std::string title = "^" + m_game.filename().string() + "$";
    return waitUntil([&] {
        if (!m_process->running())
            return true;
        // A new search each time; xdotool exits with 0 only when a window matched.
        ChildProcess search({m_xdotool, "search", "--name", title}, {{"DISPLAY", m_display}},
                            (m_home / "xdotool.log").string());
        return search.waitForExit() == 0;
    }) && m_process->running();
}

bool Ares::press(const std::string& key)
{
    // Held for 0.2 seconds, so ares sees it in at least one frame; the result tells only that
    // xdotool ran, not that ares acted on the key.
    ChildProcess xdotool({m_xdotool, "keydown", key, "sleep", "0.2", "keyup", key}, {{"DISPLAY", m_display}},
                         (m_home / "xdotool.log").string());
    return xdotool.waitForExit() == 0;
}

// The ROM's path without its extension, so /tmp/x/tovik_test.sfc gives /tmp/x/tovik_test.bs1 and
// /tmp/x/tovik_test.ram.
std::string Ares::statePath() const { return m_game.string() + ".bs1"; }
std::string Ares::batterySavePath() const { return m_game.string() + ".ram"; }

// Looked for in the mcs and sav folders of mednafen's home, which the constructor gives it as
// MEDNAFEN_HOME.
std::string Mednafen::statePath() const { return onlyFileEndingWith(m_home / "mcs", ".mca"); }
std::string Mednafen::batterySavePath() const { return onlyFileEndingWith(m_home / "sav", ".srm"); }

} // namespace tovik::test
