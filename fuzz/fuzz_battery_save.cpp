// Battery saves of arbitrary slots, some copies failing their checksum:
// listing and loading only read, and any save, edited or not, leaves both
// copies of the saved slot passing and changes nothing but that slot's field
// bytes and checksum words, and a failing copy that the game would replace.
#include "FuzzInput.h"
#include "Savestate.h"
#include "SavestateFiles.h"

#include <cstdlib>

using namespace tovik;
using fuzz::Input;
using fuzz::require;
using test::Bytes;

namespace {

bool inSavedSlotsFields(std::size_t offset, int slot)
{
    for (std::size_t copy : {test::slotStart(slot), test::mirrorStart(slot)}) {
        if ((offset >= copy + test::kSlotFieldOffset && offset < copy + test::kSlotFieldOffset + kFieldByteCount)
            || offset == copy + 0x4FE || offset == copy + 0x4FF)
            return true;
    }
    return false;
}

bool inCopy(std::size_t offset, std::size_t start) { return offset >= start && offset < start + 0x500; }

} // namespace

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
    // Now and then a copy breaks, as a power cut in the middle of a save would.
    for (int slot = 0; slot < 3; ++slot) {
        const std::uint8_t damage = input.byte();
        if (damage % 8 == 1)
            before[test::slotStart(slot) + input.byte() * 5u] ^= damage;
        else if (damage % 8 == 2)
            before[test::mirrorStart(slot) + input.byte() * 5u] ^= damage;
    }
    test::writeFile(path, before);

    std::vector<Slot> slots;
    const SavestateResult listed = ListSlots(path, slots);
    require(test::readFile(path) == before);
    if (!listed.ok()) {
        require(listed.problem == SavestateProblem::UnknownKind);
        return 0;
    }
    const int number = slots[input.byte() % slots.size()].number;
    const int slot = number - 1;
    const bool slotPassed = test::slotPasses(before, test::slotStart(slot));
    const bool mirrorPassed = test::slotPasses(before, test::mirrorStart(slot));
    require(slotPassed || mirrorPassed);

    FormValues values;
    LoadedFile loaded;
    require(LoadSavestate(path, number, values, loaded).ok());
    require(test::readFile(path) == before);
    require(loaded.fieldBytes == test::fieldBytesOfCopy(before, slotPassed ? test::slotStart(slot) : test::mirrorStart(slot)));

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
        require(SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, io).ok());
        const Bytes after = test::readFile(path);
        require(after.size() == previous.size());
        require(test::slotPasses(after, test::slotStart(slot)) && test::slotPasses(after, test::mirrorStart(slot)));
        // A failing copy of the saved slot is replaced by the other; nothing
        // else outside the saved slot's fields and checksums changes.
        for (std::size_t offset = 0; offset < after.size(); ++offset) {
            const bool replaced = (!slotPassed && inCopy(offset, test::slotStart(slot)))
                || (!mirrorPassed && inCopy(offset, test::mirrorStart(slot)));
            if (!replaced && !inSavedSlotsFields(offset, slot))
                require(after[offset] == previous[offset]);
        }
        require(test::fieldBytesOfCopy(after, test::slotStart(slot)) == loaded.fieldBytes);
        require(test::fieldBytesOfCopy(after, test::mirrorStart(slot)) == loaded.fieldBytes);
    }
    return 0;
}
