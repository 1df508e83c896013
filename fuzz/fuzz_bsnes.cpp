// bsnes v115 states of arbitrary layouts: the versions bsnes writes and one
// it does not, save memory of several sizes, either PPU, NTSC or PAL; as the
// libretro core's state alone, in RetroArch's blocks, in RZIP, or in
// standalone bsnes's .bst; sometimes damaged before or after coding. A load
// never changes the file; a refused one is never written; a save, edited or
// not, keeps the state's length and changes nothing in it but 60 bytes in one
// place, and a .bst keeps its preview.
#include "BsnesStates.h"
#include "EmulatorStates.h"
#include "FuzzSavestate.h"
#include "GameFile.h"
#include "GameFiles.h"

#include <algorithm>

using namespace tovik;
using fuzz::Input;
using fuzz::require;
using test::Bytes;

namespace {

enum class Container { Alone, Blocks, Rzip, StateFile };

Bytes decoded(Container container, const Bytes& file)
{
    switch (container) {
    case Container::Rzip:
        return test::unrzipped(file);
    case Container::StateFile:
        return test::bsnesStateOf(file);
    default:
        return file;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const test::TemporaryFolder folder;
    static const std::string path = folder.file("fuzz.state");
    Input input{data, size};
    const test::FakeFileIo io = fuzz::withoutSync();

    const FieldBytes fieldBytes = fuzz::fieldBytesFrom(input);
    const char* versions[] = {"115", "115.1", "114.2", "116"};
    const std::size_t saveMemories[] = {8192, 0, 1024, 32768};
    test::BsnesLayout layout;
    layout.version = versions[input.byte() % 4];
    layout.saveMemory = saveMemories[input.byte() % 4];
    layout.fastPpu = input.byte() % 2 == 0;
    layout.pal = input.byte() % 4 == 0;
    layout.inPlay = input.byte() % 8 != 0;
    Bytes state = test::bsnesState(fieldBytes, layout);
    const auto container = static_cast<Container>(input.byte() % 4);
    if (container == Container::Blocks)
        state = test::retroArchBlocks(state);
    fuzz::damage(state, input);
    Bytes file = state;
    if (container == Container::Rzip)
        file = test::rzipped(state, {.chunkSize = input.byte() % 2 ? 131072u : 4096u, .level = 1});
    static const Bytes somePreview = test::bsnesRle(test::bsnesPreview(), 2);
    const Bytes preview = input.byte() % 2 ? somePreview : Bytes{};
    if (container == Container::StateFile)
        file = test::bsnesStateFile(state, preview);
    if (container == Container::Rzip || container == Container::StateFile)
        fuzz::damage(file, input);
    test::writeFile(path, file);

    FormValues values;
    LoadedGame loaded;
    if (!fuzz::loadChecked(path, file, io, values, loaded))
        return 0;

    fuzz::editAndSave(path, io, values, loaded, input);
    const Bytes written = test::readFile(path);
    const Bytes before = decoded(container, file);
    const Bytes after = decoded(container, written);
    require(!before.empty() && after.size() == before.size());
    const auto first = static_cast<std::size_t>(std::mismatch(before.begin(), before.end(), after.begin()).first - before.begin());
    require(fuzz::sameButFieldBytes(before, after, std::min(first, before.size())));
    if (container == Container::StateFile)
        require(std::equal(preview.rbegin(), preview.rend(), written.rbegin()));
    return 0;
}
