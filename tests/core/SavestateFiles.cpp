/*
 * Builds and inspects the byte images that the core's tests write: a pattern that differs from
 * byte to byte, ZSNES savestates laid over it with or without a game in play and with chosen field
 * bytes, and 8192-byte battery saves whose slots and mirrors carry a 0x5A5A word sum.
 * gameAtPowerOn replays how the game chooses between a slot and its mirror, so a test can check
 * what a player would see after a write. writeFile and readFile move whole images to and from disk
 * and throw std::runtime_error when they fail. TemporaryFolder gives a test its own folder,
 * removed on destruction, and the stream operator lets gtest print a SavestateResult.
 */
#include "SavestateFiles.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tovik {

std::ostream& operator<<(std::ostream& out, const SavestateResult& result)
{
    // Indexed by the problem's enum value, so the order of these names must follow the enum's
    // order.
    static const char* const kNames[] = {
        "None",        "CannotOpen",         "IsAFolder",   "NotARegularFile", "UnknownKind",
        "TooShort",    "CannotRead",         "SlotNotInUse", "NotInPlay", "ChangedSinceLoaded", "SizeChanged",
        "ChangedDuringSave", "CannotWrite", "CannotSync", "ValueOutOfRange",
    };
    out << kNames[static_cast<int>(result.problem)] << " \"" << result.path << '"';
    // The optional details are printed only when they are set (non-empty or non-zero), which keeps
    // a failure line short.
    if (!result.field.empty())
        out << " field " << result.field;
    if (result.error != 0)
        out << " error " << result.error;
    if (result.fileSize != 0)
        out << " size " << result.fileSize;
    if (result.fileMayHaveChanged)
        out << " (the file may have changed)";
    return out;
}

} // namespace tovik

namespace tovik::test {

TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tovik-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, so m_path takes the name that was
    // actually made.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    // Gives the owner every right on the folder itself, so that remove_all can list and empty it
    // even if a test took those rights away; errors are ignored so the destructor never throws.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

Bytes patternBytes(std::size_t size)
{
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
    // A size shorter than the signature gets only its first bytes.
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
    // Overwrites the pattern only where the field bytes lie, so every other byte stays as
    // savestateBytes made it.
    std::copy(fieldBytes.begin(), fieldBytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(fileOffset(kFirstFieldPosition)));
    return bytes;
}

FieldBytes fieldBytesOf(const Bytes& savestate)
{
    FieldBytes fieldBytes{};
    const auto first = savestate.begin() + static_cast<std::ptrdiff_t>(fileOffset(kFirstFieldPosition));
    std::copy(first, first + static_cast<std::ptrdiff_t>(fieldBytes.size()), fieldBytes.begin());
    return fieldBytes;
}

// at() throws std::out_of_range for a position outside the buffer, instead of touching memory
// beyond it.
std::uint8_t& byteAt(Bytes& savestate, int position) { return savestate.at(fileOffset(position)); }
std::uint8_t& byteAt(FieldBytes& fieldBytes, int position) { return fieldBytes.at(byteIndex(position)); }

std::uint16_t slotSum(const Bytes& file, std::size_t start)
{
    unsigned sum = 0;
    for (std::size_t offset = 0; offset < 0x500; offset += 2)
        sum += file.at(start + offset) | file.at(start + offset + 1) << 8;
    return static_cast<std::uint16_t>(sum);
}

bool slotPasses(const Bytes& file, std::size_t start) { return slotSum(file, start) == 0x5A5A; }

void fixChecksum(Bytes& file, std::size_t start)
{
    // The last word is zeroed first so that its old value does not count in the sum. For example,
    // if the other words sum to 0x1234, then last = 0x5A5A - 0x1234 = 0x4826, stored as 0x26 then
    // 0x48.
    file.at(start + 0x4FE) = 0;
    file.at(start + 0x4FF) = 0;
    const auto last = static_cast<std::uint16_t>(0x5A5A - slotSum(file, start));
    file[start + 0x4FE] = static_cast<std::uint8_t>(last & 0xFF);
    file[start + 0x4FF] = static_cast<std::uint8_t>(last >> 8);
}

Bytes batterySave(const std::array<std::optional<FieldBytes>, 3>& slots)
{
    // Slots that are not given stay all zero; these are the erased slots.
    Bytes file(kBatterySaveSize, 0);
    for (int slot = 0; slot < 3; ++slot) {
        if (!slots[slot])
            continue;
        for (std::size_t offset = 0; offset < 0x500; ++offset)
            file[slotStart(slot) + offset] = static_cast<std::uint8_t>(offset * 13 + static_cast<std::size_t>(slot) * 101 + 7);
        std::copy(slots[slot]->begin(), slots[slot]->end(), file.begin() + static_cast<std::ptrdiff_t>(slotStart(slot) + kSlotFieldOffset));
        file[slotStart(slot) + 0x3E5] = 0xAA;
        file[slotStart(slot) + 0x3E6] = 0x55;
        fixChecksum(file, slotStart(slot));
        // The mirror is copied after the checksum is set, so both copies pass.
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(slotStart(slot)), 0x500,
                    file.begin() + static_cast<std::ptrdiff_t>(mirrorStart(slot)));
    }
    return file;
}

FieldBytes fieldBytesOfCopy(const Bytes& file, std::size_t start)
{
    FieldBytes fieldBytes{};
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(start + kSlotFieldOffset), fieldBytes.size(), fieldBytes.begin());
    return fieldBytes;
}

// file is taken by value, so erasing the in-use word here never reaches the caller's buffer.
std::optional<Bytes> gameAtPowerOn(Bytes file, int slot)
{
    const std::size_t start = slotStart(slot);
    // Only the slot's word is erased, not the mirror's, and the checksum is left as it is, so an
    // erased slot normally fails and its mirror is then shown.
    if (file[start + 0x3E5] != 0xAA || file[start + 0x3E6] != 0x55) {
        file[start + 0x3E5] = 0;
        file[start + 0x3E6] = 0;
    }
    std::size_t shown = start;
    if (!slotPasses(file, start)) {
        if (!slotPasses(file, mirrorStart(slot)))
            return std::nullopt;
        shown = mirrorStart(slot);
    }
    // The chosen copy must still hold the in-use word, or the file counts as empty.
    if (file[shown + 0x3E5] != 0xAA || file[shown + 0x3E6] != 0x55)
        return std::nullopt;
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(shown), file.begin() + static_cast<std::ptrdiff_t>(shown + 0x500));
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // flush() returns the stream, which tests false if the open or the write failed.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

Bytes readFile(const std::string& path)
{
    // ate opens the file at its end, so tellg gives the file's size.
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
