#include "GameFile.h"

#include "filesystem/FileDescriptor.h"
#include "filesystem/PatchInPlace.h"
#include "filesystem/ReplaceWhole.h"
#include "filesystem/WriteLease.h"
#include "kinds/RandomizerSave.h"
#include "kinds/Savestate.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

namespace tovik {

namespace {

// Reads the open file for its kind; what the head already holds is not read
// again.
class OpenFileReader final : public FileReader {
public:
    OpenFileReader(const std::string& path, int fd, std::uint64_t size, const std::vector<std::uint8_t>& head,
                   const FileIo& io)
        : m_path(path), m_fd(fd), m_size(size), m_head(head), m_io(io)
    {
    }

    const std::string& path() const override { return m_path; }
    std::uint64_t size() const override { return m_size; }
    std::span<const std::uint8_t> head() const override { return m_head; }

    Outcome read(std::uint64_t offset, std::span<std::uint8_t> bytes) const override
    {
        if (offset + bytes.size() <= m_head.size()) {
            std::copy_n(m_head.begin() + static_cast<std::ptrdiff_t>(offset), bytes.size(), bytes.begin());
            return {};
        }
        return readAll(m_fd, m_path, bytes, offset, m_io);
    }

private:
    const std::string& m_path;
    int m_fd;
    std::uint64_t m_size;
    const std::vector<std::uint8_t>& m_head;
    const FileIo& m_io;
};

// A game file, open, its kind recognised and its image read.
struct OpenedFile {
    FileDescriptor descriptor;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    const FileKind* kind = nullptr;
    Image image;
    std::vector<HeldGame> games;

    // Game `number`, when the file is of `kind` and holds it.
    const HeldGame* find(const FileKind* of, GameNumber number) const
    {
        const auto found = std::find_if(games.begin(), games.end(), [&](const HeldGame& game) { return game.number == number; });
        return of == kind && found != games.end() ? &*found : nullptr;
    }
};

// A randomizer game in work memory: the Japanese layout with the
// randomizer's mark, a byte the original games leave 0.
bool isRandomizerGame(const Image& image, const HeldGame& game)
{
    const std::size_t mark = game.block + blockOffset(randomizer::kMarkAddress);
    return game.release == Release::Japanese && mark < image.bytes.size() && image.bytes[mark] == randomizer::kMark;
}

// How a save holds the file that it checks and writes.
struct ForSave {
    WriteLease* lease = nullptr; // taken on the file before reading, where granted
};

bool namesFile(const std::string& path, const struct stat& file)
{
    struct stat atPath {};
    return ::stat(path.c_str(), &atPath) == 0 && atPath.st_dev == file.st_dev && atPath.st_ino == file.st_ino;
}

// How long a load, a save or a restore waits for another program's write
// lease on the file: a save of Tovik's holds one for a moment, and the
// system ends any after its lease-break time (45 seconds unless set).
constexpr int kWaitMilliseconds = 30000;

// The waits before trying again what another program holds: short at first,
// then 50 ms each, up to kWaitMilliseconds in all.
class Waiting {
public:
    // Waits, or returns false when the time is up.
    bool pause(const FileIo& io)
    {
        if (m_waited >= kWaitMilliseconds)
            return false;
        io.pause(m_next);
        m_waited += m_next;
        m_next = std::min(m_next * 2, 50);
        return true;
    }
    Outcome gaveUp(const std::string& path, WaitedFor waitedFor) const
    {
        Outcome outcome = failure(Problem::Busy, path);
        outcome.waitedFor = waitedFor;
        outcome.waitedSeconds = m_waited / 1000;
        return outcome;
    }

private:
    int m_waited = 0;
    int m_next = 1;
};

// Opens `path` with `flags` (never creating it) and checks that it is a
// regular file, waiting a bounded time while another program's write lease
// (a save of Tovik's in place, say) holds it. For a save, then waits for the
// file's lock, which every save of Tovik's holds from its check to its
// commit, so that no two of them overlap; the save that waited then finds
// what the other one left, at the path as it is then.
Outcome openRegular(const std::string& path, int flags, const FileIo& io, OpenedFile& opened,
                    std::optional<ForSave> forSave)
{
    struct stat status {};
    Waiting waiting;
    for (int attempt = 0;; ++attempt) {
        // O_NONBLOCK keeps a named pipe from hanging the open; it has no
        // effect on the regular files that pass the checks below, but that
        // an open that a lease holds fails at once rather than waiting.
        const int fd = io.open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) {
            if (waiting.pause(io))
                continue;
            return waiting.gaveUp(path, WaitedFor::Lease);
        }
        if (fd < 0)
            return failure(errno == EISDIR ? Problem::IsAFolder : Problem::CannotOpen, path, errno);
        opened.descriptor.reset(fd);
        if (::fstat(fd, &status) != 0)
            return failure(Problem::CannotOpen, path, errno);
        if (S_ISDIR(status.st_mode))
            return failure(Problem::IsAFolder, path);
        if (!S_ISREG(status.st_mode))
            return failure(Problem::NotARegularFile, path);
        if (!forSave)
            break;
        // File systems without locks have saves go on unserialised, as
        // before there were locks.
        if (io.lock(fd) != 0 && errno != ENOLCK)
            return failure(Problem::CannotOpen, path, errno);
        if (namesFile(path, status))
            break;
        // The save it waited for replaced the file: lock the new one.
        if (attempt == 100)
            return failure(Problem::ReplacedDuringSave, path);
    }
    if (forSave && forSave->lease)
        forSave->lease->take(opened.descriptor.get());
    opened.device = status.st_dev;
    opened.inode = status.st_ino;
    opened.size = static_cast<std::uint64_t>(status.st_size);
    return {};
}

// Opens `path` as openRegular() does, checks that it is of a kind that Tovik
// edits, and reads its image.
Outcome openFile(const std::string& path, int flags, const FileIo& io, OpenedFile& opened,
                 std::optional<ForSave> forSave = std::nullopt)
{
    if (Outcome outcome = openRegular(path, flags, io, opened, forSave); !outcome.ok())
        return outcome;
    const int fd = opened.descriptor.get();
    std::vector<std::uint8_t> head(std::min<std::uint64_t>(opened.size, kHeadSize));
    if (Outcome read = readAll(fd, path, head, 0, io); !read.ok())
        return read;
    opened.kind = recogniseKind(head, opened.size);
    if (!opened.kind)
        return failure(Problem::UnknownKind, path);
    const OpenFileReader reader(path, fd, opened.size, head, io);
    if (Outcome read = opened.kind->readImage(reader, opened.image); !read.ok()) {
        read.kind = opened.kind->name();
        return read;
    }
    opened.games = opened.kind->games(opened.image);
    if (opened.games.empty())
        return failure(Problem::UnknownKind, path);
    return {};
}

Outcome changedSinceLoaded(const std::string& path, const LoadedGame& loaded, const FormValues& fileValues,
                           const WholeGame& fileGame)
{
    Outcome outcome = failure(Problem::ChangedSinceLoaded, path);
    outcome.inFile = std::make_shared<ChangesInFile>(
        ChangesInFile{fileValues, differingFields(formValuesFrom(loaded.fieldBytes), fileValues), fileGame,
                      differingGameValues(wholeGameFrom(loaded.block, loaded.release), fileGame)});
    return outcome;
}

// Whether some byte of the file may differ from before the save: bytes of
// the save's that stayed, a sync that failed after writing, or another
// program's change that the save saw while it wrote.
bool fileMayHaveChanged(Problem problem, bool bytesStayed, bool unsynced, bool wroteAny)
{
    return bytesStayed || unsynced || (wroteAny && problem == Problem::SizeChanged)
        || problem == Problem::ChangedDuringSave;
}

// What the save left in the file, for the next save to compare with.
void remember(LoadedGame& loaded, const OpenedFile& opened, std::uint64_t device, std::uint64_t inode,
              const Image& onFile, const FieldBytes& planned, bool unsynced)
{
    const std::vector<HeldGame> games = opened.kind->games(onFile);
    const auto game = std::find_if(games.begin(), games.end(), [&](const HeldGame& held) { return held.number == loaded.game; });
    loaded.device = device;
    loaded.inode = inode;
    loaded.fieldBytes = game != games.end() ? fieldBytesOf(onFile, *game) : planned;
    if (game != games.end())
        loaded.block = saveBlockOf(onFile, *game);
    loaded.inPlay = game != games.end() ? game->inPlay : loaded.inPlay;
    loaded.unsynced = unsynced;
}

// Whether `image` holds `after`'s bytes in every stretch a save owns.
bool holdsSaved(const Image& image, const Image& after, const std::vector<Stretch>& stretches)
{
    return image.bytes.size() == after.bytes.size()
        && std::all_of(stretches.begin(), stretches.end(), [&](const Stretch& stretch) {
               const auto first = static_cast<std::ptrdiff_t>(stretch.first);
               const auto last = first + static_cast<std::ptrdiff_t>(stretch.size);
               return std::equal(after.bytes.begin() + first, after.bytes.begin() + last, image.bytes.begin() + first);
           });
}

// Writes a save into the open file in place, puts it back on a failure,
// and reads back what it wrote, as the disk now holds it, in case another
// program wrote in between; then checks that the path still names the file,
// in case another program put a file of its own there. Remembers in `loaded`
// what the file now holds.
Outcome writeInPlace(const std::string& path, const FileIo& io, OpenedFile& opened, WriteLease& lease,
                     const std::vector<std::uint8_t>& before, const Image& after, const std::vector<Stretch>& stretches,
                     const FieldBytes& planned, LoadedGame& loaded)
{
    // After a failed sync the bytes may never have reached the disk, though
    // the file reads back as written: write them all again.
    const bool rewriteAll = loaded.unsynced && opened.device == loaded.device && opened.inode == loaded.inode;
    const int fd = opened.descriptor.get();
    Patcher patcher(fd, path, after.fileOffset, stretches, before, after.bytes, opened.size, io);
    Outcome outcome = patcher.write(rewriteAll);
    if (!outcome.ok() && outcome.problem != Problem::CannotSync)
        patcher.putBack();
    if (outcome.ok()) {
        outcome = patcher.readBack();
        if (outcome.ok() && currentSize(fd) != opened.size)
            outcome = failure(Problem::SizeChanged, path);
        struct stat status {};
        if (outcome.ok() && (::fstat(fd, &status) != 0 || !namesFile(path, status)))
            outcome = failure(Problem::ReplacedDuringSave, path);
        lease.release(); // before the close, which would end it anyway
        if (const int error = opened.descriptor.close(); outcome.ok() && error != 0)
            outcome = failure(Problem::CannotWrite, path, error);
    }
    if (outcome.ok()) {
        // What this save wrote: a later save asks before going over anything else.
        remember(loaded, opened, opened.device, opened.inode, after, planned, false);
        return outcome;
    }
    outcome.fileMayHaveChanged = outcome.problem != Problem::ReplacedDuringSave
        && fileMayHaveChanged(outcome.problem, patcher.leftChanges(), patcher.unsynced(), patcher.wroteAny());
    if (patcher.wroteAny())
        remember(loaded, opened, opened.device, opened.inode, Image{patcher.onFile(), after.fileOffset, after.container},
                 planned, patcher.unsynced());
    return outcome;
}

// Encodes the file anew and replaces the open file with it, then reads the
// new file back as a load would. Remembers in `loaded` what the file now holds.
Outcome replaceFile(const std::string& path, const FileIo& io, const OpenedFile& opened, const Image& after,
                    const std::vector<Stretch>& stretches, const FieldBytes& planned, LoadedGame& loaded)
{
    const Replacement replacement = replaceWhole(path, opened.kind->encode(after), io, opened.descriptor.get());
    Outcome outcome = replacement.outcome;
    if (outcome.problem == Problem::SeveralNames)
        outcome.kind = opened.kind->name();
    if (replacement.replaced) {
        if (outcome.ok()) {
            OpenedFile reread;
            const Outcome readBack = openFile(path, O_RDONLY, io, reread);
            if (readBack.problem == Problem::CannotOpen || readBack.problem == Problem::CannotRead)
                outcome = failure(Problem::SavedNotChecked, path, readBack.error);
            else if (!readBack.ok() || reread.device != replacement.device || reread.inode != replacement.inode
                     || reread.kind != opened.kind || !holdsSaved(reread.image, after, stretches))
                outcome = failure(Problem::ChangedDuringSave, path);
        }
        remember(loaded, opened, replacement.device, replacement.inode, after, planned, !outcome.ok());
    }
    outcome.fileMayHaveChanged = !outcome.ok() && fileMayHaveChanged(outcome.problem, replacement.replaced, false, false);
    return outcome;
}

// The whole game to save with the window's form: where the form's box
// fills the life to the heart containers and the whole game changes the
// containers but not the life, the life follows them, so that the box
// fills it to the containers that the save leaves. (The command line says
// so itself, only when it is given the box.)
WholeGame fillingLife(const FormValues& values, const WholeGame& game, const WholeGame& shown)
{
    static constexpr std::size_t kContainers = gameValueRowNamed({}, "heart_containers");
    static constexpr std::size_t kLife = gameValueRowNamed({}, "life");
    WholeGame filled = game;
    for (const CheckField& field : kCheckFields) {
        if (field.test == TickTest::Full && values.*field.ticked && game[kContainers] != shown[kContainers]
            && game[kLife] == shown[kLife])
            filled[kLife] = game[kContainers];
    }
    return filled;
}

} // namespace

GameFile::GameFile(std::string path, const FileIo& io, const BackupStore* backups)
    : m_path(std::move(path)), m_io(io), m_backups(backups)
{
}

Outcome GameFile::listGames(std::vector<GameSummary>& games) const
{
    OpenedFile opened;
    if (Outcome outcome = openFile(m_path, O_RDONLY, m_io, opened); !outcome.ok())
        return outcome;
    games.clear();
    for (const HeldGame& game : opened.games) {
        const FieldBytes fieldBytes = fieldBytesOf(opened.image, game);
        const SaveBlock block = saveBlockOf(opened.image, game);
        games.push_back({game.number, fieldValue(fieldBytes, numberFieldOf(&FormValues::txtMoney)),
                         fieldBytes[fieldIndex(checkFieldOf(&FormValues::chkLife).address)],
                         heldBlockSize(opened.image, game) == kSaveBlockSize && nameIsReadable(block, game.release)
                             ? nameText(block, game.release)
                             : std::string(),
                         game.title, game.release});
    }
    return {};
}

Outcome GameFile::loadGame(GameNumber number, FormValues& values, LoadedGame& loaded, IfNotInPlay ifNotInPlay) const
{
    OpenedFile opened;
    if (Outcome outcome = openFile(m_path, O_RDONLY, m_io, opened); !outcome.ok())
        return outcome;
    const HeldGame* game = opened.find(opened.kind, number);
    if (!game)
        return failure(Problem::GameNotInUse, m_path);
    if (isRandomizerGame(opened.image, *game))
        return failure(Problem::RandomizerGame, m_path);
    if (!game->inPlay && ifNotInPlay == IfNotInPlay::Refuse)
        return failure(Problem::NotInPlay, m_path);
    const FieldBytes fieldBytes = fieldBytesOf(opened.image, *game);
    values = formValuesFrom(fieldBytes);
    // Field by field, so that the whole game's values reuse the storage of
    // a load before.
    loaded.device = opened.device;
    loaded.inode = opened.inode;
    loaded.kind = opened.kind;
    loaded.game = std::move(number);
    loaded.fieldBytes = fieldBytes;
    loaded.inPlay = game->inPlay;
    loaded.shown = values;
    loaded.unsynced = false;
    loaded.block = saveBlockOf(opened.image, *game);
    loaded.heldBytes = heldBlockSize(opened.image, *game);
    readWholeGame(loaded.block, loaded.shownGame, game->release);
    loaded.backedUp = false;
    loaded.release = game->release;
    return {};
}

Outcome GameFile::saveGame(FormValues& values, LoadedGame& loaded, IfChangedSinceLoaded ifChanged) const
{
    WholeGame unchanged = loaded.shownGame;
    return saveGame(values, unchanged, loaded, ifChanged);
}

Outcome GameFile::checkSave(const FormValues& values, const WholeGame& game, const LoadedGame& loaded,
                            UnchangedValues unchanged) const
{
    const SavePlan plan = planSave(values, loaded.fieldBytes, unchanged == UnchangedValues::Kept ? &loaded.shown : nullptr);
    if (plan.refused) {
        Outcome outcome = failure(Problem::ValueOutOfRange, m_path);
        outcome.field = plan.refused;
        return outcome;
    }
    SaveBlock block = loaded.block;
    std::copy(plan.fieldBytes.begin(), plan.fieldBytes.end(),
              block.begin() + static_cast<std::ptrdiff_t>(blockOffset(kFirstFieldAddress)));
    const GamePlan gamePlan =
        planGameSave(unchanged == UnchangedValues::Saved ? fillingLife(values, game, loaded.shownGame) : game,
                     loaded.shownGame, block, std::nullopt, loaded.heldBytes, loaded.release);
    if (gamePlan.refused) {
        Outcome outcome = failure(Problem::ValueOutOfRange, m_path);
        outcome.gameRefusal = gamePlan.refused;
        return outcome;
    }
    return {};
}

Outcome GameFile::saveGame(FormValues& values, WholeGame& wholeGame, LoadedGame& loaded,
                           IfChangedSinceLoaded ifChanged, UnchangedValues unchanged) const
{
    const bool inPlace = !loaded.kind || loaded.kind->diskWay() == DiskWay::PatchInPlace;
    WriteLease lease;
    OpenedFile opened;
    // Open for writing whatever the kind, so that a file its user may not
    // write is refused alike, before anything is written.
    if (Outcome outcome = openFile(m_path, O_RDWR, m_io, opened, ForSave{inPlace ? &lease : nullptr}); !outcome.ok())
        return outcome;

    // What the load saw. Another file at the path (saved through a temporary
    // file and a rename, say) is no reason to ask while it holds the same game.
    const HeldGame* game = opened.find(loaded.kind, loaded.game);
    // A game of the other release, or a randomizer's, is not the game that
    // was loaded, whose values lie elsewhere.
    if (game && (game->release != loaded.release || isRandomizerGame(opened.image, *game)))
        game = nullptr;
    const std::optional<FieldBytes> current =
        game ? std::optional<FieldBytes>(fieldBytesOf(opened.image, *game)) : std::nullopt;
    const std::optional<SaveBlock> currentBlock =
        game ? std::optional<SaveBlock>(saveBlockOf(opened.image, *game)) : std::nullopt;
    const WholeGame fileGame = currentBlock ? wholeGameFrom(*currentBlock, loaded.release) : loaded.shownGame;
    const bool changed = current != loaded.fieldBytes || (game && game->inPlay != loaded.inPlay)
        || (currentBlock && fileGame != wholeGameFrom(loaded.block, loaded.release));
    const FormValues fileValues = current ? formValuesFrom(*current) : FormValues{};

    // The plan. Values that cannot be saved are refused before any question
    // of who changed the file, which only the user can answer.
    const bool keepOthers = changed && ifChanged == IfChangedSinceLoaded::SaveAnyway && current;
    SavePlan plan = planSave(keepOthers ? keepingOtherChanges(values, loaded.shown, fileValues) : values,
                             current.value_or(loaded.fieldBytes),
                             unchanged == UnchangedValues::Kept ? (keepOthers ? &fileValues : &loaded.shown) : nullptr);
    if (plan.refused) {
        Outcome outcome = failure(Problem::ValueOutOfRange, m_path);
        outcome.field = plan.refused;
        return outcome;
    }
    // The whole game's changes over the block as the form's plan leaves it.
    SaveBlock block = currentBlock.value_or(loaded.block);
    std::copy(plan.fieldBytes.begin(), plan.fieldBytes.end(),
              block.begin() + static_cast<std::ptrdiff_t>(blockOffset(kFirstFieldAddress)));
    const GamePlan gamePlan = planGameSave(unchanged == UnchangedValues::Saved ? fillingLife(values, wholeGame, loaded.shownGame)
                                                                              : wholeGame,
                                           loaded.shownGame, block,
                                           game ? dungeonInPlay(opened.image, *game) : std::nullopt,
                                           game ? heldBlockSize(opened.image, *game) : loaded.heldBytes, loaded.release,
                                           game ? roomInPlay(opened.image, *game) : std::nullopt);
    if (gamePlan.refused) {
        Outcome outcome = failure(Problem::ValueOutOfRange, m_path);
        outcome.gameRefusal = gamePlan.refused;
        return outcome;
    }
    // A game that is gone leaves nothing to ask about, nor to save into.
    if (!game)
        return failure(Problem::GameNotInUse, m_path);
    if (changed && ifChanged == IfChangedSinceLoaded::Refuse)
        return changedSinceLoaded(m_path, loaded, fileValues, fileGame);
    // Values as the file holds them change nothing, and so write nothing:
    // the file keeps even its own coding of a compressed state, and no copy
    // is kept of it.
    if (unchanged == UnchangedValues::Kept && currentBlock && gamePlan.block == *currentBlock && !loaded.unsynced) {
        values = fileValues;
        wholeGame = fileGame;
        return {};
    }

    if (m_backups && !loaded.backedUp) {
        if (Outcome kept = m_backups->keep(m_path, opened.descriptor.get(), m_io); !kept.ok())
            return kept;
        loaded.backedUp = true;
    }

    // The image is changed where it is; a save in place keeps what its
    // stretches held, to write only what changes and to put it back.
    // The copies of the room the hero stands in follow its word, after the
    // block: killed between the two, the game in play writes the old word
    // back when he leaves, as if nothing had been saved.
    std::vector<Stretch> stretches = opened.kind->savedStretches(opened.image, *game);
    const bool roomChanges = gamePlan.room && gamePlan.room != roomInPlay(opened.image, *game);
    if (roomChanges)
        stretches.push_back({game->roomCopies->at, 4});
    const std::vector<std::uint8_t> before = inPlace ? bytesOf(opened.image.bytes, stretches) : std::vector<std::uint8_t>{};
    Image after = opened.kind->withSaveBlock(std::move(opened.image), *game, gamePlan.block);
    if (roomChanges)
        putRoomInPlay(after, *game, *gamePlan.room);
    const Outcome outcome = inPlace
        ? writeInPlace(m_path, m_io, opened, lease, before, after, stretches, plan.fieldBytes, loaded)
        : replaceFile(m_path, m_io, opened, after, stretches, plan.fieldBytes, loaded);
    if (!outcome.ok())
        return outcome;
    // Three of the form's boxes share a byte with a value of the whole game
    // (chkLife with the heart containers, chkHContainers with life, which it
    // fills to them, chkHalfMagic with the magic use): where the whole game's
    // changes wrote it, the box shows what the file now holds.
    FieldBytes written{};
    std::copy_n(gamePlan.block.begin() + static_cast<std::ptrdiff_t>(blockOffset(kFirstFieldAddress)), written.size(),
                written.begin());
    const FormValues writtenValues = formValuesFrom(written);
    for (const CheckField& field : kCheckFields) {
        const auto rewritten = [&](std::uint32_t address) {
            return written[fieldIndex(address)] != plan.fieldBytes[fieldIndex(address)];
        };
        if (rewritten(field.address) || (field.test == TickTest::Full && rewritten(field.fullOf)))
            plan.heldValues.*field.ticked = writtenValues.*field.ticked;
    }
    loaded.shown = plan.heldValues;
    loaded.shownGame = gamePlan.values;
    values = std::move(plan.heldValues);
    wholeGame = gamePlan.values;
    return {};
}

Outcome GameFile::restore(const std::string& backup) const
{
    if (m_backups) {
        if (Outcome trusted = m_backups->check(); !trusted.ok()) {
            trusted.path = m_path;
            return trusted;
        }
    }
    // Whatever a save accepts, a restore does: the kind has read it whole.
    OpenedFile copy;
    if (Outcome opened = openFile(backup, O_RDONLY | O_NOFOLLOW, m_io, copy); !opened.ok())
        return opened;
    if (m_backups) {
        if (Outcome trusted = m_backups->trust(backup, copy.descriptor.get()); !trusted.ok()) {
            trusted.path = m_path;
            return trusted;
        }
    }
    std::vector<std::uint8_t> bytes(copy.size);
    if (Outcome read = readAll(copy.descriptor.get(), backup, bytes, 0, m_io); !read.ok())
        return read;

    OpenedFile current;
    if (Outcome opened = openRegular(m_path, O_RDWR, m_io, current, ForSave{}); !opened.ok())
        return opened;
    if (m_backups) {
        if (Outcome kept = m_backups->keep(m_path, current.descriptor.get(), m_io); !kept.ok())
            return kept;
    }
    const Replacement replacement = replaceWhole(m_path, bytes, m_io, current.descriptor.get());
    Outcome outcome = replacement.outcome;
    outcome.fileMayHaveChanged = !outcome.ok() && replacement.replaced;
    return outcome;
}

} // namespace tovik
