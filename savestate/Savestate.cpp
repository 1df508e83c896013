#include "Savestate.h"

#include "BatterySave.h"
#include "Numbers.h"

#include <fcntl.h>
#include <signal.h>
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

// Holds a write lease on an open file for as long as it lives, where the
// system grants one: another program's open of the file for writing, or its
// truncation, then waits until the lease is let go. None is granted while
// another program has the file open, on file systems without leases, or on
// another user's file; the save then goes on without.
//
// The kernel tells the holder of another program's open by a signal, SIGIO,
// whose default action ends the program: while the lease is held, SIGIO is
// ignored, unless the program has chosen its own handling.
class WriteLease {
public:
    WriteLease() = default;
    WriteLease(const WriteLease&) = delete;
    WriteLease& operator=(const WriteLease&) = delete;
    ~WriteLease() { release(); }

    void take(int fd)
    {
        struct sigaction current {};
        if (::sigaction(SIGIO, nullptr, &current) != 0)
            return;
        if (current.sa_handler == SIG_DFL && (current.sa_flags & SA_SIGINFO) == 0) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            if (::sigaction(SIGIO, &ignore, &m_previous) != 0)
                return;
            m_signalIgnored = true;
        }
        if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0)
            m_fd = fd;
        else
            release();
    }

    void release()
    {
        if (m_fd >= 0)
            ::fcntl(m_fd, F_SETLEASE, F_UNLCK);
        m_fd = -1;
        if (m_signalIgnored)
            ::sigaction(SIGIO, &m_previous, nullptr);
        m_signalIgnored = false;
    }

private:
    int m_fd = -1;
    bool m_signalIgnored = false;
    struct sigaction m_previous {};
};

// An open file of either kind, and the bytes of it that a save may patch:
// a savestate's field bytes up to the in-use word, or the whole of a battery
// save.
struct OpenedFile {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    FileKind kind = FileKind::Savestate;
    std::uint64_t regionOffset = 0;
    std::vector<std::uint8_t> region;
    bool inPlay = true;
    // A battery save's slots in use: the copy of each that the game uses.
    std::array<std::optional<std::size_t>, battery::kSlotCount> gameCopies{};
};

battery::FileView batteryView(const std::vector<std::uint8_t>& region)
{
    return battery::FileView(region.data(), battery::kFileSize);
}

// Opens `path` with `flags` (never creating it), checks that it is a regular
// file of one of the two kinds, and reads the bytes a save may patch. With a
// `lease`, takes it on the file before reading.
SavestateResult openEditableFile(const std::string& path, int flags, FileDescriptor& file, OpenedFile& opened,
                                 const FileIo& io, WriteLease* lease = nullptr)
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
    if (lease)
        lease->take(fd);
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
                if (battery::slotInUse(bytes, slot)) {
                    opened.gameCopies[static_cast<std::size_t>(slot)] = battery::copyTheGameUses(bytes, slot);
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
    // The field bytes and, in one read, the in-use word after them when the
    // file is long enough to hold it.
    const std::uint64_t inUseEnd = fileOffset(kInUsePosition) + 2;
    const bool holdsInUseWord = opened.size >= inUseEnd;
    opened.regionOffset = fileOffset(kFirstFieldPosition);
    opened.region.resize(holdsInUseWord ? inUseEnd - opened.regionOffset : kFieldByteCount);
    if (SavestateResult read = readAll(fd, path, opened.region.data(), opened.region.size(), opened.regionOffset, io);
        !read.ok())
        return read;
    const std::size_t inUse = fileOffset(kInUsePosition) - opened.regionOffset;
    opened.inPlay = holdsInUseWord
        && (opened.region[inUse] | opened.region[inUse + 1] << 8) == kInUseMark;
    return {};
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
    std::copy_n(region.begin(), fieldBytes.size(), fieldBytes.begin());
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
// save, the slot and its mirror made alike, with a checksum that passes.
std::vector<std::uint8_t> regionAfterSave(const OpenedFile& opened, int number, const FieldBytes& fieldBytes)
{
    if (opened.kind == FileKind::Savestate) {
        std::vector<std::uint8_t> after = opened.region;
        std::copy(fieldBytes.begin(), fieldBytes.end(), after.begin());
        return after;
    }
    const battery::FileBytes after = battery::withFieldBytes(batteryView(opened.region), number - 1, fieldBytes);
    return {after.begin(), after.end()};
}

// A stretch of the region: [first, first + size).
struct ByteRun {
    std::size_t first;
    std::size_t size;
};

// The stretches of the region that a save of game `number` owns, in the
// order it writes them: a savestate's field bytes; a battery save's copy
// that the game does not use first, then the one it uses, so that the
// game's copy stays whole until the other holds the new game.
std::vector<ByteRun> copiesInWritingOrder(const OpenedFile& opened, int number)
{
    if (opened.kind == FileKind::Savestate)
        return {{0, kFieldByteCount}};
    const int slot = number - 1;
    const std::size_t used = *opened.gameCopies[static_cast<std::size_t>(slot)];
    const std::size_t other = used == battery::slotOffset(slot) ? battery::mirrorOffset(slot) : battery::slotOffset(slot);
    return {{other, battery::kSlotSize}, {used, battery::kSlotSize}};
}

// The stretches of `copy` whose bytes differ between `before` and `after`;
// with `all`, the whole copy.
std::vector<ByteRun> runsToWrite(ByteRun copy, const std::vector<std::uint8_t>& before,
                                 const std::vector<std::uint8_t>& after, bool all)
{
    if (all)
        return {copy};
    std::vector<ByteRun> runs;
    for (std::size_t i = copy.first; i < copy.first + copy.size; ++i) {
        if (after[i] == before[i])
            continue;
        if (!runs.empty() && runs.back().first + runs.back().size == i)
            ++runs.back().size;
        else
            runs.push_back({i, 1});
    }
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

// Writes a save into its region stage by stage, syncing after each stage,
// and puts back what it wrote when the save fails. It keeps what the file
// holds as far as this save knows.
class Patcher {
public:
    Patcher(int fd, const OpenedFile& opened, const std::vector<std::uint8_t>& after, const FileIo& io)
        : m_fd(fd), m_opened(opened), m_after(after), m_io(io), m_onFile(opened.region)
    {
    }

    // Writes each stage's runs, then syncs; stops at the first failure. A
    // write past the end would make the file longer, so each write first
    // checks that no other program has shortened it.
    SavestateResult write(const std::vector<std::vector<ByteRun>>& stages, const std::string& path)
    {
        for (std::size_t stage = 0; stage < stages.size(); ++stage) {
            if (stages[stage].empty())
                continue;
            for (const ByteRun& run : stages[stage]) {
                if (currentSize(m_fd) != m_opened.size)
                    return failure(SavestateProblem::SizeChanged, path);
                const WriteOutcome outcome = writeAll(m_fd, m_after.data() + run.first, run.size, offsetOf(run.first), m_io);
                record({run.first, outcome.done}, m_after, stage);
                if (outcome.error != 0)
                    return failure(SavestateProblem::CannotWrite, path, outcome.error);
            }
            if (m_io.fsync(m_fd) != 0) {
                const int error = errno;
                m_unsynced = true;
                return failure(SavestateProblem::CannotSync, path, error);
            }
        }
        // A save that changes no byte still syncs, for what an earlier
        // write may have left unsynced.
        if (m_written.empty() && m_io.fsync(m_fd) != 0)
            return failure(SavestateProblem::CannotSync, path, errno);
        return {};
    }

    // Puts back what was written, the last stage first and synced before the
    // stage before it, so that a copy that the game can use stays whole.
    void putBack()
    {
        std::size_t end = m_written.size();
        while (end > 0) {
            const std::size_t stage = m_written[end - 1].stage;
            std::size_t first = end;
            while (first > 0 && m_written[first - 1].stage == stage)
                --first;
            for (std::size_t i = end; i-- > first;) {
                // Only bytes inside the file as it is now: if another program
                // shortened it, putting back past its end would make it longer.
                const ByteRun run = m_written[i].run;
                const std::optional<std::uint64_t> size = currentSize(m_fd);
                if (!size || offsetOf(run.first) + run.size > *size)
                    continue;
                const WriteOutcome outcome =
                    writeAll(m_fd, m_opened.region.data() + run.first, run.size, offsetOf(run.first), m_io);
                std::copy_n(m_opened.region.begin() + static_cast<std::ptrdiff_t>(run.first), outcome.done,
                            m_onFile.begin() + static_cast<std::ptrdiff_t>(run.first));
            }
            if (m_io.fsync(m_fd) != 0)
                m_unsynced = true;
            end = first;
        }
    }

    bool wroteAny() const { return !m_written.empty(); }
    // A sync failed after bytes were written: they may never reach the disk.
    bool unsynced() const { return m_unsynced; }
    const std::vector<std::uint8_t>& onFile() const { return m_onFile; }
    std::uint64_t offsetOf(std::size_t index) const { return m_opened.regionOffset + index; }

private:
    struct Written {
        ByteRun run;
        std::size_t stage;
    };

    void record(ByteRun run, const std::vector<std::uint8_t>& bytes, std::size_t stage)
    {
        if (run.size == 0)
            return;
        m_written.push_back({run, stage});
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(run.first), run.size,
                    m_onFile.begin() + static_cast<std::ptrdiff_t>(run.first));
    }

    int m_fd;
    const OpenedFile& m_opened;
    const std::vector<std::uint8_t>& m_after;
    const FileIo& m_io;
    std::vector<std::uint8_t> m_onFile;
    std::vector<Written> m_written;
    bool m_unsynced = false;
};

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

// Copies the value of one control from `from` to `to`.
void copyField(const FormValues& from, FormValues& to, FieldRef field)
{
    switch (field.kind) {
    case FieldRef::Kind::Number:
        to.*kNumberFields[field.index].text = from.*kNumberFields[field.index].text;
        break;
    case FieldRef::Kind::Check:
        to.*kCheckFields[field.index].ticked = from.*kCheckFields[field.index].ticked;
        break;
    case FieldRef::Kind::Bottle:
        to.cboBottle[field.index] = from.cboBottle[field.index];
        break;
    }
}

// What to save over a file that another program has changed since the load:
// the user's values where they differ from what the window showed, the
// file's own everywhere else.
FormValues keepingOtherChanges(const FormValues& values, const FormValues& shown, const FormValues& inFile)
{
    FormValues merged = inFile;
    for (const FieldRef& field : DifferingFields(values, shown))
        copyField(values, merged, field);
    return merged;
}

} // namespace

std::vector<FieldRef> DifferingFields(const FormValues& a, const FormValues& b)
{
    std::vector<FieldRef> fields;
    for (std::size_t i = 0; i < kNumberFields.size(); ++i) {
        if (a.*kNumberFields[i].text != b.*kNumberFields[i].text)
            fields.push_back({FieldRef::Kind::Number, i});
    }
    for (std::size_t i = 0; i < kCheckFields.size(); ++i) {
        if (a.*kCheckFields[i].ticked != b.*kCheckFields[i].ticked)
            fields.push_back({FieldRef::Kind::Check, i});
    }
    for (std::size_t i = 0; i < a.cboBottle.size(); ++i) {
        if (a.cboBottle[i] != b.cboBottle[i])
            fields.push_back({FieldRef::Kind::Bottle, i});
    }
    return fields;
}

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

SavestateResult LoadSavestate(const std::string& path, int slot, FormValues& values, LoadedFile& loaded,
                              IfNotInPlay ifNotInPlay)
{
    FileDescriptor file;
    OpenedFile opened;
    if (SavestateResult result = openEditableFile(path, O_RDONLY, file, opened, FileIo{}); !result.ok())
        return result;
    if (!holdsSlot(opened, opened.kind, slot))
        return failure(SavestateProblem::SlotNotInUse, path);
    if (!opened.inPlay && ifNotInPlay == IfNotInPlay::Refuse)
        return failure(SavestateProblem::NotInPlay, path);
    const FieldBytes fieldBytes = fieldBytesOf(opened, slot);
    values = FormValuesFromBytes(fieldBytes);
    loaded = LoadedFile{};
    loaded.device = opened.device;
    loaded.inode = opened.inode;
    loaded.kind = opened.kind;
    loaded.slot = slot;
    loaded.fieldBytes = fieldBytes;
    loaded.inPlay = opened.inPlay;
    loaded.shown = values;
    return {};
}

SavestateResult SaveSavestate(const std::string& path, FormValues& values, LoadedFile& loaded,
                              IfChangedSinceLoaded ifChanged, const FileIo& io)
{
    FileDescriptor file;
    WriteLease lease;
    OpenedFile opened;
    if (SavestateResult result = openEditableFile(path, O_RDWR, file, opened, io, &lease); !result.ok())
        return result;

    // Another file at the path (saved through a temporary file and a rename,
    // say) is no reason to ask while it holds the same game.
    const bool sameFile = opened.device == loaded.device && opened.inode == loaded.inode;
    const bool holdsTheGame = holdsSlot(opened, loaded.kind, loaded.slot);
    const std::optional<FieldBytes> current =
        holdsTheGame ? std::optional<FieldBytes>(fieldBytesOf(opened, loaded.slot)) : std::nullopt;
    const bool changedSinceLoaded = current != loaded.fieldBytes || opened.inPlay != loaded.inPlay;
    const FormValues fileValues = current ? FormValuesFromBytes(*current) : FormValues{};
    const FormValues& wanted = changedSinceLoaded && ifChanged == IfChangedSinceLoaded::SaveAnyway && current
        ? keepingOtherChanges(values, loaded.shown, fileValues)
        : values;
    // Values that cannot be saved are refused before any question of who
    // changed the file, which only the user can answer.
    SavePlan plan = PlanSave(path, wanted, current.value_or(loaded.fieldBytes));
    if (!plan.check.ok())
        return plan.check;
    // A game that is gone leaves nothing to ask about, nor to save into.
    if (!holdsTheGame)
        return failure(SavestateProblem::SlotNotInUse, path);
    if (changedSinceLoaded && ifChanged == IfChangedSinceLoaded::Refuse) {
        SavestateResult result = failure(SavestateProblem::ChangedSinceLoaded, path);
        result.fileValues = fileValues;
        result.otherChanges = DifferingFields(FormValuesFromBytes(loaded.fieldBytes), fileValues);
        return result;
    }

    // After a failed sync the bytes may never have reached the disk, though
    // the file reads back as written: write them all again for this sync.
    const bool rewriteAll = loaded.unsynced && sameFile;
    const std::vector<std::uint8_t> after = regionAfterSave(opened, loaded.slot, plan.fieldBytes);
    const std::vector<ByteRun> copies = copiesInWritingOrder(opened, loaded.slot);
    std::vector<std::vector<ByteRun>> stages;
    for (const ByteRun& copy : copies)
        stages.push_back(runsToWrite(copy, opened.region, after, rewriteAll));

    const int fd = file.get();
    Patcher patcher(fd, opened, after, io);
    const auto remember = [&](const std::vector<std::uint8_t>& onFile, bool unsynced) {
        // The copy the game would now use, as a later load would read it.
        std::size_t copy = 0;
        if (opened.kind == FileKind::BatterySave) {
            const int slot = loaded.slot - 1;
            copy = battery::copyTheGameUses(batteryView(onFile), slot).value_or(battery::slotOffset(slot));
        }
        loaded.device = opened.device;
        loaded.inode = opened.inode;
        loaded.fieldBytes = fieldBytesIn(opened.kind, onFile, copy);
        loaded.inPlay = opened.inPlay;
        loaded.unsynced = unsynced;
    };

    SavestateResult result = patcher.write(stages, path);
    if (result.problem == SavestateProblem::CannotSync) {
        result.fileMayHaveChanged = patcher.wroteAny();
        if (patcher.wroteAny())
            remember(patcher.onFile(), true);
        return result;
    }
    if (!result.ok()) {
        // Put back what was written, so a failed save leaves the file as it was.
        if (patcher.wroteAny()) {
            patcher.putBack();
            remember(patcher.onFile(), patcher.unsynced());
        }
        result.fileMayHaveChanged = patcher.onFile() != opened.region || patcher.unsynced()
            || (result.problem == SavestateProblem::SizeChanged && patcher.wroteAny());
        return result;
    }

    // Another program may have written the file between these writes and
    // the sync: read back what the save owns, as the disk now holds it.
    std::vector<std::uint8_t> readBack(opened.region.size());
    result = readAll(fd, path, readBack.data(), readBack.size(), opened.regionOffset, io);
    const auto asWritten = [&](const ByteRun& copy) {
        const auto first = static_cast<std::ptrdiff_t>(copy.first);
        const auto last = first + static_cast<std::ptrdiff_t>(copy.size);
        return std::equal(after.begin() + first, after.begin() + last, readBack.begin() + first);
    };
    if (result.ok() && !std::all_of(copies.begin(), copies.end(), asWritten))
        result = failure(SavestateProblem::ChangedDuringSave, path);
    if (result.ok() && currentSize(fd) != opened.size)
        result = failure(SavestateProblem::SizeChanged, path);
    lease.release(); // before the close, which would end it anyway
    if (const int error = file.close(); result.ok() && error != 0)
        result = failure(SavestateProblem::CannotWrite, path, error);
    // What this save wrote: a later save asks before going over anything else.
    remember(after, false);
    if (!result.ok()) {
        result.fileMayHaveChanged = true;
        return result;
    }
    loaded.shown = plan.heldValues;
    values = std::move(plan.heldValues);
    return {};
}

} // namespace tovik
