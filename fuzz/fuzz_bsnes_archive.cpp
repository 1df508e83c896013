// Standalone bsnes's archives of arbitrary entries: quick, undo and managed
// states, an entry that is no state, now and then a deflated one, each with
// a time of its own; sometimes damaged. Listing and loading only read; a
// refused archive is never written; a save, edited or not, keeps every entry
// in its place with its name and time, every other entry's data byte for
// byte, and changes nothing in the saved state but 60 bytes in one place.
#include "BsnesStates.h"
#include "FuzzSavestate.h"
#include "GameFile.h"
#include "GameFiles.h"

#include <algorithm>

using namespace tovik;
using fuzz::Input;
using fuzz::require;
using test::Bytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const test::TemporaryFolder folder;
    static const std::string path = folder.file("fuzz.bsz");
    static const Bytes preview = test::bsnesRle(test::bsnesPreview(), 2);
    Input input{data, size};
    const test::FakeFileIo io = fuzz::withoutSync();

    const char* names[] = {"Quick/Slot 1.bst", "Quick/Slot 2.bst", "Quick/Undo.bst", "Managed/" , "notes.txt"};
    std::vector<test::ZipEntry> entries(1 + input.byte() % 3);
    for (test::ZipEntry& entry : entries) {
        const std::uint8_t which = input.byte() % 5;
        entry.name = names[which] + (which == 3 ? input.text() + ".bst" : std::string());
        entry.time = static_cast<std::uint16_t>(input.byte() << 8 | input.byte());
        entry.deflated = input.byte() % 16 == 0;
        if (which == 4) {
            entry.data = Bytes(input.byte(), 'n');
            continue;
        }
        test::BsnesLayout layout;
        layout.saveMemory = input.byte() % 8 == 0 ? 0 : 8192;
        layout.inPlay = input.byte() % 8 != 0;
        Bytes state = test::bsnesState(fuzz::fieldBytesFrom(input), layout);
        fuzz::damage(state, input);
        entry.data = test::bsnesStateFile(state, input.byte() % 2 ? preview : Bytes{});
    }
    Bytes file = test::zipArchive(entries);
    fuzz::damage(file, input);
    test::writeFile(path, file);

    std::vector<GameSummary> games;
    const Outcome listed = GameFile(path, io).listGames(games);
    require(test::readFile(path) == file);
    if (!listed.ok()) {
        require(listed.problem == Problem::Damaged || listed.problem == Problem::UnknownKind);
        return 0;
    }
    const GameSummary& chosen = games[input.byte() % games.size()];
    FormValues values;
    LoadedGame loaded;
    require(GameFile(path, io).loadGame(chosen.number, values, loaded, IfNotInPlay::LoadAnyway).ok());
    require(test::readFile(path) == file);

    fuzz::editAndSave(path, io, values, loaded, input);
    const std::vector<test::ZipEntry> before = test::zipEntries(file);
    const std::vector<test::ZipEntry> after = test::zipEntries(test::readFile(path));
    require(!before.empty() && after.size() == before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        require(after[i].name == before[i].name && after[i].time == before[i].time && after[i].date == before[i].date);
        if (after[i].name != chosen.number.name) {
            require(after[i].data == before[i].data);
            continue;
        }
        const Bytes old = test::bsnesStateOf(before[i].data);
        const Bytes now = test::bsnesStateOf(after[i].data);
        require(!old.empty() && now.size() == old.size());
        const auto first = static_cast<std::size_t>(std::mismatch(old.begin(), old.end(), now.begin()).first - old.begin());
        require(fuzz::sameButFieldBytes(old, now, std::min(first, old.size())));
    }
    return 0;
}
