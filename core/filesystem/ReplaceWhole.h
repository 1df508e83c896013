// Replacing a file whole, for kinds whose save encodes the file anew: the new
// file is written next to the old one in the same folder, synced, swapped in
// for the old one in one step, and the folder synced. Until the swap the old
// file is whole; after it, the new one.
//
// The swap is an exchange of names, so that the save can see what it took
// the place of: when that is not the file the save checked (another program
// renamed a file of its own over the path meanwhile), it swaps back and
// leaves the other program's file. On file systems that cannot exchange
// names, the path is checked just before a plain rename.
//
// The new file keeps the old one's permissions, extended attributes and
// access lists, and its owner where the system allows. A file with other
// names (hard links) is refused: a new file would leave them naming the old
// game. A path that is a symbolic link is followed: the file it names is
// replaced, and the link stays. On any failure before the swap the old file
// stays exactly as it was and the new one is removed.
//
// The new file is named .NAME.tovik-PID-XXXXXXXX, after the process that
// writes it; files of that pattern whose process is gone, left by a save
// that was killed, are removed by the next save of the same file.
#pragma once

#include "FileIo.h"
#include "Outcome.h"

#include <cstdint>
#include <span>
#include <string>

namespace tovik {

struct Replacement {
    Outcome outcome;       // ok, CannotOpen, CannotWrite, CannotSync, SeveralNames or ReplacedDuringSave
    bool replaced = false; // the swap happened: the path names the new file
    std::uint64_t device = 0; // the new file's identity, once replaced
    std::uint64_t inode = 0;
};

// Replaces the file that `checked`, an open descriptor, names and that the
// caller has checked, with `bytes`. With `checked` below 0, replaces whatever
// file the path names.
Replacement replaceWhole(const std::string& path, std::span<const std::uint8_t> bytes, const FileIo& io,
                         int checked = -1);

} // namespace tovik
