/*
 * Gives the tests helpers for the game's files and their results: printing of an Outcome, a
 * temporary folder removed with its contents, and ZSNES savestates. A savestate is pattern bytes
 * under the header and in-use mark, and a battery save holds three slots, each a 0x500-byte copy
 * with a checksum and a mirror. byteAt maps the game's memory positions to offsets in a savestate
 * or a FieldBytes array, and the field builders combine through withFieldBytes. gameAtPowerOn
 * reads a slot back, choosing the copy or the mirror by checksum.
 */
#include "GameFiles.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tovik {

std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    // Indexed by the problem's integer value, so the names must stay in the enum's order.
    static const char* const kNames[] = {
        "None",         "CannotOpen", "IsAFolder",          "NotARegularFile", "UnknownKind",
        "TooShort",     "Damaged",    "CannotRead", "GameNotInUse",       "NotInPlay",       "ChangedSinceLoaded",
        "SizeChanged",  "ChangedDuringSave", "CannotWrite", "CannotSync",      "ValueOutOfRange",
    };
    out << kNames[static_cast<int>(outcome.problem)] << " \"" << outcome.path << '"';
    // Each optional part prints only when set, so a bare outcome prints its name and quoted path.
    if (!outcome.kind.empty())
        out << " (" << outcome.kind << ')';
    if (outcome.field)
        out << " field " << static_cast<int>(outcome.field->kind) << '/' << outcome.field->index;
    if (outcome.error != 0)
        out << " error " << outcome.error;
    if (outcome.fileSize != 0)
        out << " size " << outcome.fileSize;
    if (outcome.fileMayHaveChanged)
        out << " (the file may have changed)";
    return out;
}

} // namespace tovik

namespace tovik::test {

TemporaryFolder::TemporaryFolder()
{
    // mkdtemp replaces the six Xs in the string's own buffer, which then holds the new path.
    std::string pattern = (std::filesystem::temp_directory_path() / "tovik-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    // Owner permissions are added back first, so remove_all can enter folders that a test left
    // unreadable or unwritable; errors are ignored because this is a destructor.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

Bytes patternBytes(std::size_t size)
{
    // Each byte depends on its offset through (i * 7 + i / 251) & 0xFF: offset 1 holds 7 and
    // offset 251 holds 222.
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

Bytes savestateStart(const std::string& version)
{
    const std::string text = "ZSNES Save State File V" + version + "\x1A";
    Bytes start(text.begin(), text.end());
    start.push_back(0x8F); // a version byte, which the editor does not read
    return start;
}

Bytes savestateBytes(std::size_t size)
{
    Bytes bytes = patternBytes(size);
    const Bytes start = savestateStart();
    // The header is cut short when size is smaller than it.
    std::copy_n(start.begin(), std::min(start.size(), size), bytes.begin());
    // A game in play: its in-use word at $7EF3E5, which ZSNES keeps at offset
    // 0xC13 + 0xF3E5.
    if (size >= kInPlayOffset + 2) {
        bytes[kInPlayOffset] = 0xAA;
        bytes[kInPlayOffset + 1] = 0x55;
    }
    return bytes;
}

Bytes savestateWith(const FieldBytes& fieldBytes, std::size_t size)
{
    Bytes bytes = savestateBytes(size);
    // fileOffset maps the game position of the first field to its place in the file.
    std::copy(fieldBytes.begin(), fieldBytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(fileOffset(kFirstFieldPosition)));
    return bytes;
}

Bytes afterUneditedSave(Bytes savestate)
{
    // Caps each listed byte at its maximum, so 200 at 65410 becomes 128 while smaller values stay.
    const std::pair<int, std::uint8_t> levels[] = {{65410, 128}, {65384, 2}, {65389, 4}, {65390, 3}, {65391, 2}};
    for (const auto& [position, maximum] : levels)
        byteAt(savestate, position) = std::min(byteAt(savestate, position), maximum);
    if (byteAt(savestate, 65385) == 1)
        byteAt(savestate, 65421) |= 0x04; // the boots' dash
    if (byteAt(savestate, 65386) == 1)
        byteAt(savestate, 65421) |= 0x02; // the flippers' swim
    return savestate;
}

FieldBytes game(const GameValues& values)
{
    FieldBytes fieldBytes{};
    // Money is stored low byte first: 999 gives 0xE7, then 0x03.
    byteAt(fieldBytes, 65396) = static_cast<std::uint8_t>(values.money & 0xFF);
    byteAt(fieldBytes, 65397) = static_cast<std::uint8_t>((values.money >> 8) & 0xFF);
    byteAt(fieldBytes, 65408) = values.maxLife;
    byteAt(fieldBytes, 65419) = values.arrows;
    if (values.silverBow)
        byteAt(fieldBytes, 65364) = 4;
    return fieldBytes;
}

FieldBytes fieldBytesOf(const Bytes& savestate)
{
    FieldBytes fieldBytes{};
    const auto first = savestate.begin() + static_cast<std::ptrdiff_t>(fileOffset(kFirstFieldPosition));
    std::copy(first, first + static_cast<std::ptrdiff_t>(fieldBytes.size()), fieldBytes.begin());
    return fieldBytes;
}

std::uint8_t& byteAt(Bytes& savestate, int position) { return savestate.at(fileOffset(position)); }
// Positions count from kFirstFieldPosition; a position below it wraps to a huge index and at()
// throws, as it does past the end.
std::uint8_t& byteAt(FieldBytes& fieldBytes, int position) { return fieldBytes.at(static_cast<std::size_t>(position - kFirstFieldPosition)); }

FieldBytes withFieldBytes(FieldBytes fieldBytes, const ByteChanges& changes)
{
    for (const auto& [position, byte] : changes)
        byteAt(fieldBytes, position) = byte;
    return fieldBytes;
}

FieldBytes playerFields()
{
    return withFieldBytes(FieldBytes{}, {
        {65396, 0xE7}, {65397, 0x03}, // money 999
        {65367, 10},                  // bombs, and so "bomb"
        {65419, 30},                  // arrows
        {65410, 64},                  // magic
        {65384, 1}, {65389, 2}, {65390, 1}, {65391, 0}, // lift, sword, shield, armor
        {65364, 4},                   // silver bow
        {65366, 1},                   // hookshot
        {65376, 2},                   // flute
        {65379, 1},                   // bottle
        {65387, 1},                   // moon pearl
        {65408, 160},                 // max life
        {65392, 2}, {65393, 8}, {65394, 0}, {65395, 5}, // Empty, Good Bee, none, All Medicine
    });
}

std::uint16_t copySum(const Bytes& file, std::size_t start)
{
    // Adds kCopySize bytes as little-endian 16-bit words, and the cast keeps the total modulo
    // 65536.
    unsigned sum = 0;
    for (std::size_t offset = 0; offset < kCopySize; offset += 2)
        sum += file.at(start + offset) | file.at(start + offset + 1) << 8;
    return static_cast<std::uint16_t>(sum);
}

bool checksumIsRight(const Bytes& file, std::size_t start) { return copySum(file, start) == 0x5A5A; }

void fixChecksum(Bytes& file, std::size_t start)
{
    // With the checksum word zeroed, copySum gives the total of the other words. Storing 0x5A5A
    // minus that total brings the copy's sum to 0x5A5A, so a total of 0x1234 stores 0x4826 as 26
    // 48.
    file.at(start + 0x4FE) = 0;
    file.at(start + 0x4FF) = 0;
    const auto last = static_cast<std::uint16_t>(0x5A5A - copySum(file, start));
    file[start + 0x4FE] = static_cast<std::uint8_t>(last & 0xFF);
    file[start + 0x4FF] = static_cast<std::uint8_t>(last >> 8);
}

Bytes batterySave(const std::array<std::optional<FieldBytes>, 3>& games)
{
    Bytes file(kBatterySaveSize, 0);
    for (int slot = 0; slot < 3; ++slot) {
        if (!games[slot])
            continue;
        // Each slot that holds a game gets its own filler, so slots differ outside their fields;
        // empty slots stay all zero.
        for (std::size_t offset = 0; offset < 0x500; ++offset)
            file[firstCopyStart(slot) + offset] = static_cast<std::uint8_t>(offset * 13 + static_cast<std::size_t>(slot) * 101 + 7);
        std::copy(games[slot]->begin(), games[slot]->end(), file.begin() + static_cast<std::ptrdiff_t>(firstCopyStart(slot) + kCopyFieldOffset));
        file[firstCopyStart(slot) + 0x3E5] = 0xAA;
        file[firstCopyStart(slot) + 0x3E6] = 0x55;
        // The checksum is fixed before mirroring, so both copies carry the same valid sum.
        fixChecksum(file, firstCopyStart(slot));
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(firstCopyStart(slot)), 0x500,
                    file.begin() + static_cast<std::ptrdiff_t>(mirrorStart(slot)));
    }
    return file;
}

bool savedGameMayChange(std::size_t offset, int game)
{
    // True for any offset inside either copy of that game.
    return (offset >= firstCopyStart(game) && offset < firstCopyStart(game) + kCopySize)
        || (offset >= mirrorStart(game) && offset < mirrorStart(game) + kCopySize);
}

bool fieldsOrChecksumOf(std::size_t offset, int game)
{
    // Matches only the field bytes and the checksum word, in the first copy or the mirror.
    for (std::size_t copy : {firstCopyStart(game), mirrorStart(game)}) {
        if ((offset >= copy + kCopyFieldOffset && offset < copy + kCopyFieldOffset + kFieldByteCount)
            || offset == copy + 0x4FE || offset == copy + 0x4FF)
            return true;
    }
    return false;
}

FieldBytes fieldBytesOfCopy(const Bytes& file, std::size_t start)
{
    FieldBytes fieldBytes{};
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(start + kCopyFieldOffset), fieldBytes.size(), fieldBytes.begin());
    return fieldBytes;
}

std::optional<Bytes> gameAtPowerOn(Bytes file, int game, bool japanese)
{
    const std::size_t start = firstCopyStart(game);
    // Japanese saves keep the in-use word 4 bytes earlier.
    const std::size_t inUse = japanese ? 0x3E1 : 0x3E5;
    // A first copy without the exact mark has those bytes zeroed in this local copy of the file.
    // That can break its sum and send the check to the mirror.
    if (file[start + inUse] != 0xAA || file[start + inUse + 1] != 0x55) {
        file[start + inUse] = 0;
        file[start + inUse + 1] = 0;
    }
    std::size_t shown = start;
    // The mirror is used only when the first copy's checksum fails. If both fail there is no game,
    // and the same holds when the chosen copy lacks the in-use mark.
    if (!checksumIsRight(file, start)) {
        if (!checksumIsRight(file, mirrorStart(game)))
            return std::nullopt;
        shown = mirrorStart(game);
    }
    if (file[shown + inUse] != 0xAA || file[shown + inUse + 1] != 0x55)
        return std::nullopt;
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(shown), file.begin() + static_cast<std::ptrdiff_t>(shown + 0x500));
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The flush shows whether every byte was written, and a failure throws with the path.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string& path)
{
    // Opening at the end lets tellg give the size before reading from the start; a file that
    // cannot be opened or read in full throws.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

} // namespace tovik::test
