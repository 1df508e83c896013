// Copies of the player's files as they were before Tovik first wrote to them
// after a load, kept in Tovik's own data folder, so that every save can be
// undone: each is synced before the save writes anything, and a save whose
// copy cannot be made is refused.
//
// A copy is named after the file, the order in which copies were made and
// the time: NAME.HASH.SEQUENCE.YYYYMMDDTHHMMSS.mmmZ, where NAME is the file's
// name cut to 64 bytes, HASH (16 hex digits) stands for the file's full path,
// so that files of one name in different folders keep their copies apart,
// SEQUENCE (10 digits) counts the copies made in the folder, and the time is
// UTC. Copies are ordered by their sequence, never by the clock, which may
// be wrong or go back; copies named before there was a sequence
// (NAME.HASH.TIME) come before every other, in the order of their times.
// The 20 newest copies of each file are kept, and no more than 200 MiB in
// all: the oldest go first, never the copy just made, and a file larger than
// the total is refused before anything is copied.
//
// The folder is trusted only when it is the user's own and no one else may
// write in it. A copy is written unnamed (O_TMPFILE), or where the system
// cannot, under a new name of its own made exclusively, checked to hold the
// bytes that were read, and only then named.
#pragma once

#include "FileIo.h"
#include "Outcome.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tovik {

// $XDG_DATA_HOME/tovik/backups, or ~/.local/share/tovik/backups; empty when
// neither variable is set.
std::string defaultBackupFolder();

struct Backup {
    std::string path;          // the copy
    std::int64_t madeAt = 0;   // milliseconds since 1970, UTC, as the clock said
    std::uint64_t size = 0;
    std::uint64_t sequence = 0; // the order in which copies were made; 0 for copies named without one

    bool operator==(const Backup&) const = default;
};

struct BackupLimits {
    std::size_t perFile = 20;
    std::uint64_t totalBytes = 200ull * 1024 * 1024;
};

class BackupStore {
public:
    using Clock = std::int64_t (*)(); // milliseconds since 1970

    explicit BackupStore(std::string folder, BackupLimits limits = {});

    // For tests: the user whose folder and copies are trusted (the effective
    // user otherwise), and the clock that dates the copies.
    BackupStore& forUser(uid_t user);
    BackupStore& withClock(Clock clock);

    const std::string& folder() const { return m_folder; }
    const BackupLimits& limits() const { return m_limits; }

    // Whether the folder, as it is, may be trusted: ok when it is missing or
    // the user's own and writable by no one else; CannotBackUp otherwise.
    Outcome check() const;

    // Copies the open file `fd`, which `path` names, into the store, syncs
    // the copy and the folder, then prunes old copies. CannotBackUp with the
    // system's reason or backupTrouble when the copy cannot be made, or the
    // limits could not keep it; nothing is left of it.
    Outcome keep(const std::string& path, int fd, const FileIo& io) const;

    // The copies of the file that `path` names that belong to the user,
    // newest first.
    std::vector<Backup> list(const std::string& path) const;

    // Whether `backup` may be put back: CannotBackUp with CopyNotYours
    // when the copy, opened as `fd`, belongs to another user.
    Outcome trust(const std::string& backup, int fd) const;

private:
    void prune(int folder, const std::string& made) const;

    std::string m_folder;
    BackupLimits m_limits;
    uid_t m_user;
    Clock m_clock;
};

} // namespace tovik
