// The cost of loading and saving a savestate and a battery save, each held
// against its floor: the least work that any correct program must do for that
// kind of file. For a file patched in place: open; fstat (which file it is);
// positioned reads of the headers that lead to the game (a ZSNES savestate
// has its first bytes; a Snes9x state the header of each block before RAM; a
// bsnes-mercury state its mark and version; a bsnes v115 or ares state its
// header and the CPU's frequency at each place work memory may start; a mednafen state its header and
// the headers of the sections and variables before work memory; the first
// 8 KiB in one read, each header beyond them in one of its own) and one of
// the field bytes through the game's in-use word; for a battery save one read
// of the whole file, whose every copy must be checked. A save then writes the
// field bytes in one positioned write and syncs (a battery save: either copy,
// each synced before the other is touched, so that one copy is whole at every
// moment), and reads back what it wrote; close. Nothing else of the file
// needs reading: where the game lies follows from the headers alone.
//
// A compressed state cannot be read in part: its load reads the file whole
// and decodes it once, checking the codec's own checks (a CRC, Adler-32, a
// zstd checksum), into a buffer of the size that the container records. Its
// save does that too (has another program changed the game?), encodes the
// state once, at the file's own level and chunk size, writes a new file beside
// it, syncs it, renames it over the old one, syncs the folder, and reads the
// new file back and decodes it. Codecs are zlib and zstd, called directly.
//
// Buffers and codec contexts are kept from one round to the next: a program
// must have them, but not make them anew for each file, and the page faults
// of freshly allocated memory are the allocator's work, not the format's.
// Tovik's own checks of races (a lock, the path's identity after a save) are
// not in the floors: they are part of what Tovik may add.
//
// A save with its backup (the first save after each load keeps a copy of the
// file in Tovik's data folder) is held against the same floor plus the
// copy's own: read the file whole, write it into a new file, sync it, rename
// it into place, sync the folder.
#include "AresStates.h"
#include "BsnesStates.h"
#include "EmulatorStates.h"
#include "filesystem/Backups.h"
#include "GameFile.h"
#include "GameFiles.h"
#include "kinds/BsnesState.h"
#include "kinds/ZsnesSavestate.h"
#include "MednafenStates.h"
#include "MesenStates.h"

#include <benchmark/benchmark.h>
#include <zlib.h>
#include <zstd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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
off_t readIdentity(int fd)
{
    struct stat status {};
    check(::fstat(fd, &status) == 0, "fstat failed");
    benchmark::DoNotOptimize(status);
    return status.st_size;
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

using BatterySaveBytes = std::array<std::uint8_t, test::kBatterySaveSize>;

// Which copy of each game holds it is known only from their checksums, as
// the game knows it when the console is switched on: the words of every
// copy summed.
void checkEveryCopy(const BatterySaveBytes& bytes)
{
    for (int game = 0; game < 3; ++game) {
        for (const std::size_t copy : {test::firstCopyStart(game), test::mirrorStart(game)}) {
            std::uint16_t sum = 0;
            for (std::size_t at = copy; at < copy + test::kCopySize; at += 2)
                sum = static_cast<std::uint16_t>(sum + (bytes[at] | bytes[at + 1] << 8));
            benchmark::DoNotOptimize(sum);
        }
    }
}

// The least a battery save's load can do: open, fstat, read it whole, check
// every copy, close.
void BM_LoadBatterySaveFloor(benchmark::State& state)
{
    const BatterySaveFile file;
    BatterySaveBytes bytes{};
    for (auto _ : state) {
        const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
        readIdentity(fd);
        check(::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "read failed");
        checkEveryCopy(bytes);
        ::close(fd);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_SaveBatterySave(benchmark::State& state) { saveRepeatedly(state, BatterySaveFile(), GameNumber{2}); }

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

// What a battery save's save must write after reading it whole and checking
// it: either copy of the game, each synced before the other is touched, then
// a read back; with `copiesSynced` 1, one write and one sync, as a save that
// did not keep a whole copy at every moment could. With `copy`, the copy's
// floor before the writes.
void saveBatterySaveFloor(benchmark::State& state, int copiesSynced, CopyFloor* copy = nullptr)
{
    const BatterySaveFile file;
    BatterySaveBytes bytes{};
    for (auto _ : state) {
        const int fd = ::open(file.path().c_str(), O_RDWR | O_CLOEXEC);
        readIdentity(fd);
        check(::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "read failed");
        checkEveryCopy(bytes);
        if (copy)
            copy->keep(fd);
        bytes[test::firstCopyStart(1) + test::kCopyFieldOffset] ^= 1;
        bytes[test::mirrorStart(1) + test::kCopyFieldOffset] ^= 1;
        for (std::size_t at : {test::mirrorStart(1), test::firstCopyStart(1)}) {
            check(::pwrite(fd, bytes.data() + at, 0x500, static_cast<off_t>(at)) == 0x500, "write failed");
            if (copiesSynced == 2 || at == test::firstCopyStart(1))
                check(::fsync(fd) == 0, "sync failed");
        }
        if (copiesSynced == 2)
            check(::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "read failed");
        ::close(fd);
    }
}

void BM_SaveBatterySaveFloor(benchmark::State& state) { saveBatterySaveFloor(state, 2); }
void BM_SaveBatterySaveOneSync(benchmark::State& state) { saveBatterySaveFloor(state, 1); }

void BM_SaveBatterySaveWithBackupFloor(benchmark::State& state)
{
    CopyFloor copy;
    saveBatterySaveFloor(state, 2, &copy);
}


std::uint32_t readLittleEndian32(const std::uint8_t* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// `size` bytes at `at` of the open file.
void readAt(int fd, off_t at, std::uint8_t* bytes, std::size_t size)
{
    check(::pread(fd, bytes, size, at) == static_cast<ssize_t>(size), "read failed");
}

// Reads a state's headers: its first bytes in one read, as recognising the
// kind needs them anyway, then each header beyond them in a read of its own.
class HeaderReader {
public:
    HeaderReader(int fd, off_t size) : m_fd(fd), m_size(size)
    {
        const ssize_t read = ::pread(fd, m_head.data(), m_head.size(), 0);
        check(read >= 0, "read failed");
        m_headSize = static_cast<std::size_t>(read);
    }

    off_t size() const { return m_size; }

    void read(off_t at, std::uint8_t* bytes, std::size_t size) const
    {
        if (static_cast<std::size_t>(at) + size <= m_headSize)
            std::copy_n(m_head.begin() + at, size, bytes);
        else
            readAt(m_fd, at, bytes, size);
    }

private:
    int m_fd;
    off_t m_size;
    std::array<std::uint8_t, kHeadSize> m_head{};
    std::size_t m_headSize = 0;
};

// Where work memory starts in a state as it stands, from the headers alone.
// Snes9x: "#!s9xsnp:" and the version, then blocks of a 3-letter name, ':',
// six digits of length (or "--" and four bytes) and ':'.
off_t snes9xWorkMemory(const HeaderReader& file)
{
    off_t at = 14; // the mark, the version and a newline
    for (;;) {
        std::array<std::uint8_t, 11> header{};
        file.read(at, header.data(), header.size());
        std::size_t length = 0;
        if (header[4] == '-') {
            length = std::size_t{header[6]} << 24 | std::size_t{header[7]} << 16 | std::size_t{header[8]} << 8 | header[9];
        } else {
            for (std::size_t i = 4; i < 10; ++i)
                length = length * 10 + (header[i] - '0');
        }
        if (std::equal(header.begin(), header.begin() + 3, "RAM"))
            return at + 11;
        at += static_cast<off_t>(11 + length);
    }
}

// bsnes-mercury: its mark and version, in the first bytes; work memory lies
// at a fixed place.
off_t mercuryWorkMemory(const HeaderReader&) { return static_cast<off_t>(test::kMercuryWorkMemory); }

// mednafen, module snes: the 32-byte header and its preview, then each
// section's name and size, and in section DATA each variable's name and size,
// to OmniCat, whose bsnes state has work memory 524 bytes in.
off_t mednafenWorkMemory(const HeaderReader& file)
{
    std::array<std::uint8_t, 32> header{};
    file.read(0, header.data(), header.size());
    off_t at = 32 + static_cast<off_t>(readLittleEndian32(&header[24])) * readLittleEndian32(&header[28]) * 3;
    for (;;) {
        std::array<std::uint8_t, 36> section{};
        file.read(at, section.data(), section.size());
        const off_t data = at + 36;
        const off_t size = readLittleEndian32(&section[32]);
        const auto* sectionName = reinterpret_cast<const char*>(section.data());
        if (std::string_view(sectionName, ::strnlen(sectionName, 32)) == "DATA") {
            for (off_t variable = data; variable < data + size;) {
                std::array<std::uint8_t, 1 + 255 + 4> named{};
                file.read(variable, named.data(), 1);
                file.read(variable + 1, named.data() + 1, named[0] + 4u);
                const std::string_view name(reinterpret_cast<const char*>(named.data() + 1), named[0]);
                const off_t value = variable + 1 + named[0] + 4;
                if (name == "OmniCat")
                    return value + 524;
                variable = value + readLittleEndian32(&named[1 + named[0]]);
            }
        }
        at = data + size;
    }
}

// A container's codec, called directly, with its buffers and contexts kept
// from one file to the next.
class Codec {
public:
    virtual ~Codec() = default;
    // The state that `file` holds, decoded once into `state`, which takes the
    // size that the container records.
    virtual void decode(const test::Bytes& file, test::Bytes& state) = 0;
    // `state` encoded as `original` was, into `file`.
    virtual void encode(const test::Bytes& original, const test::Bytes& state, test::Bytes& file) = 0;
};

// zlib's inflater and deflater, made once, reset for each stream.
class Zlib {
public:
    Zlib(int windowBits, int level)
    {
        check(inflateInit2(&m_inflater, windowBits) == Z_OK && deflateInit2(&m_deflater, level, Z_DEFLATED, windowBits, 8,
                                                                             Z_DEFAULT_STRATEGY) == Z_OK,
              "zlib failed");
    }
    Zlib(const Zlib&) = delete;
    Zlib& operator=(const Zlib&) = delete;
    ~Zlib()
    {
        inflateEnd(&m_inflater);
        deflateEnd(&m_deflater);
    }

    void decode(const std::uint8_t* stream, std::size_t size, std::uint8_t* out, std::size_t outSize)
    {
        inflateReset(&m_inflater);
        m_inflater.next_in = const_cast<Bytef*>(stream);
        m_inflater.avail_in = static_cast<uInt>(size);
        m_inflater.next_out = out;
        m_inflater.avail_out = static_cast<uInt>(outSize);
        check(inflate(&m_inflater, Z_FINISH) == Z_STREAM_END && m_inflater.avail_out == 0, "decode failed");
    }

    // Appends the stream of `size` bytes at `bytes` to `file`; its length where `file` had room for it.
    std::size_t encode(const std::uint8_t* bytes, std::size_t size, test::Bytes& file)
    {
        deflateReset(&m_deflater);
        const std::size_t start = file.size();
        file.resize(start + deflateBound(&m_deflater, static_cast<uLong>(size)));
        m_deflater.next_in = const_cast<Bytef*>(bytes);
        m_deflater.avail_in = static_cast<uInt>(size);
        m_deflater.next_out = file.data() + start;
        m_deflater.avail_out = static_cast<uInt>(file.size() - start);
        check(deflate(&m_deflater, Z_FINISH) == Z_STREAM_END, "encode failed");
        file.resize(file.size() - m_deflater.avail_out);
        return file.size() - start;
    }

private:
    z_stream m_inflater{};
    z_stream m_deflater{};
};

// gzip, one member, at zlib's default level, as the tests' support writes
// it; its trailer records the decoded size.
class GzipCodec final : public Codec {
public:
    void decode(const test::Bytes& file, test::Bytes& state) override
    {
        state.resize(readLittleEndian32(file.data() + file.size() - 4));
        m_zlib.decode(file.data(), file.size(), state.data(), state.size());
    }
    void encode(const test::Bytes&, const test::Bytes& state, test::Bytes& file) override
    {
        file.clear();
        m_zlib.encode(state.data(), state.size(), file);
    }

private:
    Zlib m_zlib{15 + 16, Z_DEFAULT_COMPRESSION};
};

// RZIP: its header records the chunk size and the decoded size; each chunk is
// a 32-bit length and one stream, zlib at RetroArch's level 6 or zstd at 3.
class RzipCodec final : public Codec {
public:
    RzipCodec() : m_zstdDecoder(ZSTD_createDCtx()), m_zstdEncoder(ZSTD_createCCtx())
    {
        ZSTD_CCtx_setParameter(m_zstdEncoder, ZSTD_c_compressionLevel, 3);
    }
    RzipCodec(const RzipCodec&) = delete;
    RzipCodec& operator=(const RzipCodec&) = delete;
    ~RzipCodec() override
    {
        ZSTD_freeDCtx(m_zstdDecoder);
        ZSTD_freeCCtx(m_zstdEncoder);
    }

    void decode(const test::Bytes& file, test::Bytes& state) override
    {
        const std::size_t chunkSize = readLittleEndian32(&file[8]);
        state.resize(readLittleEndian32(&file[12]));
        std::size_t at = 20;
        for (std::size_t done = 0; done < state.size(); done += chunkSize) {
            const std::size_t length = readLittleEndian32(&file[at]);
            const std::size_t size = std::min(chunkSize, state.size() - done);
            if (file[6] == 1) {
                m_zlib.decode(&file[at + 4], length, &state[done], size);
            } else {
                check(ZSTD_decompressDCtx(m_zstdDecoder, &state[done], size, &file[at + 4], length) == size,
                      "decode failed");
            }
            at += 4 + length;
        }
    }

    void encode(const test::Bytes& original, const test::Bytes& state, test::Bytes& file) override
    {
        const std::size_t chunkSize = readLittleEndian32(&original[8]);
        file.assign(original.begin(), original.begin() + 20);
        for (std::size_t done = 0; done < state.size(); done += chunkSize) {
            const std::size_t size = std::min(chunkSize, state.size() - done);
            const std::size_t lengthAt = file.size();
            file.resize(lengthAt + 4);
            std::size_t length = 0;
            if (original[6] == 1) {
                length = m_zlib.encode(&state[done], size, file);
            } else {
                file.resize(lengthAt + 4 + ZSTD_compressBound(size));
                length = ZSTD_compress2(m_zstdEncoder, &file[lengthAt + 4], file.size() - lengthAt - 4, &state[done], size);
                check(!ZSTD_isError(length), "encode failed");
                file.resize(lengthAt + 4 + length);
            }
            for (int i = 0; i < 4; ++i)
                file[lengthAt + i] = static_cast<std::uint8_t>(length >> (8 * i));
        }
    }

private:
    Zlib m_zlib{15, 6};
    ZSTD_DCtx* m_zstdDecoder;
    ZSTD_CCtx* m_zstdEncoder;
};

// Mesen: its header, screenshot and name, then a flag, the decoded and the
// compressed size, and the body as one zlib stream at Mesen's level 1.
class MesenCodec final : public Codec {
public:
    explicit MesenCodec(std::size_t bodyAt) : m_bodyAt(bodyAt) {}

    void decode(const test::Bytes& file, test::Bytes& state) override
    {
        state.resize(readLittleEndian32(&file[m_bodyAt + 1]));
        m_zlib.decode(&file[m_bodyAt + 9], readLittleEndian32(&file[m_bodyAt + 5]), state.data(), state.size());
    }

    void encode(const test::Bytes& original, const test::Bytes& state, test::Bytes& file) override
    {
        file.assign(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(m_bodyAt + 9));
        const std::size_t length = m_zlib.encode(state.data(), state.size(), file);
        for (int i = 0; i < 4; ++i)
            file[m_bodyAt + 5 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    }

private:
    std::size_t m_bodyAt;
    Zlib m_zlib{15, 1};
};

// bsnes v115: work memory follows the cartridge's save memory, whose size
// the state does not record; the CPU's frequency 38 bytes before it tells
// where it starts. A program that writes into the state must know that no
// other size bsnes gives a cartridge (none, 1 KiB to 256 KiB) fits as well,
// or it may write the game into the wrong bytes: each place that lies within
// the state is looked at, and the game's own 8 KiB must be the only fit.
off_t bsnesWorkMemory(const HeaderReader& file)
{
    int fits = 0;
    for (const std::size_t saveMemory : {8192, 0, 1024, 2048, 4096, 16384, 32768, 65536, 131072, 262144}) {
        const off_t workMemory = static_cast<off_t>(test::bsnesWorkMemory(saveMemory));
        if (workMemory + static_cast<off_t>(kWorkMemorySize) > file.size())
            continue;
        std::array<std::uint8_t, 4> frequency{};
        file.read(workMemory - 38, frequency.data(), frequency.size());
        fits += readLittleEndian32(frequency.data()) == test::kNtscFrequency;
    }
    check(fits == 1, "work memory not certain");
    return static_cast<off_t>(test::bsnesWorkMemory(8192));
}

// ares: as bsnes v115, but its frequency is 64 bits, 50 bytes before work
// memory, which starts 651 bytes after the cartridge's save memory; and the
// version, in the header, is one whose layout is this one.
off_t aresWorkMemory(const HeaderReader& file)
{
    std::array<std::uint8_t, 21> header{};
    file.read(0, header.data(), header.size());
    check(std::equal(header.begin() + 5, header.begin() + 9, "125\0"), "another version");
    int fits = 0;
    for (const std::size_t saveMemory : {8192, 0, 1024, 2048, 4096, 16384, 32768, 65536, 131072, 262144}) {
        const off_t workMemory = static_cast<off_t>(test::aresWorkMemory(saveMemory));
        if (workMemory + static_cast<off_t>(kWorkMemorySize) > file.size())
            continue;
        std::array<std::uint8_t, 8> frequency{};
        file.read(workMemory - 50, frequency.data(), frequency.size());
        fits += littleEndian64(frequency, 0) == test::kAresNtscFrequency;
    }
    check(fits == 1, "work memory not certain");
    return static_cast<off_t>(test::aresWorkMemory(8192));
}

// An emulator's savestate: as it stands, found by its headers, or in a
// container, decoded by its codec.
struct EmulatorState {
    const char* name;
    std::function<test::Bytes()> file;
    off_t (*workMemory)(const HeaderReader& file); // as it stands
    std::function<std::unique_ptr<Codec>()> codec; // in a container
    GameNumber game = {};                          // the only game, or an archive's first state
};

const FieldBytes kBenchGame = test::game({.money = 500, .maxLife = 80, .arrows = 30});
const test::MesenState kMesen = test::mesenState(kBenchGame);

template <typename Kind>
std::unique_ptr<Codec> make()
{
    return std::make_unique<Kind>();
}

const test::Bytes kBsnes = test::bsnesState(kBenchGame);
const test::Bytes kBsnesPreview = test::bsnesRle(test::bsnesPreview(), 2);

// A .bst's state through bsnes's code, and back with its preview.
test::Bytes bsnesDecoded(std::span<const std::uint8_t> file)
{
    return *bsnes::rle::decode(file.subspan(12, littleEndian32(file, 4)), kLargestState);
}

test::Bytes bsnesEncoded(const test::Bytes& state)
{
    const test::Bytes code = bsnes::rle::encode(state);
    test::Bytes file{0x00, 0x00, 0x22, 0x5A};
    test::appendLittleEndian(file, code.size());
    test::appendLittleEndian(file, kBsnesPreview.size());
    file.insert(file.end(), code.begin(), code.end());
    file.insert(file.end(), kBsnesPreview.begin(), kBsnesPreview.end());
    return file;
}

// An archive of three states, as bsnes leaves it after a few quick saves:
// every entry's CRC checked and every state decoded, as a load must to list
// them; the first coded again and the archive written anew.
const std::vector<test::ZipEntry> kArchive{{"Quick/Slot 1.bst", test::bsnesStateFile(kBsnes, kBsnesPreview)},
                                           {"Quick/Slot 2.bst", test::bsnesStateFile(kBsnes, kBsnesPreview)},
                                           {"Quick/Undo.bst", test::bsnesStateFile(kBsnes, kBsnesPreview)}};

test::Bytes archiveDecoded(const test::Bytes& file)
{
    test::Bytes states;
    for (const test::ZipEntry& entry : test::zipEntries(file)) {
        const test::Bytes state = bsnesDecoded(entry.data);
        states.insert(states.end(), state.begin(), state.end());
    }
    return states;
}

test::Bytes archiveEncoded(const test::Bytes& states)
{
    std::vector<test::ZipEntry> entries = kArchive;
    entries[0].data = bsnesEncoded(test::Bytes(states.begin(), states.begin() + static_cast<std::ptrdiff_t>(kBsnes.size())));
    return test::zipArchive(entries);
}

// bsnes's run-length code, which no library has: through the core's coder.
// A .bst's state, and a .bsz archive's states each in a .bst of its own.
class BstCodec final : public Codec {
public:
    void decode(const test::Bytes& file, test::Bytes& state) override { state = bsnesDecoded(file); }
    void encode(const test::Bytes&, const test::Bytes& state, test::Bytes& file) override { file = bsnesEncoded(state); }
};

class ArchiveCodec final : public Codec {
public:
    void decode(const test::Bytes& file, test::Bytes& state) override { state = archiveDecoded(file); }
    void encode(const test::Bytes&, const test::Bytes& state, test::Bytes& file) override { file = archiveEncoded(state); }
};

const EmulatorState kEmulatorStates[] = {
    {"Snes9x as it stands", [] { return test::snes9xState(kBenchGame, {.version = 14, .nameSize = 0}); },
     snes9xWorkMemory, nullptr},
    {"Snes9x in gzip", [] { return test::gzipped(test::snes9xState(kBenchGame)); }, nullptr, make<GzipCodec>},
    {"RetroArch bsnes-mercury as it stands", [] { return test::bsnesMercuryState(kBenchGame); }, mercuryWorkMemory,
     nullptr},
    {"RetroArch RZIP zlib", [] { return test::rzipped(test::retroArchBlocks(test::bsnesMercuryState(kBenchGame))); },
     nullptr, make<RzipCodec>},
    {"RetroArch RZIP zstd",
     [] { return test::rzipped(test::retroArchBlocks(test::bsnesMercuryState(kBenchGame)), {.version = 2, .level = 3}); },
     nullptr, make<RzipCodec>},
    {"Mesen", [] { return kMesen.file; }, nullptr,
     [] { return std::unique_ptr<Codec>(std::make_unique<MesenCodec>(kMesen.bodyAt)); }},
    {"mednafen as it stands", [] { return test::mednafenState(kBenchGame).bytes; }, mednafenWorkMemory, nullptr},
    {"mednafen in gzip", [] { return test::gzipped(test::mednafenState(kBenchGame).bytes); }, nullptr, make<GzipCodec>},
    {"RetroArch bsnes as it stands", [] { return kBsnes; }, bsnesWorkMemory, nullptr},
    {"RetroArch bsnes RZIP zlib", [] { return test::rzipped(test::retroArchBlocks(kBsnes)); }, nullptr, make<RzipCodec>},
    {"bsnes .bst", [] { return bsnesEncoded(kBsnes); }, nullptr, make<BstCodec>},
    {"ares", [] { return test::aresState(kBenchGame); }, aresWorkMemory, nullptr},
    {"bsnes .bsz entry", [] { return test::zipArchive(kArchive); }, nullptr, make<ArchiveCodec>,
     GameNumber{1, "Quick/Slot 1.bst"}},
};

// The open file, whole, into `bytes`, which keeps its room from the last file.
void readWhole(int fd, test::Bytes& bytes)
{
    struct stat status {};
    check(::fstat(fd, &status) == 0, "fstat failed");
    bytes.resize(static_cast<std::size_t>(status.st_size));
    readAt(fd, 0, bytes.data(), bytes.size());
}

// A compressed state's load: the file whole, decoded once.
void loadDecoded(const std::string& path, Codec& codec, test::Bytes& file, test::Bytes& state)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0, "open failed");
    readWhole(fd, file);
    ::close(fd);
    codec.decode(file, state);
}

// A state as it stands: which file it is, the headers to work memory, and the
// field bytes through the in-use word, which are returned with where they lie.
off_t readFieldsInPlace(int fd, const EmulatorState& format, FieldsThroughInUse& fields)
{
    const off_t size = readIdentity(fd);
    const off_t at = format.workMemory(HeaderReader(fd, size)) + static_cast<off_t>(kFirstFieldAddress - kWorkMemoryAddress);
    readAt(fd, at, fields.data(), fields.size());
    return at;
}

void emulatorLoadFloor(benchmark::State& state, const EmulatorState& format)
{
    const BenchFile file("bench.state", format.file());
    if (format.workMemory) {
        FieldsThroughInUse fields{};
        for (auto _ : state) {
            const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
            check(fd >= 0, "open failed");
            readFieldsInPlace(fd, format, fields);
            ::close(fd);
            benchmark::DoNotOptimize(fields);
        }
        return;
    }
    const std::unique_ptr<Codec> codec = format.codec();
    test::Bytes bytes, decoded;
    for (auto _ : state) {
        loadDecoded(file.path(), *codec, bytes, decoded);
        benchmark::DoNotOptimize(decoded);
    }
}

void emulatorSaveFloor(benchmark::State& state, const EmulatorState& format)
{
    const BenchFile file("bench.state", format.file());
    if (format.workMemory) {
        FieldsThroughInUse fields{};
        for (auto _ : state) {
            const int fd = ::open(file.path().c_str(), O_RDWR | O_CLOEXEC);
            check(fd >= 0, "open failed");
            const off_t at = readFieldsInPlace(fd, format, fields);
            fields[0] ^= 1;
            check(::pwrite(fd, fields.data(), kFieldByteCount, at) == ssize_t{kFieldByteCount}, "write failed");
            check(::fsync(fd) == 0, "sync failed");
            readAt(fd, at, fields.data(), kFieldByteCount);
            ::close(fd);
        }
        return;
    }
    const std::string beside = file.path() + ".new";
    const std::string folder = file.path().substr(0, file.path().rfind('/') + 1);
    const std::unique_ptr<Codec> codec = format.codec();
    test::Bytes bytes, decoded, encoded;
    for (auto _ : state) {
        loadDecoded(file.path(), *codec, bytes, decoded);
        decoded[decoded.size() / 2] ^= 1;
        codec->encode(bytes, decoded, encoded);
        const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        check(fd >= 0, "create failed");
        check(::write(fd, encoded.data(), encoded.size()) == static_cast<ssize_t>(encoded.size()), "write failed");
        check(::fsync(fd) == 0, "sync failed");
        ::close(fd);
        check(::rename(beside.c_str(), file.path().c_str()) == 0, "rename failed");
        const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        check(::fsync(directory) == 0, "sync failed");
        ::close(directory);
        loadDecoded(file.path(), *codec, bytes, decoded);
        benchmark::DoNotOptimize(decoded);
    }
}

void registerEmulatorStates()
{
    for (const EmulatorState& format : kEmulatorStates) {
        const std::string name = format.name;
        benchmark::RegisterBenchmark(("BM_Load/" + name).c_str(), [&format](benchmark::State& state) {
            loadRepeatedly(state, BenchFile("bench.state", format.file()), format.game);
        });
        benchmark::RegisterBenchmark(("BM_LoadFloor/" + name).c_str(),
                                     [&format](benchmark::State& state) { emulatorLoadFloor(state, format); });
        benchmark::RegisterBenchmark(("BM_Save/" + name).c_str(), [&format](benchmark::State& state) {
            saveRepeatedly(state, BenchFile("bench.state", format.file()), format.game);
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
