/*
 * Reads bsnes v115 states and the .bst files that hold them. A .bst file is a mark, the coded
 * state's size and the preview's size, then the state coded with a byte-run code, then the
 * preview. readStateFile() and writeStateFile() split and build such a file, and the rle functions
 * decode and code the state. findWorkMemory() checks the decoded header, compares the recorded
 * size with the state's length, and finds work memory by the CPU frequency before it. InStateFile
 * carries the preview in the image's container from decode() to encode().
 */
#include "BsnesState.h"

#include <algorithm>
#include <any>
#include <string>

namespace tovik::bsnes {

namespace {

// A v115 state has a short version and zeros in the 16 bytes after the size,
// where bsnes-mercury has 64 hex digits of the ROM's hash. (ares's version
// is over by then, and only zeros follow it.)
bool startsAsState(std::span<const std::uint8_t> bytes)
{
    // The version's first byte must not be zero, and a zero must end the text within the 16 bytes
    // (or within as many of them as are present).
    if (!startsWithText(bytes, kMark) || bytes.size() <= kVersionAt || bytes[kVersionAt] == 0)
        return false;
    const auto version = bytes.subspan(kVersionAt, std::min(kVersionSize, bytes.size() - kVersionAt));
    return std::find(version.begin(), version.end(), 0) != version.end();
}

// The version text, padded with zeros to its 16 bytes, one that Tovik knows.
bool knownVersion(std::span<const std::uint8_t> state)
{
    // The caller must pass at least kVersionAt + kVersionSize bytes; origin() passes exactly that
    // many.
    const auto field = state.subspan(kVersionAt, kVersionSize);
    const auto end = std::find(field.begin(), field.end(), 0);
    if (std::any_of(end, field.end(), [](std::uint8_t byte) { return byte != 0; }))
        return false;
    const std::string_view text(reinterpret_cast<const char*>(field.data()), static_cast<std::size_t>(end - field.begin()));
    return std::find(kVersions.begin(), kVersions.end(), text) != kVersions.end();
}

// The version text of a state of a version that Tovik does not know: a short
// text of letters, digits and dots that starts with a digit, then zeros;
// nothing when it is none.
std::optional<StateOrigin> origin(const StateBytes& state)
{
    if (state.size() < kVersionAt + kVersionSize)
        return std::nullopt;
    const StatePiece header = state.bytes(0, kVersionAt + kVersionSize);
    if (!startsAsState(header) || knownVersion(header))
        return std::nullopt;
    const auto field = std::span<const std::uint8_t>(header).subspan(kVersionAt, kVersionSize);
    const auto end = std::find(field.begin(), field.end(), 0);
    // The text runs up to the first zero and must start with a digit, so "115b" gives an origin
    // while a field of only letters gives none.
    const bool text = end != field.begin() && field.front() >= '0' && field.front() <= '9'
        && std::all_of(field.begin(), end, [](std::uint8_t byte) {
        return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '.';
    });
    if (!text || std::any_of(end, field.end(), [](std::uint8_t byte) { return byte != 0; }))
        return std::nullopt;
    return StateOrigin{"bsnes", std::string(field.begin(), end)};
}

// The save-memory sizes that bsnes gives a cartridge: none, or 1 KiB shifted
// by the ROM header's size byte up to 256 KiB. This game's 8 KiB comes first.
constexpr std::array<std::size_t, 10> kSaveMemorySizes = {8192, 0, 1024, 2048, 4096, 16384, 32768, 65536, 131072, 262144};

std::optional<std::size_t> findWorkMemory(const StateBytes& state, Damage& damage)
{
    damage = Damage::LengthPastEnd;
    if (state.size() < kHeaderSize)
        return std::nullopt;
    const StatePiece header = state.bytes(0, kHeaderSize);
    if (!startsAsState(header))
        return std::nullopt;
    if (!knownVersion(header)) {
        damage = Damage::OtherVersion;
        return std::nullopt;
    }
    // The size is the emulator's own for the cartridge and its settings: a
    // state of another length is cut short, or of a layout Tovik does not know.
    const std::uint32_t size = littleEndian32(header, 4);
    if (size != state.size()) {
        // A recorded size of 1000 against 900 bytes is LengthPastEnd; against 1100 bytes it is
        // OtherVersion.
        damage = size > state.size() ? Damage::LengthPastEnd : Damage::OtherVersion;
        return std::nullopt;
    }
    std::optional<std::size_t> found;
    // Every size is tried even after a match, so a second fit refuses the state, and the list's
    // order does not change the result.
    for (const std::size_t saveMemory : kSaveMemorySizes) {
        const std::size_t workMemory = kSaveMemoryAt + saveMemory + kSaveMemoryToWorkMemory;
        if (workMemory + kWorkMemorySize > state.size())
            continue;
        const std::uint32_t frequency = state.littleEndian32(workMemory - kFrequencyBeforeWorkMemory);
        if (frequency != kNtscFrequency && frequency != kPalFrequency)
            continue;
        if (found) { // two places fit: not certain
            damage = Damage::NoWorkMemory;
            return std::nullopt;
        }
        found = workMemory;
    }
    damage = found ? Damage::None : Damage::NoWorkMemory;
    return found;
}

class InStateFile final : public Container {
public:
    DiskWay diskWay() const override { return DiskWay::ReplaceWhole; }

    bool holds(std::span<const std::uint8_t> head, const StateFormat& format) const override
    {
        return startsStateFile(head, format);
    }

    Outcome decode(const FileReader& file, Image& image) const override
    {
        std::vector<std::uint8_t> bytes;
        if (Outcome read = readWholeState(file, bytes); !read.ok())
            return read;
        Damage damage = Damage::None;
        std::optional<StateFile> parts = readStateFile(bytes, damage);
        if (!parts)
            return damaged(damage, file.path());
        // The preview goes into the container as a byte vector, which encode() casts back, so
        // encode() needs an image that decode() filled.
        image.bytes = std::move(parts->state);
        image.container = std::move(parts->preview);
        return {};
    }

    std::vector<std::uint8_t> encode(const Image& image) const override
    {
        return writeStateFile(image.bytes, std::any_cast<const std::vector<std::uint8_t>&>(image.container));
    }
};

// The coded state starts with its decoded length as 8 little-endian bytes.
constexpr std::size_t kLengthSize = 8;
// A control byte below 128 is followed by control + 1 literal bytes (1 to 128); a control byte of
// 128 or more is followed by one byte, repeated control - 128 + 4 times (4 to 131).
constexpr std::uint8_t kRun = 128;
constexpr std::size_t kShortestRun = 4;
constexpr std::size_t kLongestRun = 127 + kShortestRun;
constexpr std::size_t kLongestLiterals = 128;

} // namespace

const StateFormat& format()
{
    static const StateFormat format{startsAsState, findWorkMemory, origin};
    return format;
}

const Container& inStateFile()
{
    static const InStateFile container;
    return container;
}

namespace rle {

std::optional<std::uint64_t> decodedLength(std::span<const std::uint8_t> code)
{
    if (code.size() < kLengthSize)
        return std::nullopt;
    return littleEndian64(code, 0);
}

// For example, length 6, then 0x01 'a' 'b', then 0x80 'z' decodes to "abzzzz". The code is refused
// if it ends early, would write past the recorded length, or has bytes left once that length is
// filled. A length of zero decodes only from a code of exactly its 8 length bytes, and the length
// is checked against `largest` before the buffer is allocated.
std::optional<std::vector<std::uint8_t>> decode(std::span<const std::uint8_t> code, std::size_t largest)
{
    const std::optional<std::uint64_t> length = decodedLength(code);
    if (!length || *length > largest)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*length));
    std::size_t at = kLengthSize;
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (at == code.size())
            return std::nullopt;
        const std::uint8_t control = code[at++];
        if (control < kRun) {
            const std::size_t count = std::size_t{control} + 1;
            // Both limits are compared as remaining room (size minus position), which cannot wrap
            // because at and done never pass their sizes.
            if (count > code.size() - at || count > bytes.size() - done)
                return std::nullopt;
            std::copy_n(code.begin() + static_cast<std::ptrdiff_t>(at), count, bytes.begin() + static_cast<std::ptrdiff_t>(done));
            at += count;
            done += count;
        } else {
            const std::size_t count = std::size_t{control} - kRun + kShortestRun;
            if (at == code.size() || count > bytes.size() - done)
                return std::nullopt;
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), count, code[at++]);
            done += count;
        }
    }
    if (at != code.size())
        return std::nullopt;
    return bytes;
}

// Decodes at most `count` bytes from a code that may be cut off, as a file's head is. A literal
// run is clamped to what is left, a run whose value byte is missing is dropped, and the recorded
// length is never checked.
std::vector<std::uint8_t> decodeStart(std::span<const std::uint8_t> code, std::size_t count)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = kLengthSize; at < code.size() && bytes.size() < count;) {
        const std::uint8_t control = code[at++];
        if (control < kRun) {
            const std::size_t literals = std::min<std::size_t>(std::size_t{control} + 1, code.size() - at);
            bytes.insert(bytes.end(), code.begin() + static_cast<std::ptrdiff_t>(at),
                         code.begin() + static_cast<std::ptrdiff_t>(at + literals));
            at += literals;
        } else if (at < code.size()) {
            bytes.insert(bytes.end(), std::size_t{control} - kRun + kShortestRun, code[at++]);
        }
    }
    // A run can go past `count`, so the result is trimmed to it.
    bytes.resize(std::min(bytes.size(), count));
    return bytes;
}

// bsnes's greedy coder: a run of at least four like bytes is one run; other
// bytes gather into literal runs of up to 128.
std::vector<std::uint8_t> encode(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> code;
    code.reserve(kLengthSize + bytes.size() / 2);
    appendLittleEndian(code, bytes.size(), kLengthSize);
    std::size_t base = 0;
    std::size_t literals = 0;
    const auto flush = [&] {
        code.push_back(static_cast<std::uint8_t>(literals - 1));
        code.insert(code.end(), bytes.begin() + static_cast<std::ptrdiff_t>(base),
                    bytes.begin() + static_cast<std::ptrdiff_t>(base + literals));
        base += literals;
        literals = 0;
    };
    // At each position the like bytes from `first` are counted, up to 131. Fewer than 4 join the
    // pending literals, which are flushed at 128; otherwise the pending literals are flushed and
    // the run is written. So "abzzzz" codes as 0x01 'a' 'b' 0x80 'z', and 200 equal bytes code as
    // 0xFF and 0xC1, each followed by the byte: runs of 131 and 69.
    while (base + literals < bytes.size()) {
        const std::size_t first = base + literals;
        std::size_t same = 1;
        while (first + same < bytes.size() && same < kLongestRun && bytes[first + same] == bytes[first])
            ++same;
        if (same < kShortestRun) {
            if (++literals == kLongestLiterals)
                flush();
        } else {
            if (literals)
                flush();
            code.push_back(static_cast<std::uint8_t>(kRun | (same - kShortestRun)));
            // After any flush base equals first, so bytes[base] is the run's byte.
            code.push_back(bytes[base]);
            base += same;
        }
    }
    if (literals)
        flush();
    return code;
}

} // namespace rle

std::optional<StateFile> readStateFile(std::span<const std::uint8_t> file, Damage& damage)
{
    damage = Damage::LengthPastEnd;
    if (file.size() < kStateFileHeaderSize + kLengthSize)
        return std::nullopt;
    if (!std::equal(kStateFileMark.begin(), kStateFileMark.end(), file.begin())) {
        damage = Damage::OtherVersion; // bsnes's own word for it: "wrong format or version"
        return std::nullopt;
    }
    // The two sizes are added in 64 bits so that they cannot wrap. A total larger than the rest of
    // the file means the file was cut short; a smaller one leaves bytes over, which does not
    // decode.
    const std::uint32_t stateSize = littleEndian32(file, 4);
    const std::uint32_t previewSize = littleEndian32(file, 8);
    const std::uint64_t parts = std::uint64_t{stateSize} + previewSize;
    if (parts > file.size() - kStateFileHeaderSize)
        return std::nullopt;
    damage = Damage::DoesNotDecode;
    if (parts != file.size() - kStateFileHeaderSize)
        return std::nullopt;
    const auto code = file.subspan(kStateFileHeaderSize, stateSize);
    // The recorded length is checked before decoding, so a state that is too large reports
    // TooLarge rather than DoesNotDecode.
    if (const std::optional<std::uint64_t> length = rle::decodedLength(code); length && *length > kLargestState) {
        damage = Damage::TooLarge;
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> state = rle::decode(code, kLargestState);
    if (!state)
        return std::nullopt;
    damage = Damage::None;
    // The preview is whatever follows the coded state, which the size check has made exactly
    // previewSize bytes.
    const auto preview = file.subspan(kStateFileHeaderSize + stateSize);
    return StateFile{std::move(*state), {preview.begin(), preview.end()}};
}

std::vector<std::uint8_t> writeStateFile(std::span<const std::uint8_t> state, std::span<const std::uint8_t> preview)
{
    const std::vector<std::uint8_t> code = rle::encode(state);
    std::vector<std::uint8_t> file(kStateFileMark.begin(), kStateFileMark.end());
    file.reserve(kStateFileHeaderSize + code.size() + preview.size());
    // The header records the sizes of the new code and of the preview, so readStateFile() takes
    // the result back as it was written.
    appendLittleEndian(file, code.size(), 4);
    appendLittleEndian(file, preview.size(), 4);
    file.insert(file.end(), code.begin(), code.end());
    file.insert(file.end(), preview.begin(), preview.end());
    return file;
}

bool startsStateFile(std::span<const std::uint8_t> head, const StateFormat& format)
{
    if (head.size() < kStateFileHeaderSize || !std::equal(kStateFileMark.begin(), kStateFileMark.end(), head.begin()))
        return false;
    // Only as much of the state as ends at the version field is decoded from the head, which is
    // enough for the start test of the given `format`.
    return format.starts(rle::decodeStart(head.subspan(kStateFileHeaderSize), kVersionAt + kVersionSize));
}

} // namespace tovik::bsnes
