// The positioned file calls a save makes, gathered so that tests can make
// them fail on purpose. Everything else uses the system's own.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

namespace tovik {

struct FileIo {
    ssize_t (*pread)(int fd, void* buffer, std::size_t count, off_t offset) = ::pread;
    ssize_t (*pwrite)(int fd, const void* buffer, std::size_t count, off_t offset) = ::pwrite;
    int (*fsync)(int fd) = ::fsync;
};

} // namespace tovik
