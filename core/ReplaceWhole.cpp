/*
 * Replaces a file whole. The new bytes go to a hidden file created beside the real target, which
 * takes the old file's permissions (and owner, when running as root), is synced and then renamed
 * over the target, so the target holds either the old bytes or the new. The Replacement reports
 * the new file's device and inode, and whether the rename happened even when a later step failed.
 */
#include "ReplaceWhole.h"

#include "FileDescriptor.h"
#include "PatchInPlace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

namespace tovik {

namespace {

// A name for the new file beside `target` that no other file has: hidden,
// and telling whose it is should it ever be left behind.
int createBeside(const std::string& target, std::string& name, const FileIo& io)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = target.substr(0, slash + 1);
    const std::string base = target.substr(slash + 1);
    std::random_device seed;
    std::mt19937 random(seed());
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // O_EXCL makes a name that another file already has fail with EEXIST, so another random
    // eight-character suffix is tried, up to 100 times.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 8; ++i)
            suffix += kLetters[random() % (sizeof kLetters - 1)];
        name = folder + "." + base + ".tovik-" + suffix;
        const int fd = io.open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

Replacement replaceWhole(const std::string& path, std::span<const std::uint8_t> bytes, const FileIo& io)
{
    Replacement result;
    char resolved[PATH_MAX];
    // Resolving links first makes the rename replace the file a link points to rather than the
    // link itself.
    if (::realpath(path.c_str(), resolved) == nullptr) {
        result.outcome = failure(Problem::CannotOpen, path, errno);
        return result;
    }
    const std::string target = resolved;
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) {
        result.outcome = failure(Problem::CannotOpen, path, errno);
        return result;
    }

    std::string name;
    FileDescriptor file(createBeside(target, name, io));
    if (file.get() < 0) {
        result.outcome = failure(Problem::CannotWrite, path, errno);
        return result;
    }
    const auto fail = [&](Problem problem, int error) {
        file.close();
        ::unlink(name.c_str());
        result.outcome = failure(problem, path, error);
        return result;
    };
    if (::fchmod(file.get(), old.st_mode & 07777) != 0)
        return fail(Problem::CannotWrite, errno);
    // Changing the owner needs root; anyone else leaves the new file owned by themselves.
    if (::geteuid() == 0 && ::fchown(file.get(), old.st_uid, old.st_gid) != 0)
        return fail(Problem::CannotWrite, errno);
    if (const WriteOutcome written = writeAll(file.get(), bytes, 0, io); written.error != 0)
        return fail(Problem::CannotWrite, written.error);
    if (io.fsync(file.get()) != 0)
        return fail(Problem::CannotSync, errno);
    // The new file's device and inode, read before the rename, are what the path names after it.
    struct stat made {};
    if (::fstat(file.get(), &made) != 0)
        return fail(Problem::CannotWrite, errno);
    // A close can report a write error that the sync did not, so it is checked before the rename.
    if (const int error = file.close(); error != 0)
        return fail(Problem::CannotWrite, error);
    if (io.rename(name.c_str(), target.c_str()) != 0)
        return fail(Problem::CannotWrite, errno);

    result.replaced = true;
    result.device = made.st_dev;
    result.inode = made.st_ino;
    // The rename reaches the disk with the folder.
    const std::string folder = target.substr(0, target.rfind('/') + 1);
    FileDescriptor directory(io.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0 || io.fsync(directory.get()) != 0) {
        result.outcome = failure(Problem::CannotSync, path, errno);
        result.outcome.fileMayHaveChanged = true;
    }
    return result;
}

} // namespace tovik
