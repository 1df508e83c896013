// Save blocks of the game's own states, written out from what the game's
// code writes at each point (a new file, the first dungeon done, the game
// finished), by address, not through the editor's table; and the files that
// hold them.
#pragma once

#include "GameFiles.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tovik::test {

// A save block: 0x500 bytes, $7EF000 on.
using GameBlock = Bytes;

// Offsets in a save block of what the tests set by hand.
inline constexpr std::size_t kBlockInUse = 0x3E5;
inline constexpr std::size_t kBlockName = 0x3D9;

// A file just named, as the naming screen saves it: 3 hearts, the abilities
// of a new hero, the two opened rooms, deaths not finished, name "LINK".
GameBlock newFileBlock();
// After the Eastern Palace: the uncle's sword and shield, the bow, the
// Eastern pendant, Zelda rescued, 4 heart containers, the Castle's and the
// Eastern Palace's big keys and maps, one death there.
GameBlock afterFirstDungeonBlock();
// After the credits: everything, 20 hearts, the total of deaths kept.
GameBlock finishedGameBlock();

// Sets the little-endian word at `offset`.
void putWord(GameBlock& block, std::size_t offset, std::uint16_t word);
// The name as the keyboard writes it, by hand: upper-case letters and blanks.
void putName(GameBlock& block, const char* name);

// A battery save whose given games hold these blocks in both copies, each
// copy's checksum right; the other files erased.
Bytes batterySaveOf(const std::array<std::optional<GameBlock>, 3>& blocks);
// A ZSNES savestate of the pattern whose work memory holds `block`, with
// the byte at work memory's `dungeonInPlay` offset ($7E040C) set.
Bytes savestateOf(const GameBlock& block, std::uint8_t dungeonInPlay = 0xFF);
inline constexpr std::size_t kSavestateBlock = 0xC13 + 0xF000;    // where $7EF000 lies in a ZSNES savestate
inline constexpr std::size_t kSavestateDungeon = 0xC13 + 0x040C; // where $7E040C lies

} // namespace tovik::test
