// mednafen savestates of the snes and snes_faust modules, of arbitrary
// layouts, as they stand or through gzip, sometimes damaged: a load never
// changes the file; a damaged one is refused and never written; a save,
// edited or not, changes nothing in the state but the game's field bytes.
#include "EmulatorStates.h"
#include "FuzzInput.h"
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

    FieldBytes fieldBytes{};
    for (std::uint8_t& byte : fieldBytes)
        byte = input.byte() % 8;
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
    // Now and then a byte anywhere, or the end, goes wrong.
    const std::uint8_t damage = input.byte();
    if (damage % 4 == 1)
        state[(input.byte() << 16 | input.byte() << 8 | input.byte()) % state.size()] ^= input.byte() | 1;
    else if (damage % 4 == 2)
        state.resize(state.size() - (input.byte() << 10 | input.byte()) % state.size());
    const bool compressed = input.byte() % 2 == 0;
    const Bytes file = compressed ? test::gzipped(state) : state;
    test::writeFile(path, file);
    const bool marked = startsWithText(state, layout.olderMagic ? "MEDNAFENSVESTATE" : "MDFNSVST");

    FormValues values;
    LoadedGame loaded;
    const Outcome load = GameFile(path, io).loadGame(GameNumber{1}, values, loaded, IfNotInPlay::LoadAnyway);
    require(test::readFile(path) == file);
    // Without its mark it is no longer of this kind; of another kind, at most.
    if (!marked)
        return 0;
    if (!load.ok()) {
        require(load.problem == Problem::Damaged || load.problem == Problem::UnknownKind);
        require(GameFile(path, io).saveGame(values, loaded, IfChangedSinceLoaded::SaveAnyway).problem == load.problem);
        require(test::readFile(path) == file);
        return 0;
    }
    require(loaded.kind->name() == "mednafen savestate");

    // Edits, and a save: only the field bytes of the work memory may change.
    for (const NumberField& field : kNumberFields)
        values.*field.text = std::to_string(input.byte() % 6);
    for (const CheckField& field : kCheckFields)
        values.*field.ticked = input.byte() & 1;
    require(GameFile(path, io).saveGame(values, loaded).ok());
    const Bytes after = test::readFile(path);
    const Bytes decoded = compressed ? test::gunzipped(after) : after;
    require(decoded.size() == state.size());
    for (std::size_t i = 0; i < state.size(); ++i) {
        if (i < built.fields || i >= built.fields + kFieldByteCount)
            require(decoded[i] == state[i]);
    }
    return 0;
}
