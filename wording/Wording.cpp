/*
 * Turns the program's outcomes into English sentences: refusals to open, read, save or restore a
 * file, what a refusal left of the file, summaries of the games a file holds, and what each
 * whole-game value takes. Paths, titles and given values go through printable, which replaces
 * bytes that are not valid UTF-8 with U+FFFD and writes control characters as C escapes; quoted
 * then puts the result between double quotes. describeProblem picks a sentence by the outcome's
 * problem and, for some problems, by the step (load, save or restore); describeConsequence gives
 * the sentence that follows it. describeRange words what a game value takes, and the refusals,
 * describeUnreadableValue and the help build on it.
 */
#include "Wording.h"

#include "game/FieldTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace tovik::wording {

namespace {

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is
// not one (a stray byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t sequenceLength(std::string_view text)
{
    // Needs a nonempty `text`: the first byte is read unchecked, and printable calls it only while
    // text remains.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t first = byte(0);
    if (first < 0x80)
        return 1;
    std::size_t length = 0;
    // Continuation bytes are 0x80 to 0xBF; some lead bytes narrow the second byte's range further.
    std::uint8_t low = 0x80, high = 0xBF; // the second byte's range
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, so two-byte sequences
    // start at 0xC2.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        // After 0xE0 the second byte must be at least 0xA0, which rules out overlong three-byte
        // forms; after 0xED it must be at most 0x9F, which rules out the surrogates U+D800 to
        // U+DFFF.
        low = first == 0xE0 ? 0xA0 : 0x80;
        high = first == 0xED ? 0x9F : 0xBF;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        // After 0xF0 the second byte must be at least 0x90 (no overlong four-byte form); after
        // 0xF4 it must be at most 0x8F (nothing beyond U+10FFFF).
        low = first == 0xF0 ? 0x90 : 0x80;
        high = first == 0xF4 ? 0x8F : 0xBF;
    } else {
        // A stray continuation byte or 0xC0, 0xC1, or a byte from 0xF5 up, starts no sequence.
        return 0;
    }
    // A sequence cut short by the end of the text is invalid too: "\xE2\x82" alone gives 0.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    // Bytes after the second need only be continuation bytes.
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

// The control character that the UTF-8 sequence `character` encodes, C0,
// DEL or C1, or nothing when it is none.
std::optional<char32_t> controlCharacter(std::string_view character)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(character[i]); };
    // C0 (0x00 to 0x1F) and DEL are single bytes.
    if (character.size() == 1 && (byte(0) < 0x20 || byte(0) == 0x7F))
        return byte(0);
    // U+0080 to U+009F are encoded as 0xC2 followed by 0x80 to 0x9F, so the second byte equals the
    // code point: 0xC2 0x85 gives 0x85. The caller passes only valid sequences, so that byte is at
    // least 0x80.
    if (character.size() == 2 && byte(0) == 0xC2 && byte(1) <= 0x9F) // U+0080 to U+009F
        return byte(1);
    return std::nullopt;
}

std::string escaped(char32_t control)
{
    switch (control) {
    case '\a':
        return "\\a";
    case '\b':
        return "\\b";
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\v':
        return "\\v";
    case '\f':
        return "\\f";
    case '\r':
        return "\\r";
    }
    char text[12]; // room for any char32_t
    if (control < 0x80)
        std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(control));
    else
        std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(control));
    return text;
}

// The system's reason for `error`, in English: the program never sets a
// locale, as the window's Qt does.
std::string systemReason(int error) { return std::strerror(error); }

// Damage::None, and any value the switch does not name, fall through to the general "it is
// damaged".
std::string damageReason(Damage damage)
{
    switch (damage) {
    case Damage::None:
        break;
    case Damage::DoesNotDecode:
        return "its compressed data is damaged or cut short";
    case Damage::TooLarge:
        return "it is larger than any savestate of this console";
    case Damage::TooManyChunks:
        return "its compressed data is cut into more pieces than any savestate of this console needs";
    case Damage::NewerVersion:
        return "it was written by a newer version of the emulator than Tovik knows";
    case Damage::OtherVersion:
        return "it was written by a version of the emulator whose layout Tovik does not know";
    case Damage::OtherSystem:
        return "it holds the state of another console or of an emulator core that Tovik does not know";
    case Damage::LengthPastEnd:
        return "a part of it runs past its end";
    case Damage::NoWorkMemory:
        return "it holds no copy of the game's memory";
    }
    return "it is damaged";
}

// A kind of file with its article: "a bsnes savestate", "an ares savestate".
std::string aKind(std::string_view kind)
{
    // A refusal from before the kind was known (a restore's copy) names a file.
    if (kind.empty())
        return "a file";
    // The article follows the first letter only: "ares savestate" gets "an", "bsnes savestate"
    // gets "a".
    const bool vowel = !kind.empty() && std::string_view("aeiouAEIOU").find(kind.front()) != std::string_view::npos;
    return (vowel ? "an " : "a ") + std::string(kind);
}

// What a refused file is: its kind, or the emulator and version that the
// state says it is of: "a savestate of ares, version 126".
std::string whatItIs(const Outcome& outcome)
{
    if (!outcome.origin)
        return aKind(outcome.kind);
    // Ends in a comma because describeProblem goes on with "that Tovik cannot read", giving "a
    // savestate of ares, version 126, that Tovik cannot read". The version is read from the file,
    // so it goes through printable.
    return "a savestate of " + std::string(outcome.origin->emulator) + ", version " + printable(outcome.origin->version)
        + ",";
}

std::string hearts(std::uint8_t maxLife)
{
    const int whole = maxLife / 8; // whole hearts only, as the game's file-select screen draws them
    // Integer division drops a half heart: 84 eighths give 10 hearts, and 8 to 15 give "1 heart".
    return whole == 1 ? "1 heart" : std::to_string(whole) + " hearts";
}

// Only exactly 1 takes the singular; 0 gives "0 rupees".
std::string rupees(int money) { return money == 1 ? "1 rupee" : std::to_string(money) + " rupees"; }

std::string refusedValue(const Outcome& outcome, std::string_view name, std::string_view text)
{
    const std::string start = "Cannot save " + quoted(outcome.path) + ": " + std::string(name);
    // A refused number field states its range from kNumberFields; any other field, or no field at
    // all, is refused as not one of its list's entries.
    if (outcome.field && outcome.field->kind == FieldRef::Kind::Number) {
        const NumberField& number = kNumberFields[outcome.field->index];
        return start + " must be a number from " + std::to_string(number.minimum) + " to "
            + std::to_string(number.maximum) + ", and " + quoted(text) + " is not.";
    }
    return start + " must hold one of its list's entries, and " + quoted(text) + " is not one.";
}

} // namespace

// Walks the text one UTF-8 sequence at a time: a byte that starts no valid sequence becomes U+FFFD
// and only that byte is skipped, so "\xE0\x80\x80" gives three U+FFFD; control characters become
// escapes; everything else is copied unchanged.
std::string printable(std::string_view text)
{
    std::string shown;
    while (!text.empty()) {
        const std::size_t length = sequenceLength(text);
        const std::string_view character = text.substr(0, length);
        if (length == 0)
            shown += "\xEF\xBF\xBD"; // U+FFFD
        else if (const std::optional<char32_t> control = controlCharacter(character))
            shown += escaped(*control);
        else
            shown += character;
        // An invalid byte has length 0 but must still be consumed, or the loop would never end.
        text.remove_prefix(length ? length : 1);
    }
    return shown;
}

// The inner text passes through printable, so a path holding a newline still reads as one line.
std::string quoted(std::string_view text) { return "\"" + printable(text) + "\""; }

// `name` and `text`, the refused value's name and what was given for it, are used only for
// ValueOutOfRange; Problem::None and any problem the switch does not name end in "Done with" the
// file.
std::string describeProblem(Step step, const Outcome& outcome, std::string_view name, std::string_view text)
{
    const std::string file = quoted(outcome.path);
    switch (outcome.problem) {
    case Problem::None:
        break;
    case Problem::CannotOpen:
        return "Cannot open " + file + ": " + systemReason(outcome.error) + ".";
    case Problem::IsAFolder:
        return file + " is a folder, not a file that Tovik can edit.";
    case Problem::NotARegularFile:
        return file + " is not a file that Tovik can edit: it is not a regular file.";
    case Problem::UnknownKind:
        return file + " is not a file that Tovik can edit: it is neither a savestate of ZSNES, Snes9x, RetroArch, Mesen, mednafen, bsnes or ares nor a "
                      "battery save (.srm) of A Link to the Past with a saved game in it.";
    case Problem::TooShort: {
        // The kind with its article is used twice, as in "is an X too short to hold a game: it
        // holds 100 bytes, but an X holds at least 200."
        const std::string kind = aKind(outcome.kind);
        return file + " is " + kind + " too short to hold a game: it holds " + std::to_string(outcome.fileSize)
            + " bytes, but " + kind + " holds at least " + std::to_string(outcome.minimumSize) + ".";
    }
    case Problem::Damaged:
        return file + " is " + whatItIs(outcome) + " that Tovik cannot read: " + damageReason(outcome.damage) + ".";
    case Problem::CannotRead:
        return "Cannot read " + file + ": " + systemReason(outcome.error) + ".";
    case Problem::GameNotInUse:
        return file + " no longer holds that saved game: another program has erased it.";
    case Problem::NotInPlay:
        return file + " does not look like a game of A Link to the Past in play.";
    case Problem::RandomizerGame:
        return file + " is a randomizer game's save: Tovik does not edit these yet.";
    case Problem::ChangedSinceLoaded:
        return file + " was changed by another program since it was loaded.";
    case Problem::SizeChanged:
        // On a load the size could change only while the file was read; on a save, while it was
        // read or written.
        return step == Step::Load
            ? "Cannot read " + file + ": another program changed its size while it was being read."
            : "Cannot save " + file + ": another program changed its size while it was being read or saved.";
    case Problem::ChangedDuringSave:
        return "Cannot save " + file + ": another program changed it during the save, so it does not hold what "
                                       "Tovik wrote.";
    case Problem::ReplacedDuringSave:
        // A restore writes the backup rather than Tovik's values, so its sentence names the
        // backup.
        if (step == Step::Restore)
            return "Cannot restore " + file + ": another program put another file at its name during the restore, "
                                              "and that file does not hold the backup.";
        return "Cannot save " + file + ": another program put another file at its name during the save, and that "
                                       "file does not hold what Tovik wrote.";
    case Problem::SavedNotChecked:
        return file + " was saved, but Tovik could not read it back to check it: " + systemReason(outcome.error) + ".";
    case Problem::SeveralNames:
        // Restore and save differ in what the other names would be left with: the current file, or
        // the old game.
        if (step == Step::Restore)
            return "Cannot restore " + file + ": it has other names (hard links), and a restore writes a new file, "
                                              "which would leave those names with the file as it is now.";
        return "Cannot save " + file + ": it has other names (hard links), and a save of " + aKind(outcome.kind)
            + " writes a new file, which would leave those names with the old game.";
    case Problem::CannotBackUp: {
        const std::string start = (step == Step::Restore ? "Cannot restore " : "Cannot save ") + file;
        const std::string folder = quoted(outcome.backupFolder);
        // A backup trouble with a sentence of its own returns here; BackupTrouble::None falls
        // through to the general failure below.
        switch (outcome.backupTrouble) {
        case BackupTrouble::None:
            break;
        case BackupTrouble::FolderNotYours:
            return start + ": the backups' folder " + folder
                + " belongs to another user, who could put copies of their own in it.";
        case BackupTrouble::FolderOpenToOthers:
            return start + ": users other than its owner may write in the backups' folder " + folder
                + ", and could put copies of their own in it; only its owner should (chmod 700).";
        case BackupTrouble::CopyNotYours:
            return start + ": the backup belongs to another user, who could have put anything in it.";
        case BackupTrouble::CopyDiffers:
            return start + ": Tovik keeps a copy of the file as it is before writing to it, and the copy it made in "
                + folder + " does not hold what it read of the file: another program wrote into it.";
        case BackupTrouble::TooLargeToKeep:
            return start + ": Tovik keeps a copy of the file as it is before writing to it, and at "
                + std::to_string(outcome.fileSize) + " bytes it is larger than the backups keep in all ("
                + std::to_string(outcome.backupLimit) + " bytes).";
        }
        // An empty backup folder means no place for backups was found, so the message names the
        // two unset variables instead of a system error.
        return start + ": Tovik keeps a copy of the file as it is before writing to it, and could not make one"
            + (outcome.backupFolder.empty() ? ": neither XDG_DATA_HOME nor HOME is set to say where"
                                            : " in " + folder + ": " + systemReason(outcome.error))
            + ".";
    }
    case Problem::Busy: {
        // Only 1 takes the singular: 1 gives "1 second", 5 gives "5 seconds".
        const std::string seconds = std::to_string(outcome.waitedSeconds) + (outcome.waitedSeconds == 1 ? " second" : " seconds");
        return "Cannot open " + file + ": another program held it for writing (a write lease, as Tovik's saves hold) for "
            + seconds + ", and Tovik stopped waiting for it.";
    }
    case Problem::CannotWrite:
        return "Cannot write " + file + ": " + systemReason(outcome.error) + ".";
    case Problem::CannotSync:
        return "Cannot write " + file + ": the changes may not have reached the disk: " + systemReason(outcome.error)
            + ".";
    case Problem::ValueOutOfRange:
        // Names the value by `name` and quotes the given `text`.
        return refusedValue(outcome, name, text);
    }
    return "Done with " + file + ".";
}

std::string describeConsequence(Step step, const Outcome& outcome)
{
    // Checked first: the file was written, so neither "nothing was changed" nor a partial change
    // would be right, and the user is sent to read it again.
    if (outcome.problem == Problem::SavedNotChecked)
        return "Read it again to see what it holds.";
    // Another program changed the file's size: "Nothing was changed" would
    // not be true of the file, though Tovik wrote nothing.
    if (outcome.fileMayHaveChanged)
        return "Part of the file may have been changed.";
    // On a save whose size changed under another program, the file did change, so the sentence
    // speaks only of Tovik's own write.
    if (step == Step::Save && outcome.problem == Problem::SizeChanged)
        return "Tovik wrote nothing to it.";
    // Any other outcome, Problem::None included, ends here.
    return "Nothing was changed.";
}

std::string describeGame(const GameSummary& game)
{
    // A game with no title is named by its number, file 2 giving "File 2"; a title is shown
    // through printable.
    const std::string name = game.title.empty() ? "File " + std::to_string(game.number.value) : printable(game.title);
    const std::string release = game.release == Release::Japanese ? "Japanese release, " : "";
    // For file 2 with no title, name "LINK", maxLife 80 and money 250 this gives "File 2 - LINK,
    // 10 hearts, 250 rupees"; an empty name is left out with its comma.
    return name + " - " + release + (game.name.empty() ? "" : game.name + ", ") + hearts(game.maxLife) + ", "
        + rupees(game.money);
}

std::string describeGames(const std::vector<GameSummary>& games)
{
    // Games are joined by semicolons; no games give an empty string.
    std::string text;
    for (const GameSummary& game : games)
        text += (text.empty() ? "" : "; ") + describeGame(game);
    return text;
}

std::string describeRange(const GameValueRow& row)
{
    // Writes an end of the range, a count of eighths, as the row writes its own value.
    const auto hearts = [&](int eighths) { return gameValueText(row, GameValue{eighths, {}}); };
    switch (row.kind) {
    case ValueKind::Count:
        // A row with a none code also takes "none", as in "0 to 9 or none".
        return std::to_string(row.minimum) + " to " + std::to_string(row.maximum) + (row.noneCode >= 0 ? " or none" : "");
    case ValueKind::Hearts:
        // A step that is a multiple of 8 eighths moves by whole hearts; any other step, such as 4,
        // by halves.
        return (row.step % 8 == 0 ? "whole hearts, " : "hearts in halves, ") + hearts(row.minimum) + " to "
            + hearts(row.maximum);
    case ValueKind::Flag:
        return "on or off";
    case ValueKind::Choice: {
        std::vector<std::string_view> offered;
        for (const Choice& choice : row.choices) {
            if (choice.offered)
                offered.push_back(choice.name);
        }
        // With one choice offered, the only other value the row takes is the one the file holds;
        // the sentence still reads well after "can only be set to" and before "is neither".
        if (offered.size() == 1)
            return std::string(offered.front()) + ", or the value the file holds";
        std::string text;
        // The last pair is joined by "or", earlier ones by commas: a, b and c give "a, b or c",
        // two give "a or b", none an empty string.
        for (std::size_t i = 0; i < offered.size(); ++i)
            text += (i == 0 ? "" : i + 1 == offered.size() ? " or " : ", ") + std::string(offered[i]);
        return text;
    }
    case ValueKind::Name:
        return "up to 6 of A-Z a-z 0-9 - . , ! ? ( ) and space, not all blank";
    }
    // Any kind the switch does not name gives an empty text.
    return {};
}

// Fixed::No has no sentence and gives an empty view.
std::string_view describeFixed(Fixed fixed)
{
    switch (fixed) {
    case Fixed::No:
        break;
    case Fixed::NeverSetByTheGame:
        return "The game never sets it.";
    case Fixed::TurnsTheWorlds:
        return "Beating Agahnim again would turn the Light and Dark Worlds over and take the story back to after the "
               "castle.";
    }
    return {};
}

std::string describeGameRefusal(const Outcome& outcome, const WholeGame& game, std::string_view text)
{
    // Needs outcome.gameRefusal to hold a refusal whose row is within kGameValueRows.
    const GameRefusal& refusal = *outcome.gameRefusal;
    const GameValueRow& row = kGameValueRows[refusal.row];
    const std::string start = "Cannot save " + quoted(outcome.path) + ": " + gameValueName(refusal.row);
    const std::string given = quoted(text);
    switch (refusal.reason) {
    case GameRefusal::Reason::LifeAboveContainers: {
        const std::size_t life = gameValueRowNamed({}, "life");
        const std::size_t containers = gameValueRowNamed({}, "heart_containers");
        // Life and heart_containers are refused as a pair: when life is the refused row, the
        // message quotes the containers' value in `game`; otherwise the refused row is taken for
        // the containers, lowered below a life that was not given.
        if (refusal.row == life)
            return start + " must be at most the heart containers, "
                + gameValueText(kGameValueRows[containers], game[containers]) + ", and " + given + " is not.";
        return start + " cannot be below the life of " + gameValueText(kGameValueRows[life], game[life])
            + " hearts unless life is given too, and " + given + " is.";
    }
    case GameRefusal::Reason::NotOffered:
        // describeRange's list ends in "or", so "is neither" fits a list of two and the one-choice
        // form.
        return start + " can only be set to " + describeRange(row) + ", and " + given + " is neither.";
    case GameRefusal::Reason::NotInFile:
        return start + " is not in this file: it ends before the value.";
    case GameRefusal::Reason::JapaneseName:
        return start + " cannot be changed: a Japanese game's name is written in characters of its own, which "
                       "Tovik does not know yet.";
    case GameRefusal::Reason::Fixed:
        // Reads row.place, so only a place's row may be refused as Fixed; describeFixed adds why
        // it cannot change.
        return start + " is shown and never changed. " + std::string(describeFixed(row.place->fixed));
    // Every other reason is taken for a value out of range; a count puts "a number from" before "0
    // to 9".
    default:
        return start + " must be " + (row.kind == ValueKind::Count ? "a number from " : "") + describeRange(row)
            + ", and " + given + " is not.";
    }
}

std::string describeUnreadableValue(std::size_t row, std::string_view text)
{
    // Says what a row takes when the given text could not be read as a value at all; for a flag it
    // also lists true, false, 1 and 0.
    const GameValueRow& value = kGameValueRows[row];
    std::string takes;
    switch (value.kind) {
    case ValueKind::Count:
        takes = "a number from " + describeRange(value);
        break;
    case ValueKind::Flag:
        takes = "on or off (also true or false, 1 or 0)";
        break;
    case ValueKind::Choice: {
        // Choices named by numbers, such as the capacities, need no word that they are names.
        const std::string_view first = value.choices.front().name;
        // Reads the first choice, so a choice row needs at least one; whether that name is all
        // digits decides for the whole list.
        const bool digits = std::all_of(first.begin(), first.end(), [](char c) { return c >= '0' && c <= '9'; });
        takes = describeRange(value) + (digits ? "" : ", by name");
        break;
    }
    default:
        takes = describeRange(value);
        break;
    }
    return gameValueName(row) + " takes " + takes + ", not " + quoted(text) + ".";
}

std::string describeNotInPlay(std::string_view path)
{
    return quoted(path) + " does not look like a game of A Link to the Past in play: it may be a savestate of "
                          "another game, and a save would then write into that game's memory. Give --yes to load it "
                          "anyway.";
}

std::string describeSeveralGames(std::string_view path, const std::vector<GameSummary>& games)
{
    // A titled first game means the games are an archive's states, picked with --state; otherwise
    // they are a battery save's games, picked with --game.
    if (!games.empty() && !games.front().title.empty())
        return quoted(path) + " holds " + std::to_string(games.size()) + " states; pick one with --state NAME: "
            + describeGames(games) + ".";
    return quoted(path) + " holds " + std::to_string(games.size()) + " saved games; pick one with --game N: "
        + describeGames(games) + ".";
}

std::string describeNoSuchState(std::string_view path, std::string_view name, const std::vector<GameSummary>& games)
{
    return quoted(path) + " holds no state named " + quoted(name) + "; it holds " + describeGames(games) + ".";
}

std::string describeSeveralStates(std::string_view path, std::string_view name, const std::vector<GameSummary>& named)
{
    std::string names;
    for (const GameSummary& game : named) {
        std::string_view entry = game.number.name;
        // An entry is shown without its .bst ending; one without that ending is kept whole.
        entry.remove_suffix(entry.ends_with(".bst") ? 4 : 0);
        names += (names.empty() ? "" : ", ") + quoted(entry);
    }
    return quoted(path) + " holds " + std::to_string(named.size()) + " states named " + quoted(name)
        + "; name one as bsnes does: " + names + ".";
}

std::string describeNoSuchGame(std::string_view path, GameNumber number, const std::vector<GameSummary>& games)
{
    // The games the file does hold follow, so the user can pick another number.
    return quoted(path) + " holds no saved game as file " + std::to_string(number.value) + "; it holds "
        + describeGames(games) + ".";
}

} // namespace tovik::wording
