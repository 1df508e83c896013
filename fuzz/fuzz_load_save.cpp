// Loading and saving files of arbitrary bytes and sizes, with and without
// the savestate signature, while another program may change the file between
// the load and the save: a load never changes the file, a file that is not a
// savestate is never written, one without a game in play loads only when
// told to, a save never undoes another program's change without being told
// to, an unedited save changes only held fields and ability bits, and no save
// touches a byte outside the field bytes or changes the file's size.
#include "FuzzInput.h"
#include "GameFile.h"
#include "GameFiles.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace tovik;
using fuzz::Input;
using fuzz::require;
using test::Bytes;
using test::fileOffset;
using test::kFirstFieldPosition;
using test::kLastFieldPosition;

namespace {

constexpr std::string_view kSavestateSignature = "ZSNES Save State File V";

bool startsAsSavestate(const Bytes& bytes)
{
    return bytes.size() >= kSavestateSignature.size()
        && std::equal(kSavestateSignature.begin(), kSavestateSignature.end(), bytes.begin(),
                      [](char letter, std::uint8_t byte) { return static_cast<std::uint8_t>(letter) == byte; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const test::TemporaryFolder folder;
    static const std::string path = folder.file("fuzz.zst");
    static const std::string otherPath = folder.file("other.zst");
    Input input{data, size};
    const test::FakeFileIo io = fuzz::withoutSync();

    // Mostly savestates long enough to hold every field; sometimes shorter,
    // sometimes without the signature or with one byte of it changed.
    std::size_t fileSize = kLastFieldPosition + input.byte();
    if (input.byte() < 16) {
        const std::size_t high = input.byte();
        fileSize = (high << 8 | input.byte()) * 2;
    }
    const std::uint8_t start = input.byte();
    Bytes before = start < 32 ? test::patternBytes(fileSize) : test::savestateBytes(fileSize);
    if (start >= 32 && start < 64 && !before.empty())
        before[start % std::min(before.size(), kSavestateSignature.size() + 4)] = input.byte();
    for (std::size_t i = fileOffset(kFirstFieldPosition); i < before.size() && input.size > 0; ++i)
        before[i] = input.byte();
    test::writeFile(path, before);

    FormValues values;
    LoadedGame loaded;
    const bool inPlay = before.size() >= test::kInPlayOffset + 2 && before[test::kInPlayOffset] == 0xAA
        && before[test::kInPlayOffset + 1] == 0x55;
    if (startsAsSavestate(before) && fileSize >= kLastFieldPosition && !inPlay) {
        require(GameFile(path, io).loadGame(GameNumber{1}, values, loaded).problem == Problem::NotInPlay);
        require(values == FormValues{} && loaded == LoadedGame{});
    }
    const Outcome load = GameFile(path, io).loadGame(GameNumber{1}, values, loaded, IfNotInPlay::LoadAnyway);
    require(test::readFile(path) == before);
    if (!startsAsSavestate(before) || fileSize < kLastFieldPosition) {
        require(load.problem
                == (startsAsSavestate(before) ? Problem::TooShort : Problem::UnknownKind));
        require(values == FormValues{} && loaded == LoadedGame{});
        require(GameFile(path, io).saveGame(values, loaded, IfChangedSinceLoaded::SaveAnyway).problem == load.problem);
        require(test::readFile(path) == before);
        return 0;
    }
    require(load.ok());

    // Another program may change the file before the save: its field bytes,
    // other bytes, or a new file renamed over it.
    const std::uint8_t otherProgram = input.byte() % 4;
    const std::uint8_t flip = input.byte() | 1;
    bool changedFieldBytes = false;
    if (otherProgram == 1) {
        before[fileOffset(kFirstFieldPosition) + input.byte() % kFieldByteCount] ^= flip;
        test::writeFile(path, before);
        changedFieldBytes = true;
    } else if (otherProgram == 2) { // a byte between the signature and the field bytes
        const std::size_t between = fileOffset(kFirstFieldPosition) - kSavestateSignature.size();
        before[kSavestateSignature.size() + input.byte() * 251u % between] ^= flip;
        test::writeFile(path, before);
    } else if (otherProgram == 3) { // another file, which holds the same game
        test::writeFile(otherPath, before);
        std::filesystem::rename(otherPath, path);
    }
    if (changedFieldBytes) {
        const FormValues shown = values;
        const LoadedGame loadedBefore = loaded;
        require(GameFile(path, io).saveGame(values, loaded, IfChangedSinceLoaded::Refuse).problem
                == Problem::ChangedSinceLoaded);
        require(test::readFile(path) == before && values == shown && loaded == loadedBefore);
        values = formValuesFrom(test::fieldBytesOf(before)); // as a fresh load would show
    }

    require(GameFile(path, io).saveGame(values, loaded, IfChangedSinceLoaded::SaveAnyway).ok());
    const Bytes expected = test::afterUneditedSave(before);
    require(test::readFile(path) == expected);
    require(loaded.fieldBytes == test::fieldBytesOf(expected));

    // Arbitrary edits: whatever the save does, it stays inside the field bytes.
    for (const NumberField& field : kNumberFields)
        values.*field.text = input.text();
    for (const CheckField& field : kCheckFields)
        values.*field.ticked = input.byte() & 1;
    for (BottleChoice& choice : values.cboBottle)
        choice = input.byte() % 9 < 7 ? BottleChoice{input.byte() % 7} : std::nullopt;
    const FormValues edited = values;
    const Outcome saved = GameFile(path, io).saveGame(values, loaded, IfChangedSinceLoaded::Refuse);
    const Bytes after = test::readFile(path);
    require(after.size() == expected.size());
    const std::size_t first = fileOffset(kFirstFieldPosition);
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i < first || i >= first + kFieldByteCount)
            require(after[i] == expected[i]);
    }
    if (!saved.ok()) {
        require(saved.problem == Problem::ValueOutOfRange);
        require(after == expected);
        require(values == edited);
    } else {
        require(values == formValuesFrom(test::fieldBytesOf(after))); // every field shows what the file holds
    }

    // Arbitrary values of the whole game: a save writes them, or refuses
    // and writes nothing; either way no byte outside the rows' own (and the
    // keys in play, a dropped follower's mark and the copies of the room the
    // hero stands in) changes, and what it saved loads back.
    if (!saved.ok())
        return 0;
    WholeGame game = loaded.shownGame;
    for (int changes = input.byte() % 6; changes > 0; --changes) {
        const std::size_t row = input.byte() % kGameValueCount;
        if (kGameValueRows[row].kind == ValueKind::Name)
            game[row].text = input.text();
        else
            game[row].number = static_cast<int>(input.byte()) << (input.byte() % 9) | input.byte();
    }
    const WholeGame gameEdited = game;
    const Outcome gameSaved = GameFile(path, io).saveGame(values, game, loaded, IfChangedSinceLoaded::Refuse);
    const Bytes afterGame = test::readFile(path);
    require(afterGame.size() == after.size());
    const std::size_t block = fileOffset(kFirstFieldPosition) - (kFirstFieldAddress - kSaveBlockAddress);
    std::vector<bool> owned(kSaveBlockSize, false);
    for (const GameValueRow& row : kGameValueRows) {
        for (int i = 0; i < row.width; ++i)
            owned[blockOffset(row.address) + static_cast<std::size_t>(i)] = true;
    }
    owned[blockOffset(kKeysInPlayAddress)] = owned[blockOffset(kFollowerDroppedAddress)] = true;
    // And the working copies of the room the hero stands in, in work memory.
    const std::size_t roomCopies = block - (kSaveBlockAddress - kRoomCopiesAddress);
    for (std::size_t i = 0; i < afterGame.size(); ++i) {
        const bool inBlock = i >= block && i < block + kSaveBlockSize && owned[i - block];
        if (!inBlock && (i < roomCopies || i >= roomCopies + 4))
            require(afterGame[i] == after[i]);
    }
    if (!gameSaved.ok()) {
        require(gameSaved.problem == Problem::ValueOutOfRange && gameSaved.gameRefusal);
        require(afterGame == after && game == gameEdited);
        return 0;
    }
    FormValues reloadedValues;
    LoadedGame reloaded;
    require(GameFile(path, io).loadGame(GameNumber{1}, reloadedValues, reloaded, IfNotInPlay::LoadAnyway).ok());
    require(reloaded.shownGame == game && loaded.shownGame == game);
    return 0;
}
