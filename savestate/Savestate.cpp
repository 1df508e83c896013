#include "Savestate.h"

#include "Numbers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace tovik {

namespace {

std::string systemReason(int error) { return std::generic_category().message(error); }

constexpr const char* kFolderReason = "it is a folder, not a savestate file";

SavestateResult failure(SavestateProblem problem, const std::string& path, std::string reason)
{
    return SavestateResult{problem, path, {}, std::move(reason)};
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
            return failure(SavestateProblem::CannotRead, path, systemReason(errno));
        if (count == 0)
            return failure(SavestateProblem::TooShort, path, "the file became shorter while it was read");
        done += static_cast<std::size_t>(count);
    }
    return {};
}

struct OpenedSavestate {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    FieldBytes fieldBytes{};
};

// Opens `path` with `flags` (never creating it), checks that it is a regular
// file that starts as a ZSNES savestate and is long enough to hold every
// field, and reads its field bytes.
SavestateResult openSavestate(const std::string& path, int flags, FileDescriptor& file, OpenedSavestate& opened,
                              const FileIo& io)
{
    // O_NONBLOCK keeps a named pipe from hanging the open; it has no effect
    // on the regular files that pass the checks below.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == EISDIR)
            return failure(SavestateProblem::NotARegularFile, path, kFolderReason);
        return failure(SavestateProblem::CannotOpen, path, systemReason(error));
    }
    file.reset(fd);

    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return failure(SavestateProblem::CannotOpen, path, systemReason(errno));
    if (S_ISDIR(status.st_mode))
        return failure(SavestateProblem::NotARegularFile, path, kFolderReason);
    if (!S_ISREG(status.st_mode))
        return failure(SavestateProblem::NotARegularFile, path, "it is not a regular file");
    opened.device = status.st_dev;
    opened.inode = status.st_ino;
    opened.size = static_cast<std::uint64_t>(status.st_size);

    std::array<std::uint8_t, kSavestateSignature.size()> start{};
    if (opened.size >= start.size()) {
        if (SavestateResult read = readAll(fd, path, start.data(), start.size(), 0, io); !read.ok())
            return read;
    }
    const bool isSavestate = opened.size >= start.size()
        && std::equal(start.begin(), start.end(), kSavestateSignature.begin(),
                      [](std::uint8_t byte, char letter) { return byte == static_cast<std::uint8_t>(letter); });
    if (!isSavestate) {
        return failure(SavestateProblem::NotASavestate, path,
                       "it does not start with \"" + std::string(kSavestateSignature) + "\"");
    }
    if (opened.size < kMinimumSavestateSize) {
        return failure(SavestateProblem::TooShort, path,
                       "it holds " + std::to_string(opened.size) + " bytes, but a savestate holds at least "
                           + std::to_string(kMinimumSavestateSize));
    }
    return readAll(fd, path, opened.fieldBytes.data(), opened.fieldBytes.size(),
                   fileOffset(kFirstFieldPosition), io);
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

struct ByteRun {
    std::size_t first;
    std::size_t size;
};

// The stretches of field bytes whose bytes differ.
std::vector<ByteRun> changedRuns(const FieldBytes& before, const FieldBytes& after)
{
    std::vector<ByteRun> runs;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i])
            continue;
        if (!runs.empty() && runs.back().first + runs.back().size == i)
            ++runs.back().size;
        else
            runs.push_back({i, 1});
    }
    return runs;
}

std::uint64_t runOffset(const ByteRun& run) { return fileOffset(kFirstFieldPosition) + run.first; }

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

SavestateResult outOfRange(std::string_view control, std::string reason)
{
    return SavestateResult{SavestateProblem::ValueOutOfRange, {}, std::string(control), std::move(reason)};
}

SavestateResult outOfRange(const NumberField& field, const std::string& text)
{
    return outOfRange(field.control, std::string(field.label) + " must be a number from " + std::to_string(field.minimum)
                                         + " to " + std::to_string(field.maximum) + ", and \"" + text + "\" is not");
}

} // namespace

std::string SavestateResult::describe() const
{
    const std::string file = "\"" + path + "\"";
    switch (problem) {
    case SavestateProblem::None:
        return "Done with " + file + ".";
    case SavestateProblem::CannotOpen:
        return "Cannot open " + file + ": " + reason + ".";
    case SavestateProblem::NotARegularFile:
    case SavestateProblem::TooShort:
        return file + " cannot be a savestate: " + reason + ".";
    case SavestateProblem::NotASavestate:
        return file + " is not a ZSNES savestate: " + reason + ".";
    case SavestateProblem::ChangedSinceLoaded:
        return file + " was changed by another program since it was loaded.";
    case SavestateProblem::SizeChanged:
        return "Cannot save " + file + ": " + reason + ".";
    case SavestateProblem::CannotRead:
        return "Cannot read " + file + ": " + reason + ".";
    case SavestateProblem::CannotWrite:
        return "Cannot write " + file + ": " + reason + ".";
    case SavestateProblem::ValueOutOfRange:
        return "Cannot save " + file + ": " + reason + ".";
    }
    return reason;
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

SavePlan PlanSave(const FormValues& values, const FieldBytes& current)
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
            plan.check = outOfRange(field, text);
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
            plan.check = outOfRange("cboBottle(" + std::to_string(slot) + ")", "no such bottle entry");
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

SavestateResult LoadSavestate(const std::string& path, FormValues& values, LoadedFile& loaded)
{
    FileDescriptor file;
    OpenedSavestate opened;
    if (SavestateResult result = openSavestate(path, O_RDONLY, file, opened, FileIo{}); !result.ok())
        return result;
    values = FormValuesFromBytes(opened.fieldBytes);
    loaded = LoadedFile{opened.device, opened.inode, opened.fieldBytes};
    return {};
}

SavestateResult SaveSavestate(const std::string& path, FormValues& values, LoadedFile& loaded,
                              IfChangedSinceLoaded ifChanged, const FileIo& io)
{
    FileDescriptor file;
    OpenedSavestate opened;
    if (SavestateResult result = openSavestate(path, O_RDWR, file, opened, io); !result.ok())
        return result;
    const FieldBytes& current = opened.fieldBytes;

    const bool sameFile = opened.device == loaded.device && opened.inode == loaded.inode;
    if (ifChanged == IfChangedSinceLoaded::Refuse && (!sameFile || current != loaded.fieldBytes))
        return failure(SavestateProblem::ChangedSinceLoaded, path, "another program changed it since it was loaded");

    SavePlan plan = PlanSave(values, current);
    if (!plan.check.ok()) {
        plan.check.path = path;
        return plan.check;
    }

    // After a failed sync the bytes may never have reached the disk, though
    // the file reads back as written: write them all again for this sync.
    const std::vector<ByteRun> runs = loaded.unsynced && sameFile ? std::vector<ByteRun>{{0, kFieldByteCount}}
                                                                   : changedRuns(current, plan.fieldBytes);
    const int fd = file.get();
    FieldBytes onFile = current; // what the file holds, as far as this save knows
    std::vector<std::size_t> written(runs.size(), 0);
    const auto sizeUnchanged = [&] { return currentSize(fd) == opened.size; };
    const auto sizeChanged = [&] {
        return failure(SavestateProblem::SizeChanged, path,
                       "another program changed its size while it was being saved");
    };

    // A write past the end would make the file longer, so each write first
    // checks that no other program has shortened it.
    SavestateResult result;
    for (std::size_t i = 0; i < runs.size() && result.ok(); ++i) {
        const ByteRun& run = runs[i];
        if (!sizeUnchanged()) {
            result = sizeChanged();
            break;
        }
        const WriteOutcome outcome = writeAll(fd, plan.fieldBytes.data() + run.first, run.size, runOffset(run), io);
        written[i] = outcome.done;
        std::copy_n(plan.fieldBytes.begin() + static_cast<std::ptrdiff_t>(run.first), outcome.done,
                    onFile.begin() + static_cast<std::ptrdiff_t>(run.first));
        if (outcome.error != 0)
            result = failure(SavestateProblem::CannotWrite, path, systemReason(outcome.error));
    }

    const bool wroteAny = std::any_of(written.begin(), written.end(), [](std::size_t done) { return done > 0; });
    if (!result.ok()) {
        // Put back what was written, so a failed save leaves the file as it was.
        for (std::size_t i = 0; i < runs.size(); ++i) {
            // Only bytes inside the file as it is now: if another program
            // shortened it, putting back past its end would make it longer.
            const std::optional<std::uint64_t> size = currentSize(fd);
            if (written[i] == 0 || !size || runOffset(runs[i]) + written[i] > *size)
                continue;
            const std::size_t first = runs[i].first;
            const WriteOutcome outcome = writeAll(fd, current.data() + first, written[i], runOffset(runs[i]), io);
            std::copy_n(current.begin() + static_cast<std::ptrdiff_t>(first), outcome.done,
                        onFile.begin() + static_cast<std::ptrdiff_t>(first));
        }
        const bool synced = !wroteAny || io.fsync(fd) == 0;
        result.fileMayHaveChanged = onFile != current || !synced;
        if (wroteAny)
            loaded = LoadedFile{opened.device, opened.inode, onFile, !synced};
        return result;
    }

    if (io.fsync(fd) != 0) {
        result = failure(SavestateProblem::CannotWrite, path,
                         "the changes may not have reached the disk: " + systemReason(errno));
        result.fileMayHaveChanged = onFile != current;
        if (wroteAny)
            loaded = LoadedFile{opened.device, opened.inode, onFile, true};
        return result;
    }
    loaded = LoadedFile{opened.device, opened.inode, onFile};
    if (!sizeUnchanged()) {
        result = sizeChanged();
        result.fileMayHaveChanged = onFile != current;
        return result;
    }
    if (const int error = file.close(); error != 0) {
        result = failure(SavestateProblem::CannotWrite, path, systemReason(error));
        result.fileMayHaveChanged = onFile != current;
        return result;
    }
    values = std::move(plan.heldValues);
    return {};
}

} // namespace tovik
