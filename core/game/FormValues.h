// The editable values of the editor, held apart from any window.
//
// Each member carries the name of the window control that shows it, so the
// field table, the window and the tests all speak of the same things.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace tovik {

// A bottle list's chosen entry: 0 ("Empty") to 6 ("Good Bee"), or none.
using BottleChoice = std::optional<int>;

inline constexpr int kBottleCount = 4;
inline constexpr int kBottleEntryCount = 7;

struct FormValues {
    // Text fields, exactly as the user typed them or as a load set them.
    std::string txtMoney;
    std::string txtBombs;
    std::string txtArrows;
    std::string txtMagic;
    std::string txtLift;
    std::string txtSwordLvl;
    std::string txtShieldLvl;
    std::string txtArmorLvl;

    // Check boxes: true when ticked.
    bool chkBow = false;
    bool chkBoomerang = false;
    bool chkHookshot = false;
    bool chkBomb = false;
    bool chkMushroom = false;
    bool chkFireRod = false;
    bool chkIceRod = false;
    bool chkBombos = false;
    bool chkEther = false;
    bool chkQuake = false;
    bool chkLamp = false;
    bool chkHammer = false;
    bool chkShovel = false;
    bool chkFlute = false;
    bool chkNet = false;
    bool chkBook = false;
    bool chkBottle = false;
    bool chkSomaria = false;
    bool chkMyrna = false;
    bool chkCape = false;
    bool chkMirror = false;
    bool chkShoes = false;
    bool chkFlippers = false;
    bool chkPearl = false;
    bool chkHalfMagic = false;
    bool chkLife = false;
    bool chkHContainers = false;

    // The four bottle lists, cboBottle(0) to cboBottle(3).
    std::array<BottleChoice, kBottleCount> cboBottle{};

    bool operator==(const FormValues&) const = default;
};

} // namespace tovik
