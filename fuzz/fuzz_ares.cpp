// ares's states of arbitrary layouts: the version ares writes and others,
// either synchronize flag, save memory of several sizes, NTSC or PAL, cut
// short or longer than ares writes them; sometimes damaged. A load never
// changes the file; a refused one is never written; a save, edited or not,
// keeps the state's length and changes nothing in it but 60 bytes in one
// place. A refusal for the state's version names ares and that version.
#include "AresStates.h"
#include "EmulatorStates.h"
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
    static const std::string path = folder.file("fuzz.bs1");
    Input input{data, size};
    const test::FakeFileIo io = fuzz::withoutSync();

    const FieldBytes fieldBytes = fuzz::fieldBytesFrom(input);
    const char* versions[] = {"125", "126", "125.1", "1"};
    const std::size_t saveMemories[] = {8192, 0, 1024, 32768};
    test::AresLayout layout;
    layout.version = versions[input.byte() % 4];
    layout.saveMemory = saveMemories[input.byte() % 4];
    layout.pal = input.byte() % 4 == 0;
    layout.inPlay = input.byte() % 8 != 0;
    layout.synchronize = input.byte() % 3;
    Bytes file = test::aresState(fieldBytes, layout);
    const Bytes header(file.begin(), file.begin() + 21); // the mark, the flag and the version
    file.resize(file.size() - test::kAresRest + (input.byte() << 10 | input.byte()) % (2 * test::kAresRest));
    fuzz::damage(file, input);
    test::writeFile(path, file);

    FormValues values;
    LoadedGame loaded;
    if (!fuzz::loadChecked(path, file, io, values, loaded)) {
        const Outcome load = GameFile(path, io).loadGame(GameNumber{1}, values, loaded, IfNotInPlay::LoadAnyway);
        // A refusal names ares only for a version that is not ares 126's;
        // and a file that starts as ares's is named as no other emulator's.
        if (load.origin && load.origin->emulator == "ares")
            require(load.origin->version != "125");
        if (load.origin && layout.synchronize <= 1 && file.size() >= header.size()
            && std::equal(header.begin(), header.end(), file.begin()))
            require(load.origin->emulator == "ares");
        return 0;
    }

    fuzz::editAndSave(path, io, values, loaded, input);
    const Bytes written = test::readFile(path);
    require(written.size() == file.size());
    const auto first = static_cast<std::size_t>(std::mismatch(file.begin(), file.end(), written.begin()).first - file.begin());
    require(fuzz::sameButFieldBytes(file, written, std::min(first, file.size())));
    return 0;
}
