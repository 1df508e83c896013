// Copies of the player's files kept before the first save after each load:
// made and synced before anything is written, a save refused when its copy
// cannot be made, listed newest first, pruned, and put back by a restore
// that keeps a copy of what it replaces.
#include "EmulatorStates.h"
#include "FakeFileIo.h"
#include "filesystem/Backups.h"
#include "GameFile.h"
#include "GameFiles.h"

#include <gtest/gtest.h>

#include "BsnesStates.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace tovik {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

FieldBytes player() { return test::game({.money = 500, .arrows = 30, .silverBow = true}); }

// The names in a folder, hidden ones too, in order.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// How a copy is written: unnamed until it is whole, or, where the system
// cannot, under a name of its own.
struct Way {
    const char* name;
    bool unnamed;
};
constexpr Way kWays[] = {{"unnamed", true}, {"named", false}};

// A process id that no process has: a child's that has ended.
pid_t goneProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

class Backups : public testing::Test {
protected:
    std::vector<Bytes> copies() const
    {
        std::vector<Bytes> found;
        for (const Backup& backup : store.list(path))
            found.push_back(test::readFile(backup.path));
        return found;
    }

    // Loads the file and saves `money` rupees, keeping copies in the store.
    Outcome saveMoney(const std::string& money, const FileIo& io = systemFileIo())
    {
        values.txtMoney = money;
        return GameFile(path, io, &store).saveGame(values, loaded);
    }

    void load() { ASSERT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded).ok()); }

    test::TemporaryFolder folder;
    const std::string path = folder.file("zelda.zst");
    BackupStore store{folder.file("data/tovik/backups")};
    FormValues values;
    LoadedGame loaded;
};

// One copy a load, of the file as the load found it, whatever the kind.
TEST_F(Backups, TheFirstSaveAfterEachLoadKeepsTheFileAsItWas)
{
    const Bytes kinds[] = {
        test::savestateWith(player()),
        test::gzipped(test::snes9xState(player())),
        test::batterySave({player(), std::nullopt, std::nullopt}),
    };
    for (const Bytes& original : kinds) {
        SCOPED_TRACE(original.size());
        fs::remove_all(store.folder());
        test::writeFile(path, original);
        load();
        ASSERT_TRUE(saveMoney("600").ok());
        ASSERT_TRUE(saveMoney("700").ok());
        EXPECT_EQ(copies(), std::vector<Bytes>{original});
        const Bytes atSecondLoad = test::readFile(path);

        load();
        ASSERT_TRUE(saveMoney("800").ok());
        EXPECT_EQ(copies(), (std::vector<Bytes>{atSecondLoad, original})); // the newest first
        struct stat status {};
        ASSERT_EQ(::stat(store.folder().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
}

// A copy that cannot be made refuses the save before anything is written,
// with the reason and the folder, and leaves no part of a copy.
TEST_F(Backups, ASaveWhoseCopyCannotBeMadeWritesNothing)
{
    const Bytes original = test::savestateWith(player());
    test::writeFile(path, original);
    load();
    struct Case {
        const char* name;
        void (*fail)(test::FakeFileIo&);
        int error;
    };
    const Case cases[] = {
        {"the disk is full", [](test::FakeFileIo& io) { io.failWrite = {1, ENOSPC}; }, ENOSPC},
        {"the copy does not sync", [](test::FakeFileIo& io) { io.failSync = {1, EIO}; }, EIO},
        {"the file cannot be read",
         [](test::FakeFileIo& io) {
             // Its first read for the copy, once the copy is open: the save's second open.
             io.afterCall = [&io](test::FileCall call, int) {
                 if (call == test::FileCall::Open && io.opens == 2)
                     io.failRead = {io.reads + 1, EIO};
             };
         },
         EIO},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        test::FakeFileIo io;
        row.fail(io);
        const FormValues edited = values;
        const Outcome result = GameFile(path, io, &store).saveGame(values, loaded);
        EXPECT_EQ(result.problem, Problem::CannotBackUp) << result;
        EXPECT_EQ(result.error, row.error);
        EXPECT_EQ(result.backupFolder, store.folder());
        EXPECT_FALSE(result.fileMayHaveChanged);
        EXPECT_EQ(values, edited);
        EXPECT_EQ(test::readFile(path), original);
        EXPECT_TRUE(store.list(path).empty());
        for (const fs::directory_entry& entry : fs::directory_iterator(store.folder()))
            ADD_FAILURE() << "left behind: " << entry.path();
    }
}

// The newest copies of each file stay, and the total stays within its bound.
TEST_F(Backups, OldCopiesArePruned)
{
    const BackupStore small(store.folder(), {.perFile = 3, .totalBytes = 5 * test::kSavestateSize});
    const std::string other = folder.file("other.zst");
    for (const std::string& file : {path, other}) {
        test::writeFile(file, test::savestateWith(player()));
        for (int load = 0; load < 5; ++load) {
            LoadedGame seen;
            ASSERT_TRUE(GameFile(file).loadGame(GameNumber{1}, values, seen).ok());
            values.txtMoney = std::to_string(100 * file.size() + load);
            ASSERT_TRUE(GameFile(file, systemFileIo(), &small).saveGame(values, seen).ok());
        }
    }
    const std::vector<Backup> mine = small.list(path);
    const std::vector<Backup> others = small.list(other);
    EXPECT_EQ(others.size(), 3u);
    EXPECT_EQ(mine.size(), 2u); // the oldest of all went for the total
    ASSERT_FALSE(mine.empty());
    for (std::size_t i = 1; i < mine.size(); ++i)
        EXPECT_GT(mine[i - 1].madeAt, mine[i].madeAt);
    // Files of one name in other folders keep copies of their own.
    fs::create_directory(folder.file("elsewhere"));
    EXPECT_TRUE(small.list(folder.file("elsewhere/zelda.zst")).empty());
}

// A restore puts a copy's bytes back, after keeping a copy of the file as it
// is, so that a restore can be undone too.
TEST_F(Backups, RestoreKeepsACopyOfWhatItReplaces)
{
    const Bytes original = test::gzipped(test::snes9xState(player()));
    test::writeFile(path, original);
    load();
    ASSERT_TRUE(saveMoney("999").ok());
    const Bytes saved = test::readFile(path);
    ASSERT_EQ(store.list(path).size(), 1u);

    ASSERT_TRUE(GameFile(path, systemFileIo(), &store).restore(store.list(path)[0].path).ok());
    EXPECT_EQ(test::readFile(path), original);
    const std::vector<Bytes> now = copies();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], saved);
}

TEST_F(Backups, RestoreRefusesACopyThatIsNoGameFile)
{
    test::writeFile(path, test::savestateWith(player()));
    const std::string notAGame = folder.file("notes.txt");
    test::writeFile(notAGame, Bytes(100, 'x'));
    const Outcome result = GameFile(path, systemFileIo(), &store).restore(notAGame);
    EXPECT_EQ(result.problem, Problem::UnknownKind);
    EXPECT_EQ(result.path, notAGame);
    EXPECT_EQ(test::readFile(path), test::savestateWith(player()));
    EXPECT_TRUE(store.list(path).empty());
}

// The backups' folder in each state it may be found: used when it is the
// user's alone, refused with the reason when another user owns it or others
// may write in it, where they could plant a copy that a restore would put
// back; and the save refused then writes nothing.
TEST_F(Backups, TheFolderIsUsedOnlyWhenItIsTheUsersAlone)
{
    const Bytes original = test::savestateWith(player());
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> arrange;
        bool anotherUser;
        BackupTrouble trouble; // None: kept, unless error
        int error = 0;
    };
    const auto made = [](fs::perms mode) {
        return [mode](const std::string& folder) {
            fs::create_directories(folder);
            fs::permissions(folder, mode);
        };
    };
    const Case cases[] = {
        {"missing, made for the user alone", [](const std::string&) {}, false, BackupTrouble::None},
        {"the user's alone", made(fs::perms::owner_all), false, BackupTrouble::None},
        {"others may read it", made(fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read), false,
         BackupTrouble::None},
        {"a link to a folder of the user's alone",
         [](const std::string& folder) {
             fs::create_directories(folder + ".real");
             fs::permissions(folder + ".real", fs::perms::owner_all);
             fs::create_directory_symlink(folder + ".real", folder);
         },
         false, BackupTrouble::None},
        {"its group may write in it", made(fs::perms::owner_all | fs::perms::group_all), false,
         BackupTrouble::FolderOpenToOthers},
        {"anyone may write in it", made(fs::perms::all), false, BackupTrouble::FolderOpenToOthers},
        {"anyone may write in it, sticky", made(fs::perms::all | fs::perms::sticky_bit), false,
         BackupTrouble::FolderOpenToOthers},
        {"another user's", made(fs::perms::owner_all), true, BackupTrouble::FolderNotYours},
        {"a file", [](const std::string& folder) { test::writeFile(folder, Bytes{'x'}); }, false, BackupTrouble::None,
         ENOTDIR},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const test::TemporaryFolder data;
        const std::string where = data.file("backups");
        row.arrange(where);
        BackupStore tested(where);
        if (row.anotherUser)
            tested.forUser(::geteuid() + 1);
        test::writeFile(path, original);
        load();
        values.txtMoney = "600";
        const Outcome result = GameFile(path, systemFileIo(), &tested).saveGame(values, loaded);
        const bool kept = row.trouble == BackupTrouble::None && row.error == 0;
        if (kept) {
            EXPECT_TRUE(result.ok()) << result;
            ASSERT_EQ(tested.list(path).size(), 1u);
            EXPECT_EQ(test::readFile(tested.list(path)[0].path), original);
            struct stat status {};
            ASSERT_EQ(::stat(where.c_str(), &status), 0);
            EXPECT_EQ(status.st_uid, ::geteuid());
            continue;
        }
        EXPECT_EQ(result.problem, Problem::CannotBackUp) << result;
        EXPECT_EQ(result.backupTrouble, row.trouble);
        EXPECT_EQ(result.error, row.error);
        EXPECT_EQ(result.backupFolder, where);
        EXPECT_EQ(test::readFile(path), original);
        if (fs::is_directory(where)) {
            EXPECT_EQ(namesIn(where), std::vector<std::string>{});
            // Nor is anything listed from it, or restored.
            EXPECT_EQ(tested.check().backupTrouble, row.trouble);
        }
    }
}

// A copy that belongs to another user is never listed nor put back.
TEST_F(Backups, ACopyOfAnotherUsersIsNeverTrusted)
{
    test::writeFile(path, test::savestateWith(player()));
    load();
    ASSERT_TRUE(saveMoney("600").ok());
    ASSERT_EQ(store.list(path).size(), 1u);
    const std::string copy = store.list(path)[0].path;
    const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(store.trust(copy, fd).ok());
    BackupStore another(store.folder());
    another.forUser(::geteuid() + 1);
    EXPECT_EQ(another.trust(copy, fd).backupTrouble, BackupTrouble::CopyNotYours);
    ::close(fd);
    EXPECT_TRUE(another.list(path).empty());
    const Bytes saved = test::readFile(path);
    const Outcome restored = GameFile(path, systemFileIo(), &another).restore(copy);
    EXPECT_EQ(restored.problem, Problem::CannotBackUp);
    EXPECT_EQ(restored.path, path);
    EXPECT_EQ(test::readFile(path), saved);
}

// Whatever is at the name a copy is written under, put there just before
// the copy is opened, is never opened as it is: not a link to a file of the
// user's elsewhere, which would be overwritten, nor a named pipe, which
// would hang the save.
TEST_F(Backups, WhatIsFoundAtATemporaryNameIsNeverOpened)
{
    const Bytes original = test::savestateWith(player());
    enum class Planted { HardLink, SymbolicLink, Pipe };
    for (const Way& way : kWays) {
        for (const Planted planted : {Planted::HardLink, Planted::SymbolicLink, Planted::Pipe}) {
            SCOPED_TRACE(std::string(way.name) + ", planted " + std::to_string(static_cast<int>(planted)));
            fs::remove_all(store.folder());
            test::writeFile(path, original);
            const std::string victim = folder.file("victim");
            const Bytes victimBytes(1000, 'v');
            test::writeFile(victim, victimBytes);
            load();
            test::FakeFileIo io;
            io.noUnnamedFiles = !way.unnamed;
            std::vector<int> readers;
            int plants = 0; // at the name that copies were once written under, then at the first new one
            io.beforeOpen = [&](const char* opened, int flags) {
                const std::string name = fs::path(opened).filename().string();
                if ((flags & O_CREAT) == 0 || !name.starts_with(".partial-") || plants == 2)
                    return;
                ++plants;
                if (planted == Planted::HardLink)
                    fs::create_hard_link(victim, opened);
                else if (planted == Planted::SymbolicLink)
                    fs::create_symlink(victim, opened);
                else if (::mkfifo(opened, 0600) == 0) {
                    // Read, with room for a whole copy, so that no open or write of it hangs.
                    readers.push_back(::open(opened, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
                    ::fcntl(readers.back(), F_SETPIPE_SZ, 1 << 20);
                }
            };
            // Made before the save, so that the plant has a folder to go in.
            fs::create_directories(store.folder());
            fs::permissions(store.folder(), fs::perms::owner_all);
            // The name that copies were once written under, too.
            const std::string oldName = store.folder() + "/.partial-" + std::to_string(::getpid());
            io.beforeOpen(oldName.c_str(), O_CREAT);
            values.txtMoney = "600";
            const Outcome result = GameFile(path, io, &store).saveGame(values, loaded);
            EXPECT_TRUE(result.ok()) << result;
            EXPECT_EQ(copies(), std::vector<Bytes>{original});
            EXPECT_EQ(test::readFile(victim), victimBytes);
            for (const int reader : readers) {
                char byte = 0;
                EXPECT_LE(::read(reader, &byte, 1), 0) << "the pipe was written";
                ::close(reader);
            }
        }
    }
}

// Two copies made at once in one folder, the second while the first is
// being written: each holds its own file's bytes, whichever way they are
// written.
TEST_F(Backups, TwoCopiesMadeAtOnceHoldTheirOwnFiles)
{
    const std::string first = folder.file("first.state");
    const std::string second = folder.file("second.state");
    const Bytes firstBytes = test::patternBytes(3 * 65536 + 100);
    Bytes secondBytes = firstBytes;
    for (std::uint8_t& byte : secondBytes)
        byte = static_cast<std::uint8_t>(byte ^ 0x5A);
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        fs::remove_all(store.folder());
        test::writeFile(first, firstBytes);
        test::writeFile(second, secondBytes);
        const int firstFd = ::open(first.c_str(), O_RDONLY | O_CLOEXEC);
        const int secondFd = ::open(second.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(firstFd, 0);
        ASSERT_GE(secondFd, 0);
        test::FakeFileIo io;
        test::FakeFileIo otherIo;
        io.noUnnamedFiles = otherIo.noUnnamedFiles = !way.unnamed;
        Outcome secondKept = failure(Problem::None, second);
        io.afterCall = [&](test::FileCall call, int) {
            if (call == test::FileCall::Write && io.writes == 1)
                secondKept = store.keep(second, secondFd, otherIo);
        };
        const Outcome firstKept = store.keep(first, firstFd, io);
        ::close(firstFd);
        ::close(secondFd);
        EXPECT_TRUE(firstKept.ok()) << firstKept;
        EXPECT_TRUE(secondKept.ok()) << secondKept;
        ASSERT_EQ(store.list(first).size(), 1u);
        ASSERT_EQ(store.list(second).size(), 1u);
        EXPECT_TRUE(test::readFile(store.list(first)[0].path) == firstBytes);
        EXPECT_TRUE(test::readFile(store.list(second)[0].path) == secondBytes);
    }
}

// Another program writes into the copy after it is written: the copy, read
// back, is not what was read, and it is never named.
TEST_F(Backups, ACopyThatDoesNotHoldWhatWasReadIsNeverNamed)
{
    const Bytes original = test::savestateWith(player());
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        fs::remove_all(store.folder());
        test::writeFile(path, original);
        load();
        test::FakeFileIo io;
        io.noUnnamedFiles = !way.unnamed;
        io.afterCall = [&](test::FileCall call, int fd) {
            if (call == test::FileCall::Sync && io.syncs == 1) {
                ASSERT_EQ(::pwrite(fd, "mix", 3, 1000), 3);
            }
        };
        values.txtMoney = "600";
        const Outcome result = GameFile(path, io, &store).saveGame(values, loaded);
        EXPECT_EQ(result.problem, Problem::CannotBackUp) << result;
        EXPECT_EQ(result.backupTrouble, BackupTrouble::CopyDiffers);
        EXPECT_EQ(test::readFile(path), original);
        EXPECT_EQ(namesIn(store.folder()), std::vector<std::string>{});
    }
}

// The clock, going back between saves: the copy made last is the newest,
// listed first and never pruned, whatever its time says.
std::int64_t g_clock = 0;
std::int64_t clockGoingBack() { return g_clock -= 3'600'000; }

TEST_F(Backups, TheCopyMadeLastIsTheNewestWhateverTheClockSays)
{
    g_clock = 1'800'000'000'000;
    BackupStore backwards(store.folder(), {.perFile = 2});
    backwards.withClock(clockGoingBack);
    std::vector<Bytes> kept;
    for (int save = 0; save < 4; ++save) {
        kept.insert(kept.begin(), test::savestateWith(test::game({.money = 100 + save})));
        test::writeFile(path, kept.front());
        load();
        values.txtMoney = "7";
        ASSERT_TRUE(GameFile(path, systemFileIo(), &backwards).saveGame(values, loaded).ok());
    }
    const std::vector<Backup> listed = backwards.list(path);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(test::readFile(listed[0].path), kept[0]);
    EXPECT_EQ(test::readFile(listed[1].path), kept[1]);
    EXPECT_GT(listed[0].sequence, listed[1].sequence);
    EXPECT_LT(listed[0].madeAt, listed[1].madeAt); // as the clock said
}

// Copies named before copies had a number, as users have them, are listed
// after every numbered one, whatever their dates, and pruned first; the
// copy made last stays, even where the total has room for it alone.
TEST_F(Backups, CopiesNamedBeforeTheyHadANumberAreTheOldest)
{
    const Bytes original = test::savestateWith(player());
    test::writeFile(path, original);
    load();
    ASSERT_TRUE(saveMoney("600").ok());
    const std::string first = fs::path(store.list(path)[0].path).filename().string();
    // NAME.HASH.SEQUENCE.TIME: the name and hash as copies had them before.
    const std::string stem = first.substr(0, first.size() - 20 - 11);
    const std::string future = store.folder() + "/" + stem + "20991231T235959.999Z";
    const std::string past = store.folder() + "/" + stem + "20200101T000000.000Z";
    const Bytes fromTheFuture(original.size(), 'f');
    test::writeFile(future, fromTheFuture);
    test::writeFile(past, Bytes(original.size(), 'p'));
    std::vector<Backup> listed = store.list(path);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(fs::path(listed[0].path).filename(), first);
    EXPECT_EQ(listed[1].path, future);
    EXPECT_EQ(listed[1].sequence, 0u);
    EXPECT_EQ(listed[2].path, past);

    // Room for two copies: the one made now and the one before it.
    const BackupStore small(store.folder(), {.perFile = 20, .totalBytes = 2 * original.size() + 10});
    const Bytes atSecondLoad = test::readFile(path);
    load();
    values.txtMoney = "700";
    ASSERT_TRUE(GameFile(path, systemFileIo(), &small).saveGame(values, loaded).ok());
    listed = small.list(path);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(test::readFile(listed[0].path), atSecondLoad);
    EXPECT_EQ(fs::path(listed[1].path).filename(), first);
    EXPECT_FALSE(fs::exists(future));
    EXPECT_FALSE(fs::exists(past));
}

// Any name that the system allows, up to 255 bytes, is saved with its copy,
// whose name is cut between two characters.
TEST_F(Backups, EveryNameTheSystemAllowsIsSaved)
{
    std::string accented;
    for (int i = 0; i < 127; ++i)
        accented += "\xC3\xA9"; // é
    const std::string names[] = {std::string(200, 'a'), std::string(255, 'b'), accented + "x", std::string(".hidden")};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        const std::string file = folder.file(name);
        const Bytes original = test::savestateWith(player());
        test::writeFile(file, original);
        LoadedGame seen;
        ASSERT_TRUE(GameFile(file).loadGame(GameNumber{1}, values, seen).ok());
        values.txtMoney = "600";
        const Outcome result = GameFile(file, systemFileIo(), &store).saveGame(values, seen);
        EXPECT_TRUE(result.ok()) << result;
        const std::vector<Backup> listed = store.list(file);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(test::readFile(listed[0].path), original);
        const std::string copyName = fs::path(listed[0].path).filename().string();
        EXPECT_LE(copyName.size(), 255u);
        EXPECT_NE(copyName[0], '.');
        EXPECT_NE(static_cast<unsigned char>(copyName[copyName.find(".") - 1]) & 0xC0, 0xC0) << copyName;
        fs::remove(file);
    }
}

// Partial copies that killed saves left are removed by the next copy: those
// of processes that are gone and that no process holds. Others stay.
TEST_F(Backups, PartialCopiesOfKilledSavesAreRemoved)
{
    const Bytes original = test::savestateWith(player());
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        fs::remove_all(store.folder());
        test::writeFile(path, original);
        load();
        // A save killed while it wrote its copy.
        const pid_t killed = ::fork();
        if (killed == 0) {
            test::FakeFileIo io;
            io.noUnnamedFiles = !way.unnamed;
            io.afterCall = [](test::FileCall call, int) {
                if (call == test::FileCall::Write)
                    ::raise(SIGKILL);
            };
            FormValues edited = values;
            edited.txtMoney = "600";
            ::_exit(GameFile(path, io, &store).saveGame(edited, loaded).ok() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(killed, &status, 0), killed);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(namesIn(store.folder()).size(), way.unnamed ? 0u : 1u);

        const std::string gone = std::to_string(goneProcess());
        const std::string live = std::to_string(::getppid());
        const auto plant = [&](const std::string& name) { test::writeFile(store.folder() + "/" + name, Bytes(10, 'x')); };
        plant(".partial-" + gone);                    // of an older version, its process gone
        plant(".partial-" + gone + "-abcdefgh");      // its process gone
        plant(".partial-" + gone + "-heldopen");      // its process gone here, but held by one
        plant(".partial-" + live);                    // its process alive
        plant(".partial-" + live + "-abcdefgh");
        plant(".partial-" + gone + "-toolong12");     // not of the pattern
        ASSERT_EQ(::mkfifo((store.folder() + "/.partial-" + gone + "-namedpip").c_str(), 0600), 0);
        const int holder = ::open((store.folder() + "/.partial-" + gone + "-heldopen").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);

        ASSERT_TRUE(saveMoney("700").ok());
        ::close(holder);
        std::vector<std::string> left = namesIn(store.folder());
        left.erase(std::remove_if(left.begin(), left.end(), [](const std::string& name) { return name[0] != '.'; }),
                   left.end());
        std::vector<std::string> staying{".partial-" + gone + "-heldopen", ".partial-" + gone + "-namedpip",
                                         ".partial-" + gone + "-toolong12", ".partial-" + live,
                                         ".partial-" + live + "-abcdefgh"};
        std::sort(staying.begin(), staying.end());
        EXPECT_EQ(left, staying);
        EXPECT_EQ(copies(), std::vector<Bytes>{original});
    }
}

// A file larger than the backups keep in all is refused before anything is
// copied, rather than copied and pruned at once; a smaller one is kept.
TEST_F(Backups, AFileLargerThanTheBackupsKeepIsRefusedBeforeAnythingIsCopied)
{
    const Bytes original = test::savestateWith(player());
    test::writeFile(path, original);
    load();
    const BackupStore small(store.folder(), {.perFile = 20, .totalBytes = original.size() - 1});
    test::FakeFileIo io;
    values.txtMoney = "600";
    const FormValues edited = values;
    const Outcome result = GameFile(path, io, &small).saveGame(values, loaded);
    EXPECT_EQ(result.problem, Problem::CannotBackUp) << result;
    EXPECT_EQ(result.backupTrouble, BackupTrouble::TooLargeToKeep);
    EXPECT_EQ(result.fileSize, original.size());
    EXPECT_EQ(result.backupLimit, original.size() - 1);
    EXPECT_EQ(io.bytesWritten, 0u);
    EXPECT_EQ(values, edited);
    EXPECT_EQ(test::readFile(path), original);
    EXPECT_EQ(namesIn(store.folder()), std::vector<std::string>{});

    const BackupStore enough(store.folder(), {.perFile = 20, .totalBytes = original.size()});
    EXPECT_TRUE(GameFile(path, systemFileIo(), &enough).saveGame(values, loaded).ok());
    EXPECT_EQ(copies(), std::vector<Bytes>{original});
}

// Whatever file a save accepts, a restore puts back: a bsnes archive larger
// than any single state.
TEST_F(Backups, RestoreTakesEveryFileThatASaveTakes)
{
    const std::string archivePath = folder.file("zelda.bsz");
    const Bytes slot = test::bsnesStateFile(test::bsnesState(player(), {.saveMemory = 8192}));
    const Bytes archive = test::zipArchive({{"Quick/Slot 1.bst", slot, 0x5A00},
                                            {"Quick/Preview.bin", Bytes(17 * 1024 * 1024, 7), 0x5A01}});
    test::writeFile(archivePath, archive);
    LoadedGame seen;
    ASSERT_TRUE(GameFile(archivePath).loadGame(GameNumber{1, "Quick/Slot 1.bst"}, values, seen).ok());
    values.txtMoney = "600";
    ASSERT_TRUE(GameFile(archivePath, systemFileIo(), &store).saveGame(values, seen).ok());
    ASSERT_EQ(store.list(archivePath).size(), 1u);
    const Outcome restored = GameFile(archivePath, systemFileIo(), &store).restore(store.list(archivePath)[0].path);
    EXPECT_TRUE(restored.ok()) << restored;
    EXPECT_TRUE(test::readFile(archivePath) == archive);
}

TEST(BackupFolder, FollowsTheDataHomeOrTheHomeFolder)
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string savedData = data ? data : "";
    const std::string savedHome = home ? home : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(defaultBackupFolder(), "/data/home/tovik/backups");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(defaultBackupFolder(), "/home/player/.local/share/tovik/backups");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(defaultBackupFolder(), "/home/player/.local/share/tovik/backups");
    data ? ::setenv("XDG_DATA_HOME", savedData.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    home ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}

} // namespace
} // namespace tovik
