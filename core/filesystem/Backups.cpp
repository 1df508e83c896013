#include "Backups.h"

#include "FileDescriptor.h"
#include "PatchInPlace.h"

#include <dirent.h>
#include <fcntl.h>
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
#include <map>
#include <optional>
#include <string_view>

namespace tovik {

namespace {

constexpr std::string_view kPartial = ".partial-";

// The stem that every copy of the file `path` names starts with: its name and
// a hash of its full path (FNV-1a), which tells files of one name apart.
std::string stemOf(const std::string& path)
{
    char resolved[PATH_MAX];
    const std::string full = ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const unsigned char byte : full) {
        hash ^= byte;
        hash *= 0x100000001B3ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return full.substr(full.rfind('/') + 1) + "." + hex + ".";
}

std::string timeText(std::int64_t milliseconds)
{
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm utc {};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(milliseconds % 1000));
    return text;
}

// The time of a copy's name: the part after its last stem's dot.
std::optional<std::int64_t> timeOf(std::string_view text)
{
    // YYYYMMDDTHHMMSS.mmmZ
    if (text.size() != 20 || text[8] != 'T' || text[15] != '.' || text[19] != 'Z')
        return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto year = number(0, 4), month = number(4, 2), day = number(6, 2), hour = number(9, 2),
               minute = number(11, 2), second = number(13, 2), milli = number(16, 3);
    if (!year || !month || !day || !hour || !minute || !second || !milli)
        return std::nullopt;
    std::tm utc {};
    utc.tm_year = *year - 1900;
    utc.tm_mon = *month - 1;
    utc.tm_mday = *day;
    utc.tm_hour = *hour;
    utc.tm_min = *minute;
    utc.tm_sec = *second;
    return static_cast<std::int64_t>(::timegm(&utc)) * 1000 + *milli;
}

// A copy in the folder: its stem (which file), time and size.
struct Entry {
    std::string name;
    std::string stem;
    std::int64_t madeAt = 0;
    std::uint64_t size = 0;
};

std::vector<Entry> entriesIn(const std::string& folder)
{
    std::vector<Entry> entries;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return entries;
    while (const dirent* found = ::readdir(directory)) {
        const std::string_view name = found->d_name;
        if (name.size() < 21 || name.starts_with("."))
            continue;
        const std::optional<std::int64_t> madeAt = timeOf(name.substr(name.size() - 20));
        struct stat status {};
        if (!madeAt || ::fstatat(::dirfd(directory), found->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(status.st_mode))
            continue;
        entries.push_back({std::string(name), std::string(name.substr(0, name.size() - 20)), *madeAt,
                           static_cast<std::uint64_t>(status.st_size)});
    }
    ::closedir(directory);
    return entries;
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

std::int64_t now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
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

BackupStore::BackupStore(std::string folder, BackupLimits limits) : m_folder(std::move(folder)), m_limits(limits) {}

Outcome BackupStore::keep(const std::string& path, int fd, const FileIo& io) const
{
    const auto cannot = [&](int error) {
        Outcome outcome = failure(Problem::CannotBackUp, path, error);
        outcome.backupFolder = m_folder;
        return outcome;
    };
    if (m_folder.empty())
        return cannot(ENOENT);
    if (const int error = makeFolder(m_folder); error != 0)
        return cannot(error);

    // The copy is written under a name of its own and renamed when whole, so
    // that a copy killed half-way never passes for one.
    const std::string stem = stemOf(path);
    const std::string partial = m_folder + "/" + std::string(kPartial) + std::to_string(::getpid());
    FileDescriptor copy(io.open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (copy.get() < 0)
        return cannot(errno);
    const auto fail = [&](int error) {
        copy.close();
        ::unlink(partial.c_str());
        return cannot(error);
    };
    std::array<std::uint8_t, 65536> buffer{};
    for (std::uint64_t offset = 0;;) {
        const ssize_t count = io.pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return fail(errno);
        if (count == 0)
            break;
        const std::span<const std::uint8_t> bytes(buffer.data(), static_cast<std::size_t>(count));
        if (const WriteOutcome written = writeAll(copy.get(), bytes, offset, io); written.error != 0)
            return fail(written.error);
        offset += static_cast<std::uint64_t>(count);
    }
    if (io.fsync(copy.get()) != 0)
        return fail(errno);
    if (const int error = copy.close(); error != 0)
        return fail(error);
    // Two copies of one file in one millisecond take the next one.
    for (std::int64_t madeAt = now();; ++madeAt) {
        const std::string name = m_folder + "/" + stem + timeText(madeAt);
        if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
            break;
        if (errno != EEXIST)
            return fail(errno);
    }
    FileDescriptor folder(io.open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || io.fsync(folder.get()) != 0)
        return cannot(errno);
    prune();
    return {};
}

std::vector<Backup> BackupStore::list(const std::string& path) const
{
    const std::string stem = stemOf(path);
    std::vector<Backup> backups;
    for (const Entry& entry : entriesIn(m_folder)) {
        if (entry.stem == stem)
            backups.push_back({m_folder + "/" + entry.name, entry.madeAt, entry.size});
    }
    std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) { return a.madeAt > b.madeAt; });
    return backups;
}

void BackupStore::prune() const
{
    std::vector<Entry> entries = entriesIn(m_folder);
    // Newest first: each file's first copies stay, then the newest of all
    // while they fit in the total.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.madeAt > b.madeAt; });
    std::map<std::string, std::size_t> perFile;
    std::uint64_t total = 0;
    for (const Entry& entry : entries) {
        const bool keep = ++perFile[entry.stem] <= m_limits.perFile && total + entry.size <= m_limits.totalBytes;
        if (keep)
            total += entry.size;
        else
            ::unlink((m_folder + "/" + entry.name).c_str());
    }
}

} // namespace tovik
