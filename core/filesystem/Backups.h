// Copies of the player's files as they were before Tovik first wrote to them
// after a load, kept in Tovik's own data folder, so that every save can be
// undone: each is synced before the save writes anything, and a save whose
// copy cannot be made is refused.
//
// A copy is named after the file and the time it was made:
// NAME.HASH.YYYYMMDDTHHMMSS.mmmZ, where HASH (16 hex digits) stands for the
// file's full path, so that files of one name in different folders keep
// their copies apart, and the time is UTC. The 20 newest copies of each file
// are kept, and no more than 200 MiB in all: the oldest go first.
#pragma once

#include "FileIo.h"
#include "Outcome.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tovik {

// $XDG_DATA_HOME/tovik/backups, or ~/.local/share/tovik/backups; empty when
// neither variable is set.
std::string defaultBackupFolder();

struct Backup {
    std::string path;          // the copy
    std::int64_t madeAt = 0;   // milliseconds since 1970, UTC
    std::uint64_t size = 0;

    bool operator==(const Backup&) const = default;
};

struct BackupLimits {
    std::size_t perFile = 20;
    std::uint64_t totalBytes = 200ull * 1024 * 1024;
};

class BackupStore {
public:
    explicit BackupStore(std::string folder, BackupLimits limits = {});

    const std::string& folder() const { return m_folder; }

    // Copies the open file `fd`, which `path` names, into the store, syncs
    // the copy and the folder, then prunes old copies. CannotBackUp with the
    // system's reason when the copy cannot be made; nothing is left of it.
    Outcome keep(const std::string& path, int fd, const FileIo& io) const;

    // The copies of the file that `path` names, newest first.
    std::vector<Backup> list(const std::string& path) const;

private:
    void prune() const;

    std::string m_folder;
    BackupLimits m_limits;
};

} // namespace tovik
