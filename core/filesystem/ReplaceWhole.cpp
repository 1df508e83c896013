#include "ReplaceWhole.h"

#include "FileDescriptor.h"
#include "PatchInPlace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

namespace tovik {

namespace {

struct Place {
    std::string folder; // ends with '/'
    std::string base;
};

Place placeOf(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

// ".NAME.tovik-" + the writer's process id + "-"
std::string newFilePrefix(const Place& place, pid_t pid)
{
    return "." + place.base + ".tovik-" + std::to_string(pid) + "-";
}

// A name for the new file beside the target that no other file has: hidden,
// and telling whose it is should it ever be left behind.
int createBeside(const Place& place, std::string& name, const FileIo& io)
{
    std::random_device seed;
    std::mt19937 random(seed());
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string prefix = place.folder + newFilePrefix(place, ::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 8; ++i)
            suffix += kLetters[random() % (sizeof kLetters - 1)];
        name = prefix + suffix;
        const int fd = io.open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The process id in a name of the new files' pattern for this target, or 0.
pid_t writerOf(std::string_view name, const Place& place)
{
    const std::string start = "." + place.base + ".tovik-";
    if (name.substr(0, start.size()) != start)
        return 0;
    name.remove_prefix(start.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || name.size() - dash - 1 != 8)
        return 0;
    pid_t pid = 0;
    for (const char digit : name.substr(0, dash)) {
        if (digit < '0' || digit > '9')
            return 0;
        pid = pid * 10 + (digit - '0');
    }
    return pid;
}

// Removes the new files that saves of this target left when they were
// killed: those of the pattern, of this user, whose process is gone. The
// caller holds the target's lock, so no other save of it is under way.
void removeLeftovers(const Place& place)
{
    DIR* folder = ::opendir(place.folder.c_str());
    if (!folder)
        return; // a folder that may be written but not read: nothing to find
    while (const dirent* entry = ::readdir(folder)) {
        const pid_t pid = writerOf(entry->d_name, place);
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat status {};
        if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
            && status.st_uid == ::geteuid())
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

// Attributes that only the system or root may set: a save goes on without them.
bool mayBeLeftOut(std::string_view name, int error)
{
    const bool privileged = name.starts_with("security.") || name.starts_with("trusted.");
    return privileged && (error == EPERM || error == EACCES || error == ENOTSUP);
}

// Copies the old file's extended attributes, its access lists among them,
// to the new one; 0 or the errno that stopped it.
int copyAttributes(int from, int to)
{
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP ? 0 : errno;
    std::vector<char> names(static_cast<std::size_t>(size));
    size = ::flistxattr(from, names.data(), names.size());
    if (size < 0)
        return errno;
    std::vector<char> value;
    for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
        const std::string_view name(names.data() + at);
        at += name.size() + 1;
        const std::string key(name);
        const ssize_t length = ::fgetxattr(from, key.c_str(), nullptr, 0);
        if (length < 0) {
            if (mayBeLeftOut(name, errno))
                continue;
            return errno;
        }
        value.resize(static_cast<std::size_t>(length));
        const ssize_t read = ::fgetxattr(from, key.c_str(), value.data(), value.size());
        if (read < 0)
            return errno;
        if (::fsetxattr(to, key.c_str(), value.data(), static_cast<std::size_t>(read), 0) != 0
            && !mayBeLeftOut(name, errno))
            return errno;
    }
    return 0;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

} // namespace

Replacement replaceWhole(const std::string& path, std::span<const std::uint8_t> bytes, const FileIo& io, int checked)
{
    Replacement result;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        result.outcome = failure(Problem::CannotOpen, path, errno);
        return result;
    }
    const std::string target = resolved;
    const Place place = placeOf(target);
    struct stat old {};
    if ((checked >= 0 ? ::fstat(checked, &old) : ::stat(target.c_str(), &old)) != 0) {
        result.outcome = failure(Problem::CannotOpen, path, errno);
        return result;
    }
    if (old.st_nlink > 1) {
        result.outcome = failure(Problem::SeveralNames, path);
        return result;
    }
    removeLeftovers(place);

    std::string name;
    FileDescriptor file(createBeside(place, name, io));
    if (file.get() < 0) {
        result.outcome = failure(Problem::CannotWrite, path, errno);
        return result;
    }
    bool nameIsOurs = true; // `name` names the new file, to be removed on failure
    const auto fail = [&](Problem problem, int error) {
        file.close();
        if (nameIsOurs)
            ::unlink(name.c_str());
        result.outcome = failure(problem, path, error);
        return result;
    };
    // The owner first: a change of owner clears the set-group-ID bit that the
    // mode then sets again. Root may give the file to anyone; others keep it
    // only where it is theirs already, or a group of theirs.
    if (::fchown(file.get(), old.st_uid, old.st_gid) != 0 && (::geteuid() == 0 || errno != EPERM))
        return fail(Problem::CannotWrite, errno);
    if (::fchmod(file.get(), old.st_mode & 07777) != 0)
        return fail(Problem::CannotWrite, errno);
    const int from = checked >= 0 ? checked : ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const int copied = from >= 0 ? copyAttributes(from, file.get()) : errno;
    if (checked < 0 && from >= 0)
        ::close(from);
    if (copied != 0)
        return fail(Problem::CannotWrite, copied);
    if (const WriteOutcome written = writeAll(file.get(), bytes, 0, io); written.error != 0)
        return fail(Problem::CannotWrite, written.error);
    if (io.fsync(file.get()) != 0)
        return fail(Problem::CannotSync, errno);
    struct stat made {};
    if (::fstat(file.get(), &made) != 0)
        return fail(Problem::CannotWrite, errno);
    if (const int error = file.close(); error != 0)
        return fail(Problem::CannotWrite, error);

    // The commit. After the exchange, `name` names what the path named: the
    // old file, to be removed, or another program's, to be put back.
    if (io.exchange(name.c_str(), target.c_str()) == 0) {
        nameIsOurs = false;
        struct stat tookPlaceOf {};
        if (::lstat(name.c_str(), &tookPlaceOf) != 0 || !sameFile(tookPlaceOf, old)) {
            if (io.exchange(name.c_str(), target.c_str()) != 0) {
                result.replaced = true;
                result.device = made.st_dev;
                result.inode = made.st_ino;
                result.outcome = failure(Problem::ReplacedDuringSave, path, errno);
                result.outcome.fileMayHaveChanged = true;
                return result;
            }
            nameIsOurs = true;
            return fail(Problem::ReplacedDuringSave, 0);
        }
        ::unlink(name.c_str());
    } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
        struct stat atPath {};
        if (::stat(target.c_str(), &atPath) != 0 || !sameFile(atPath, old))
            return fail(Problem::ReplacedDuringSave, 0);
        if (io.rename(name.c_str(), target.c_str()) != 0)
            return fail(Problem::CannotWrite, errno);
    } else {
        return fail(Problem::CannotWrite, errno);
    }

    result.replaced = true;
    result.device = made.st_dev;
    result.inode = made.st_ino;
    // The swap reaches the disk with the folder. A folder that may be written
    // but not read cannot be opened to be synced: its whole file system is.
    FileDescriptor directory(io.open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const bool synced = directory.get() >= 0 ? io.fsync(directory.get()) == 0
                                             : errno == EACCES && checked >= 0 && ::syncfs(checked) == 0;
    if (!synced) {
        result.outcome = failure(Problem::CannotSync, path, errno);
        result.outcome.fileMayHaveChanged = true;
    }
    return result;
}

} // namespace tovik
