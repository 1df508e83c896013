// Writing a save into the file in place: each stretch's changed bytes in
// one write, from the first that changes to the last (those between are
// written with their own values), so that a save killed between two writes
// leaves whole stretches; each stretch synced before the next is touched;
// the size checked before each write, so that a file that another program
// shortens is never made longer again; and what was written put back on a
// failure.
#pragma once

#include "FileIo.h"
#include "Outcome.h"
#include "Stretch.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tovik {

class Patcher {
public:
    // `after` is the image's bytes after the save, for the image at
    // `fileOffset` in a file of `fileSize` bytes; the save owns `stretches`
    // of it, which held `before` (the stretches' bytes, one after the other)
    // when the file was read.
    Patcher(int fd, const std::string& path, std::uint64_t fileOffset, std::span<const Stretch> stretches,
            const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after, std::uint64_t fileSize,
            const FileIo& io);

    // Writes each stretch's span of changed bytes (all of it, with
    // `rewriteAll`), then syncs; stops at the first failure: SizeChanged,
    // CannotWrite or CannotSync. A save that writes nothing still syncs.
    Outcome write(bool rewriteAll);

    // Reads the stretches back: ChangedDuringSave when the file does not hold
    // what was written, or the read's failure.
    Outcome readBack() const;

    // Puts back what was written, the last stretch first and synced before
    // the stretch before it, so that a copy that was whole stays whole.
    void putBack();

    bool wroteAny() const { return !m_written.empty(); }
    // Whether some byte of the stretches differs from before, as far as the
    // save knows: bytes it wrote and could not put back.
    bool leftChanges() const;
    // A sync failed after bytes were written: they may never reach the disk.
    bool unsynced() const { return m_unsynced; }
    // The image as the file holds it now, as far as the save knows.
    std::vector<std::uint8_t> onFile() const;

private:
    // A write that reached the file: `bytes` of the image, from `after` or
    // put back from `before`.
    struct Written {
        Stretch bytes;
        std::size_t stretch; // which of the stretches it belongs to
        bool putBack;
    };

    bool sizeUnchanged() const;
    std::uint64_t fileOffsetOf(std::size_t index) const { return m_fileOffset + index; }
    // What the file held at image index `at`, in stretch `stretch`.
    const std::uint8_t* before(std::size_t stretch, std::size_t at) const
    {
        return m_before.data() + m_beforeAt[stretch] + (at - m_stretches[stretch].first);
    }
    std::vector<std::uint8_t> withWrites(std::vector<std::uint8_t> image) const;

    int m_fd;
    const std::string& m_path;
    std::uint64_t m_fileOffset;
    std::span<const Stretch> m_stretches;
    const std::vector<std::uint8_t>& m_before;
    std::vector<std::size_t> m_beforeAt; // where each stretch's bytes start in m_before
    const std::vector<std::uint8_t>& m_after;
    std::uint64_t m_fileSize;
    const FileIo& m_io;
    std::vector<Written> m_written; // in the order they were made, put back ones too
    std::size_t m_saveWrites = 0;   // how many of m_written the save made, before any putting back
    bool m_unsynced = false;
};

// The bytes of `stretches` of `image`, one after the other.
std::vector<std::uint8_t> bytesOf(const std::vector<std::uint8_t>& image, std::span<const Stretch> stretches);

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
