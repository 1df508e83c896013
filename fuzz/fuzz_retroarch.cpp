// RetroArch savestates of arbitrary layouts: bsnes-mercury's or Snes9x's core,
// in blocks or alone, in RZIP with zlib or zstd or as they stand, sometimes
// damaged before or after compression. A load never changes the file; a
// refused one is never written; a save, edited or not, changes nothing in
// the decoded state but 60 bytes in one place.
#include "EmulatorStates.h"
#include "FuzzSavestate.h"
#include "GameFile.h"
#include "GameFiles.h"

using namespace tovik;
using fuzz::Input;
using fuzz::require;
using test::Bytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const test::TemporaryFolder folder;
    static const std::string path = folder.file("fuzz.state");
    Input input{data, size};
    const test::FakeFileIo io = fuzz::withoutSync();

    const FieldBytes fieldBytes = fuzz::fieldBytesFrom(input);
    const bool inPlay = input.byte() % 8 != 0;
    Bytes state = input.byte() % 2 == 0
        ? test::bsnesMercuryState(fieldBytes, {.version = input.byte() % 16 == 0 ? 26u : 27u, .inPlay = inPlay})
        : test::snes9xState(fieldBytes, {.version = 14, .nameSize = 0, .inPlay = inPlay});
    if (input.byte() % 2 == 0) {
        const std::vector<test::Block> before{{"ACHV", Bytes(input.byte() % 20, 3)}};
        state = test::retroArchBlocks(state, input.byte() % 2 ? before : std::vector<test::Block>{});
    }
    fuzz::damage(state, input);
    const std::uint8_t container = input.byte() % 3;
    Bytes file = state;
    if (container != 0) {
        const std::uint32_t chunkSizes[] = {131072, 65536, 4096, 300000};
        file = test::rzipped(state, {.version = container, .chunkSize = chunkSizes[input.byte() % 4], .level = 1});
        fuzz::damage(file, input);
    }
    test::writeFile(path, file);

    FormValues values;
    LoadedGame loaded;
    if (!fuzz::loadChecked(path, file, io, values, loaded))
        return 0;

    // Edits, and a save: only the field bytes of the work memory may change.
    fuzz::editAndSave(path, io, values, loaded, input);
    const Bytes before = container != 0 ? test::unrzipped(file) : file;
    const Bytes written = test::readFile(path);
    const Bytes after = container != 0 ? test::unrzipped(written) : written;
    require(!before.empty() && after.size() == before.size());
    const auto first = std::mismatch(before.begin(), before.end(), after.begin()).first - before.begin();
    for (std::size_t i = static_cast<std::size_t>(first) + kFieldByteCount; i < before.size(); ++i)
        require(before[i] == after[i]);
    return 0;
}
