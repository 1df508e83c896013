// The real emulators, run on the tests' own cartridge: RetroArch with
// bsnes-mercury, driven through its command port, and mednafen, which writes
// its state and battery save when it is stopped, both without a display; and
// ares, which needs one, on a virtual display, driven by its hotkeys.
#pragma once

#include "ChildProcess.h"
#include "GameFiles.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tovik::test {

// The bsnes-mercury core of a profile ("accuracy", "balanced",
// "performance"), as Debian installs it.
std::string bsnesMercuryCore(const std::string& profile);

class RetroArch {
public:
    // Starts `program` with `core` on `rom`; its states, battery saves and
    // everything else it writes go to `folder`.
    RetroArch(const std::string& program, const std::string& core, const std::filesystem::path& folder,
              const std::string& rom);
    ~RetroArch();
    RetroArch(const RetroArch&) = delete;
    RetroArch& operator=(const RetroArch&) = delete;

    // Sends a command that has no answer.
    void tell(const std::string& command);
    // Waits until the game's memory at `address` holds `bytes`, asking again
    // and again.
    bool waitForMemory(std::uint32_t address, const Bytes& bytes);
    // Memory as the last answer to READ_CORE_MEMORY gave it, for a failure's message.
    const std::string& lastAnswer() const { return m_lastAnswer; }

    std::string statePath() const; // slot 0
    std::string batterySavePath() const;
    ChildProcess& process() { return *m_process; }

private:
    std::optional<std::string> ask(const std::string& command);

    std::filesystem::path m_folder;
    std::string m_name; // the ROM's name without its extension, as RetroArch names its files
    int m_socket = -1;
    std::string m_lastAnswer;
    std::unique_ptr<ChildProcess> m_process;
};

// mednafen with its home in `home`: module snes or snes_faust.
class Mednafen {
public:
    Mednafen(const std::string& program, const std::filesystem::path& home, const std::string& module,
             const std::string& rom);

    // Waits until the game has run for half a second of its own time, as
    // the sound that mednafen records of it shows; the cartridge starts in
    // a few frames.
    bool waitUntilRunning();
    // Stops it as a user's logout would, with SIGTERM, upon which it writes
    // its state and battery save; its exit status.
    std::optional<int> stop();
    ChildProcess& process() { return *m_process; }

    // Its automatic state (.mca) and battery save (.srm); empty when there is
    // not exactly one.
    std::string statePath() const;
    std::string batterySavePath() const;

private:
    std::filesystem::path m_home;
    std::filesystem::path m_recording;
    std::unique_ptr<ChildProcess> m_process;
};

// An X server of its own, Xvfb, for a test's emulator.
class VirtualDisplay {
public:
    // Starts `program` (Xvfb), writing its output in `folder`.
    VirtualDisplay(const std::string& program, const std::filesystem::path& folder);

    // Its name for DISPLAY, ":N"; empty when it did not start, and then what
    // it said.
    const std::string& name() const { return m_name; }
    std::string failure() const { return m_process->outputTail(); }

private:
    std::unique_ptr<ChildProcess> m_process;
    std::string m_name;
};

// ares on `rom`, on `display`, with settings of its own in `home`: no video
// or audio driver, and keyboard hotkeys that work whichever window has the
// focus: F2 saves the state of slot 1, F4 loads it, F12 quits (and writes
// the battery save). Keys are pressed through `xdotool`.
class Ares {
public:
    Ares(const std::string& program, const std::string& xdotool, const std::filesystem::path& home,
         const std::string& display, const std::string& rom);

    // Waits until its window is named after the game, as it is once the game
    // is loaded and running.
    bool waitUntilPlaying();
    // Presses a key and lets it go a moment later, as a player would, so
    // that ares, which looks at the keyboard each frame, sees it.
    bool press(const std::string& key);
    ChildProcess& process() { return *m_process; }

    // Slot 1 and the battery save, beside the game: GAME.bs1, GAME.ram.
    std::string statePath() const;
    std::string batterySavePath() const;

private:
    std::string m_xdotool;
    std::string m_display;
    std::filesystem::path m_home;
    std::filesystem::path m_game; // the ROM's path without its extension
    std::unique_ptr<ChildProcess> m_process;
};

} // namespace tovik::test
