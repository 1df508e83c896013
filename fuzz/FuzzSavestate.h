// What the savestate fuzz targets share: damaging a state now and then, and
// the promises every kind keeps through a load and a save.
#pragma once

#include "FuzzInput.h"
#include "GameFile.h"
#include "GameFiles.h"

#include <string>

namespace tovik::fuzz {

// Field bytes of small values, so that the edits often match them.
inline FieldBytes fieldBytesFrom(Input& input)
{
    FieldBytes fieldBytes{};
    for (std::uint8_t& byte : fieldBytes)
        byte = input.byte() % 8;
    return fieldBytes;
}

// Now and then a byte anywhere goes wrong, or the end is cut off.
inline void damage(test::Bytes& bytes, Input& input)
{
    if (bytes.empty())
        return;
    const std::uint8_t how = input.byte();
    if (how % 4 == 1)
        bytes[(input.byte() << 16 | input.byte() << 8 | input.byte()) % bytes.size()] ^= input.byte() | 1;
    else if (how % 4 == 2)
        bytes.resize(bytes.size() - (input.byte() << 10 | input.byte()) % bytes.size());
}

// Loads the file at `path`, which holds `file`, with or without a game in
// play. A load never changes the file; a refused one is refused by a save
// too, which writes nothing. True when it loaded.
inline bool loadChecked(const std::string& path, const test::Bytes& file, const test::FakeFileIo& io,
                        FormValues& values, LoadedGame& loaded)
{
    const Outcome load = GameFile(path, io).loadGame(GameNumber{1}, values, loaded, IfNotInPlay::LoadAnyway);
    require(test::readFile(path) == file);
    if (load.ok())
        return true;
    require(load.problem == Problem::Damaged || load.problem == Problem::UnknownKind);
    require(GameFile(path, io).saveGame(values, loaded, IfChangedSinceLoaded::SaveAnyway).problem == load.problem);
    require(test::readFile(path) == file);
    return false;
}

// Every field gets a value from the input; the save must take them.
inline void editAndSave(const std::string& path, const test::FakeFileIo& io, FormValues& values, LoadedGame& loaded,
                        Input& input)
{
    for (const NumberField& field : kNumberFields)
        values.*field.text = std::to_string(input.byte() % 6);
    for (const CheckField& field : kCheckFields)
        values.*field.ticked = input.byte() & 1;
    require(GameFile(path, io).saveGame(values, loaded).ok());
}

// Whether `after` is `before` but for the field bytes from `fields` on.
inline bool sameButFieldBytes(const test::Bytes& before, const test::Bytes& after, std::size_t fields)
{
    if (after.size() != before.size())
        return false;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if ((i < fields || i >= fields + kFieldByteCount) && after[i] != before[i])
            return false;
    }
    return true;
}

} // namespace tovik::fuzz
