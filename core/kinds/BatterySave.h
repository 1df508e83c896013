// The game's battery save (.srm), as every SNES emulator writes it: the
// cartridge's 8 KiB of save memory, holding the game's files 1 to 3, each a
// copy of its save block ($7EF000 on, 0x500 bytes) followed 0xF00 bytes later
// by a mirror copy.
//
// The game takes a copy whose checksum is right: its 16-bit words sum to
// 0x5A5A. At power-on it first sets the in-use word of each file's first copy
// that is not 0x55AA to 0 (never the mirror's, and without mending the
// checksum); only then does it check each file: a first copy whose checksum
// is wrong is replaced by the mirror when the mirror's is right, and both are
// erased when both are wrong. A file shows on the file-select screen when its
// first copy's in-use word is then 0x55AA. Everything here judges a file as
// the game will after those steps. Saved by patching in place.
#pragma once

#include "FileKind.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tovik {

namespace battery {

inline constexpr std::size_t kFileSize = 8192;
inline constexpr int kGameCount = 3;
inline constexpr std::size_t kCopySize = kSaveBlockSize;
inline constexpr std::size_t kMirrorDistance = 0xF00;
inline constexpr std::size_t kChecksumOffset = 0x4FE; // the last word of a copy
inline constexpr std::uint16_t kChecksumTotal = 0x5A5A;

using FileBytes = std::array<std::uint8_t, kFileSize>;
using FileView = std::span<const std::uint8_t, kFileSize>;

// Where game `index` (0 to 2, for files 1 to 3) has its first copy and its mirror.
constexpr std::size_t firstCopyOffset(int index) { return static_cast<std::size_t>(index) * kCopySize; }
constexpr std::size_t mirrorOffset(int index) { return firstCopyOffset(index) + kMirrorDistance; }

// Whether the checksum of the copy at `copy` is right as it stands, before
// the power-on steps.
bool checksumIsRight(FileView file, std::size_t copy);

// The copy of game `index` that the game of `release` takes after its
// power-on steps, or none when it would erase the file.
std::optional<std::size_t> copyTheGameUses(FileView file, int index, Release release = Release::Us);

// Whether the game of `release` would show game `index` as a saved game.
bool gameInUse(FileView file, int index, Release release = Release::Us);

// The release whose game shows game `index` as a saved game, the US game's
// rules tried first; none when neither would.
std::optional<Release> releaseInUse(FileView file, int index);

// `file` after saving `block` into game `index`, which must be in use, as
// the game's own save leaves it: both copies become `block` (the copy the
// game uses, with the save's changes) with a checksum that is right. Every
// byte outside the two copies stays as it is.
FileBytes withSaveBlock(FileView file, int index, const SaveBlock& block, Release release = Release::Us);

} // namespace battery

const FileKind& batterySave();

} // namespace tovik
