// Another program truncating a savestate while Tovik saves it, many times
// over: how often the file ends up longer than that program left it, and
// what the save then said. Two such programs race each save: one that opens
// the file when it truncates it (the save's write lease holds it off until
// the save is done), and one that has had the file open all along (no lease
// can be had, and only the save's size checks stand in its way).
//
// race_truncation [rounds]
#include "GameFile.h"
#include "GameFiles.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

namespace {

using namespace tovik;

// What the window says after the save, as its messages word it.
enum Said {
    Saved,
    NothingWasChanged,
    WroteNothing,   // another program changed the size, and Tovik wrote nothing
    MayHaveChanged, // part of the file may have been changed
    kSaidCount,
};

constexpr const char* kSaid[kSaidCount] = {"\"Saved!\"", "\"Nothing was changed\"", "\"Tovik wrote nothing to it\"",
                                           "\"Part of the file may have been changed\""};

Said said(const Outcome& result)
{
    if (result.ok())
        return Saved;
    if (result.fileMayHaveChanged)
        return MayHaveChanged;
    return result.problem == Problem::SizeChanged ? WroteNothing : NothingWasChanged;
}

// How often each was said, when the file ended as the truncation left it,
// and when a write of the save's landed after it and made it longer.
struct Tally {
    int asCut[kSaidCount] = {};
    int longer[kSaidCount] = {};
};

enum class Racer {
    OpensToTruncate,
    HadItOpen,
};

// The other program: waits `delay`, then truncates the file to `size`.
[[noreturn]] void truncateAfter(const std::string& path, int heldOpen, std::chrono::microseconds delay, off_t size)
{
    const auto until = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < until) {
    }
    const int result = heldOpen >= 0 ? ::ftruncate(heldOpen, size) : ::truncate(path.c_str(), size);
    ::_exit(result == 0 ? 0 : 1);
}

Tally race(Racer racer, int rounds)
{
    const test::TemporaryFolder folder;
    const std::string path = folder.file("race.zst");
    const test::Bytes original = test::savestateBytes(test::kInPlayOffset + 2); // the least a game in play needs
    const auto cut = static_cast<off_t>(test::fileOffset(65380)); // inside the field bytes
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delay(0, 400);
    Tally tally;
    for (int round = 0; round < rounds; ++round) {
        test::writeFile(path, original);
        FormValues values;
        LoadedGame loaded;
        if (!GameFile(path).loadGame(GameNumber{1}, values, loaded).ok()) {
            std::fprintf(stderr, "cannot load %s\n", path.c_str());
            std::exit(1);
        }
        values.chkBow = true;
        values.txtMoney = "500";
        values.txtArrows = "40";

        const int heldOpen = racer == Racer::HadItOpen ? ::open(path.c_str(), O_RDWR | O_CLOEXEC) : -1;
        const pid_t child = ::fork();
        if (child == 0)
            truncateAfter(path, heldOpen, std::chrono::microseconds(delay(random)), cut);
        const Outcome result = GameFile(path).saveGame(values, loaded);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (heldOpen >= 0)
            ::close(heldOpen);

        // The truncation always happens: a longer file means that a write
        // of the save's landed after it.
        const bool longer = test::readFile(path).size() > static_cast<std::size_t>(cut);
        ++(longer ? tally.longer : tally.asCut)[said(result)];
    }
    return tally;
}

void print(const char* racer, int rounds, const Tally& tally)
{
    std::printf("%s, %d rounds:\n", racer, rounds);
    for (int i = 0; i < kSaidCount; ++i) {
        if (tally.asCut[i] + tally.longer[i] > 0)
            std::printf("  %-42s %6d, the file then longer than the truncation left it: %d\n", kSaid[i],
                        tally.asCut[i] + tally.longer[i], tally.longer[i]);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
    print("Truncation by a program that opens the file", rounds, race(Racer::OpensToTruncate, rounds));
    print("Truncation by a program that had it open", rounds, race(Racer::HadItOpen, rounds));
    return 0;
}
