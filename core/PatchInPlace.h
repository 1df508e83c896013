// Writing a save into the file in place: each stretch's changed bytes in
// one write, from the first that changes to the last (those between are
// written with their own values), so that a save killed between two writes
// leaves whole stretches; each stretch synced before the next is touched;
// the size checked before each write, so that a file that another program
// shortens is never made longer again; and what was written put back on a
// failure.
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

    // Writes each stretch's span of changed bytes (all of it, with
    // `rewriteAll`), then syncs; stops at the first failure: SizeChanged,
    // CannotWrite or CannotSync. A save that writes nothing still syncs.
    Outcome write(std::span<const Stretch> stretches, bool rewriteAll);

    // Reads the stretches back: ChangedDuringSave when the file does not hold
    // what was written, or the read's failure.
    Outcome readBack(std::span<const Stretch> stretches) const;

    // Puts back what was written, the last stretch first and synced before
    // the stretch before it, so that a copy that was whole stays whole.
    void putBack();

    bool wroteAny() const { return !m_written.empty(); }
    // A sync failed after bytes were written: they may never reach the disk.
    bool unsynced() const { return m_unsynced; }
    // What the image's stretch of the file holds now, as far as the save knows.
    std::vector<std::uint8_t> onFile() const;

private:
    // A write that reached the file: `bytes` of `source` at the same place.
    struct Written {
        Stretch bytes;
        std::size_t stretch; // which of the stretches it belongs to
        const std::vector<std::uint8_t>* source;
    };

    bool sizeUnchanged() const;
    std::uint64_t fileOffsetOf(std::size_t index) const { return m_before.fileOffset + index; }

    int m_fd;
    const std::string& m_path;
    const Image& m_before;
    const std::vector<std::uint8_t>& m_after;
    std::uint64_t m_fileSize;
    const FileIo& m_io;
    std::vector<Written> m_written; // in the order they were made, put back ones too
    std::size_t m_saveWrites = 0;   // how many of m_written the save made, before any putting back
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
