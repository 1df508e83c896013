#include "Savestate.h"

#include "BatterySave.h"
#include "Numbers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tovik {

namespace {

SavestateResult failure(SavestateProblem problem, const std::string& path, int error = 0)
{
    SavestateResult result;
    result.problem = problem;
    result.path = path;
    result.error = error;
    return result;
}

SavestateResult outOfRange(const std::string& path, std::string_view control)
{
    SavestateResult result = failure(SavestateProblem::ValueOutOfRange, path);
    result.field = std::string(control);
    return result;
}

// Closes the descriptor it holds when it goes out of scope.
class FileDescriptor {
public:
    FileDescriptor() = default;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return m_fd; }
    void reset(int fd)
    {
        close();
        m_fd = fd;
    }

    // Returns 0, or the error of close().
    int close()
    {
        if (m_fd < 0)
            return 0;
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd = -1;
};

// Reads `size` bytes at `offset`, carrying on after short reads.
SavestateResult readAll(int fd, const std::string& path, std::uint8_t* bytes, std::size_t size, std::uint64_t offset,
                        const FileIo& io)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = io.pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return failure(SavestateProblem::CannotRead, path, errno);
        if (count == 0)
            return failure(SavestateProblem::SizeChanged, path);
        done += static_cast<std::size_t>(count);
    }
    return {};
}

bool startsAsSavestate(const std::uint8_t* bytes, std::size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(bytes), size).starts_with(kSavestateSignature);
}

// An open file of either kind, and the bytes of it that a save may patch:
// a savestate's field bytes, or the whole of a battery save.
struct OpenedFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    FileKind kind = FileKind::Savestate;
    std::uint64_t regionOffset = 0;
    std::vector<std::uint8_t> region;
    // A battery save's slots in use: the copy of each that the game uses.
    std::array<std::optional<std::size_t>, battery::kSlotCount> gameCopies{};
};

battery::FileView batteryView(const std::vector<std::uint8_t>& region)
{
    return battery::FileView(region.data(), battery::kFileSize);
}

// Opens `path` with `flags` (never creating it), checks that it is a regular
// file of one of the two kinds, and reads the bytes a save may patch.
SavestateResult openEditableFile(const std::string& path, int flags, FileDescriptor& file, OpenedFile& opened,
                                 const FileIo& io)
{
    // O_NONBLOCK keeps a named pipe from hanging the open; it has no effect
    // on the regular files that pass the checks below.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        return failure(error == EISDIR ? SavestateProblem::IsAFolder : SavestateProblem::CannotOpen, path, error);
    }
    file.reset(fd);

    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return failure(SavestateProblem::CannotOpen, path, errno);
    if (S_ISDIR(status.st_mode))
        return failure(SavestateProblem::IsAFolder, path);
    if (!S_ISREG(status.st_mode))
        return failure(SavestateProblem::NotARegularFile, path);
    opened.device = status.st_dev;
    opened.inode = status.st_ino;
    opened.size = static_cast<std::uint64_t>(status.st_size);

    // A battery save is read whole in one go; of anything else, the start.
    if (opened.size == battery::kFileSize) {
        opened.region.resize(battery::kFileSize);
        if (SavestateResult read = readAll(fd, path, opened.region.data(), opened.region.size(), 0, io); !read.ok())
            return read;
        if (!startsAsSavestate(opened.region.data(), opened.region.size())) {
            const battery::FileView bytes = batteryView(opened.region);
            bool anyInUse = false;
            for (int slot = 0; slot < battery::kSlotCount; ++slot) {
                const std::optional<std::size_t> copy = battery::copyTheGameUses(bytes, slot);
                if (copy && battery::copyInUse(bytes, *copy)) {
                    opened.gameCopies[static_cast<std::size_t>(slot)] = copy;
                    anyInUse = true;
                }
            }
            if (!anyInUse)
                return failure(SavestateProblem::UnknownKind, path);
            opened.kind = FileKind::BatterySave;
            return {};
        }
    } else {
        std::array<std::uint8_t, kSavestateSignature.size()> start{};
        const std::size_t length = std::min<std::uint64_t>(start.size(), opened.size);
        if (SavestateResult read = readAll(fd, path, start.data(), length, 0, io); !read.ok())
            return read;
        if (!startsAsSavestate(start.data(), length))
            return failure(SavestateProblem::UnknownKind, path);
    }

    opened.kind = FileKind::Savestate;
    if (opened.size < kMinimumSavestateSize) {
        SavestateResult result = failure(SavestateProblem::TooShort, path);
        result.fileSize = opened.size;
        return result;
    }
    opened.regionOffset = fileOffset(kFirstFieldPosition);
    opened.region.resize(kFieldByteCount);
    return readAll(fd, path, opened.region.data(), opened.region.size(), opened.regionOffset, io);
}

// The slots of a battery save that hold a game, numbered from 1; a
// savestate's one game is number 0.
std::vector<int> slotNumbers(const OpenedFile& opened)
{
    if (opened.kind == FileKind::Savestate)
        return {0};
    std::vector<int> numbers;
    for (int slot = 0; slot < battery::kSlotCount; ++slot) {
        if (opened.gameCopies[static_cast<std::size_t>(slot)])
            numbers.push_back(slot + 1);
    }
    return numbers;
}

bool holdsSlot(const OpenedFile& opened, FileKind kind, int number)
{
    if (opened.kind != kind)
        return false;
    if (kind == FileKind::Savestate)
        return number == 0;
    return number >= 1 && number <= battery::kSlotCount && opened.gameCopies[static_cast<std::size_t>(number - 1)];
}

// The field bytes in `region`: a savestate's own, or those of a battery
// save's copy of a game that starts at `copy`.
FieldBytes fieldBytesIn(FileKind kind, const std::vector<std::uint8_t>& region, std::size_t copy)
{
    if (kind == FileKind::BatterySave)
        return battery::fieldBytesOf(batteryView(region), copy);
    FieldBytes fieldBytes{};
    std::copy(region.begin(), region.end(), fieldBytes.begin());
    return fieldBytes;
}

// The field bytes of game `number`, which the file holds.
FieldBytes fieldBytesOf(const OpenedFile& opened, int number)
{
    const std::size_t copy = opened.kind == FileKind::BatterySave
        ? *opened.gameCopies[static_cast<std::size_t>(number - 1)]
        : 0;
    return fieldBytesIn(opened.kind, opened.region, copy);
}

// The region after saving `fieldBytes` into game `number`: for a battery
// save also the slot's mirror and both checksums.
std::vector<std::uint8_t> regionAfterSave(const OpenedFile& opened, int number, const FieldBytes& fieldBytes)
{
    if (opened.kind == FileKind::Savestate)
        return {fieldBytes.begin(), fieldBytes.end()};
    const battery::FileBytes after = battery::withFieldBytes(batteryView(opened.region), number - 1, fieldBytes);
    return {after.begin(), after.end()};
}

// A stretch of the region: [first, first + size).
struct ByteRun {
    std::size_t first;
    std::size_t size;
};

// The stretches whose bytes differ; with `all`, also every byte that a save
// of game `number` owns, whether it changes or not.
std::vector<ByteRun> runsToWrite(const OpenedFile& opened, int number, const std::vector<std::uint8_t>& after, bool all)
{
    std::vector<ByteRun> runs;
    if (all) {
        if (opened.kind == FileKind::Savestate)
            return {{0, kFieldByteCount}};
        for (std::size_t copy : {battery::slotOffset(number - 1), battery::mirrorOffset(number - 1)}) {
            runs.push_back({copy + battery::kFieldOffsetInSlot, kFieldByteCount});
            runs.push_back({copy + battery::kChecksumOffsetInSlot, 2});
        }
    }
    std::vector<bool> covered(after.size(), false);
    for (const ByteRun& run : runs)
        std::fill_n(covered.begin() + static_cast<std::ptrdiff_t>(run.first), run.size, true);
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (after[i] == opened.region[i] || covered[i])
            continue;
        if (!runs.empty() && runs.back().first + runs.back().size == i)
            ++runs.back().size;
        else
            runs.push_back({i, 1});
    }
    std::sort(runs.begin(), runs.end(), [](const ByteRun& a, const ByteRun& b) { return a.first < b.first; });
    return runs;
}

// The file's size now, or nothing when it cannot be told.
std::optional<std::uint64_t> currentSize(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

struct WriteOutcome {
    int error = 0;         // 0, or the errno that stopped the write
    std::size_t done = 0;  // the bytes written before it stopped
};

// Writes `bytes` at `offset`, carrying on after short writes.
WriteOutcome writeAll(int fd, const std::uint8_t* bytes, std::size_t size, std::uint64_t offset, const FileIo& io)
{
    WriteOutcome outcome;
    while (outcome.done < size) {
        const ssize_t count =
            io.pwrite(fd, bytes + outcome.done, size - outcome.done, static_cast<off_t>(offset + outcome.done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            outcome.error = count < 0 ? errno : EIO;
            break;
        }
        outcome.done += static_cast<std::size_t>(count);
    }
    return outcome;
}

int fieldValue(const FieldBytes& fieldBytes, const NumberField& field)
{
    const std::size_t index = byteIndex(field.position);
    switch (field.encoding) {
    case Encoding::UnsignedByte:
        return fieldBytes[index];
    case Encoding::SignedInt16LowByteFirst:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(fieldBytes[index] | fieldBytes[index + 1] << 8));
    }
    return 0;
}

void setFieldValue(FieldBytes& fieldBytes, const NumberField& field, int value)
{
    const std::size_t index = byteIndex(field.position);
    const auto bits = static_cast<std::uint16_t>(value);
    fieldBytes[index] = static_cast<std::uint8_t>(bits & 0xFF);
    if (field.encoding == Encoding::SignedInt16LowByteFirst)
        fieldBytes[index + 1] = static_cast<std::uint8_t>(bits >> 8);
}

} // namespace

FormValues FormValuesFromBytes(const FieldBytes& fieldBytes)
{
    FormValues values;
    for (const NumberField& field : kNumberFields)
        values.*field.text = std::to_string(fieldValue(fieldBytes, field));
    for (const CheckField& field : kCheckFields)
        values.*field.ticked = passes(field, fieldBytes[byteIndex(field.position)]);
    for (int slot = 0; slot < kBottleSlotCount; ++slot)
        values.cboBottle[slot] = bottleChoiceFromByte(fieldBytes[byteIndex(kFirstBottlePosition + slot)]);
    return values;
}

SavePlan PlanSave(const std::string& path, const FormValues& values, const FieldBytes& current)
{
    SavePlan plan{{}, current, values};

    for (const NumberField& field : kNumberFields) {
        if (field.writtenOnlyWhen != nullptr && !(values.*field.writtenOnlyWhen))
            continue;
        std::string& text = plan.heldValues.*field.text;
        if (field.heldByLimitValue)
            LimitValue(text, field.maximum);
        const std::optional<double> number = ReadNumber(text);
        const double rounded = number ? RoundHalfToEven(*number) : 0.0;
        if (!number || rounded < field.minimum || rounded > field.maximum) {
            plan.check = outOfRange(path, field.control);
            return plan;
        }
        setFieldValue(plan.fieldBytes, field, static_cast<int>(rounded));
    }

    // A clear box removes its item; a ticked box keeps any byte that already
    // ticks it, or else gets its code. Ticked boxes go last so that they win
    // over a clear box sharing their byte (shovel and flute).
    for (const CheckField& field : kCheckFields) {
        const std::size_t index = byteIndex(field.position);
        if (field.hasCode && !(values.*field.ticked) && field.whenClear == WhenClear::RemoveItem
            && passes(field, current[index]))
            plan.fieldBytes[index] = 0;
    }
    for (const CheckField& field : kCheckFields) {
        const std::size_t index = byteIndex(field.position);
        if (field.hasCode && values.*field.ticked)
            plan.fieldBytes[index] = passes(field, current[index]) ? current[index] : field.code;
    }

    for (int slot = 0; slot < kBottleSlotCount; ++slot) {
        const BottleChoice choice = values.cboBottle[slot];
        if (!choice)
            continue;
        if (*choice < 0 || *choice >= kBottleEntryCount) {
            plan.check = outOfRange(path, "cboBottle(" + std::to_string(slot) + ")");
            return plan;
        }
        plan.fieldBytes[byteIndex(kFirstBottlePosition + slot)] = static_cast<std::uint8_t>(*choice + kBottleCodeOffset);
    }

    // An item that gives an ability keeps its bit in step with its box: a
    // ticked box sets the bit, a clear box that removes the item clears it.
    std::uint8_t& abilities = plan.fieldBytes[byteIndex(kAbilityPosition)];
    for (const AbilityBit& ability : kAbilityBits) {
        const CheckField& item = checkFieldOf(ability.ticked);
        if (values.*ability.ticked)
            abilities |= ability.bit;
        else if (passes(item, current[byteIndex(item.position)]))
            abilities &= static_cast<std::uint8_t>(~ability.bit);
    }
    return plan;
}

SavestateResult ListSlots(const std::string& path, std::vector<Slot>& slots)
{
    FileDescriptor file;
    OpenedFile opened;
    if (SavestateResult result = openEditableFile(path, O_RDONLY, file, opened, FileIo{}); !result.ok())
        return result;
    slots.clear();
    for (int number : slotNumbers(opened)) {
        const FieldBytes fieldBytes = fieldBytesOf(opened, number);
        slots.push_back({number, fieldValue(fieldBytes, numberFieldOf(&FormValues::txtMoney)),
                         fieldBytes[byteIndex(checkFieldOf(&FormValues::chkLife).position)]});
    }
    return {};
}

SavestateResult LoadSavestate(const std::string& path, int slot, FormValues& values, LoadedFile& loaded)
{
    FileDescriptor file;
    OpenedFile opened;
    if (SavestateResult result = openEditableFile(path, O_RDONLY, file, opened, FileIo{}); !result.ok())
        return result;
    if (!holdsSlot(opened, opened.kind, slot))
        return failure(SavestateProblem::SlotNotInUse, path);
    const FieldBytes fieldBytes = fieldBytesOf(opened, slot);
    values = FormValuesFromBytes(fieldBytes);
    loaded = LoadedFile{opened.device, opened.inode, opened.kind, slot, fieldBytes};
    return {};
}

SavestateResult SaveSavestate(const std::string& path, FormValues& values, LoadedFile& loaded,
                              IfChangedSinceLoaded ifChanged, const FileIo& io)
{
    FileDescriptor file;
    OpenedFile opened;
    if (SavestateResult result = openEditableFile(path, O_RDWR, file, opened, io); !result.ok())
        return result;

    const bool sameFile = opened.device == loaded.device && opened.inode == loaded.inode;
    const bool holdsTheGame = holdsSlot(opened, loaded.kind, loaded.slot);
    const std::optional<FieldBytes> current =
        holdsTheGame ? std::optional<FieldBytes>(fieldBytesOf(opened, loaded.slot)) : std::nullopt;
    // Values that cannot be saved are refused before any question of who
    // changed the file, which only the user can answer.
    SavePlan plan = PlanSave(path, values, current.value_or(loaded.fieldBytes));
    if (!plan.check.ok())
        return plan.check;
    if (ifChanged == IfChangedSinceLoaded::Refuse && (!sameFile || current != loaded.fieldBytes))
        return failure(SavestateProblem::ChangedSinceLoaded, path);
    if (!holdsTheGame)
        return failure(SavestateProblem::SlotNotInUse, path);

    // After a failed sync the bytes may never have reached the disk, though
    // the file reads back as written: write them all again for this sync.
    const std::vector<std::uint8_t> after = regionAfterSave(opened, loaded.slot, plan.fieldBytes);
    const std::vector<ByteRun> runs = runsToWrite(opened, loaded.slot, after, loaded.unsynced && sameFile);
    const std::vector<std::uint8_t>& before = opened.region;
    const int fd = file.get();
    std::vector<std::uint8_t> onFile = before; // what the file holds, as far as this save knows
    std::vector<std::size_t> written(runs.size(), 0);
    const auto at = [](const std::vector<std::uint8_t>& bytes, std::size_t index) { return bytes.data() + index; };
    const auto offsetOf = [&](std::size_t index) { return opened.regionOffset + index; };
    const auto sizeUnchanged = [&] { return currentSize(fd) == opened.size; };

    // A write past the end would make the file longer, so each write first
    // checks that no other program has shortened it.
    SavestateResult result;
    for (std::size_t i = 0; i < runs.size() && result.ok(); ++i) {
        const ByteRun& run = runs[i];
        if (!sizeUnchanged()) {
            result = failure(SavestateProblem::SizeChanged, path);
            break;
        }
        const WriteOutcome outcome = writeAll(fd, at(after, run.first), run.size, offsetOf(run.first), io);
        written[i] = outcome.done;
        std::copy_n(at(after, run.first), outcome.done, onFile.begin() + static_cast<std::ptrdiff_t>(run.first));
        if (outcome.error != 0)
            result = failure(SavestateProblem::CannotWrite, path, outcome.error);
    }

    const bool wroteAny = std::any_of(written.begin(), written.end(), [](std::size_t done) { return done > 0; });
    const auto remember = [&](bool unsynced) {
        // The copy the game would now use, as a later load would read it.
        std::size_t copy = 0;
        if (opened.kind == FileKind::BatterySave) {
            const int slot = loaded.slot - 1;
            copy = battery::copyTheGameUses(batteryView(onFile), slot).value_or(battery::slotOffset(slot));
        }
        loaded = LoadedFile{opened.device, opened.inode, loaded.kind, loaded.slot,
                            fieldBytesIn(opened.kind, onFile, copy), unsynced};
    };
    if (!result.ok()) {
        // Put back what was written, so a failed save leaves the file as it was.
        for (std::size_t i = 0; i < runs.size(); ++i) {
            // Only bytes inside the file as it is now: if another program
            // shortened it, putting back past its end would make it longer.
            const std::optional<std::uint64_t> size = currentSize(fd);
            if (written[i] == 0 || !size || offsetOf(runs[i].first) + written[i] > *size)
                continue;
            const std::size_t first = runs[i].first;
            const WriteOutcome outcome = writeAll(fd, at(before, first), written[i], offsetOf(first), io);
            std::copy_n(at(before, first), outcome.done, onFile.begin() + static_cast<std::ptrdiff_t>(first));
        }
        const bool synced = !wroteAny || io.fsync(fd) == 0;
        result.fileMayHaveChanged = onFile != before || !synced;
        if (wroteAny)
            remember(!synced);
        return result;
    }

    if (io.fsync(fd) != 0) {
        result = failure(SavestateProblem::CannotSync, path, errno);
        result.fileMayHaveChanged = onFile != before;
        if (wroteAny)
            remember(true);
        return result;
    }
    remember(false);
    if (!sizeUnchanged()) {
        result = failure(SavestateProblem::SizeChanged, path);
        result.fileMayHaveChanged = onFile != before;
        return result;
    }
    if (const int error = file.close(); error != 0) {
        result = failure(SavestateProblem::CannotWrite, path, error);
        result.fileMayHaveChanged = onFile != before;
        return result;
    }
    values = std::move(plan.heldValues);
    return {};
}

} // namespace tovik
