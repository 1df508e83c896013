// Battery saves (.srm): telling them from other files, choosing a slot,
// reading the copy the game would use, and saving so that the game accepts
// both copies of the slot. The files are laid out by the tests' own helpers.
#include "Savestate.h"
#include "SavestateFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <random>

namespace tovik {
namespace {

using test::Bytes;
using test::fieldBytesOfCopy;
using test::mirrorStart;
using test::slotStart;

// Field bytes with money, max life and the arrows given; the rest 0.
FieldBytes game(int money, std::uint8_t maxLife, std::uint8_t arrows = 0)
{
    FieldBytes fieldBytes{};
    test::byteAt(fieldBytes, 65396) = static_cast<std::uint8_t>(money & 0xFF);
    test::byteAt(fieldBytes, 65397) = static_cast<std::uint8_t>((money >> 8) & 0xFF);
    test::byteAt(fieldBytes, 65408) = maxLife;
    test::byteAt(fieldBytes, 65419) = arrows;
    return fieldBytes;
}

void breakCopy(Bytes& file, std::size_t start) { file[start + 0x10] ^= 0x01; }

class BatterySaves : public testing::Test {
protected:
    std::vector<Slot> slotsOf(const Bytes& bytes)
    {
        test::writeFile(path, bytes);
        std::vector<Slot> slots;
        const SavestateResult result = ListSlots(path, slots);
        EXPECT_TRUE(result.ok()) << result;
        EXPECT_EQ(test::readFile(path), bytes);
        return slots;
    }

    FormValues load(const Bytes& bytes, int slot)
    {
        test::writeFile(path, bytes);
        FormValues values;
        const SavestateResult result = LoadSavestate(path, slot, values, loaded);
        EXPECT_TRUE(result.ok()) << result;
        EXPECT_EQ(test::readFile(path), bytes);
        return values;
    }

    test::TemporaryFolder folder;
    const std::string path = folder.file("Zelda.srm");
    LoadedFile loaded;
};

TEST_F(BatterySaves, ListsTheSlotsThatHoldAGame)
{
    const Bytes one = test::batterySave({std::nullopt, game(999, 160), std::nullopt});
    EXPECT_EQ(slotsOf(one), (std::vector<Slot>{{2, 999, 160}}));

    const Bytes three = test::batterySave({game(1, 24), game(-2, 80), game(300, 160)});
    EXPECT_EQ(slotsOf(three), (std::vector<Slot>{{1, 1, 24}, {2, -2, 80}, {3, 300, 160}}));

    // A slot whose copy fails still holds its game through the other copy.
    Bytes slotBroken = three;
    breakCopy(slotBroken, slotStart(0));
    Bytes mirrorBroken = three;
    breakCopy(mirrorBroken, mirrorStart(2));
    EXPECT_EQ(slotsOf(slotBroken).size(), 3u);
    EXPECT_EQ(slotsOf(mirrorBroken).size(), 3u);

    // Both copies failing, or no in-use mark, is no game.
    Bytes bothBroken = three;
    breakCopy(bothBroken, slotStart(1));
    breakCopy(bothBroken, mirrorStart(1));
    EXPECT_EQ(slotsOf(bothBroken), (std::vector<Slot>{{1, 1, 24}, {3, 300, 160}}));
    Bytes unmarked = three;
    for (std::size_t copy : {slotStart(2), mirrorStart(2)}) {
        unmarked[copy + 0x3E5] = 0xAB;
        test::fixChecksum(unmarked, copy);
    }
    EXPECT_EQ(slotsOf(unmarked).size(), 2u);
}

TEST_F(BatterySaves, FilesOfNeitherKindAreRefused)
{
    const Bytes valid = test::batterySave({game(5, 24), std::nullopt, std::nullopt});
    Bytes broken = valid;
    breakCopy(broken, slotStart(0));
    breakCopy(broken, mirrorStart(0));
    Bytes longer = valid;
    longer.push_back(0);
    const Bytes cases[] = {
        Bytes(valid.begin(), valid.end() - 1),                  // 8191 bytes
        longer,                                                 // 8193 bytes
        Bytes(test::kBatterySaveSize, 0),                       // erased
        test::batterySave({std::nullopt, std::nullopt, std::nullopt}),
        broken,                                                 // both copies fail
        {},
    };
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        test::writeFile(path, bytes);
        std::vector<Slot> slots{{1, 0, 0}};
        FormValues values;
        values.txtMoney = "7";
        const LoadedFile before = loaded;
        EXPECT_EQ(ListSlots(path, slots).problem, SavestateProblem::UnknownKind);
        EXPECT_EQ(slots.size(), 1u);
        EXPECT_EQ(LoadSavestate(path, 1, values, loaded).problem, SavestateProblem::UnknownKind);
        EXPECT_EQ(values.txtMoney, "7");
        EXPECT_EQ(loaded, before);
        EXPECT_EQ(test::readFile(path), bytes);
    }

    // An 8 KiB file that starts as a savestate is a savestate, and too short.
    Bytes savestate = test::savestateBytes(test::kBatterySaveSize);
    test::writeFile(path, savestate);
    std::vector<Slot> slots;
    EXPECT_EQ(ListSlots(path, slots).problem, SavestateProblem::TooShort);
}

TEST_F(BatterySaves, LoadsTheChosenSlotFromTheCopyTheGameWouldUse)
{
    Bytes file = test::batterySave({game(100, 24, 10), game(200, 80, 20), std::nullopt});
    EXPECT_EQ(load(file, 2).txtArrows, "20");
    EXPECT_EQ(loaded.kind, FileKind::BatterySave);
    EXPECT_EQ(loaded.slot, 2);
    EXPECT_EQ(load(file, 1).txtMoney, "100");

    // The slot fails, so the game would take its mirror.
    const FieldBytes older = game(50, 24, 5);
    std::copy(older.begin(), older.end(), file.begin() + static_cast<std::ptrdiff_t>(slotStart(0) + 0x340));
    ASSERT_FALSE(test::slotPasses(file, slotStart(0)));
    EXPECT_EQ(load(file, 1).txtMoney, "100");

    FormValues values;
    values.txtMoney = "7";
    EXPECT_EQ(LoadSavestate(path, 3, values, loaded).problem, SavestateProblem::SlotNotInUse);
    EXPECT_EQ(values.txtMoney, "7");
}

// The bytes a save of `slot` may change: its field bytes and its checksum
// word, in both copies.
bool savedSlotMayChange(std::size_t offset, int slot)
{
    for (std::size_t copy : {slotStart(slot), mirrorStart(slot)}) {
        if ((offset >= copy + 0x340 && offset < copy + 0x340 + kFieldByteCount) || offset == copy + 0x4FE
            || offset == copy + 0x4FF)
            return true;
    }
    return false;
}

TEST_F(BatterySaves, SaveWritesBothCopiesWithChecksumsTheGameAccepts)
{
    const Bytes before = test::batterySave({game(100, 24, 10), game(200, 80, 20), game(300, 160, 30)});
    FormValues values = load(before, 2);
    values.txtMoney = "999";
    values.chkShoes = true;
    ASSERT_TRUE(SaveSavestate(path, values, loaded).ok());

    const Bytes after = test::readFile(path);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t offset = 0; offset < after.size(); ++offset) {
        if (!savedSlotMayChange(offset, 1)) {
            ASSERT_EQ(after[offset], before[offset]) << "offset " << offset;
        }
    }
    FieldBytes expected = game(999, 80, 20);
    test::byteAt(expected, 65385) = 1;    // the boots
    test::byteAt(expected, 65421) = 0x04; // and their dash
    for (std::size_t copy : {slotStart(1), mirrorStart(1)}) {
        EXPECT_EQ(fieldBytesOfCopy(after, copy), expected);
        EXPECT_TRUE(test::slotPasses(after, copy));
    }
    EXPECT_EQ(loaded.fieldBytes, expected);
}

TEST_F(BatterySaves, ACopyThatFailsIsReplacedByTheOtherBeforeTheSave)
{
    for (bool slotFails : {true, false}) {
        SCOPED_TRACE(slotFails ? "the slot fails" : "the mirror fails");
        Bytes before = test::batterySave({game(100, 24, 10), std::nullopt, std::nullopt});
        const std::size_t good = slotFails ? mirrorStart(0) : slotStart(0);
        const std::size_t bad = slotFails ? slotStart(0) : mirrorStart(0);
        for (std::size_t offset = 0; offset < 0x500; offset += 7)
            before[bad + offset] ^= 0x5A;
        ASSERT_FALSE(test::slotPasses(before, bad));

        FormValues values = load(before, 1);
        EXPECT_EQ(values.txtMoney, "100");
        values.txtArrows = "11";
        ASSERT_TRUE(SaveSavestate(path, values, loaded).ok());

        Bytes expected = before;
        expected[good + 0x340 + (65419 - 65364)] = 11;
        test::fixChecksum(expected, good);
        std::copy_n(expected.begin() + static_cast<std::ptrdiff_t>(good), 0x500,
                    expected.begin() + static_cast<std::ptrdiff_t>(bad));
        EXPECT_EQ(test::readFile(path), expected);
    }
}

TEST_F(BatterySaves, AnotherProgramsChangeToTheLoadedSlotIsNotUndoneWithoutAsking)
{
    const Bytes before = test::batterySave({game(100, 24, 10), game(200, 80, 20), std::nullopt});
    FormValues values = load(before, 2);
    values.txtMoney = "5";

    // The game saved file 1: nothing to ask about file 2.
    Bytes otherSlotSaved = test::batterySave({game(101, 24, 10), game(200, 80, 20), std::nullopt});
    test::writeFile(path, otherSlotSaved);
    ASSERT_TRUE(SaveSavestate(path, values, loaded).ok());
    EXPECT_EQ(fieldBytesOfCopy(test::readFile(path), slotStart(0)), game(101, 24, 10));

    // The game saved file 2 itself.
    const Bytes sameSlotSaved = test::batterySave({game(101, 24, 10), game(250, 80, 25), std::nullopt});
    test::writeFile(path, sameSlotSaved);
    EXPECT_EQ(SaveSavestate(path, values, loaded).problem, SavestateProblem::ChangedSinceLoaded);
    EXPECT_EQ(test::readFile(path), sameSlotSaved);
    ASSERT_TRUE(SaveSavestate(path, values, loaded, IfChangedSinceLoaded::SaveAnyway).ok());
    EXPECT_EQ(fieldBytesOfCopy(test::readFile(path), mirrorStart(1)), game(5, 80, 20));

    // File 2 erased: nothing left to save into, even when told to save anyway.
    const Bytes erased = test::batterySave({game(101, 24, 10), std::nullopt, std::nullopt});
    test::writeFile(path, erased);
    EXPECT_EQ(SaveSavestate(path, values, loaded, IfChangedSinceLoaded::SaveAnyway).problem,
              SavestateProblem::SlotNotInUse);
    EXPECT_EQ(test::readFile(path), erased);
}

int g_pwrites = 0;
std::size_t g_bytesWritten = 0;
bool g_failThirdWrite = false;
bool g_failSync = false;

ssize_t countedPwrite(int fd, const void* buffer, std::size_t count, off_t offset)
{
    if (++g_pwrites == 3 && g_failThirdWrite) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = ::pwrite(fd, buffer, count, offset);
    g_bytesWritten += written > 0 ? static_cast<std::size_t>(written) : 0;
    return written;
}

int failableSync(int fd)
{
    if (g_failSync) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

TEST_F(BatterySaves, AFailedWriteIsPutBackAndAFailedSyncIsWrittenAgain)
{
    const Bytes before = test::batterySave({game(100, 24, 10), game(200, 80, 20), std::nullopt});
    FormValues values = load(before, 2);
    values.txtMoney = "5";
    FileIo io;
    io.pwrite = countedPwrite;
    io.fsync = failableSync;

    g_pwrites = 0;
    g_failThirdWrite = true; // the slot's fields and checksum are written, the mirror's are not
    SavestateResult result = SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, io);
    EXPECT_EQ(result.problem, SavestateProblem::CannotWrite) << result;
    EXPECT_FALSE(result.fileMayHaveChanged);
    EXPECT_EQ(test::readFile(path), before);

    g_failThirdWrite = false;
    g_failSync = true;
    result = SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, io);
    EXPECT_EQ(result.problem, SavestateProblem::CannotSync) << result;
    EXPECT_TRUE(result.fileMayHaveChanged);

    // Both copies' fields and checksums again, whether they change or not.
    g_failSync = false;
    g_bytesWritten = 0;
    ASSERT_TRUE(SaveSavestate(path, values, loaded, IfChangedSinceLoaded::Refuse, io).ok());
    EXPECT_EQ(g_bytesWritten, 2 * (kFieldByteCount + 2));
    const Bytes after = test::readFile(path);
    EXPECT_EQ(fieldBytesOfCopy(after, slotStart(1)), game(5, 80, 20));
    EXPECT_TRUE(test::slotPasses(after, slotStart(1)) && test::slotPasses(after, mirrorStart(1)));
}

// Any save of any slot leaves every slot in use passing in both copies, and
// changes nothing outside the saved slot's field bytes and checksum words.
TEST_F(BatterySaves, EverySaveKeepsEverySlotValidAndTouchesNothingElse)
{
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> anyByte(0, 255);
    for (int round = 0; round < 200; ++round) {
        std::array<std::optional<FieldBytes>, 3> slots;
        for (auto& slot : slots) {
            if (anyByte(random) % 3 == 0)
                continue;
            FieldBytes fieldBytes{};
            for (std::uint8_t& byte : fieldBytes)
                byte = static_cast<std::uint8_t>(anyByte(random) % 12);
            slot = fieldBytes;
        }
        if (!slots[0] && !slots[1] && !slots[2])
            slots[1] = FieldBytes{};
        const Bytes before = test::batterySave(slots);
        test::writeFile(path, before);
        std::vector<Slot> inUse;
        ASSERT_TRUE(ListSlots(path, inUse).ok());
        const int number = inUse[static_cast<std::size_t>(anyByte(random)) % inUse.size()].number;

        FormValues values;
        ASSERT_TRUE(LoadSavestate(path, number, values, loaded).ok());
        for (const NumberField& field : kNumberFields)
            values.*field.text = std::to_string(anyByte(random) % 5);
        for (const CheckField& field : kCheckFields)
            values.*field.ticked = anyByte(random) % 2;
        values.cboBottle[static_cast<std::size_t>(anyByte(random) % 4)] = anyByte(random) % 7;
        ASSERT_TRUE(SaveSavestate(path, values, loaded).ok()) << "round " << round;

        const Bytes after = test::readFile(path);
        ASSERT_EQ(after.size(), before.size());
        for (int slot = 0; slot < 3; ++slot) {
            if (slots[slot]) {
                EXPECT_TRUE(test::slotPasses(after, slotStart(slot)));
                EXPECT_TRUE(test::slotPasses(after, mirrorStart(slot)));
            }
        }
        for (std::size_t offset = 0; offset < after.size(); ++offset) {
            if (!savedSlotMayChange(offset, number - 1)) {
                ASSERT_EQ(after[offset], before[offset]) << "round " << round << " offset " << offset;
            }
        }
    }
}

} // namespace
} // namespace tovik
