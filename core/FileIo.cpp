/*
 * Passes each FileIo call unchanged to the system call of the same name, returning its result with
 * errno as that call set it; systemFileIo returns one static instance.
 */
#include "FileIo.h"

#include <fcntl.h>
#include <unistd.h>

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

const FileIo& systemFileIo()
{
    // Built once, on the first call, and shared by every later caller.
    static const FileIo io;
    return io;
}

} // namespace tovik
