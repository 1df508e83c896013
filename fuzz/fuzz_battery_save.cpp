// Battery saves of arbitrary games, some copies with a wrong checksum or a
// stray in-use word: listing and loading see what the game shows at power-on
// and only read, and any save, edited or not, leaves the saved game's two
// copies alike and as the game takes them, and changes nothing outside them.
#include "FuzzInput.h"
#include "GameFile.h"
#include "GameFiles.h"

#include <algorithm>
#include <cstdlib>

using namespace tovik;
using fuzz::Input;
using fuzz::require;
using test::Bytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const test::TemporaryFolder folder;
    static const std::string path = folder.file("fuzz.srm");
    Input input{data, size};
    const test::FakeFileIo io = fuzz::withoutSync();

    std::array<std::optional<FieldBytes>, 3> games;
    for (auto& game : games) {
        if (input.byte() % 4 == 0)
            continue;
        FieldBytes fieldBytes{};
        for (std::uint8_t& byte : fieldBytes)
            byte = input.byte();
        game = fieldBytes;
    }
    Bytes before = test::batterySave(games);
    // Now and then a copy breaks, as a power cut in the middle of a save
    // would, or a first copy's in-use word holds a stray value, its checksum
    // right as it stands or not.
    for (int index = 0; index < 3; ++index) {
        const std::uint8_t damage = input.byte();
        if (damage % 8 == 1)
            before[test::firstCopyStart(index) + input.byte() * 5u] ^= damage;
        else if (damage % 8 == 2)
            before[test::mirrorStart(index) + input.byte() * 5u] ^= damage;
        else if (damage % 8 == 3 || damage % 8 == 4) {
            before[test::firstCopyStart(index) + 0x3E5] = input.byte();
            before[test::firstCopyStart(index) + 0x3E6] = input.byte();
            if (damage % 8 == 4)
                test::fixChecksum(before, test::firstCopyStart(index));
        }
    }
    test::writeFile(path, before);

    std::vector<GameSummary> listedGames;
    const Outcome listed = GameFile(path, io).listGames(listedGames);
    require(test::readFile(path) == before);
    std::vector<int> shown;
    // A game that the US game would not show may be the Japanese game's.
    const auto atPowerOn = [&](int index) {
        std::optional<Bytes> game = test::gameAtPowerOn(before, index);
        return game ? game : test::gameAtPowerOn(before, index, true);
    };
    for (int index = 0; index < 3; ++index) {
        if (atPowerOn(index))
            shown.push_back(index + 1);
    }
    if (!listed.ok()) {
        require(listed.problem == Problem::UnknownKind && shown.empty());
        return 0;
    }
    require(listedGames.size() == shown.size());
    for (std::size_t i = 0; i < listedGames.size(); ++i)
        require(listedGames[i].number.value == shown[i]);
    const GameNumber number = listedGames[input.byte() % listedGames.size()].number;
    const int index = number.value - 1;
    const Bytes game = *atPowerOn(index);

    FormValues values;
    LoadedGame loaded;
    require(GameFile(path, io).loadGame(number, values, loaded).ok());
    require(test::readFile(path) == before);
    require(loaded.fieldBytes == test::fieldBytesOfCopy(game, 0));

    for (int round = 0; round < 3; ++round) {
        WholeGame wholeGame = loaded.shownGame;
        if (round == 2) { // arbitrary values of the whole game, then what game they left
            for (int changes = input.byte() % 6; changes > 0; --changes) {
                const std::size_t row = input.byte() % kGameValueCount;
                if (kGameValueRows[row].kind == ValueKind::Name)
                    wholeGame[row].text = input.text();
                else
                    wholeGame[row].number = input.byte() % 2 ? input.byte() : input.byte() % 8;
            }
        }
        if (round == 1) { // arbitrary edits
            for (const NumberField& field : kNumberFields)
                values.*field.text = std::to_string(input.byte() % 6);
            for (const CheckField& field : kCheckFields)
                values.*field.ticked = input.byte() & 1;
            for (BottleChoice& choice : values.cboBottle)
                choice = input.byte() % 9 < 7 ? BottleChoice{input.byte() % 7} : std::nullopt;
        }
        const Bytes previous = test::readFile(path);
        const Outcome saved = GameFile(path, io).saveGame(values, wholeGame, loaded, IfChangedSinceLoaded::Refuse);
        if (!saved.ok()) {
            require(round == 2 && saved.problem == Problem::ValueOutOfRange && saved.gameRefusal);
            require(test::readFile(path) == previous);
            continue;
        }
        require(wholeGame == loaded.shownGame);
        const Bytes after = test::readFile(path);
        require(after.size() == previous.size());
        const std::size_t firstAt = test::firstCopyStart(index);
        const std::size_t mirrorAt = test::mirrorStart(index);
        require(std::equal(after.begin() + firstAt, after.begin() + firstAt + 0x500, after.begin() + mirrorAt));
        require(test::gameAtPowerOn(after, index, loaded.release == Release::Japanese).has_value());
        require(test::fieldBytesOfCopy(after, firstAt) == loaded.fieldBytes);
        for (std::size_t offset = 0; offset < after.size(); ++offset) {
            if (!test::savedGameMayChange(offset, index))
                require(after[offset] == previous[offset]);
        }
        SaveBlock block{};
        std::copy_n(after.begin() + static_cast<std::ptrdiff_t>(firstAt), block.size(), block.begin());
        require(wholeGameFrom(block, loaded.release) == wholeGame);
    }
    return 0;
}
