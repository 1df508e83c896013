// ZIP archives whose entries are stored, not compressed, as bsnes writes its
// .bsz: each entry a local header (its name, DOS time and date, CRC-32 and
// size) and its data, one after the other from the start of the file; then
// the central directory, a record for each entry in the same order; then
// its end record. Reading checks every part against the others and every
// entry's CRC-32. Writing keeps every header's bytes as they were (names,
// times, extra fields, comments) but the CRC-32, sizes and offsets that the
// new data changes, and every other entry's data byte for byte.
#pragma once

#include "filesystem/Outcome.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::zip {

inline constexpr std::string_view kLocalMark = "PK\x03\x04";
inline constexpr std::size_t kLocalHeaderSize = 30;

struct Entry {
    std::string name;
    std::size_t localAt = 0;   // its local header
    std::size_t dataAt = 0;    // its data, stored
    std::size_t size = 0;
    std::size_t centralAt = 0; // its central directory record
    std::size_t centralSize = 0;
};

struct Archive {
    std::vector<Entry> entries;
    std::size_t centralAt = 0; // the central directory, up to the end record
    std::size_t endAt = 0;     // the end record, and its comment to the end of the file
};

// The name of the first entry, when `head` starts with a whole local header.
std::optional<std::string_view> firstName(std::span<const std::uint8_t> head);

// The archive's layout; nothing, with `damage` set, when it is cut short or
// its parts disagree (LengthPastEnd, DoesNotDecode), an entry's CRC-32 fails
// (DoesNotDecode), or it uses what bsnes never writes: a compressed or
// encrypted entry, a data descriptor, ZIP64, several disks (OtherVersion).
std::optional<Archive> read(std::span<const std::uint8_t> file, Damage& damage);

// `file`, laid out as `archive`, with the data of each entry that `data`
// gives a new one for replaced by it.
std::vector<std::uint8_t> write(std::span<const std::uint8_t> file, const Archive& archive,
                                const std::vector<std::optional<std::vector<std::uint8_t>>>& data);

} // namespace tovik::zip
