// Snes9x savestates of arbitrary layouts, as they stand or through gzip,
// sometimes damaged: a load never changes the file; a damaged one is refused
// and never written; a save, edited or not, changes nothing in the state but
// the game's field bytes.
#include "EmulatorStates.h"
#include "FuzzInput.h"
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

    FieldBytes fieldBytes{};
    for (std::uint8_t& byte : fieldBytes)
        byte = input.byte() % 8;
    test::StateLayout layout;
    layout.version = input.byte() % 16;
    layout.nameSize = input.byte();
    layout.videoSize = input.byte() * 97u;
    layout.inPlay = input.byte() % 8 != 0;
    Bytes state = test::snes9xState(fieldBytes, layout);
    // Now and then a byte anywhere, or the end, goes wrong.
    const std::uint8_t damage = input.byte();
    if (damage % 4 == 1)
        state[(input.byte() << 16 | input.byte() << 8 | input.byte()) % state.size()] ^= input.byte() | 1;
    else if (damage % 4 == 2)
        state.resize(state.size() - (input.byte() << 10 | input.byte()) % state.size());
    const bool compressed = input.byte() % 2 == 0;
    const Bytes file = compressed ? test::gzipped(state) : state;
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
    const Bytes after = test::readFile(path);
    const Bytes decoded = compressed ? test::gunzipped(after) : after;
    require(decoded.size() == state.size());
    const std::size_t fields = test::fieldsIn(state);
    for (std::size_t i = 0; i < state.size(); ++i) {
        if (i < fields || i >= fields + kFieldByteCount)
            require(decoded[i] == state[i]);
    }
    return 0;
}
