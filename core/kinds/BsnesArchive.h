// Standalone bsnes's archive of a game's states (.bsz): a ZIP whose entries
// are stored .bst files (see BsnesState.h and StoredZip.h), named
// "Quick/Slot 1.bst" to "Quick/Slot 9.bst", "Quick/Undo.bst",
// "Quick/Redo.bst" and "Managed/NAME.bst". Each state is a game of the file,
// known by its entry's name and listed as bsnes's menus and state manager
// show it: "Slot 1", "Undo Last Save", "Redo Last Undo", NAME. Entries of
// other names are kept as they are and are no game.
//
// Every .bst entry is read, and one that Tovik cannot read, or two of one
// name, refuse the whole archive. A save codes the saved state again, and writes the archive anew:
// the state's entry keeps its name and time, with its new CRC-32 and size;
// every other entry stays byte for byte.
#pragma once

#include "FileKind.h"

#include <string>
#include <string_view>

namespace tovik::bsnes {

// Larger than a savestate: an archive holds many.
inline constexpr std::size_t kLargestArchive = 64 * 1024 * 1024;
inline constexpr std::size_t kLargestArchiveStates = 256 * 1024 * 1024;

// What bsnes shows of an entry: "Quick/Slot 3.bst" is "Slot 3".
std::string stateTitle(std::string_view entryName);

const FileKind& archive();

} // namespace tovik::bsnes
