// Snes9x savestates of arbitrary layouts, as they stand or through gzip (in
// one member or two), sometimes damaged: a load never changes the file; a
// damaged one is refused and never written; a save, edited or not, changes
// nothing in the state but the game's field bytes.
#include "EmulatorStates.h"
#include "FuzzSavestate.h"
#include "GameFile.h"
#include "GameFiles.h"

#include <cstdlib>

using namespace tovik;
using fuzz::Input;
using fuzz::require;
using test::Bytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const test::TemporaryFolder folder;
    static const std::string path = folder.file("fuzz.000");
    Input input{data, size};
    const test::FakeFileIo io = fuzz::withoutSync();

    const FieldBytes fieldBytes = fuzz::fieldBytesFrom(input);
    test::StateLayout layout;
    layout.version = input.byte() % 16;
    layout.nameSize = input.byte();
    layout.videoSize = input.byte() * 97u;
    layout.inPlay = input.byte() % 8 != 0;
    Bytes state = test::snes9xState(fieldBytes, layout);
    fuzz::damage(state, input);
    const bool compressed = input.byte() % 2 == 0;
    // Now and then in two gzip members, as `cat a.gz b.gz` joins them.
    const std::size_t split = input.byte() % 4 == 0 ? state.size() * input.byte() / 256 : 0;
    const Bytes file = !compressed ? state : split ? test::gzippedInMembers(state, {split}) : test::gzipped(state);
    test::writeFile(path, file);

    FormValues values;
    LoadedGame loaded;
    if (!fuzz::loadChecked(path, file, io, values, loaded))
        return 0;

    // Edits, and a save: only the field bytes of the work memory may change.
    fuzz::editAndSave(path, io, values, loaded, input);
    const Bytes after = test::readFile(path);
    const Bytes decoded = compressed ? test::gunzipped(after) : after;
    require(fuzz::sameButFieldBytes(state, decoded, test::fieldsIn(state)));
    return 0;
}
