// Writing a save into the file in place: only the bytes that change, stretch
// by stretch, each stretch synced before the next is touched; the size
// checked before each write, so that a file that another program shortens is
// never made longer again; and what was written put back on a failure.
#pragma once

#include "FileIo.h"
#include "FileKind.h"
#include "Outcome.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tovik {

class Patcher {
public:
    // `before` is the image as the file held it when it was read, of a file
    // of `fileSize` bytes; `after` the image's bytes after the save.
    Patcher(int fd, const std::string& path, const Image& before, const std::vector<std::uint8_t>& after,
            std::uint64_t fileSize, const FileIo& io);

    // Writes the bytes of each stretch that differ (all of them, with
    // `rewriteAll`), then syncs; stops at the first failure: SizeChanged,
    // CannotWrite or CannotSync. A save that writes nothing still syncs.
    Outcome write(std::span<const Stretch> stretches, bool rewriteAll);

    // Puts back what was written, the last stretch first and synced before
    // the stretch before it, so that a copy that was whole stays whole.
    void putBack();

    bool wroteAny() const { return !m_written.empty(); }
    // A sync failed after bytes were written: they may never reach the disk.
    bool unsynced() const { return m_unsynced; }
    // What the image's stretch of the file holds now, as far as the save knows.
    const std::vector<std::uint8_t>& onFile() const { return m_onFile; }

private:
    struct Written {
        Stretch bytes;
        std::size_t stretch; // which of the stretches it belongs to
    };

    bool sizeUnchanged() const;
    std::uint64_t fileOffsetOf(std::size_t index) const { return m_before.fileOffset + index; }

    int m_fd;
    const std::string& m_path;
    const Image& m_before;
    const std::vector<std::uint8_t>& m_after;
    std::uint64_t m_fileSize;
    const FileIo& m_io;
    std::vector<std::uint8_t> m_onFile;
    std::vector<Written> m_written;
    bool m_unsynced = false;
};

// The file's size now, or nothing when it cannot be told.
std::optional<std::uint64_t> currentSize(int fd);

// Writes `bytes` at `offset`, carrying on after short writes; returns how
// many were written, and the errno that stopped it, or 0.
struct WriteOutcome {
    int error = 0;
    std::size_t done = 0;
};
WriteOutcome writeAll(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset, const FileIo& io);

// Reads bytes.size() bytes at `offset`, carrying on after short reads.
Outcome readAll(int fd, const std::string& path, std::span<std::uint8_t> bytes, std::uint64_t offset, const FileIo& io);

} // namespace tovik
