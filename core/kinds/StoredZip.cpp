/*
 * Reads and rewrites zip archives whose entries are all stored uncompressed and packed one after
 * another from the file's start, followed by the central directory and the end record. read()
 * finds the end record and refuses anything outside that shape: several disks, the all-ones values
 * that defer to Zip64, encryption, data descriptors, or any other method. It checks that each
 * local header agrees with its central record and that each entry's CRC-32 matches, then records
 * the offsets in an Archive. write() rebuilds the file from the original bytes and that Archive,
 * replacing the data of chosen entries and patching CRCs, sizes and offsets.
 */
#include "StoredZip.h"

#include "FileKind.h"
#include "game/LittleEndian.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tovik::zip {

namespace {

constexpr std::string_view kCentralMark = "PK\x01\x02";
constexpr std::string_view kEndMark = "PK\x05\x06";
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::uint16_t kEncrypted = 1 << 0;
constexpr std::uint16_t kDataDescriptor = 1 << 3;
constexpr std::uint16_t kStored = 0;

// Where the same fields lie in a local header and in a central record.
struct Fields {
    std::size_t flags, method, time, crc, compressedSize, size, nameSize, extraSize;
};
constexpr Fields kLocal{6, 8, 10, 14, 18, 22, 26, 28};
// Central records hold two more bytes before the shared fields than local headers do, so each
// offset here is two higher.
constexpr Fields kCentral{8, 10, 12, 16, 20, 24, 28, 30};
constexpr std::size_t kCentralCommentSize = 32;
constexpr std::size_t kCentralDisk = 34;
constexpr std::size_t kCentralOffset = 42;

std::uint32_t crcOf(std::span<const std::uint8_t> bytes)
{
    // crc32 takes a uInt length, so a larger span is fed to it in pieces of at most that size.
    uLong crc = crc32(0, nullptr, 0);
    for (std::size_t done = 0; done < bytes.size();) {
        const auto part = static_cast<uInt>(std::min<std::size_t>(bytes.size() - done, std::numeric_limits<uInt>::max()));
        crc = crc32(crc, bytes.data() + done, part);
        done += part;
    }
    return static_cast<std::uint32_t>(crc);
}

void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value)
{
    // Writes the low 32 bits of value with the lowest byte first.
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The end record: the last one whose comment reaches the end of the file.
std::optional<std::size_t> findEnd(std::span<const std::uint8_t> file)
{
    if (file.size() < kEndSize)
        return std::nullopt;
    // An end record's comment is at most 0xFFFF bytes, so the search goes no lower than that. For
    // a 100-byte file, it runs from 78 down to 0.
    const std::size_t lowest = file.size() - kEndSize - std::min<std::size_t>(file.size() - kEndSize, 0xFFFF);
    // The search runs from the end down, so the first match it finds is the last mark whose
    // comment length at +20 reaches exactly the file's end.
    for (std::size_t at = file.size() - kEndSize + 1; at-- > lowest;) {
        if (startsWithText(file.subspan(at), kEndMark) && at + kEndSize + littleEndian16(file, at + 20) == file.size())
            return at;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string_view> firstName(std::span<const std::uint8_t> head)
{
    if (head.size() < kLocalHeaderSize || !startsWithText(head, kLocalMark))
        return std::nullopt;
    const std::size_t nameSize = littleEndian16(head, kLocal.nameSize);
    // The name must lie wholly in head, and the returned view points into head.
    if (nameSize > head.size() - kLocalHeaderSize)
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(head.data()) + kLocalHeaderSize, nameSize);
}

std::optional<Archive> read(std::span<const std::uint8_t> file, Damage& damage)
{
    // The empty optional returned here converts to the std::optional<Archive> that read() returns.
    const auto refuse = [&damage](Damage why) {
        damage = why;
        return std::nullopt;
    };
    const std::optional<std::size_t> end = findEnd(file);
    if (!end)
        return refuse(Damage::LengthPastEnd);
    Archive archive;
    archive.endAt = *end;
    const std::uint16_t disk = littleEndian16(file, *end + 4);
    const std::uint16_t centralDisk = littleEndian16(file, *end + 6);
    const std::uint16_t onThisDisk = littleEndian16(file, *end + 8);
    const std::uint16_t count = littleEndian16(file, *end + 10);
    const std::uint32_t centralSize = littleEndian32(file, *end + 12);
    const std::uint32_t centralAt = littleEndian32(file, *end + 16);
    // Only one disk is accepted, with all records on it and no Zip64 markers.
    if (disk != 0 || centralDisk != 0 || onThisDisk != count || count == 0xFFFF || centralAt == 0xFFFF'FFFF)
        return refuse(Damage::OtherVersion);
    // The central directory must end exactly where the end record starts.
    if (centralAt > *end || centralSize != *end - centralAt)
        return refuse(Damage::LengthPastEnd);
    archive.centralAt = centralAt;

    std::size_t central = centralAt;
    std::size_t local = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (*end - central < kCentralSize || !startsWithText(file.subspan(central), kCentralMark))
            return refuse(Damage::LengthPastEnd);
        const std::size_t nameSize = littleEndian16(file, central + kCentral.nameSize);
        const std::size_t recordSize = kCentralSize + nameSize + littleEndian16(file, central + kCentral.extraSize)
            + littleEndian16(file, central + kCentralCommentSize);
        if (recordSize > *end - central)
            return refuse(Damage::LengthPastEnd);
        const std::uint16_t flags = littleEndian16(file, central + kCentral.flags);
        // Entries must be stored, unencrypted, with their sizes in the header, and on disk 0.
        if ((flags & (kEncrypted | kDataDescriptor)) != 0 || littleEndian16(file, central + kCentral.method) != kStored
            || littleEndian16(file, central + kCentralDisk) != 0)
            return refuse(Damage::OtherVersion);
        const std::uint32_t size = littleEndian32(file, central + kCentral.size);
        if (size == 0xFFFF'FFFF || littleEndian32(file, central + kCentralOffset) == 0xFFFF'FFFF)
            return refuse(Damage::OtherVersion);
        // The entries lie one after the other from the start, in the order
        // of their records.
        if (littleEndian32(file, central + kCentralOffset) != local || littleEndian32(file, central + kCentral.compressedSize) != size)
            return refuse(Damage::DoesNotDecode);
        // local never passes centralAt, because each earlier entry's data was checked to end by
        // it, so this subtraction cannot wrap.
        if (centralAt - local < kLocalHeaderSize || !startsWithText(file.subspan(local), kLocalMark))
            return refuse(Damage::LengthPastEnd);
        const std::size_t localNameSize = littleEndian16(file, local + kLocal.nameSize);
        const std::size_t dataAt = local + kLocalHeaderSize + localNameSize + littleEndian16(file, local + kLocal.extraSize);
        if (dataAt > centralAt || size > centralAt - dataAt)
            return refuse(Damage::LengthPastEnd);
        // The local header says what its record says.
        const auto same = [&](std::size_t localField, std::size_t centralField, int width) {
            return width == 2 ? littleEndian16(file, local + localField) == littleEndian16(file, central + centralField)
                              : littleEndian32(file, local + localField) == littleEndian32(file, central + centralField);
        };
        // The flags, method, time and date, CRC, both sizes and the name must match byte for byte.
        // Only the extra fields may differ.
        if (!same(kLocal.flags, kCentral.flags, 2) || !same(kLocal.method, kCentral.method, 2)
            || !same(kLocal.time, kCentral.time, 4) || !same(kLocal.crc, kCentral.crc, 4)
            || !same(kLocal.compressedSize, kCentral.compressedSize, 4) || !same(kLocal.size, kCentral.size, 4)
            || localNameSize != nameSize
            || !std::equal(file.begin() + static_cast<std::ptrdiff_t>(local + kLocalHeaderSize),
                           file.begin() + static_cast<std::ptrdiff_t>(local + kLocalHeaderSize + nameSize),
                           file.begin() + static_cast<std::ptrdiff_t>(central + kCentralSize)))
            return refuse(Damage::DoesNotDecode);
        if (crcOf(file.subspan(dataAt, size)) != littleEndian32(file, central + kCentral.crc))
            return refuse(Damage::DoesNotDecode);
        archive.entries.push_back({std::string(reinterpret_cast<const char*>(file.data()) + central + kCentralSize, nameSize),
                                   local, dataAt, size, central, recordSize});
        // The next entry must start right where this one's data ends.
        local = dataAt + size;
        central += recordSize;
    }
    // There are no gaps: the entries must fill everything before the central directory, and the
    // records everything before the end record.
    if (local != centralAt || central != *end)
        return refuse(Damage::DoesNotDecode);
    damage = Damage::None;
    return archive;
}

// data[i], when present, replaces entry i's bytes. An empty optional, or an index past the end of
// data, keeps the original bytes.
std::vector<std::uint8_t> write(std::span<const std::uint8_t> file, const Archive& archive,
                                const std::vector<std::optional<std::vector<std::uint8_t>>>& data)
{
    std::vector<std::uint8_t> out;
    out.reserve(file.size());
    const auto copy = [&](std::size_t first, std::size_t last) {
        out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(first), file.begin() + static_cast<std::ptrdiff_t>(last));
    };
    // A new entry's CRC-32 and sizes at `fields` of the header just copied
    // from `header`.
    const auto newSizes = [&](std::size_t header, const Fields& fields, const std::vector<std::uint8_t>& bytes) {
        // The header's length is known, so subtracting it from the output's end finds where the
        // just-copied header starts.
        const std::size_t at = out.size() - header;
        put32(out, at + fields.crc, crcOf(bytes));
        put32(out, at + fields.compressedSize, bytes.size());
        put32(out, at + fields.size, bytes.size());
    };
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < archive.entries.size(); ++i) {
        const Entry& entry = archive.entries[i];
        // This records each local header's new position, to be written into its central record
        // below.
        offsets.push_back(out.size());
        copy(entry.localAt, entry.dataAt);
        if (i < data.size() && data[i]) {
            newSizes(entry.dataAt - entry.localAt, kLocal, *data[i]);
            out.insert(out.end(), data[i]->begin(), data[i]->end());
        } else {
            copy(entry.dataAt, entry.dataAt + entry.size);
        }
    }
    const std::size_t centralAt = out.size();
    for (std::size_t i = 0; i < archive.entries.size(); ++i) {
        const Entry& entry = archive.entries[i];
        copy(entry.centralAt, entry.centralAt + entry.centralSize);
        if (i < data.size() && data[i])
            newSizes(entry.centralSize, kCentral, *data[i]);
        // Every record gets its entry's new offset, even an unchanged entry, because earlier
        // replacements shift what follows. For example, if entry 0 grows by 10 bytes, entry 1's
        // offset moves by 10.
        put32(out, out.size() - entry.centralSize + kCentralOffset, offsets[i]);
    }
    const std::size_t endAt = out.size();
    // The end record and its comment are copied as they stand, then the central directory's size
    // and start are patched at +12 and +16.
    copy(archive.endAt, file.size());
    put32(out, endAt + 12, endAt - centralAt);
    put32(out, endAt + 16, centralAt);
    return out;
}

} // namespace tovik::zip
