/*
 * Writes a save's changed bytes into a file in place, reads them back and puts them back. Patcher
 * works from two images: m_after is the whole image after the save, and m_before holds only the
 * stretches' bytes, packed end to end, with m_beforeAt mapping image indexes into it. write
 * records in m_written each write that reaches the file and sets m_saveWrites to their count.
 * putBack undoes that many, appending its own writes to the same list. onFile and leftChanges
 * replay that list over the before bytes to tell what the file holds.
 */
#include "PatchInPlace.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace tovik {

std::optional<std::uint64_t> currentSize(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

WriteOutcome writeAll(int fd, std::span<const std::uint8_t> bytes, std::uint64_t offset, const FileIo& io)
{
    WriteOutcome outcome;
    while (outcome.done < bytes.size()) {
        const ssize_t count = io.pwrite(fd, bytes.data() + outcome.done, bytes.size() - outcome.done,
                                        static_cast<off_t>(offset + outcome.done));
        // An interrupted write is tried again from the same point.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // A write of zero bytes sets no errno, so it is reported as EIO; done keeps the count
            // written before it.
            outcome.error = count < 0 ? errno : EIO;
            break;
        }
        outcome.done += static_cast<std::size_t>(count);
    }
    return outcome;
}

Outcome readAll(int fd, const std::string& path, std::span<std::uint8_t> bytes, std::uint64_t offset, const FileIo& io)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = io.pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return failure(Problem::CannotRead, path, errno);
        // Reaching the end before all bytes are read means the file is shorter than when it was
        // read.
        if (count == 0)
            return failure(Problem::SizeChanged, path);
        done += static_cast<std::size_t>(count);
    }
    return {};
}

std::vector<std::uint8_t> bytesOf(const std::vector<std::uint8_t>& image, std::span<const Stretch> stretches)
{
    std::vector<std::uint8_t> bytes;
    for (const Stretch& stretch : stretches) {
        // The bytes go one after the other in the order of the stretches, the layout that m_before
        // and m_beforeAt expect.
        const auto first = image.begin() + static_cast<std::ptrdiff_t>(stretch.first);
        bytes.insert(bytes.end(), first, first + static_cast<std::ptrdiff_t>(stretch.size));
    }
    return bytes;
}

Patcher::Patcher(int fd, const std::string& path, std::uint64_t fileOffset, std::span<const Stretch> stretches,
                 const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                 std::uint64_t fileSize, const FileIo& io)
    : m_fd(fd)
    , m_path(path)
    , m_fileOffset(fileOffset)
    , m_stretches(stretches)
    , m_before(before)
    , m_after(after)
    , m_fileSize(fileSize)
    , m_io(io)
{
    // Running offsets into m_before: for stretches of 4 and 10 bytes, m_beforeAt is {0, 4}.
    std::size_t at = 0;
    for (const Stretch& stretch : stretches) {
        m_beforeAt.push_back(at);
        at += stretch.size;
    }
}

// When fstat fails there is no size, which never equals m_fileSize, so write treats it as a change
// of size.
bool Patcher::sizeUnchanged() const { return currentSize(m_fd) == m_fileSize; }

Outcome Patcher::write(bool rewriteAll)
{
    for (std::size_t stretch = 0; stretch < m_stretches.size(); ++stretch) {
        // The span from the first byte that changes to the last.
        std::size_t first = m_stretches[stretch].first;
        std::size_t end = first + m_stretches[stretch].size;
        if (!rewriteAll) {
            // Trims unchanged bytes from both ends only. In a stretch over 100..109 where just 103
            // and 106 differ, the span 103..106 (four bytes) is written.
            const auto differs = [&](std::size_t at) { return m_after[at] != *before(stretch, at); };
            while (first < end && !differs(first))
                ++first;
            while (end > first && !differs(end - 1))
                --end;
        }
        // A stretch with no changed byte gets neither a write nor a sync.
        if (first == end)
            continue;
        // One write, unless the system writes less: then the rest, each
        // time into a file of the size it had.
        for (std::size_t at = first; at < end;) {
            // Checked before every write, short ones included, so a file that another program
            // shortened is never written past its new end.
            if (!sizeUnchanged())
                return failure(Problem::SizeChanged, m_path);
            const ssize_t count = m_io.pwrite(m_fd, m_after.data() + at, end - at, static_cast<off_t>(fileOffsetOf(at)));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return failure(Problem::CannotWrite, m_path, count < 0 ? errno : EIO);
            // Each write that reaches the file is recorded, short ones too, so putBack and onFile
            // know exactly which bytes changed.
            m_written.push_back({{at, static_cast<std::size_t>(count)}, stretch, false});
            m_saveWrites = m_written.size();
            at += static_cast<std::size_t>(count);
        }
        if (m_io.fsync(m_fd) != 0) {
            m_unsynced = true;
            return failure(Problem::CannotSync, m_path, errno);
        }
    }
    // A save that changes no byte still syncs, for what an earlier write may
    // have left unsynced.
    if (m_written.empty() && m_io.fsync(m_fd) != 0)
        return failure(Problem::CannotSync, m_path, errno);
    return {};
}

Outcome Patcher::readBack() const
{
    std::vector<std::uint8_t> onDisk;
    for (const Stretch& stretch : m_stretches) {
        // The whole stretch is compared, not only the span written, so a change by another program
        // anywhere in it is caught.
        onDisk.resize(stretch.size);
        if (Outcome read = readAll(m_fd, m_path, onDisk, fileOffsetOf(stretch.first), m_io); !read.ok())
            return read;
        if (!std::equal(onDisk.begin(), onDisk.end(), m_after.begin() + static_cast<std::ptrdiff_t>(stretch.first)))
            return failure(Problem::ChangedDuringSave, m_path);
    }
    return {};
}

std::vector<std::uint8_t> Patcher::withWrites(std::vector<std::uint8_t> image) const
{
    for (const Written& written : m_written) {
        // Entries are replayed in order, so a put-back write lands over the save's write that it
        // undid.
        const std::uint8_t* from = written.putBack ? before(written.stretch, written.bytes.first)
                                                   : m_after.data() + written.bytes.first;
        std::copy_n(from, written.bytes.size, image.begin() + static_cast<std::ptrdiff_t>(written.bytes.first));
    }
    return image;
}

std::vector<std::uint8_t> Patcher::onFile() const
{
    // Bytes outside the stretches are taken from m_after; each stretch starts from its before
    // bytes and then gets the recorded writes.
    std::vector<std::uint8_t> image = m_after;
    for (std::size_t stretch = 0; stretch < m_stretches.size(); ++stretch)
        std::copy_n(before(stretch, m_stretches[stretch].first), m_stretches[stretch].size,
                    image.begin() + static_cast<std::ptrdiff_t>(m_stretches[stretch].first));
    return withWrites(std::move(image));
}

bool Patcher::leftChanges() const
{
    const std::vector<std::uint8_t> image = onFile();
    for (std::size_t stretch = 0; stretch < m_stretches.size(); ++stretch) {
        const auto first = image.begin() + static_cast<std::ptrdiff_t>(m_stretches[stretch].first);
        if (!std::equal(first, first + static_cast<std::ptrdiff_t>(m_stretches[stretch].size), before(stretch, m_stretches[stretch].first)))
            return true;
    }
    return false;
}

void Patcher::putBack()
{
    // Undoes the save's writes backwards, one stretch's run at a time. With writes to stretches 0,
    // 0, 1, it restores stretch 1's write and syncs, then stretch 0's two writes in reverse order
    // and syncs again.
    std::size_t end = m_saveWrites;
    while (end > 0) {
        const std::size_t stretch = m_written[end - 1].stretch;
        std::size_t first = end;
        while (first > 0 && m_written[first - 1].stretch == stretch)
            --first;
        for (std::size_t i = end; i-- > first;) {
            // Only bytes inside the file as it is now: if another program
            // shortened it, putting back past its end would make it longer.
            const Stretch bytes = m_written[i].bytes;
            const std::optional<std::uint64_t> size = currentSize(m_fd);
            // A size that cannot be told also skips the write.
            if (!size || fileOffsetOf(bytes.first) + bytes.size > *size)
                continue;
            const std::span<const std::uint8_t> original(before(stretch, bytes.first), bytes.size);
            const WriteOutcome outcome = writeAll(m_fd, original, fileOffsetOf(bytes.first), m_io);
            // A partial put-back is recorded too, so onFile shows the bytes restored and
            // leftChanges those that were not.
            if (outcome.done > 0)
                m_written.push_back({{bytes.first, outcome.done}, stretch, true});
        }
        // A failed sync does not stop the other stretches from being put back; it is only noted in
        // m_unsynced.
        if (m_io.fsync(m_fd) != 0)
            m_unsynced = true;
        end = first;
    }
}

} // namespace tovik
