#include "Backups.h"

#include "FileDescriptor.h"
#include "PatchInPlace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string_view>

namespace tovik {

namespace {

// A copy being written under a name, where the system cannot write it
// unnamed: ".partial-PID-XXXXXXXX". Older versions named theirs ".partial-PID".
constexpr std::string_view kPartial = ".partial-";
constexpr std::size_t kNameBytes = 64;    // of the file's name in its copies' names
constexpr std::size_t kHashDigits = 16;
constexpr std::size_t kSequenceDigits = 10;
constexpr std::size_t kTimeLength = 20;   // YYYYMMDDTHHMMSS.mmmZ

std::int64_t systemClock()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string fullPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The hash of the file's full path (FNV-1a), which tells files of one name apart.
std::string hashOf(const std::string& full)
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const unsigned char byte : full) {
        hash ^= byte;
        hash *= 0x100000001B3ull;
    }
    char hex[kHashDigits + 1];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

// The file's name as its copies start: cut to kNameBytes, between two
// characters of UTF-8, and without leading dots, which would hide the copies.
std::string nameOf(const std::string& full)
{
    std::string name = full.substr(full.rfind('/') + 1);
    name.erase(0, name.find_first_not_of('.'));
    if (name.size() > kNameBytes) {
        std::size_t cut = kNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name.empty() ? "file" : name;
}

std::string timeText(std::int64_t milliseconds)
{
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm utc {};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(((milliseconds % 1000) + 1000) % 1000));
    return text;
}

// The digits of `text`, all of them, as a number.
std::optional<std::uint64_t> digits(std::string_view text)
{
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

bool isHash(std::string_view text)
{
    return text.size() == kHashDigits
        && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The time of a copy's name: YYYYMMDDTHHMMSS.mmmZ.
std::optional<std::int64_t> timeOf(std::string_view text)
{
    if (text.size() != kTimeLength || text[8] != 'T' || text[15] != '.' || text[19] != 'Z')
        return std::nullopt;
    const auto year = digits(text.substr(0, 4)), month = digits(text.substr(4, 2)), day = digits(text.substr(6, 2)),
               hour = digits(text.substr(9, 2)), minute = digits(text.substr(11, 2)),
               second = digits(text.substr(13, 2)), milli = digits(text.substr(16, 3));
    if (!year || !month || !day || !hour || !minute || !second || !milli)
        return std::nullopt;
    std::tm utc {};
    utc.tm_year = static_cast<int>(*year) - 1900;
    utc.tm_mon = static_cast<int>(*month) - 1;
    utc.tm_mday = static_cast<int>(*day);
    utc.tm_hour = static_cast<int>(*hour);
    utc.tm_min = static_cast<int>(*minute);
    utc.tm_sec = static_cast<int>(*second);
    return static_cast<std::int64_t>(::timegm(&utc)) * 1000 + static_cast<std::int64_t>(*milli);
}

// A copy in the folder: which file (its path's hash), when it was made, its
// size and owner.
struct Entry {
    std::string name;
    std::string hash;
    std::uint64_t sequence = 0;
    std::int64_t madeAt = 0;
    std::uint64_t size = 0;
    uid_t owner = 0;
};

// The parts of a copy's name: NAME.HASH.SEQUENCE.TIME, or NAME.HASH.TIME
// from before there was a sequence.
std::optional<Entry> parse(std::string_view name)
{
    if (name.size() < kTimeLength + 1 + kHashDigits + 2 || name.starts_with(kPartial))
        return std::nullopt;
    Entry entry;
    entry.name = std::string(name);
    const std::optional<std::int64_t> madeAt = timeOf(name.substr(name.size() - kTimeLength));
    if (!madeAt || name[name.size() - kTimeLength - 1] != '.')
        return std::nullopt;
    entry.madeAt = *madeAt;
    std::string_view rest = name.substr(0, name.size() - kTimeLength - 1);
    if (rest.size() > kSequenceDigits + 1 && rest[rest.size() - kSequenceDigits - 1] == '.') {
        if (const std::optional<std::uint64_t> sequence = digits(rest.substr(rest.size() - kSequenceDigits));
            sequence && *sequence > 0) {
            entry.sequence = *sequence;
            rest.remove_suffix(kSequenceDigits + 1);
        }
    }
    if (rest.size() < kHashDigits + 2 || rest[rest.size() - kHashDigits - 1] != '.')
        return std::nullopt;
    const std::string_view hash = rest.substr(rest.size() - kHashDigits);
    if (!isHash(hash))
        return std::nullopt;
    entry.hash = std::string(hash);
    return entry;
}

// The copies in the open folder, of any user's.
std::vector<Entry> entriesIn(int folder)
{
    std::vector<Entry> entries;
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return entries;
    DIR* directory = ::fdopendir(listed);
    if (!directory) {
        ::close(listed);
        return entries;
    }
    while (const dirent* found = ::readdir(directory)) {
        std::optional<Entry> entry = parse(found->d_name);
        struct stat status {};
        if (!entry || ::fstatat(folder, found->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        entry->size = static_cast<std::uint64_t>(status.st_size);
        entry->owner = status.st_uid;
        entries.push_back(std::move(*entry));
    }
    ::closedir(directory);
    return entries;
}

// The newest made first: by sequence, then for copies of one sequence (or of
// none) by time and name.
bool newerFirst(const Entry& a, const Entry& b)
{
    if (a.sequence != b.sequence)
        return a.sequence > b.sequence;
    if (a.madeAt != b.madeAt)
        return a.madeAt > b.madeAt;
    return a.name > b.name;
}

// Makes the folder and those above it, for this user alone.
int makeFolder(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            return 0;
    }
}

// Why the open folder is not to be trusted, if it is not.
BackupTrouble troubleOf(int folder, uid_t user)
{
    struct stat status {};
    if (::fstat(folder, &status) != 0)
        return BackupTrouble::None;
    if (status.st_uid != user)
        return BackupTrouble::FolderNotYours;
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return BackupTrouble::FolderOpenToOthers;
    return BackupTrouble::None;
}

// The process id of a partial copy's name, or 0.
pid_t writerOf(std::string_view name)
{
    if (!name.starts_with(kPartial))
        return 0;
    name.remove_prefix(kPartial.size());
    const std::size_t dash = name.find('-');
    if (dash != std::string_view::npos && name.size() - dash - 1 != 8)
        return 0;
    const std::string_view pid = name.substr(0, dash);
    const std::optional<std::uint64_t> number = pid.size() <= 9 ? digits(pid) : std::nullopt;
    return number ? static_cast<pid_t>(*number) : 0;
}

// Removes the partial copies that saves left when they were killed: those of
// the pattern, of this user, whose process is gone, and which no process
// holds locked, as a writer does while it writes (a process of another pid
// namespace, sharing the folder, may have the same id as one gone here).
void removeLeftovers(int folder, uid_t user)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* directory = ::fdopendir(listed);
    if (!directory) {
        ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const pid_t pid = writerOf(entry->d_name);
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat status {};
        if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)
            || status.st_uid != user)
            continue;
        // Opened only to ask for its lock: not followed, and never waiting.
        FileDescriptor found(::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat opened {};
        if (found.get() < 0 || ::fstat(found.get(), &opened) != 0 || opened.st_ino != status.st_ino
            || opened.st_dev != status.st_dev || ::flock(found.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(directory);
}

// A hash of bytes in order, to tell whether the copy holds what was read.
class BytesHash {
public:
    void add(std::span<const std::uint8_t> bytes)
    {
        for (const std::uint8_t byte : bytes) {
            m_value ^= byte;
            m_value *= 0x100000001B3ull;
        }
        m_count += bytes.size();
    }
    bool operator==(const BytesHash&) const = default;

private:
    std::uint64_t m_value = 0xCBF29CE484222325ull;
    std::uint64_t m_count = 0;
};

// Reads the whole open file from its start into `hash`; 0 or the errno.
int readInto(int fd, BytesHash& hash, const FileIo& io,
             const std::function<int(std::span<const std::uint8_t>, std::uint64_t)>& each = {})
{
    std::vector<std::uint8_t> buffer(65536);
    for (std::uint64_t offset = 0;;) {
        const ssize_t count = io.pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno;
        if (count == 0)
            return 0;
        const std::span<const std::uint8_t> bytes(buffer.data(), static_cast<std::size_t>(count));
        hash.add(bytes);
        if (each) {
            if (const int error = each(bytes, offset); error != 0)
                return error;
        }
        offset += static_cast<std::uint64_t>(count);
    }
}

// Where the copy is written: unnamed until it is linked into the folder, or,
// where the system cannot, under a name of its own made exclusively.
struct Partial {
    FileDescriptor file;
    std::string name; // empty for an unnamed file
};

int openPartial(const std::string& folder, Partial& partial, const FileIo& io)
{
    // An unnamed file is named through /proc, which must be there.
    if (::access("/proc/self/fd", X_OK) == 0) {
        partial.file.reset(io.open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (partial.file.get() >= 0)
            return 0;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
    }
    std::random_device seed;
    std::mt19937 random(seed());
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = std::string(kPartial) + std::to_string(::getpid()) + "-";
        for (int i = 0; i < 8; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        const std::string path = folder + "/" + name;
        partial.file.reset(io.open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (partial.file.get() >= 0) {
            partial.name = name;
            // Held while it is written, so that no other save takes it for a leftover.
            ::flock(partial.file.get(), LOCK_EX | LOCK_NB);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Gives the partial copy the name `name` in the folder, unless a file has it.
int namePartial(int folder, const Partial& partial, const std::string& name)
{
    if (partial.name.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(partial.file.get());
        if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        return errno;
    }
    if (::renameat2(folder, partial.name.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

} // namespace

std::string defaultBackupFolder()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return std::string(data) + "/tovik/backups";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.local/share/tovik/backups";
    return {};
}

BackupStore::BackupStore(std::string folder, BackupLimits limits)
    : m_folder(std::move(folder)), m_limits(limits), m_user(::geteuid()), m_clock(systemClock)
{
}

BackupStore& BackupStore::forUser(uid_t user)
{
    m_user = user;
    return *this;
}

BackupStore& BackupStore::withClock(Clock clock)
{
    m_clock = clock;
    return *this;
}

Outcome BackupStore::check() const
{
    FileDescriptor folder(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return {};
    if (const BackupTrouble trouble = troubleOf(folder.get(), m_user); trouble != BackupTrouble::None) {
        Outcome outcome = failure(Problem::CannotBackUp, m_folder);
        outcome.backupFolder = m_folder;
        outcome.backupTrouble = trouble;
        return outcome;
    }
    return {};
}

Outcome BackupStore::keep(const std::string& path, int fd, const FileIo& io) const
{
    const auto cannot = [&](int error, BackupTrouble trouble = BackupTrouble::None) {
        Outcome outcome = failure(Problem::CannotBackUp, path, error);
        outcome.backupFolder = m_folder;
        outcome.backupTrouble = trouble;
        return outcome;
    };
    if (m_folder.empty())
        return cannot(ENOENT);
    // Decided before anything is copied: a copy that the limits cannot keep
    // would be made only to go at once.
    struct stat source {};
    if (::fstat(fd, &source) != 0)
        return cannot(errno);
    if (static_cast<std::uint64_t>(source.st_size) > m_limits.totalBytes) {
        Outcome outcome = cannot(0, BackupTrouble::TooLargeToKeep);
        outcome.fileSize = static_cast<std::uint64_t>(source.st_size);
        outcome.backupLimit = m_limits.totalBytes;
        return outcome;
    }
    if (const int error = makeFolder(m_folder); error != 0)
        return cannot(error);
    FileDescriptor folder(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return cannot(errno);
    if (const BackupTrouble trouble = troubleOf(folder.get(), m_user); trouble != BackupTrouble::None)
        return cannot(0, trouble);
    removeLeftovers(folder.get(), m_user);

    Partial copy;
    if (const int error = openPartial(m_folder, copy, io); error != 0)
        return cannot(error);
    const auto fail = [&](int error, BackupTrouble trouble = BackupTrouble::None) {
        if (!copy.name.empty())
            ::unlinkat(folder.get(), copy.name.c_str(), 0);
        copy.file.close();
        return cannot(error, trouble);
    };
    BytesHash read;
    const int readError = readInto(fd, read, io, [&](std::span<const std::uint8_t> bytes, std::uint64_t offset) {
        return writeAll(copy.file.get(), bytes, offset, io).error;
    });
    if (readError != 0)
        return fail(readError);
    if (io.fsync(copy.file.get()) != 0)
        return fail(errno);
    // What the disk holds now is what is named: checked against what was read.
    BytesHash written;
    if (const int error = readInto(copy.file.get(), written, io); error != 0)
        return fail(error);
    if (written != read)
        return fail(0, BackupTrouble::CopyDiffers);

    // Named after every copy in the folder; two of one file in one
    // millisecond, or two saves that counted alike, take the next number.
    std::uint64_t sequence = 0;
    for (const Entry& entry : entriesIn(folder.get()))
        sequence = std::max(sequence, entry.sequence);
    const std::string full = fullPath(path);
    const std::string stem = nameOf(full) + "." + hashOf(full) + ".";
    std::string made;
    for (int attempt = 0;; ++attempt) {
        char number[kSequenceDigits + 1];
        std::snprintf(number, sizeof number, "%010llu", static_cast<unsigned long long>(sequence + 1 + attempt));
        made = stem + number + "." + timeText(m_clock());
        const int error = namePartial(folder.get(), copy, made);
        if (error == 0)
            break;
        if (error != EEXIST || attempt == 1000)
            return fail(error);
    }
    copy.name.clear(); // it is the copy now
    if (const int error = copy.file.close(); error != 0)
        return cannot(error);
    if (io.fsync(folder.get()) != 0)
        return cannot(errno);
    prune(folder.get(), made);
    return {};
}

std::vector<Backup> BackupStore::list(const std::string& path) const
{
    FileDescriptor folder(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return {};
    const std::string hash = hashOf(fullPath(path));
    std::vector<Entry> entries = entriesIn(folder.get());
    std::sort(entries.begin(), entries.end(), newerFirst);
    std::vector<Backup> backups;
    for (const Entry& entry : entries) {
        if (entry.hash == hash && entry.owner == m_user)
            backups.push_back({m_folder + "/" + entry.name, entry.madeAt, entry.size, entry.sequence});
    }
    return backups;
}

Outcome BackupStore::trust(const std::string& backup, int fd) const
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return failure(Problem::CannotOpen, backup, errno);
    if (status.st_uid != m_user) {
        Outcome outcome = failure(Problem::CannotBackUp, backup);
        outcome.backupFolder = m_folder;
        outcome.backupTrouble = BackupTrouble::CopyNotYours;
        return outcome;
    }
    return {};
}

void BackupStore::prune(int folder, const std::string& made) const
{
    std::vector<Entry> entries = entriesIn(folder);
    // The copy just made first, whatever the others' numbers, then the
    // newest made: each file's first copies stay, then the newest of all
    // while they fit in the total.
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if ((a.name == made) != (b.name == made))
            return a.name == made;
        return newerFirst(a, b);
    });
    std::map<std::string, std::size_t> perFile;
    std::uint64_t total = 0;
    for (const Entry& entry : entries) {
        if (entry.owner != m_user)
            continue;
        const bool keep = entry.name == made
            || (++perFile[entry.hash] <= m_limits.perFile && total + entry.size <= m_limits.totalBytes);
        if (entry.name == made)
            ++perFile[entry.hash];
        if (keep)
            total += entry.size;
        else
            ::unlinkat(folder, entry.name.c_str(), 0);
    }
}

} // namespace tovik
