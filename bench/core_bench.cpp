// The cost of loading and saving a savestate and a battery save, each held
// against the least I/O it must do: open; fstat (which file it is); for a
// savestate a positioned read of its first bytes (is it a savestate?) and
// one of the field bytes through the game's in-use word, for a battery save
// one read of the whole file; for a save a positioned write and a sync (for
// a battery save, one of each for either copy, so that one copy is whole at
// every moment), and a read back of what was written; close.
//
// A save with its backup (the first save after each load keeps a copy of the
// file in Tovik's data folder) is held against the same floor plus the
// copy's own: read the file whole, write it into a new file, sync it, rename
// it into place, sync the folder.
//
// Emulators' savestates are held against the same file work with their
// container decoded and encoded by the same library: a load reads the file
// whole and decodes it; a save of a compressed one reads and decodes the file
// (has another program changed it?), encodes it anew, writes a new file
// beside it, syncs it, renames it over the old one, syncs the folder, and
// reads and decodes it back; a save of one as it stands writes the field
// bytes in place, syncs and reads them back.
#include "Backups.h"
#include "GameFile.h"
#include "EmulatorStates.h"
#include "GameFiles.h"
#include "MednafenStates.h"
#include "MesenStates.h"
#include "ZsnesSavestate.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

using namespace tovik;

// A file of the given bytes in a folder of its own, removed afterwards.
class BenchFile {
public:
    BenchFile(const std::string& name, const test::Bytes& bytes) : m_path(m_folder.file(name))
    {
        test::writeFile(m_path, bytes);
    }
    const std::string& path() const { return m_path; }

private:
    test::TemporaryFolder m_folder;
    std::string m_path;
};

struct SavestateFile : BenchFile {
    SavestateFile() : BenchFile("bench.zst", test::savestateBytes()) {}
};

// A battery save with its three games in use; the benchmarks edit file 2.
struct BatterySaveFile : BenchFile {
    BatterySaveFile() : BenchFile("bench.srm", test::batterySave({FieldBytes{}, FieldBytes{}, FieldBytes{}})) {}
};

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// Which file it is (device and inode, which a save checks against the load).
void readIdentity(int fd)
{
    struct stat status {};
    check(::fstat(fd, &status) == 0, "fstat failed");
    benchmark::DoNotOptimize(status);
}

// The field bytes and the game's in-use word after them.
using FieldsThroughInUse = std::array<std::uint8_t, kInUseAddress + 2 - kFirstFieldAddress>;
constexpr off_t kFieldsOffset = zsnes::fileOffsetOf(kFirstFieldAddress);

void readFields(int fd, FieldsThroughInUse& bytes)
{
    check(::pread(fd, bytes.data(), bytes.size(), kFieldsOffset) == static_cast<ssize_t>(bytes.size()), "read failed");
}

// What both floors must read: which file it is (device and inode, which a
// save checks against the load), its first bytes (is it a savestate?) and
// its field bytes through the in-use word (is a game in play?).
void readWhatEveryLoadNeeds(int fd, FieldsThroughInUse& bytes)
{
    readIdentity(fd);
    std::array<char, zsnes::kSignature.size()> start{};
    check(::pread(fd, start.data(), start.size(), 0) == static_cast<ssize_t>(start.size()), "read failed");
    readFields(fd, bytes);
}

void loadRepeatedly(benchmark::State& state, const BenchFile& file, GameNumber game)
{
    FormValues values;
    LoadedGame loaded;
    for (auto _ : state) {
        check(GameFile(file.path()).loadGame(game, values, loaded).ok(), "load failed");
        benchmark::DoNotOptimize(values);
    }
}

void saveRepeatedly(benchmark::State& state, const BenchFile& file, GameNumber game)
{
    FormValues values;
    LoadedGame loaded;
    check(GameFile(file.path()).loadGame(game, values, loaded).ok(), "load failed");
    bool flip = false;
    for (auto _ : state) {
        // Every save changes money, an item, the arrows and a bottle.
        flip = !flip;
        values.txtMoney = flip ? "999" : "-32768";
        values.chkCape = flip;
        values.txtArrows = flip ? "30" : "2";
        values.cboBottle[2] = flip ? 6 : 0;
        check(GameFile(file.path()).saveGame(values, loaded).ok(), "save failed");
    }
}

void BM_LoadSavestate(benchmark::State& state) { loadRepeatedly(state, SavestateFile(), GameNumber{1}); }

void BM_LoadFloor(benchmark::State& state)
{
    const SavestateFile file;
    FieldsThroughInUse fieldBytes{};
    for (auto _ : state) {
        const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
        readWhatEveryLoadNeeds(fd, fieldBytes);
        ::close(fd);
        benchmark::DoNotOptimize(fieldBytes);
    }
}

void BM_SaveSavestate(benchmark::State& state) { saveRepeatedly(state, SavestateFile(), GameNumber{1}); }

void BM_SaveFloor(benchmark::State& state)
{
    const SavestateFile file;
    FieldsThroughInUse fieldBytes{};
    for (auto _ : state) {
        const int fd = ::open(file.path().c_str(), O_RDWR | O_CLOEXEC);
        readWhatEveryLoadNeeds(fd, fieldBytes);
        fieldBytes[0] ^= 1;
        check(::pwrite(fd, fieldBytes.data(), kFieldByteCount, kFieldsOffset) == ssize_t{kFieldByteCount},
              "write failed");
        check(::fsync(fd) == 0, "sync failed");
        readFields(fd, fieldBytes);
        ::close(fd);
    }
}

void BM_LoadBatterySave(benchmark::State& state) { loadRepeatedly(state, BatterySaveFile(), GameNumber{2}); }

// The least a battery save's load can do: open, fstat, read it whole, close.
void BM_LoadBatterySaveFloor(benchmark::State& state)
{
    const BatterySaveFile file;
    std::array<std::uint8_t, test::kBatterySaveSize> bytes{};
    for (auto _ : state) {
        const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
        readIdentity(fd);
        check(::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "read failed");
        ::close(fd);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_SaveBatterySave(benchmark::State& state) { saveRepeatedly(state, BatterySaveFile(), GameNumber{2}); }

// What a battery save's save must write after reading it whole: either copy
// of the game, each synced before the other is touched, then a read back;
// with `copiesSynced` 1, one write and one sync, as a save that did not keep
// a whole copy at every moment could.
void saveBatterySaveFloor(benchmark::State& state, int copiesSynced)
{
    const BatterySaveFile file;
    std::array<std::uint8_t, test::kBatterySaveSize> bytes{};
    for (auto _ : state) {
        const int fd = ::open(file.path().c_str(), O_RDWR | O_CLOEXEC);
        readIdentity(fd);
        check(::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "read failed");
        bytes[test::firstCopyStart(1) + test::kCopyFieldOffset] ^= 1;
        bytes[test::mirrorStart(1) + test::kCopyFieldOffset] ^= 1;
        for (std::size_t copy : {test::mirrorStart(1), test::firstCopyStart(1)}) {
            check(::pwrite(fd, bytes.data() + copy, 0x500, static_cast<off_t>(copy)) == 0x500, "write failed");
            if (copiesSynced == 2 || copy == test::firstCopyStart(1))
                check(::fsync(fd) == 0, "sync failed");
        }
        if (copiesSynced == 2)
            check(::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "read failed");
        ::close(fd);
    }
}

void BM_SaveBatterySaveFloor(benchmark::State& state) { saveBatterySaveFloor(state, 2); }
void BM_SaveBatterySaveOneSync(benchmark::State& state) { saveBatterySaveFloor(state, 1); }

// Saves that each keep a copy: a new load before each (not timed), so that
// every save is the first after its load. The store holds 20 copies of the
// file after the first 20 saves, and prunes one at each save after.
void saveWithBackupRepeatedly(benchmark::State& state, const BenchFile& file, GameNumber game)
{
    const test::TemporaryFolder data;
    const BackupStore backups(data.file("tovik/backups"));
    const GameFile gameFile(file.path(), systemFileIo(), &backups);
    FormValues values;
    LoadedGame loaded;
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        check(gameFile.loadGame(game, values, loaded).ok(), "load failed");
        state.ResumeTiming();
        flip = !flip;
        values.txtMoney = flip ? "999" : "-32768";
        values.chkCape = flip;
        values.txtArrows = flip ? "30" : "2";
        values.cboBottle[2] = flip ? 6 : 0;
        check(gameFile.saveGame(values, loaded).ok(), "save failed");
    }
}

// The least a copy of the open file can cost: read it whole, write it into a
// new file, sync that, rename it into place (over the copy of 20 saves ago,
// as the store keeps 20), sync the folder.
class CopyFloor {
public:
    void keep(int fd)
    {
        struct stat status {};
        check(::fstat(fd, &status) == 0, "fstat failed");
        m_bytes.resize(static_cast<std::size_t>(status.st_size));
        check(::pread(fd, m_bytes.data(), m_bytes.size(), 0) == static_cast<ssize_t>(m_bytes.size()), "read failed");
        const std::string partial = m_folder.file(".partial");
        const int copy = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        check(copy >= 0, "create failed");
        check(::write(copy, m_bytes.data(), m_bytes.size()) == static_cast<ssize_t>(m_bytes.size()), "write failed");
        check(::fsync(copy) == 0, "sync failed");
        ::close(copy);
        const std::string name = m_folder.file("copy" + std::to_string(m_copies++ % 20));
        check(::rename(partial.c_str(), name.c_str()) == 0, "rename failed");
        const int folder = ::open(m_folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        check(::fsync(folder) == 0, "sync failed");
        ::close(folder);
    }

private:
    test::TemporaryFolder m_folder;
    test::Bytes m_bytes;
    unsigned m_copies = 0;
};

void BM_SaveSavestateWithBackup(benchmark::State& state)
{
    saveWithBackupRepeatedly(state, SavestateFile(), GameNumber{1});
}

// BM_SaveFloor with the copy's floor between the reads and the write.
void BM_SaveWithBackupFloor(benchmark::State& state)
{
    const SavestateFile file;
    CopyFloor copy;
    FieldsThroughInUse fieldBytes{};
    for (auto _ : state) {
        const int fd = ::open(file.path().c_str(), O_RDWR | O_CLOEXEC);
        readWhatEveryLoadNeeds(fd, fieldBytes);
        copy.keep(fd);
        fieldBytes[0] ^= 1;
        check(::pwrite(fd, fieldBytes.data(), kFieldByteCount, kFieldsOffset) == ssize_t{kFieldByteCount},
              "write failed");
        check(::fsync(fd) == 0, "sync failed");
        readFields(fd, fieldBytes);
        ::close(fd);
    }
}

void BM_SaveBatterySaveWithBackup(benchmark::State& state)
{
    saveWithBackupRepeatedly(state, BatterySaveFile(), GameNumber{2});
}

// BM_SaveBatterySaveFloor with the copy's floor before the writes.
void BM_SaveBatterySaveWithBackupFloor(benchmark::State& state)
{
    const BatterySaveFile file;
    CopyFloor copy;
    std::array<std::uint8_t, test::kBatterySaveSize> bytes{};
    for (auto _ : state) {
        const int fd = ::open(file.path().c_str(), O_RDWR | O_CLOEXEC);
        readIdentity(fd);
        check(::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "read failed");
        copy.keep(fd);
        bytes[test::firstCopyStart(1) + test::kCopyFieldOffset] ^= 1;
        bytes[test::mirrorStart(1) + test::kCopyFieldOffset] ^= 1;
        for (std::size_t at : {test::mirrorStart(1), test::firstCopyStart(1)}) {
            check(::pwrite(fd, bytes.data() + at, 0x500, static_cast<off_t>(at)) == 0x500, "write failed");
            check(::fsync(fd) == 0, "sync failed");
        }
        check(::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "read failed");
        ::close(fd);
    }
}

// An emulator's savestate, its container's codec through the tests' own
// support (zlib, zstd), and none for one that is patched in place.
struct EmulatorState {
    const char* name;
    std::function<test::Bytes()> file;
    std::function<test::Bytes(const test::Bytes&)> decode;
    std::function<test::Bytes(const test::Bytes&)> encode;
};

const FieldBytes kBenchGame = test::game({.money = 500, .maxLife = 80, .arrows = 30});
const test::MesenState kMesen = test::mesenState(kBenchGame);

// A Mesen file around `body`: its header, screenshot and name as they were,
// the body's flag and sizes, and the body compressed at Mesen's level.
test::Bytes mesenFile(const test::Bytes& body)
{
    test::Bytes file(kMesen.file.begin(), kMesen.file.begin() + static_cast<std::ptrdiff_t>(kMesen.bodyAt));
    const test::Bytes stream = test::zlibCompressed(body, 1);
    file.push_back(1);
    for (const std::size_t size : {body.size(), stream.size()}) {
        for (int shift = 0; shift < 32; shift += 8)
            file.push_back(static_cast<std::uint8_t>(size >> shift));
    }
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

const EmulatorState kEmulatorStates[] = {
    {"Snes9x as it stands", [] { return test::snes9xState(kBenchGame, {.version = 14, .nameSize = 0}); }, nullptr, nullptr},
    {"Snes9x in gzip", [] { return test::gzipped(test::snes9xState(kBenchGame)); }, test::gunzipped, test::gzipped},
    {"RetroArch bsnes-mercury as it stands", [] { return test::bsnesMercuryState(kBenchGame); }, nullptr, nullptr},
    {"RetroArch RZIP zlib", [] { return test::rzipped(test::retroArchBlocks(test::bsnesMercuryState(kBenchGame))); },
     test::unrzipped, [](const test::Bytes& bytes) { return test::rzipped(bytes); }},
    {"RetroArch RZIP zstd",
     [] { return test::rzipped(test::retroArchBlocks(test::bsnesMercuryState(kBenchGame)), {.version = 2, .level = 3}); },
     test::unrzipped, [](const test::Bytes& bytes) { return test::rzipped(bytes, {.version = 2, .level = 3}); }},
    {"Mesen", [] { return kMesen.file; }, [](const test::Bytes& file) { return test::mesenBodyOf(file, kMesen.bodyAt).body; },
     mesenFile},
    {"mednafen as it stands", [] { return test::mednafenState(kBenchGame).bytes; }, nullptr, nullptr},
    {"mednafen in gzip", [] { return test::gzipped(test::mednafenState(kBenchGame).bytes); }, test::gunzipped,
     test::gzipped},
};

test::Bytes readWhole(int fd)
{
    struct stat status {};
    check(::fstat(fd, &status) == 0, "fstat failed");
    test::Bytes bytes(static_cast<std::size_t>(status.st_size));
    check(::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "read failed");
    return bytes;
}

test::Bytes loadFloor(const std::string& path, const EmulatorState& format)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0, "open failed");
    test::Bytes bytes = readWhole(fd);
    ::close(fd);
    return format.decode ? format.decode(bytes) : bytes;
}

void emulatorLoadFloor(benchmark::State& state, const EmulatorState& format)
{
    const BenchFile file("bench.state", format.file());
    for (auto _ : state)
        benchmark::DoNotOptimize(loadFloor(file.path(), format));
}

void emulatorSaveFloor(benchmark::State& state, const EmulatorState& format)
{
    const BenchFile file("bench.state", format.file());
    const std::string beside = file.path() + ".new";
    const std::string folder = file.path().substr(0, file.path().rfind('/') + 1);
    for (auto _ : state) {
        if (!format.encode) {
            const int fd = ::open(file.path().c_str(), O_RDWR | O_CLOEXEC);
            test::Bytes bytes = readWhole(fd);
            const std::size_t fields = bytes.size() / 2;
            bytes[fields] ^= 1;
            check(::pwrite(fd, bytes.data() + fields, kFieldByteCount, static_cast<off_t>(fields)) == ssize_t{kFieldByteCount},
                  "write failed");
            check(::fsync(fd) == 0, "sync failed");
            check(::pread(fd, bytes.data() + fields, kFieldByteCount, static_cast<off_t>(fields)) == ssize_t{kFieldByteCount},
                  "read failed");
            ::close(fd);
            continue;
        }
        test::Bytes decoded = loadFloor(file.path(), format);
        decoded[decoded.size() / 2] ^= 1;
        const test::Bytes encoded = format.encode(decoded);
        const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        check(fd >= 0, "create failed");
        check(::write(fd, encoded.data(), encoded.size()) == static_cast<ssize_t>(encoded.size()), "write failed");
        check(::fsync(fd) == 0, "sync failed");
        ::close(fd);
        check(::rename(beside.c_str(), file.path().c_str()) == 0, "rename failed");
        const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        check(::fsync(directory) == 0, "sync failed");
        ::close(directory);
        benchmark::DoNotOptimize(loadFloor(file.path(), format));
    }
}

void registerEmulatorStates()
{
    for (const EmulatorState& format : kEmulatorStates) {
        const std::string name = format.name;
        benchmark::RegisterBenchmark(("BM_Load/" + name).c_str(), [&format](benchmark::State& state) {
            loadRepeatedly(state, BenchFile("bench.state", format.file()), GameNumber{1});
        });
        benchmark::RegisterBenchmark(("BM_LoadFloor/" + name).c_str(),
                                     [&format](benchmark::State& state) { emulatorLoadFloor(state, format); });
        benchmark::RegisterBenchmark(("BM_Save/" + name).c_str(), [&format](benchmark::State& state) {
            saveRepeatedly(state, BenchFile("bench.state", format.file()), GameNumber{1});
        });
        benchmark::RegisterBenchmark(("BM_SaveFloor/" + name).c_str(),
                                     [&format](benchmark::State& state) { emulatorSaveFloor(state, format); });
    }
}

BENCHMARK(BM_LoadSavestate);
BENCHMARK(BM_LoadFloor);
BENCHMARK(BM_SaveSavestate);
BENCHMARK(BM_SaveFloor);
BENCHMARK(BM_LoadBatterySave);
BENCHMARK(BM_LoadBatterySaveFloor);
BENCHMARK(BM_SaveBatterySave);
BENCHMARK(BM_SaveBatterySaveFloor);
BENCHMARK(BM_SaveBatterySaveOneSync);
BENCHMARK(BM_SaveSavestateWithBackup);
BENCHMARK(BM_SaveWithBackupFloor);
BENCHMARK(BM_SaveBatterySaveWithBackup);
BENCHMARK(BM_SaveBatterySaveWithBackupFloor);

// Prints the usual table, then each procedure's time over its floor's.
// Both are wall-clock times: the sync to disk is most of a save's cost.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions, the median stands for the benchmark.
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || run.run_type == Run::RT_Iteration)
                m_nanoseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        ratio("BM_LoadSavestate", "BM_LoadFloor");
        ratio("BM_SaveSavestate", "BM_SaveFloor");
        ratio("BM_LoadBatterySave", "BM_LoadBatterySaveFloor");
        ratio("BM_SaveBatterySave", "BM_SaveBatterySaveFloor");
        ratio("BM_SaveSavestateWithBackup", "BM_SaveWithBackupFloor");
        ratio("BM_SaveBatterySaveWithBackup", "BM_SaveBatterySaveWithBackupFloor");
        for (const EmulatorState& format : kEmulatorStates) {
            ratio(std::string("BM_Load/") + format.name, std::string("BM_LoadFloor/") + format.name);
            ratio(std::string("BM_Save/") + format.name, std::string("BM_SaveFloor/") + format.name);
        }
        // What keeping one copy whole at every moment costs: a second sync
        // and the read back.
        if (m_nanoseconds.count("BM_SaveBatterySaveFloor") && m_nanoseconds.count("BM_SaveBatterySaveOneSync")) {
            const double safe = m_nanoseconds["BM_SaveBatterySaveFloor"];
            const double oneSync = m_nanoseconds["BM_SaveBatterySaveOneSync"];
            std::printf("A battery save's second sync and read back: %.0f us, %.2f times a save with one sync\n",
                        (safe - oneSync) / 1000, safe / oneSync);
        }
    }

private:
    // The file calls are what a load or a save cannot do without; checking
    // the file, converting the values and the size checks around each write
    // may add at most half as much again, so that the editor's own work never
    // costs more than the disk's.
    static constexpr double kGoalRatio = 1.5;

    void ratio(const std::string& procedure, const std::string& floor)
    {
        if (!m_nanoseconds.count(procedure) || !m_nanoseconds.count(floor))
            return;
        const double times = m_nanoseconds[procedure] / m_nanoseconds[floor];
        std::printf("%s / %s = %.2f (goal: at most %.2f)%s\n", procedure.c_str(), floor.c_str(), times, kGoalRatio,
                    times <= kGoalRatio ? "" : "  OVER");
    }

    std::map<std::string, double> m_nanoseconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerEmulatorStates();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
