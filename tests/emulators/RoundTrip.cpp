/*
 * Holds the parts the emulator round trips share: the start and edited games as field bytes, the
 * edits that lie past them, Tovik's own edit through GameFile, and helpers that put the edit into
 * a decoded image and compare images for failure messages. withEditedGame and wholeGameEditsIn
 * place each edit at workMemory plus the edit's distance from 0x7E0000. A bank-$7E address
 * therefore lands on its copy in the image, so both editors are checked against the same single
 * definition of the edit.
 */
#include "RoundTrip.h"

#include "EmulatorStates.h"
#include "GameFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <utility>

namespace tovik::test {

FieldBytes startGame() { return game({.money = 500, .maxLife = 24, .arrows = 30}); }
FieldBytes editedGame()
{
    FieldBytes fieldBytes = game({.money = 999, .maxLife = 24, .arrows = 30});
    // Offsets count from 0x340, so this is index 0x2D. Twenty eighths is the 2.5 hearts that
    // editWithTovik types as text, so both editors write the same byte.
    fieldBytes[0x36D - 0x340] = 20;   // life, in eighths
    fieldBytes[0x37A - 0x340] = 0x04; // the Ice Palace's crystal
    return fieldBytes;
}

const std::vector<EditedBytes>& wholeGameEdits()
{
    // A function-local static, built on the first call; the returned reference stays valid for the
    // whole run.
    static const std::vector<EditedBytes> edits{
        {0x7EF37E, {2}},                                           // the Eastern Palace's keys
        {0x7EF3D9, {0x07, 0, 0x04, 0, 0x21, 0, 0x0E, 0, 0xA9, 0, 0xA9, 0}}, // H E R O and two blanks
    };
    return edits;
}

std::string wholeGameEditsIn(const Bytes& image, std::size_t workMemory)
{
    std::string wrong;
    for (const EditedBytes& edit : wholeGameEdits()) {
        // Every edit address is in bank $7E, so subtracting 0x7E0000 gives its offset into work
        // memory: $7EF37E lands at workMemory + 0xF37E.
        const std::size_t at = workMemory + (edit.address - 0x7E0000);
        // The size test comes first, so an image too short for an edit is reported as wrong
        // instead of being read past its end.
        if (at + edit.bytes.size() > image.size()
            || !std::equal(edit.bytes.begin(), edit.bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at)))
            wrong += "not the edit at $" + std::to_string(edit.address) + "; ";
    }
    // Empty means every edit was found, which is what the tests compare against "".
    return wrong;
}
Bytes asBytes(const FieldBytes& fieldBytes) { return Bytes(fieldBytes.begin(), fieldBytes.end()); }

std::string nameOf(Editor editor) { return editor == Editor::Tovik ? "Tovik" : "TestsOwnEncoder"; }
void PrintTo(Editor editor, std::ostream* out) { *out << nameOf(editor); }

void editWithTovik(const std::string& path)
{
    FormValues values;
    LoadedGame loaded;
    // Game 1 must first load as the start game, so a wrong load fails here and not after a save.
    const Outcome load = GameFile(path).loadGame(GameNumber{1}, values, loaded);
    ASSERT_TRUE(load.ok()) << load;
    EXPECT_EQ(values.txtMoney, "500");
    EXPECT_EQ(values.txtArrows, "30");
    values.txtMoney = "999";
    WholeGame game = loaded.shownGame;
    for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{
             {"life", "2.5"}, {"crystals.ice_palace", "on"}, {"eastern_palace.keys", "2"}, {"name", "HERO"}}) {
        // Both lookups are dereferenced without a check, so every name and text in the list must
        // be one they accept.
        const std::size_t row = *gameValueNamed(name);
        game[row] = *readGameValueText(kGameValueRows[row], text);
    }
    const Outcome save = GameFile(path).saveGame(values, game, loaded);
    ASSERT_TRUE(save.ok()) << save;
}

std::string fieldsAt(const Bytes& bytes, std::size_t offset)
{
    // Testing offset first keeps bytes.size() - offset from wrapping. The marker holds letters no
    // hex text has, so it never equals hexOf of real bytes.
    if (offset > bytes.size() || bytes.size() - offset < kFieldByteCount)
        return "(no field bytes there)";
    FieldBytes fieldBytes{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), fieldBytes.size(), fieldBytes.begin());
    return hexOf(fieldBytes);
}

std::string hexOf(const FieldBytes& fieldBytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t byte : fieldBytes) {
        // Each byte becomes two uppercase digits and a space: 0x01, 0xF4 gives "01 F4" once the
        // last space is removed.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
        text += ' ';
    }
    text.pop_back();
    return text;
}

Bytes withEditedGame(Bytes decoded, std::size_t workMemory)
{
    // The field bytes go in first, then each whole-game edit on top of them. decoded must
    // therefore hold work memory at least through $7EF3E4, the last byte of the 12-byte name edit.
    Bytes edited = withFieldsAt(std::move(decoded), workMemory, editedGame());
    for (const EditedBytes& edit : wholeGameEdits())
        std::copy(edit.bytes.begin(), edit.bytes.end(),
                  edited.begin() + static_cast<std::ptrdiff_t>(workMemory + (edit.address - 0x7E0000)));
    return edited;
}

std::string firstDifference(const Bytes& actual, const Bytes& expected)
{
    std::ostringstream text;
    if (actual.size() != expected.size())
        text << actual.size() << " bytes where " << expected.size() << " were expected; ";
    // The four-iterator mismatch stops at the shorter range. When one image is a prefix of the
    // other, the offset is the shorter length and no byte values are printed.
    const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a == actual.end() && e == expected.end())
        return text.str();
    const auto at = a - actual.begin();
    text << "first difference at offset " << at;
    if (a != actual.end() && e != expected.end())
        text << ": " << int(*a) << " where " << int(*e) << " was expected";
    return text.str();
}

Bytes readIfThere(const std::string& path)
{
    std::error_code error;
    // The error_code overload returns false instead of throwing, so polling before the emulator
    // has written the file just yields empty bytes.
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    try {
        return readFile(path);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace tovik::test
