// What the round trips through the emulators share: the game the test
// cartridge starts, the one edit each trip makes of the emulator's state,
// by Tovik or by the tests' own encoder, and how the images are compared.
#pragma once

#include "game/FieldTable.h"
#include "GameFiles.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace tovik::test {

// A game part-way through: 500 rupees, 3 hearts, 30 arrows; the edit
// raises the money to 999 and, as values of the whole game, sets life to
// 2.5 hearts and the Ice Palace's crystal (in the field bytes), and the
// Eastern Palace's keys to 2 and the hero's name to HERO (after them).
FieldBytes startGame();
FieldBytes editedGame();
Bytes asBytes(const FieldBytes& fieldBytes);

// The bytes of the edit after the field bytes, as (address, bytes).
struct EditedBytes {
    std::uint32_t address;
    Bytes bytes;
};
const std::vector<EditedBytes>& wholeGameEdits();
// Whether `image`, whose work memory starts at `workMemory`, holds them; or
// what it holds instead.
std::string wholeGameEditsIn(const Bytes& image, std::size_t workMemory);

// Tovik's edit is the one under test. The tests' own, with the layouts of
// EmulatorStates.h, shows that the emulator and the trip work without
// Tovik, so that a failure of Tovik's trip is Tovik's.
enum class Editor { Tovik, TestsOwnEncoder };
std::string nameOf(Editor editor);
void PrintTo(Editor editor, std::ostream* out); // for GoogleTest's names of failed cases

// Through the core: game 1 of `path` loads as the start game and is saved
// with the money changed.
void editWithTovik(const std::string& path);

// The field bytes at `offset`, in hex for a failure's message to show.
std::string fieldsAt(const Bytes& bytes, std::size_t offset);
std::string hexOf(const FieldBytes& fieldBytes);
// `decoded`, whose work memory starts at `workMemory`, holding the edited game.
Bytes withEditedGame(Bytes decoded, std::size_t workMemory);

// Where two images first differ, or "" when they are the same.
std::string firstDifference(const Bytes& actual, const Bytes& expected);

// The bytes of a file that may not be there yet: empty then.
Bytes readIfThere(const std::string& path);

} // namespace tovik::test
