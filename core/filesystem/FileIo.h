// The file calls that loading and saving make, behind one interface, so that
// tests can make any of them fail, or do something else first, on purpose.
// Each call is the system's own, with its return value and errno.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace tovik {

class FileIo {
public:
    virtual ~FileIo() = default;

    virtual int open(const char* path, int flags, mode_t mode = 0) const;
    virtual ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) const;
    virtual ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) const;
    virtual int fsync(int fd) const;
    virtual int rename(const char* from, const char* to) const;
    // Swaps what the two names name, in one step (renameat2 with
    // RENAME_EXCHANGE); fails with EINVAL on file systems that cannot.
    virtual int exchange(const char* from, const char* to) const;
    // Waits for the exclusive advisory lock on an open file (flock), which
    // every save of Tovik's holds from its check to its commit.
    virtual int lock(int fd) const;
    // Waits before trying again what another program holds.
    virtual void pause(int milliseconds) const;
};

// The system's calls, unchanged.
const FileIo& systemFileIo();

} // namespace tovik
