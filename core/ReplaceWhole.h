// Replacing a file whole, for kinds whose save encodes the file anew: the new
// file is written next to the old one in the same folder, synced, renamed
// over the old one, and the folder synced. Until the rename the old file is
// whole; after it, the new one. The new file keeps the old one's permissions
// (and, for root, its owner). A path that is a symbolic link is followed: the
// file it names is replaced, and the link stays. On any failure before the
// rename the old file stays exactly as it was and the new one is removed.
#pragma once

#include "FileIo.h"
#include "Outcome.h"

#include <cstdint>
#include <span>
#include <string>

namespace tovik {

struct Replacement {
    Outcome outcome;       // ok, CannotOpen, CannotWrite or CannotSync
    bool replaced = false; // the rename happened: the path names the new file
    std::uint64_t device = 0; // the new file's identity, once replaced
    std::uint64_t inode = 0;
};

Replacement replaceWhole(const std::string& path, std::span<const std::uint8_t> bytes, const FileIo& io);

} // namespace tovik
