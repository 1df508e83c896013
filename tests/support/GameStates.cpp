#include "GameStates.h"

#include <algorithm>
#include <cstring>

namespace tovik::test {

void putWord(GameBlock& block, std::size_t offset, std::uint16_t word)
{
    block.at(offset) = static_cast<std::uint8_t>(word & 0xFF);
    block.at(offset + 1) = static_cast<std::uint8_t>(word >> 8);
}

void putName(GameBlock& block, const char* name)
{
    const std::size_t length = std::strlen(name);
    for (std::size_t i = 0; i < 6; ++i) {
        std::uint16_t tile = 0xA9; // blank
        if (i < length && name[i] != ' ') {
            const int letter = name[i] - 'A';
            tile = name[i] == 'I' ? 0xAF : letter < 16 ? static_cast<std::uint16_t>(letter)
                                                        : static_cast<std::uint16_t>(0x20 + letter - 16);
        }
        putWord(block, kBlockName + 2 * i, tile);
    }
}

GameBlock newFileBlock()
{
    GameBlock block(0x500, 0);
    putWord(block, 2 * 0x106, 0xF000); // rooms 0x106 and 0x107: their doors open
    putWord(block, 2 * 0x107, 0xF000);
    block[0x36C] = 0x18; // 3 heart containers
    block[0x36D] = 0x18; // full life
    block[0x379] = 0xF8; // abilities of a new hero
    putName(block, "LINK");
    putWord(block, kBlockInUse, 0x55AA);
    putWord(block, 0x405, 0xFFFF); // not finished
    return block;
}

GameBlock afterFirstDungeonBlock()
{
    GameBlock block = newFileBlock();
    block[0x340] = 2;    // bow and arrows
    block[0x359] = 1;    // fighter's sword
    block[0x35A] = 1;    // shield
    block[0x377] = 10;   // arrows
    putWord(block, 0x360, 150);
    putWord(block, 0x362, 150);
    putWord(block, 0x364, 0x2000); // compass: Eastern
    putWord(block, 0x366, 0x6000); // big keys: Castle, Eastern
    putWord(block, 0x368, 0x6000); // maps: Castle, Eastern
    block[0x36C] = 0x20; // 4 containers after the boss's
    block[0x36D] = 0x18; // the restart life a save stores
    block[0x36B] = 2;    // heart pieces
    block[0x36F] = 0xFF; // outdoors
    block[0x374] = 0x04; // the Eastern pendant
    block[0x3C5] = 2;    // Zelda rescued
    block[0x3C6] = 0x15; // uncle's gift, Zelda in the Sanctuary, uncle left home
    block[0x3C7] = 3;    // markers of Sahasrahla
    block[0x3C8] = 1;    // the Sanctuary
    putWord(block, 0x3E7 + 2 * 2, 1); // one death in the Eastern Palace
    putWord(block, 0x403, 1);
    return block;
}

GameBlock finishedGameBlock()
{
    GameBlock block = afterFirstDungeonBlock();
    block[0x300] = 0x60; // Master Sword pulled
    block[0x359] = 4;    // golden sword
    block[0x36B] = 0;
    block[0x36C] = 0xA0; // 20 containers
    block[0x36D] = 0x50; // the restart life for 20: 10 hearts
    block[0x370] = 7;    // bombs 50
    block[0x371] = 7;    // arrows 70
    block[0x37B] = 1;    // half magic
    block[0x374] = 0x07; // every pendant
    block[0x37A] = 0x7F; // every crystal
    putWord(block, 0x364, 0xFFFC); // compasses, big keys and maps of every dungeon
    putWord(block, 0x366, 0xFFFC);
    putWord(block, 0x368, 0xFFFC);
    block[0x3C5] = 3;    // Agahnim beaten
    block[0x3C6] = 0x37;
    block[0x3C7] = 8;
    block[0x3C9] = 0x3B; // bottles, flute boy, purple chest, smith
    block[0x3CA] = 0x40; // the credits save the Dark World
    putWord(block, 0x3E7 + 2 * 5, 1); // one death in the Swamp Palace
    putWord(block, 0x403, 0);         // reset by the credits...
    putWord(block, 0x405, 2);         // ...into the total
    return block;
}

Bytes batterySaveOf(const std::array<std::optional<GameBlock>, 3>& blocks)
{
    Bytes file(kBatterySaveSize, 0);
    for (int slot = 0; slot < 3; ++slot) {
        if (!blocks[slot])
            continue;
        std::copy(blocks[slot]->begin(), blocks[slot]->end(), file.begin() + static_cast<std::ptrdiff_t>(firstCopyStart(slot)));
        fixChecksum(file, firstCopyStart(slot));
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(firstCopyStart(slot)), kCopySize,
                    file.begin() + static_cast<std::ptrdiff_t>(mirrorStart(slot)));
    }
    return file;
}

Bytes savestateOf(const GameBlock& block, std::uint8_t dungeonInPlay)
{
    Bytes savestate = savestateBytes();
    std::copy(block.begin(), block.end(), savestate.begin() + static_cast<std::ptrdiff_t>(kSavestateBlock));
    savestate.at(kSavestateDungeon) = dungeonInPlay;
    return savestate;
}

} // namespace tovik::test
