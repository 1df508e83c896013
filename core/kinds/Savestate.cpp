/*
 * Reads savestates either through their headers where the file lies or after decoding their
 * container whole, and finds the console's work memory and save block in them. StateBytes gives a
 * header walk its bytes from memory, or through StateFileReader, which serves reads from the
 * file's head or from eight windows it reuses in turn and keeps the first failed read.
 * SavestateKind joins a Container to a StateFormat. For a PatchInPlace container, readImage walks
 * the file as it stands and hands the save block's offset to readInPlay. Otherwise it decodes the
 * container and checks work memory in the decoded bytes, and games() finds it again the same way.
 */
#include "Savestate.h"

#include "Gzip.h"

#include <any>

namespace tovik {

// Offsets count from this part's start. A part backed by the file adds m_first and copies through
// the reader, and a part in memory returns a view that copies nothing.
StatePiece StateBytes::bytes(std::size_t at, std::size_t count) const
{
    if (m_file)
        return StatePiece(m_file->read(m_first + at, count));
    return StatePiece(m_memory.subspan(at, count));
}

StateBytes StateBytes::part(std::size_t at, std::size_t count) const
{
    // A nested part of a file stays backed by the file with its start moved, so a walk into an
    // inner block still reads only what it looks at.
    if (m_file)
        return StateBytes(*m_file, m_first + at, count);
    return StateBytes(m_memory.subspan(at, count));
}

namespace {

// Whether `window`, read from `first` on, holds [at, at + count).
bool windowHolds(std::span<const std::uint8_t> window, std::uint64_t first, std::uint64_t at, std::size_t count)
{
    // The test compares differences rather than at + count, so no sum can overflow. For example, a
    // window of 4096 bytes from 8192 holds at 12000 with count 288: 12000 - 8192 = 3808 ≤ 4096,
    // and 4096 - 3808 = 288 ≥ 288.
    return at >= first && at - first <= window.size() && window.size() - (at - first) >= count;
}

} // namespace

std::vector<std::uint8_t> StateFileReader::read(std::uint64_t at, std::size_t count, Refill refill) const
{
    std::vector<std::uint8_t> bytes(count);
    // Once a read has failed, every later read gives zeros. The walk goes on over them, and its
    // caller checks failure() afterwards.
    if (!m_failure.ok())
        return bytes;
    std::span<const std::uint8_t> window;
    std::uint64_t first = 0;
    // The file's head is tried first, then each kept window.
    if (windowHolds(m_file.head(), 0, at, count)) {
        window = m_file.head();
    } else if (const auto found = std::find_if(m_windows.begin(), m_windows.end(),
                                               [&](const Window& w) { return windowHolds(w.bytes, w.first, at, count); });
               found != m_windows.end()) {
        window = found->bytes;
        first = found->first;
    } else if (refill == Refill::Window && count <= kHeadSize) {
        // Only a read that fits in one window gets a new window. Windows are reused in turn, so
        // the ninth new window replaces the first.
        Window& next = m_windows[m_nextWindow];
        m_nextWindow = (m_nextWindow + 1) % m_windows.size();
        next.first = at;
        // Near the file's end the window is cut to the bytes that are left.
        next.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kHeadSize, m_file.size() - at)));
        // A failed fill clears the window, so that no later read finds stale bytes in it. The
        // failure is kept, and the zeros are returned.
        if (m_failure = m_file.read(at, next.bytes); !m_failure.ok()) {
            next.bytes.clear();
            return bytes;
        }
        window = next.bytes;
        first = at;
    } else {
        // A read too large for a window, or one asked to stand alone, goes straight to the file
        // and is not kept.
        m_failure = m_file.read(at, bytes);
        return bytes;
    }
    std::copy_n(window.begin() + static_cast<std::ptrdiff_t>(at - first), count, bytes.begin());
    return bytes;
}

Outcome Container::decode(const FileReader& file, Image& image) const { return readWholeState(file, image.bytes); }

// image.bytes is the whole file as it was read, so writing those bytes back is the encoding.
std::vector<std::uint8_t> Container::encode(const Image& image) const { return image.bytes; }

Outcome readWholeState(const FileReader& file, std::vector<std::uint8_t>& bytes)
{
    // The size is refused before anything is allocated.
    if (file.size() > kLargestState)
        return damaged(Damage::TooLarge, file.path());
    bytes.resize(file.size());
    return file.read(0, bytes);
}

namespace {

class Uncompressed final : public Container {
public:
    DiskWay diskWay() const override { return DiskWay::PatchInPlace; }

    bool holds(std::span<const std::uint8_t> head, const StateFormat& format) const override
    {
        return format.starts(head);
    }
};

class InGzip final : public Container {
public:
    DiskWay diskWay() const override { return DiskWay::ReplaceWhole; }

    // gzip says nothing of what it holds: the first decoded bytes must bear
    // the state's mark.
    bool holds(std::span<const std::uint8_t> head, const StateFormat& format) const override
    {
        if (!gzip::starts(head))
            return false;
        gzip::Failure failure{};
        // Only the first 64 bytes are decoded. That is kMarkSize, enough for any format's mark, so
        // telling kinds apart costs no whole decode.
        const std::optional<gzip::Decoded> start = gzip::decode(head, 64, failure, true);
        return start && format.starts(start->bytes);
    }

    Outcome decode(const FileReader& file, Image& image) const override
    {
        std::vector<std::uint8_t> stream;
        if (Outcome read = readWholeState(file, stream); !read.ok())
            return read;
        gzip::Failure failure{};
        std::optional<gzip::Decoded> decoded = gzip::decode(stream, kLargestState, failure);
        // A stream that decodes past kLargestState is refused as too large, and any other failure
        // as not decoding.
        if (!decoded)
            return damaged(failure == gzip::Failure::TooLarge ? Damage::TooLarge : Damage::DoesNotDecode, file.path());
        image.bytes = std::move(decoded->bytes);
        // encode() reads this layout back through any_cast, so it must be set together with the
        // bytes.
        image.container = std::move(decoded->layout);
        return {};
    }

    std::vector<std::uint8_t> encode(const Image& image) const override
    {
        return gzip::encode(image.bytes, std::any_cast<const gzip::Layout&>(image.container));
    }
};

} // namespace

const Container& uncompressed()
{
    // There is one instance of each, built on first use and living to the program's end, so kinds
    // can keep references to it.
    static const Uncompressed container;
    return container;
}

const Container& inGzip()
{
    static const InGzip container;
    return container;
}

bool SavestateKind::recognises(std::span<const std::uint8_t> head, std::uint64_t) const
{
    return m_container.holds(head, m_format);
}

std::optional<std::size_t> SavestateKind::workMemory(const StateBytes& state, Damage& damage) const
{
    const std::optional<std::size_t> found = m_format.findWorkMemory(state, damage);
    // The found offset must leave a whole 128 KiB after it, and the first test keeps the
    // subtraction from wrapping. For example, a state of 0x20100 bytes with work memory at 0x200
    // leaves 0x1FF00, which is too short, so the state is refused as NoWorkMemory.
    if (found && (*found > state.size() || state.size() - *found < kWorkMemorySize)) {
        damage = Damage::NoWorkMemory;
        return std::nullopt;
    }
    return found;
}

Outcome SavestateKind::refused(Damage damage, const StateBytes& state, const std::string& path) const
{
    Outcome outcome = damaged(damage, path);
    // The state is asked what it is only when its version is the reason, and only if the format
    // can say.
    if ((damage == Damage::OtherVersion || damage == Damage::NewerVersion) && m_format.origin)
        outcome.origin = m_format.origin(state);
    return outcome;
}

Outcome SavestateKind::readInPlace(const FileReader& file, Image& image) const
{
    if (file.size() > kLargestState)
        return damaged(Damage::TooLarge, file.path());
    // StateBytes taken from this reader point into it, so they must not outlive this call.
    const StateFileReader reader(file);
    Damage damage = Damage::None;
    const std::optional<std::size_t> found = workMemory(reader.state(), damage);
    // A walk over the zeros of a failed read can report any damage, so a failure to read is
    // checked first and reported instead.
    if (!reader.failure().ok())
        return reader.failure();
    if (!found) {
        Outcome outcome = refused(damage, reader.state(), file.path());
        // What the state says of itself is read only now: a failure to read
        // it is a failure of the load.
        return reader.failure().ok() ? outcome : reader.failure();
    }
    // Work memory's start is most often in a window that the walk read.
    const std::vector<std::uint8_t> where =
        reader.read(*found + (kWhereFirst - kWorkMemoryAddress), kWhereSize, StateFileReader::Refill::JustTheseBytes);
    if (!reader.failure().ok())
        return reader.failure();
    // Each console address becomes a file offset: its distance from kWorkMemoryAddress, added to
    // where work memory was found.
    return readInPlay(file, where, *found + (kSaveBlockAddress - kWorkMemoryAddress), kSaveBlockSize, image);
}

Outcome SavestateKind::readImage(const FileReader& file, Image& image) const
{
    if (diskWay() == DiskWay::PatchInPlace)
        return readInPlace(file, image);
    if (Outcome decoded = m_container.decode(file, image); !decoded.ok())
        return decoded;
    Damage damage = Damage::None;
    // The decoded bytes are checked now, so that an image that reads without error always has
    // whole work memory for games().
    if (!workMemory(StateBytes(image.bytes), damage))
        return refused(damage, StateBytes(image.bytes), file.path());
    return {};
}

std::vector<HeldGame> SavestateKind::games(const Image& image) const
{
    if (diskWay() == DiskWay::PatchInPlace)
        return {saveBlockGame(image)};
    Damage damage = Damage::None;
    const std::optional<std::size_t> found = workMemory(StateBytes(image.bytes), damage);
    if (!found)
        return {};
    const std::size_t block = *found + (kSaveBlockAddress - kWorkMemoryAddress);
    // The game number is always 1 here, and the release falls back to Us when markedRelease finds
    // none.
    return {HeldGame{GameNumber{1}, block, inUseMarked(image.bytes, block),
                     image.bytes[*found + (kDungeonInPlayAddress - kWorkMemoryAddress)], {},
                     markedRelease(image.bytes, block).value_or(Release::Us), roomCopiesIn(image.bytes, *found)}};
}

} // namespace tovik
