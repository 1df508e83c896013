#include "Savestate.h"

#include "Numbers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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

// Opens `path` with `flags` (never creating it) and checks that it is a
// regular file long enough to hold every field.
SavestateResult openSavestate(const std::string& path, int flags, FileDescriptor& file)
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
    if (static_cast<std::uint64_t>(status.st_size) < kMinimumSavestateSize) {
        return failure(SavestateProblem::TooShort, path,
                       "it holds " + std::to_string(status.st_size) + " bytes, but a savestate holds at least "
                           + std::to_string(kMinimumSavestateSize));
    }
    return {};
}

SavestateResult readFieldBytes(int fd, const std::string& path, FieldBytes& fieldBytes, const FileIo& io)
{
    std::size_t done = 0;
    while (done < fieldBytes.size()) {
        const ssize_t count = io.pread(fd, fieldBytes.data() + done, fieldBytes.size() - done,
                                       static_cast<off_t>(fileOffset(kFirstFieldPosition) + done));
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

// Writes `bytes` at `offset`, retrying after short writes. Returns 0 or errno.
int writeAll(int fd, const std::uint8_t* bytes, std::size_t size, std::uint64_t offset, const FileIo& io)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = io.pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno;
        if (count == 0)
            return EIO;
        done += static_cast<std::size_t>(count);
    }
    return 0;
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
    return plan;
}

SavestateResult LoadSavestate(const std::string& path, FormValues& values)
{
    FileDescriptor file;
    if (SavestateResult opened = openSavestate(path, O_RDONLY, file); !opened.ok())
        return opened;
    FieldBytes fieldBytes{};
    if (SavestateResult read = readFieldBytes(file.get(), path, fieldBytes, FileIo{}); !read.ok())
        return read;
    values = FormValuesFromBytes(fieldBytes);
    return {};
}

SavestateResult SaveSavestate(const std::string& path, FormValues& values, const FileIo& io)
{
    FileDescriptor file;
    if (SavestateResult opened = openSavestate(path, O_RDWR, file); !opened.ok())
        return opened;
    FieldBytes current{};
    if (SavestateResult read = readFieldBytes(file.get(), path, current, io); !read.ok())
        return read;

    SavePlan plan = PlanSave(values, current);
    if (!plan.check.ok()) {
        plan.check.path = path;
        return plan.check;
    }

    const std::vector<ByteRun> runs = changedRuns(current, plan.fieldBytes);
    for (std::size_t written = 0; written < runs.size(); ++written) {
        const ByteRun& run = runs[written];
        const int error = writeAll(file.get(), plan.fieldBytes.data() + run.first, run.size, runOffset(run), io);
        if (error == 0)
            continue;
        // Put back what was already written, so a failed save leaves the file as it was.
        SavestateResult result = failure(SavestateProblem::CannotWrite, path, systemReason(error));
        for (std::size_t undo = 0; undo <= written; ++undo) {
            const ByteRun& done = runs[undo];
            if (writeAll(file.get(), current.data() + done.first, done.size, runOffset(done), io) != 0)
                result.fileMayHaveChanged = true;
        }
        if (io.fsync(file.get()) != 0)
            result.fileMayHaveChanged = true;
        return result;
    }
    if (!runs.empty() && io.fsync(file.get()) != 0) {
        SavestateResult result = failure(SavestateProblem::CannotWrite, path,
                                         "the changes may not have reached the disk: " + systemReason(errno));
        result.fileMayHaveChanged = true;
        return result;
    }
    if (const int error = file.close(); error != 0) {
        SavestateResult result = failure(SavestateProblem::CannotWrite, path, systemReason(error));
        result.fileMayHaveChanged = !runs.empty();
        return result;
    }
    values = std::move(plan.heldValues);
    return {};
}

} // namespace tovik
