// Real game files in a temporary folder, for the core's tests, the window's,
// the fuzzers and the benchmarks. Every layout here is written out from the
// game's and ZSNES's own rules, not taken from the editor's code, so that a
// wrong row in the editor's tables shows.
#pragma once

#include "game/FieldTable.h"
#include "GameFile.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tovik {
// An outcome as a test failure shows it: its problem and details.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);
} // namespace tovik

namespace tovik::test {

using Bytes = std::vector<std::uint8_t>;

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

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

// `size` bytes of a pattern that differs from byte to byte, so a stray
// write anywhere shows.
Bytes patternBytes(std::size_t size);

// Field bytes of a game: the values given, every other byte 0.
struct GameValues {
    int money = 0;
    std::uint8_t maxLife = 0; // in eighths of a heart
    std::uint8_t arrows = 0;
    bool silverBow = false;
};
FieldBytes game(const GameValues& values);

// The byte of `fieldBytes` that a ZSNES savestate holds at `position`
// (counted from 1, kFirstFieldPosition to kLastFieldPosition).
std::uint8_t& byteAt(FieldBytes& fieldBytes, int position);

// Bytes to set, as (position, byte), positions as a ZSNES savestate counts them.
using ByteChanges = std::vector<std::pair<int, std::uint8_t>>;
FieldBytes withFieldBytes(FieldBytes fieldBytes, const ByteChanges& changes);

// The field bytes of a player part-way through the game, every field given:
// the player of the window's and the commands' tests.
FieldBytes playerFields();

// ZSNES savestates: "ZSNES Save State File V", a version, 0x1A and a version
// byte; the game's work memory from offset 0xC13, so that the field bytes
// are at positions 65364 to 65423 (counted from 1) and the in-use word of a
// game in play at offset kInPlayOffset.
inline constexpr std::size_t kSavestateSize = 272 * 1024; // as large as a real one
inline constexpr int kFirstFieldPosition = 65364;
inline constexpr int kLastFieldPosition = 65423;
inline constexpr std::size_t kInPlayOffset = 0xC13 + 0xF3E5;
constexpr std::size_t fileOffset(int position) { return static_cast<std::size_t>(position) - 1; }

// `version` as a savestate's first bytes: the signature, the version text
// ("143", "0.6"...), the byte 0x1A and a version byte.
Bytes savestateStart(const std::string& version = "143");
// The pattern, starting as a savestate of a game in play (when it is long
// enough to hold the in-use word).
Bytes savestateBytes(std::size_t size = kSavestateSize);
// A savestate of the pattern whose field bytes are `fieldBytes`.
Bytes savestateWith(const FieldBytes& fieldBytes, std::size_t size = kSavestateSize);
FieldBytes fieldBytesOf(const Bytes& savestate);
std::uint8_t& byteAt(Bytes& savestate, int position);

// What a save without an edit makes of a savestate: the levels held to
// their ranges, and the abilities of the boots and flippers that the hero
// holds.
Bytes afterUneditedSave(Bytes savestate);

// Battery saves: 8192 bytes; game i (0 to 2) has its first copy at 0x500 * i
// and its mirror 0xF00 bytes later; in a copy, the field bytes at 0x340, the
// in-use word 0x55AA at 0x3E5, and the last word set so that the copy's
// 16-bit words sum to 0x5A5A.
inline constexpr std::size_t kBatterySaveSize = 8192;
inline constexpr std::size_t kCopySize = 0x500;
constexpr std::size_t firstCopyStart(int game) { return kCopySize * static_cast<std::size_t>(game); }
constexpr std::size_t mirrorStart(int game) { return firstCopyStart(game) + 0xF00; }
inline constexpr std::size_t kCopyFieldOffset = 0x340;

// A battery save in which each game given field bytes is in use (both
// copies alike, with a pattern of its own around the fields), and the other
// files are erased.
Bytes batterySave(const std::array<std::optional<FieldBytes>, 3>& games);

// The sum of the 16-bit words of the copy at `start`, as the game checks it.
std::uint16_t copySum(const Bytes& file, std::size_t start);
bool checksumIsRight(const Bytes& file, std::size_t start);
// Sets the copy's last word so that its checksum is right.
void fixChecksum(Bytes& file, std::size_t start);
FieldBytes fieldBytesOfCopy(const Bytes& file, std::size_t start);

// Whether a save of game `game` (0 to 2) may change the byte at `offset`:
// it lies in one of the game's two copies.
bool savedGameMayChange(std::size_t offset, int game);
// The same for a game whose two copies were alike: only its field bytes and
// checksum, in either copy.
bool fieldsOrChecksumOf(std::size_t offset, int game);

// The game at power-on, as its code does it: a first copy's in-use word that
// is not 0x55AA becomes 0 (not the mirror's, and the checksum is not
// mended); then a first copy whose checksum is wrong is replaced by its
// mirror when the mirror's is right, and both are erased when both are
// wrong. Returns the 0x500 bytes of game `game` (0 to 2) that the
// file-select screen then shows, or nothing for an empty file. The Japanese
// game does the same with its in-use word at 0x3E1.
std::optional<Bytes> gameAtPowerOn(Bytes file, int game, bool japanese = false);

} // namespace tovik::test
