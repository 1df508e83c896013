// Mesen 2 savestates of arbitrary layouts, compressed or not, sometimes
// damaged: a load never changes the file; a damaged one is refused and never
// written; a save, edited or not, keeps everything before the body byte for
// byte, gives the body's lengths anew, and changes nothing in the body but
// the game's field bytes.
#include "FuzzSavestate.h"
#include "GameFile.h"
#include "GameFiles.h"
#include "MesenStates.h"

#include <algorithm>
#include <cstdlib>

using namespace tovik;
using fuzz::Input;
using fuzz::require;
using test::Bytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const test::TemporaryFolder folder;
    static const std::string path = folder.file("fuzz_1.mss");
    Input input{data, size};
    const test::FakeFileIo io = fuzz::withoutSync();

    const FieldBytes fieldBytes = fuzz::fieldBytesFrom(input);
    test::MesenLayout layout;
    layout.version = 2 + input.byte() % 4; // 2 and 5 are refused
    layout.console = input.byte() % 16 == 0 ? 1 : 0;
    layout.frameBufferSize = input.byte() * 97u;
    layout.romName = input.text();
    layout.compressed = input.byte() % 4 != 0;
    layout.level = input.byte() % 10;
    layout.valueBeforeWorkMemory = input.byte() * 257u;
    layout.inPlay = input.byte() % 8 != 0;
    const test::MesenState state = test::mesenState(fieldBytes, layout);
    Bytes file = state.file;
    fuzz::damage(file, input);
    test::writeFile(path, file);
    const bool marked = startsWithText(file, "MSS");

    // Without its mark it is no longer of this kind, and its promises are another kind's.
    if (!marked)
        return 0;

    FormValues values;
    LoadedGame loaded;
    if (!fuzz::loadChecked(path, file, io, values, loaded))
        return 0;
    require(loaded.kind->name() == "Mesen savestate");

    // Edits, and a save: only the field bytes of the work memory may change.
    fuzz::editAndSave(path, io, values, loaded, input);
    const Bytes saved = test::readFile(path);
    require(saved.size() > state.bodyAt && std::equal(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(state.bodyAt),
                                                      saved.begin()));
    const test::MesenBody was = test::mesenBodyOf(file, state.bodyAt);
    const test::MesenBody now = test::mesenBodyOf(saved, state.bodyAt);
    require(now.flag == was.flag && now.body.size() == was.body.size());
    if (now.flag == 1)
        require(now.decodedSize == now.body.size() && now.compressedSize == saved.size() - state.bodyAt - 9);
    require(fuzz::sameButFieldBytes(was.body, now.body, state.fields));
    return 0;
}
