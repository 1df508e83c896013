/*
 * Wraps each FileIo call: the call first counts itself, so failed calls are counted too. A Failure
 * that matches that count sets errno and returns -1 without reaching the system or afterCall.
 * Otherwise the real call runs, the bytes it moved are tallied, and afterCall sees the call.
 */
#include "FakeFileIo.h"

#include <fcntl.h>

#include <algorithm>

namespace tovik::test {

int FakeFileIo::open(const char* path, int flags, mode_t mode) const
{
    if (beforeOpen)
        beforeOpen(path, flags);
    // The set failure is checked before the refusals below, so it wins over them.
    if (failOpen.failsAt(++opens)) {
        errno = failOpen.error;
        return -1;
    }
    // On Linux, O_TMPFILE includes the bit of O_DIRECTORY, so the test requires all its bits and
    // lets plain directory opens through.
    if (noUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // Only opens that may write are refused, and an empty deniesWriting refuses none.
    if ((flags & O_ACCMODE) != O_RDONLY && !deniesWriting.empty() && deniesWriting == path) {
        errno = EACCES;
        return -1;
    }
    const int fd = FileIo::open(path, flags, mode);
    // A failed open never reaches afterCall, but reads and writes call it whatever the system
    // returned.
    if (fd >= 0)
        after(FileCall::Open, fd);
    return fd;
}

ssize_t FakeFileIo::pread(int fd, void* buffer, std::size_t count, off_t offset) const
{
    if (failRead.failsAt(++reads)) {
        errno = failRead.error;
        return -1;
    }
    const ssize_t read = FileIo::pread(fd, buffer, count, offset);
    bytesRead += read > 0 ? static_cast<std::size_t>(read) : 0;
    after(FileCall::Read, fd);
    return read;
}

ssize_t FakeFileIo::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) const
{
    if (failWrite.failsAt(++writes)) {
        errno = failWrite.error;
        return -1;
    }
    // With oneByteAtATime, at most one byte goes out per call, so callers get short writes; a
    // write of zero bytes stays zero.
    const ssize_t written = FileIo::pwrite(fd, buffer, oneByteAtATime ? std::min<std::size_t>(count, 1) : count, offset);
    bytesWritten += written > 0 ? static_cast<std::size_t>(written) : 0;
    after(FileCall::Write, fd);
    return written;
}

int FakeFileIo::fsync(int fd) const
{
    if (failSync.failsAt(++syncs)) {
        errno = failSync.error;
        return -1;
    }
    const int result = skipSync ? 0 : FileIo::fsync(fd);
    after(FileCall::Sync, fd);
    return result;
}

int FakeFileIo::rename(const char* from, const char* to) const
{
    if (failRename.failsAt(++renames)) {
        errno = failRename.error;
        return -1;
    }
    const int result = FileIo::rename(from, to);
    after(FileCall::Rename, -1);
    return result;
}

int FakeFileIo::exchange(const char* from, const char* to) const
{
    // Checked before the counter, so an unsupported exchange leaves renames unchanged.
    if (noExchange) {
        errno = EINVAL;
        return -1;
    }
    if (failRename.failsAt(++renames)) {
        errno = failRename.error;
        return -1;
    }
    const int result = FileIo::exchange(from, to);
    after(FileCall::Rename, -1);
    return result;
}

int FakeFileIo::lock(int fd) const
{
    if (failLock.failsAt(++locks)) {
        errno = failLock.error;
        return -1;
    }
    const int result = FileIo::lock(fd);
    // errno is saved around afterCall, so calls made by the hook cannot replace the error that
    // lock reported.
    const int error = errno;
    after(FileCall::Lock, fd);
    errno = error;
    return result;
}

void FakeFileIo::pause(int milliseconds) const
{
    // Counted and summed even with instantPauses, so tests see the waits that were asked for.
    ++pauses;
    pausedMilliseconds += milliseconds;
    if (!instantPauses)
        FileIo::pause(milliseconds);
    after(FileCall::Pause, -1);
}

} // namespace tovik::test
