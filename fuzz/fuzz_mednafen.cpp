// mednafen savestates of the snes and snes_faust modules, of arbitrary
// layouts, as they stand or through gzip, sometimes damaged: a load never
// changes the file; a damaged one is refused and never written; a save,
// edited or not, changes nothing in the state but the game's field bytes.
#include "EmulatorStates.h"
#include "FuzzSavestate.h"
#include "GameFile.h"
#include "GameFiles.h"
#include "MednafenStates.h"

#include <cstdlib>

using namespace tovik;
using fuzz::Input;
using fuzz::require;
using test::Bytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const test::TemporaryFolder folder;
    static const std::string path = folder.file("fuzz.mc0");
    Input input{data, size};
    const test::FakeFileIo io = fuzz::withoutSync();

    const FieldBytes fieldBytes = fuzz::fieldBytesFrom(input);
    test::MednafenLayout layout;
    layout.module = input.byte() % 2 == 0 ? test::MednafenModule::Snes : test::MednafenModule::SnesFaust;
    const std::uint8_t preview = input.byte();
    layout.previewWidth = preview % 4 == 0 ? 256 : preview % 4 == 1 ? 0 : input.byte();
    layout.previewHeight = preview % 4 == 0 ? 224 : preview % 4 == 1 ? 0 : input.byte();
    layout.olderMagic = input.byte() % 8 == 0;
    layout.bigEndian = input.byte() % 8 == 0;
    layout.sectionsBefore = input.byte() % 4;
    layout.variablesBefore = input.byte() % 8;
    layout.inPlay = input.byte() % 8 != 0;
    test::MednafenState built = test::mednafenState(fieldBytes, layout);
    Bytes& state = built.bytes;
    fuzz::damage(state, input);
    const bool compressed = input.byte() % 2 == 0;
    const Bytes file = compressed ? test::gzipped(state) : state;
    test::writeFile(path, file);
    const bool marked = startsWithText(state, layout.olderMagic ? "MEDNAFENSVESTATE" : "MDFNSVST");

    // Without its mark it is no longer of this kind, and its promises are another kind's.
    if (!marked)
        return 0;

    FormValues values;
    LoadedGame loaded;
    if (!fuzz::loadChecked(path, file, io, values, loaded))
        return 0;
    require(loaded.kind->name() == "mednafen savestate");

    // Edits, and a save: only the field bytes of the work memory may change.
    fuzz::editAndSave(path, io, values, loaded, input);
    const Bytes after = test::readFile(path);
    const Bytes decoded = compressed ? test::gunzipped(after) : after;
    require(fuzz::sameButFieldBytes(state, decoded, built.fields));
    return 0;
}
