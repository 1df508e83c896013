/*
 * Passes each of FileIo's calls straight to the system; only lock and pause retry after an
 * interruption (EINTR). systemFileIo hands out one shared instance of these unchanged calls.
 */
#include "FileIo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tovik {

int FileIo::open(const char* path, int flags, mode_t mode) const { return ::open(path, flags, mode); }

ssize_t FileIo::pread(int fd, void* buffer, std::size_t count, off_t offset) const
{
    return ::pread(fd, buffer, count, offset);
}

ssize_t FileIo::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) const
{
    return ::pwrite(fd, buffer, count, offset);
}

int FileIo::fsync(int fd) const { return ::fsync(fd); }

int FileIo::rename(const char* from, const char* to) const { return std::rename(from, to); }

int FileIo::exchange(const char* from, const char* to) const
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);
}

int FileIo::lock(int fd) const
{
    int result = 0;
    do
        result = ::flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    return result;
}

void FileIo::pause(int milliseconds) const
{
    // Splits the wait into seconds and nanoseconds: 1500 milliseconds gives {1, 500000000}.
    struct timespec wait {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // nanosleep writes the time still left back into wait, so an interrupted pause sleeps only the
    // remainder, not the whole wait again.
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

const FileIo& systemFileIo()
{
    static const FileIo io;
    return io;
}

} // namespace tovik
