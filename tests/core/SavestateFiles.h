// Real savestate-sized files in a temporary folder, for the core's tests,
// fuzzers and benchmarks.
#pragma once

#include "FieldTable.h"
#include "Savestate.h"

#include <cstdint>
#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tovik {
// A result as a test failure shows it: its problem and details.
std::ostream& operator<<(std::ostream& out, const SavestateResult& result);
} // namespace tovik

namespace tovik::test {

using Bytes = std::vector<std::uint8_t>;

// A savestate as large as a real one.
inline constexpr std::size_t kSavestateSize = 272 * 1024;

// A folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// `size` bytes of a pattern that differs from byte to byte, so a stray
// write anywhere shows.
Bytes patternBytes(std::size_t size = kSavestateSize);

// `version` as a ZSNES savestate's first bytes: the signature, the version
// text ("143", "0.6"...), the byte 0x1A and a version byte.
Bytes savestateStart(const std::string& version = "143");

// Where a ZSNES savestate holds the game's in-use word 0x55AA, low byte first,
// while a game is in play: work memory starts at offset 0xC13, and the word
// is at $7EF3E5.
inline constexpr std::size_t kInPlayOffset = 0xC13 + 0xF3E5;

// The pattern, starting as a ZSNES savestate of a game in play (when it is
// long enough to hold the in-use word).
Bytes savestateBytes(std::size_t size = kSavestateSize);

// A savestate of the pattern whose field bytes are `fieldBytes`.
Bytes savestateWith(const FieldBytes& fieldBytes, std::size_t size = kSavestateSize);

FieldBytes fieldBytesOf(const Bytes& savestate);

// Battery saves, laid out here from the game's rules rather than taken from
// the editor's code: 8192 bytes, slot i at 0x500 * i with its mirror 0xF00
// bytes later, the field bytes at slot offset 0x340, the in-use word 0x55AA
// at 0x3E5, and the last word set so that the slot's words sum to 0x5A5A.
inline constexpr std::size_t kBatterySaveSize = 8192;
constexpr std::size_t slotStart(int slot) { return 0x500 * static_cast<std::size_t>(slot); }
constexpr std::size_t mirrorStart(int slot) { return slotStart(slot) + 0xF00; }
constexpr std::size_t kSlotFieldOffset = 0x340;

// A battery save in which each slot given field bytes holds a game (both
// copies alike, with a pattern of its own around the fields), and the other
// slots are erased.
Bytes batterySave(const std::array<std::optional<FieldBytes>, 3>& slots);

// The sum of the 16-bit words of the copy at `start`, as the game checks it.
std::uint16_t slotSum(const Bytes& file, std::size_t start);
bool slotPasses(const Bytes& file, std::size_t start);
// Sets the copy's last word so that it passes.
void fixChecksum(Bytes& file, std::size_t start);

FieldBytes fieldBytesOfCopy(const Bytes& file, std::size_t start);

// The game at power-on, as its code does it: a slot's in-use word that is
// not 0x55AA becomes 0 (not the mirror's, and the checksum is not mended);
// then a slot that fails is replaced by its mirror when that passes, and
// both are erased when both fail. Returns the 0x500 bytes of `slot` (0 to 2)
// that the file-select screen then shows, or nothing for an empty file.
std::optional<Bytes> gameAtPowerOn(Bytes file, int slot);
std::uint8_t& byteAt(Bytes& savestate, int position);
std::uint8_t& byteAt(FieldBytes& fieldBytes, int position);

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

} // namespace tovik::test
