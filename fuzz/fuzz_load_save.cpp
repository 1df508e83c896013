// Loading and saving savestates of arbitrary bytes and sizes: a load never
// changes the file, an unedited save changes only held fields, and no save
// touches a byte outside the field bytes or changes the file's size.
#include "Savestate.h"
#include "SavestateFiles.h"

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace tovik;
using test::Bytes;

namespace {

int skipSync(int) { return 0; } // the disk is not under test here

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Takes bytes off the front of the fuzzer's input.
struct Input {
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    std::string text()
    {
        const std::size_t length = std::min<std::size_t>(byte() % 8, size);
        std::string result(reinterpret_cast<const char*>(data), length);
        data += length;
        size -= length;
        return result;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const test::TemporaryFolder folder;
    static const std::string path = folder.file("fuzz.zst");
    Input input{data, size};

    // Mostly savestates long enough to hold every field; sometimes shorter.
    std::size_t fileSize = kLastFieldPosition + input.byte();
    if (input.byte() < 16) {
        const std::size_t high = input.byte();
        fileSize = (high << 8 | input.byte()) * 2;
    }
    Bytes before = test::patternBytes(fileSize);
    for (std::size_t i = fileOffset(kFirstFieldPosition); i < before.size() && input.size > 0; ++i)
        before[i] = input.byte();
    test::writeFile(path, before);

    FormValues values;
    const SavestateResult loaded = LoadSavestate(path, values);
    require(test::readFile(path) == before);
    if (fileSize < kMinimumSavestateSize) {
        require(loaded.problem == SavestateProblem::TooShort);
        require(values == FormValues{});
        return 0;
    }
    require(loaded.ok());

    FileIo io;
    io.fsync = skipSync;
    require(SaveSavestate(path, values, io).ok());
    Bytes expected = before;
    for (const NumberField& field : kNumberFields) {
        std::uint8_t& byte = expected[fileOffset(field.position)];
        if (field.heldByLimitValue && byte > field.maximum)
            byte = static_cast<std::uint8_t>(field.maximum);
    }
    require(test::readFile(path) == expected);

    // Arbitrary edits: whatever the save does, it stays inside the fieldBytes.
    for (const NumberField& field : kNumberFields)
        values.*field.text = input.text();
    for (const CheckField& field : kCheckFields)
        values.*field.ticked = input.byte() & 1;
    for (BottleChoice& choice : values.cboBottle)
        choice = input.byte() % 9 < 7 ? BottleChoice{input.byte() % 7} : std::nullopt;
    const FormValues edited = values;
    const SavestateResult saved = SaveSavestate(path, values, io);
    const Bytes after = test::readFile(path);
    require(after.size() == expected.size());
    const std::size_t first = fileOffset(kFirstFieldPosition);
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i < first || i >= first + kFieldByteCount)
            require(after[i] == expected[i]);
    }
    if (!saved.ok()) {
        require(saved.problem == SavestateProblem::ValueOutOfRange);
        require(after == expected);
        require(values == edited);
    }
    return 0;
}
