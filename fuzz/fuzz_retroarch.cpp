// RetroArch savestates of arbitrary layouts: bsnes-mercury's or Snes9x's core,
// in blocks or alone, in RZIP with zlib or zstd or as they stand, sometimes
// damaged before or after compression. A load never changes the file; a
// refused one is never written; a save, edited or not, changes nothing in
// the decoded state but 60 bytes in one place.
#include "EmulatorStates.h"
#include "FuzzInput.h"
#include "GameFile.h"
#include "GameFiles.h"

using namespace tovik;
using fuzz::Input;
using fuzz::require;
using test::Bytes;

namespace {

void damage(Bytes& bytes, Input& input)
{
    if (bytes.empty())
        return;
    const std::uint8_t how = input.byte();
    if (how % 4 == 1)
        bytes[(input.byte() << 16 | input.byte() << 8 | input.byte()) % bytes.size()] ^= input.byte() | 1;
    else if (how % 4 == 2)
        bytes.resize(bytes.size() - (input.byte() << 10 | input.byte()) % bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const test::TemporaryFolder folder;
    static const std::string path = folder.file("fuzz.state");
    Input input{data, size};
    const test::FakeFileIo io = fuzz::withoutSync();

    FieldBytes fieldBytes{};
    for (std::uint8_t& byte : fieldBytes)
        byte = input.byte() % 8;
    const bool inPlay = input.byte() % 8 != 0;
    Bytes state = input.byte() % 2 == 0
        ? test::bsnesMercuryState(fieldBytes, {.version = input.byte() % 16 == 0 ? 26u : 27u, .inPlay = inPlay})
        : test::snes9xState(fieldBytes, {.version = 14, .nameSize = 0, .inPlay = inPlay});
    if (input.byte() % 2 == 0) {
        const std::vector<test::Block> before{{"ACHV", Bytes(input.byte() % 20, 3)}};
        state = test::retroArchBlocks(state, input.byte() % 2 ? before : std::vector<test::Block>{});
    }
    damage(state, input);
    const std::uint8_t container = input.byte() % 3;
    Bytes file = state;
    if (container != 0) {
        const std::uint32_t chunkSizes[] = {131072, 65536, 4096, 300000};
        file = test::rzipped(state, {.version = container, .chunkSize = chunkSizes[input.byte() % 4], .level = 1});
        damage(file, input);
    }
    test::writeFile(path, file);

    FormValues values;
    LoadedGame loaded;
    const Outcome load = GameFile(path, io).loadGame(GameNumber{1}, values, loaded, IfNotInPlay::LoadAnyway);
    require(test::readFile(path) == file);
    if (!load.ok()) {
        require(load.problem == Problem::Damaged || load.problem == Problem::UnknownKind);
        require(GameFile(path, io).saveGame(values, loaded, IfChangedSinceLoaded::SaveAnyway).problem == load.problem);
        require(test::readFile(path) == file);
        return 0;
    }

    // Edits, and a save: only the field bytes of the work memory may change.
    for (const NumberField& field : kNumberFields)
        values.*field.text = std::to_string(input.byte() % 6);
    for (const CheckField& field : kCheckFields)
        values.*field.ticked = input.byte() & 1;
    require(GameFile(path, io).saveGame(values, loaded).ok());
    const Bytes before = container != 0 ? test::unrzipped(file) : file;
    const Bytes written = test::readFile(path);
    const Bytes after = container != 0 ? test::unrzipped(written) : written;
    require(!before.empty() && after.size() == before.size());
    const auto first = std::mismatch(before.begin(), before.end(), after.begin()).first - before.begin();
    for (std::size_t i = static_cast<std::size_t>(first) + kFieldByteCount; i < before.size(); ++i)
        require(before[i] == after[i]);
    return 0;
}
