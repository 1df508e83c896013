// The one fake file layer of the tests: the system's own calls, but any of
// them can fail on purpose, writes can go one byte at a time, and another
// program can act after any call.
#pragma once

#include "filesystem/FileIo.h"

#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>

namespace tovik::test {

enum class FileCall {
    Open,
    Read,
    Write,
    Sync,
    Rename, // the commit of a replacement: a rename or an exchange
    Lock,
    Pause, // a wait before trying again what another program holds
};

class FakeFileIo final : public FileIo {
public:
    // The nth call of its kind (counting from 1) fails with `error`; with
    // `andAfter`, every later one too. 0: none fails.
    struct Failure {
        int nth = 0;
        int error = EIO;
        bool andAfter = false;

        bool failsAt(int count) const { return nth != 0 && (count == nth || (andAfter && count > nth)); }
    };
    Failure failOpen;
    Failure failRead;
    Failure failWrite;
    Failure failSync;
    Failure failRename; // a rename or an exchange
    Failure failLock;
    bool noExchange = false; // exchanges fail with EINVAL, as on file systems without them
    // The system's answer to an open for writing of a file its user may not
    // write, whoever runs the test: EACCES for this path.
    std::string deniesWriting;
    bool oneByteAtATime = false; // each write writes one byte at most
    bool skipSync = false;       // a sync does nothing and succeeds: for fuzzing, where speed matters
    bool instantPauses = false;  // a pause returns at once, counted as if it had waited
    // Opens with O_TMPFILE fail with EOPNOTSUPP, as on file systems that cannot make unnamed files.
    bool noUnnamedFiles = false;
    // What another program does after each call that did not fail.
    std::function<void(FileCall call, int fd)> afterCall;
    // What another program does just before each open, at the path opened.
    std::function<void(const char* path, int flags)> beforeOpen;

    // How many calls of each kind were made, and the bytes read and written.
    mutable int opens = 0;
    mutable int reads = 0;
    mutable int writes = 0;
    mutable int syncs = 0;
    mutable int renames = 0; // renames and exchanges
    mutable int locks = 0;
    mutable int pauses = 0;
    mutable int pausedMilliseconds = 0;
    mutable std::size_t bytesRead = 0;
    mutable std::size_t bytesWritten = 0;

    int open(const char* path, int flags, mode_t mode = 0) const override;
    ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) const override;
    ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) const override;
    int fsync(int fd) const override;
    int rename(const char* from, const char* to) const override;
    int exchange(const char* from, const char* to) const override;
    int lock(int fd) const override;
    void pause(int milliseconds) const override;

private:
    void after(FileCall call, int fd) const
    {
        if (afterCall)
            afterCall(call, fd);
    }
};

} // namespace tovik::test
