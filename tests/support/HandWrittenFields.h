// Where every value lives in a ZSNES savestate and how it is coded, written
// out here by hand rather than taken from the editor's own field table, so
// that tests that build their files from these rows fail when a row of the
// editor's table is wrong.
#pragma once

#include "game/FormValues.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tovik::test {

struct NumberAt {
    std::string FormValues::*text;
    const char* control;
    int position;
    bool twoBytesSigned; // else one unsigned byte
    int maximum;         // a save holds the text to 0..maximum, or refuses beyond it
    bool held;
};

inline const NumberAt kNumbers[] = {
    {&FormValues::txtMoney, "txtMoney", 65396, true, 32767, false},
    {&FormValues::txtBombs, "txtBombs", 65367, false, 255, false},
    {&FormValues::txtArrows, "txtArrows", 65419, false, 255, false},
    {&FormValues::txtMagic, "txtMagic", 65410, false, 128, true},
    {&FormValues::txtLift, "txtLift", 65384, false, 2, true},
    {&FormValues::txtSwordLvl, "txtSwordLvl", 65389, false, 4, true},
    {&FormValues::txtShieldLvl, "txtShieldLvl", 65390, false, 3, true},
    {&FormValues::txtArmorLvl, "txtArmorLvl", 65391, false, 2, true},
};

// WhenFull: when the byte equals the one at `fullOf`, and that is not 0.
enum class Ticks { WhenEqual, WhenNotZero, WhenAtLeast, WhenFull };

struct BoxAt {
    bool FormValues::*ticked;
    int position;
    Ticks ticks;
    std::uint8_t code;              // compared with, for WhenEqual and WhenAtLeast
    std::optional<std::uint8_t> writes; // what a ticked box writes over a 0; none for the bomb box
    bool clearKeepsByte = false;        // else clearing the box takes the item away
    int fullOf = 0;                     // WhenFull: the byte that a ticked box copies into its own
};

inline const BoxAt kBoxes[] = {
    {&FormValues::chkBow, 65364, Ticks::WhenEqual, 4, 4},
    {&FormValues::chkBoomerang, 65365, Ticks::WhenEqual, 2, 2},
    {&FormValues::chkHookshot, 65366, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkBomb, 65367, Ticks::WhenNotZero, 0, std::nullopt, true},
    {&FormValues::chkMushroom, 65368, Ticks::WhenEqual, 2, 2},
    {&FormValues::chkFireRod, 65369, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkIceRod, 65370, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkBombos, 65371, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkEther, 65372, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkQuake, 65373, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkLamp, 65374, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkHammer, 65375, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkShovel, 65376, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkFlute, 65376, Ticks::WhenAtLeast, 2, 2},
    {&FormValues::chkNet, 65377, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkBook, 65378, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkBottle, 65379, Ticks::WhenNotZero, 0, 1},
    {&FormValues::chkSomaria, 65380, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkMyrna, 65381, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkCape, 65382, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkMirror, 65383, Ticks::WhenEqual, 2, 2},
    {&FormValues::chkShoes, 65385, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkFlippers, 65386, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkPearl, 65387, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkHalfMagic, 65423, Ticks::WhenEqual, 1, 1},
    {&FormValues::chkLife, 65408, Ticks::WhenEqual, 160, 160, true},
    // "Max H. Containers" fills the life (65409) to the heart containers (65408).
    {&FormValues::chkHContainers, 65409, Ticks::WhenFull, 0, std::nullopt, true, 65408},
};

// The abilities byte, and the bit each item's box keeps in step.
inline constexpr int kAbilities = 65421;
struct AbilityOf {
    bool FormValues::*ticked;
    std::uint8_t bit;
};
inline const AbilityOf kAbilitiesOfItems[] = {{&FormValues::chkShoes, 0x04}, {&FormValues::chkFlippers, 0x02}};

inline constexpr int kFirstBottle = 65392; // then 65393, 65394, 65395

// `fullOfByte`: the byte at box.fullOf, for WhenFull.
inline bool ticks(const BoxAt& box, std::uint8_t byte, std::uint8_t fullOfByte = 0)
{
    switch (box.ticks) {
    case Ticks::WhenEqual: return byte == box.code;
    case Ticks::WhenNotZero: return byte != 0;
    case Ticks::WhenAtLeast: return byte >= box.code;
    case Ticks::WhenFull: return byte != 0 && byte == fullOfByte;
    }
    return false;
}

} // namespace tovik::test
