// Battery saves of arbitrary slots, some copies failing their checksum or
// holding a stray in-use word: listing and loading see what the game shows at
// power-on and only read, and any save, edited or not, leaves the saved slot
// and its mirror alike and passing, and changes nothing outside them.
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
    const FileIo io = fuzz::withoutSync();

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
    // would, or a slot's in-use word holds a stray value, its checksum
    // passing as it stands or not.
    for (int slot = 0; slot < 3; ++slot) {
        const std::uint8_t damage = input.byte();
        if (damage % 8 == 1)
            before[test::firstCopyStart(slot) + input.byte() * 5u] ^= damage;
        else if (damage % 8 == 2)
            before[test::mirrorStart(slot) + input.byte() * 5u] ^= damage;
        else if (damage % 8 == 3 || damage % 8 == 4) {
            before[test::firstCopyStart(slot) + 0x3E5] = input.byte();
            before[test::firstCopyStart(slot) + 0x3E6] = input.byte();
            if (damage % 8 == 4)
                test::fixChecksum(before, test::firstCopyStart(slot));
        }
    }
    test::writeFile(path, before);

    std::vector<GameSummary> slots;
    const Outcome listed = GameFile(path).listGames(slots);
    require(test::readFile(path) == before);
    std::vector<int> shown;
    for (int slot = 0; slot < 3; ++slot) {
        if (test::gameAtPowerOn(before, slot))
            shown.push_back(slot + 1);
    }
    if (!listed.ok()) {
        require(listed.problem == Problem::UnknownKind && shown.empty());
        return 0;
    }
    require(slots.size() == shown.size());
    for (std::size_t i = 0; i < slots.size(); ++i)
        require(slots[i].number == shown[i]);
    const int number = slots[input.byte() % slots.size()].number;
    const int slot = number - 1;
    const Bytes game = *test::gameAtPowerOn(before, slot);

    FormValues values;
    LoadedGame loaded;
    require(GameFile(path).loadGame(GameNumber{number}, values, loaded).ok());
    require(test::readFile(path) == before);
    require(loaded.fieldBytes == test::fieldBytesOfCopy(game, 0));

    for (int round = 0; round < 2; ++round) {
        if (round == 1) { // arbitrary edits
            for (const NumberField& field : kNumberFields)
                values.*field.text = std::to_string(input.byte() % 6);
            for (const CheckField& field : kCheckFields)
                values.*field.ticked = input.byte() & 1;
            for (BottleChoice& choice : values.cboBottle)
                choice = input.byte() % 9 < 7 ? BottleChoice{input.byte() % 7} : std::nullopt;
        }
        const Bytes previous = test::readFile(path);
        require(GameFile(path, io).saveGame(values, loaded, IfChangedSinceLoaded::Refuse).ok());
        const Bytes after = test::readFile(path);
        require(after.size() == previous.size());
        const std::size_t slotAt = test::firstCopyStart(slot);
        const std::size_t mirrorAt = test::mirrorStart(slot);
        require(std::equal(after.begin() + slotAt, after.begin() + slotAt + 0x500, after.begin() + mirrorAt));
        require(test::gameAtPowerOn(after, slot).has_value());
        require(test::fieldBytesOfCopy(after, slotAt) == loaded.fieldBytes);
        for (std::size_t offset = 0; offset < after.size(); ++offset) {
            const bool saved = (offset >= slotAt && offset < slotAt + 0x500) || (offset >= mirrorAt && offset < mirrorAt + 0x500);
            if (!saved)
                require(after[offset] == previous[offset]);
        }
    }
    return 0;
}
