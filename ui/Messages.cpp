/*
 * Turns the outcomes of loads, saves and restores into the text of message boxes, and asks the
 * user questions with modal dialogs. describeFailure heads the message with what was not done,
 * takes its reason from describeProblem, and ends with what happened to the file; describeProblem
 * switches on the outcome's problem and sends a refused value to refusedValue and
 * refusedGameValue. Every question is built on askToGoAhead, for one button against Cancel, or on
 * askToPick, for a choice from a list. Paths reach the text through quoted, which gives native
 * separators, escapes control characters and adds double quotes, so a file's name reads the same
 * in every message.
 */
#include "Messages.h"

#include "game/FieldTable.h"
#include "GameFile.h"
#include "wording/Wording.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Text from outside, a name or what the user typed, as the command line shows
// it: a control character escaped, never a line break or a terminal's command.
QString printable(const QString& text) { return QString::fromStdString(tovik::wording::printable(text.toStdString())); }

// The separators are converted before escaping, so on Windows "C:/saves/zelda.srm" shows as
// "C:\saves\zelda.srm" in double quotes; where the separator is already '/', only the quotes and
// any escaping are added.
QString quoted(const QString& path) { return QStringLiteral("\"%1\"").arg(printable(QDir::toNativeSeparators(path))); }

// The core names files as the system does, in the bytes QFile::encodeName made.
QString quoted(const std::string& nativePath) { return quoted(QFile::decodeName(QByteArray::fromStdString(nativePath))); }

// Turns the error number an outcome carries into Qt's text for it, which follows the system's own
// wording.
QString systemReason(int error) { return qt_error_string(error); }

// A kind of file with its article: "a bsnes savestate", "an ares savestate".
QString aKind(std::string_view kind)
{
    // A refusal from before the kind was known (a restore's copy) names a file.
    if (kind.empty())
        return QObject::tr("a file");
    // The article follows the first letter: "ares savestate" gives "an ares savestate" and "bsnes
    // savestate" gives "a bsnes savestate". The emptiness test matters because an empty left(1) is
    // contained in any string; the return above already keeps an empty kind from getting this far.
    const QString name = QString::fromUtf8(kind.data(), qsizetype(kind.size()));
    return QStringLiteral("aeiouAEIOU").contains(name.left(1)) && !name.isEmpty() ? QObject::tr("an %1").arg(name)
                                                                                 : QObject::tr("a %1").arg(name);
}

// What a refused file is: its kind, or the emulator and version that the
// state says it is of.
QString whatItIs(const tovik::Outcome& result)
{
    // With no origin, the file is named by its kind alone; an origin names the emulator and
    // version that the state reports.
    if (!result.origin)
        return aKind(result.kind);
    const std::string_view emulator = result.origin->emulator;
    // The version is read from the file, so it goes through the escaping of control characters
    // before it is shown.
    return QObject::tr("a savestate of %1, version %2,")
        .arg(QString::fromUtf8(emulator.data(), qsizetype(emulator.size())),
             QString::fromStdString(tovik::wording::printable(result.origin->version)));
}

// Each reason is a clause that follows "that Tovik cannot read:" in the Damaged message, and so
// starts in lower case and has no final stop.
QString damageReason(tovik::Damage damage)
{
    switch (damage) {
    case tovik::Damage::None:
        break;
    case tovik::Damage::DoesNotDecode:
        return QObject::tr("its compressed data is damaged or cut short");
    case tovik::Damage::TooLarge:
        return QObject::tr("it is larger than any savestate of this console");
    case tovik::Damage::TooManyChunks:
        return QObject::tr("its compressed data is cut into more pieces than any savestate of this console needs");
    case tovik::Damage::NewerVersion:
        return QObject::tr("it was written by a newer version of the emulator than Tovik knows");
    case tovik::Damage::OtherVersion:
        return QObject::tr("it was written by a version of the emulator whose layout Tovik does not know");
    case tovik::Damage::OtherSystem:
        return QObject::tr("it holds the state of another console or of an emulator core that Tovik does not know");
    case tovik::Damage::LengthPastEnd:
        return QObject::tr("a part of it runs past its end");
    case tovik::Damage::NoWorkMemory:
        return QObject::tr("it holds no copy of the game's memory");
    }
    // Reached for Damage::None and for any value outside the listed cases, which all fall out of
    // the switch.
    return QObject::tr("it is damaged");
}

// A life in eighths of a heart, as the game's file-select screen draws it:
// whole hearts only, the eighths left over not shown.
QString hearts(std::uint8_t maxLife)
{
    // Integer division drops the leftover eighths: a maxLife of 84 gives 10 hearts, 8 gives "1
    // heart", and 7 gives "0 hearts".
    const int whole = maxLife / 8;
    return whole == 1 ? QObject::tr("1 heart") : QObject::tr("%1 hearts").arg(whole);
}

// Only exactly 1 takes the singular, so 0 reads "0 rupees".
QString rupees(int money) { return money == 1 ? QObject::tr("1 rupee") : QObject::tr("%1 rupees").arg(money); }

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// A refused value of the whole game: its label, what it takes, and what the
// second window holds.
QString refusedGameValue(const tovik::Outcome& result, const ShownField& field, const tovik::WholeGame* game)
{
    using Reason = tovik::GameRefusal::Reason;
    // Needs a refusal to be present: refusedValue calls this only when result.gameRefusal holds
    // one.
    const tovik::GameRefusal& refusal = *result.gameRefusal;
    const tovik::GameValueRow& row = tovik::kGameValueRows[refusal.row];
    const QString file = quoted(result.path);
    const QString range = fromStd(tovik::wording::describeRange(row));
    switch (refusal.reason) {
    // One reason covers two rows: a refused life is measured against the heart containers, and
    // refused heart containers against the life. The other row's value comes from `game` when it
    // is given; without it that part of the sentence is left empty.
    case Reason::LifeAboveContainers: {
        const std::size_t containers = tovik::gameValueRowNamed({}, "heart_containers");
        const std::size_t life = tovik::gameValueRowNamed({}, "life");
        if (refusal.row == life)
            return QObject::tr("Cannot save %1: %2 must be at most the heart containers, %3, and \"%4\" is not.")
                .arg(file, field.label, game ? shownGameValue(containers, (*game)[containers]) : QString(), field.text);
        return QObject::tr("Cannot save %1: %2 cannot be below the life of %3 hearts unless life is lowered too, and "
                           "\"%4\" is.")
            .arg(file, field.label, game ? shownGameValue(life, (*game)[life]) : QString(), field.text);
    }
    // Both reasons mean the value is not among those the row allows, so both list the row's range.
    case Reason::NotOffered:
    case Reason::NoSuchChoice:
        return QObject::tr("Cannot save %1: %2 can only be set to %3, and \"%4\" is neither.")
            .arg(file, field.label, range, field.text);
    case Reason::NotInFile:
        return QObject::tr("Cannot save %1: %2 is not in this file: it ends before the value.").arg(file, field.label);
    case Reason::JapaneseName:
        return QObject::tr("Cannot save %1: %2 cannot be changed: a Japanese game's name is written in characters of "
                           "its own, which Tovik does not know yet.")
            .arg(file, field.label);
    // Uses row.place, so this reason is expected only of rows that describe a place.
    case Reason::Fixed:
        return QObject::tr("Cannot save %1: %2 is shown and never changed. %3")
            .arg(file, field.label, fromStd(std::string(tovik::wording::describeFixed(row.place->fixed))));
    // Every other reason states what the row takes; a Count row reads "must be a number from"
    // followed by its range, and other kinds give the range alone.
    default:
        return QObject::tr("Cannot save %1: %2 must be %3%4, and \"%5\" is not.")
            .arg(file, field.label, row.kind == tovik::ValueKind::Count ? QObject::tr("a number from ") : QString(),
                 range, field.text);
    }
}

// Values of the whole game go to refusedGameValue; the rest are fields of the main window, told
// apart by their kind.
QString refusedValue(const tovik::Outcome& result, const ShownField& field, const tovik::WholeGame* game)
{
    if (result.gameRefusal)
        return refusedGameValue(result, field, game);
    const QString file = quoted(result.path);
    // The limits come from the field's table entry: a minimum of 0 and a maximum of 255 give "must
    // be a number from 0 to 255". What was typed is escaped before it is shown.
    if (result.field && result.field->kind == tovik::FieldRef::Kind::Number) {
        const tovik::NumberField& number = tovik::kNumberFields[result.field->index];
        return QObject::tr("Cannot save %1: %2 must be a number from %3 to %4, and \"%5\" is not.")
            .arg(file, field.label, QString::number(number.minimum), QString::number(number.maximum),
                 printable(field.text));
    }
    // Any field that is not a number field is described as a list, with the text its control
    // shows.
    return QObject::tr("Cannot save %1: %2 must hold one of its list's entries, and \"%3\" is not one.")
        .arg(file, field.label, printable(field.text));
}

// Builds the one sentence that names the file and the reason; the command decides between save and
// restore wording where a problem can happen in both.
QString describeProblem(FileCommand command, const tovik::Outcome& result, const ShownField& field,
                        const tovik::WholeGame* game)
{
    using tovik::Problem;
    const QString file = quoted(result.path);
    switch (result.problem) {
    // Problem::None breaks out to the "Done with" line at the end.
    case Problem::None:
        break;
    case Problem::CannotOpen:
        return QObject::tr("Cannot open %1: %2.").arg(file, systemReason(result.error));
    case Problem::IsAFolder:
        return QObject::tr("%1 is a folder, not a file that Tovik can edit.").arg(file);
    case Problem::NotARegularFile:
        return QObject::tr("%1 is not a file that Tovik can edit: it is not a regular file.").arg(file);
    case Problem::UnknownKind:
        return QObject::tr("%1 is not a file that Tovik can edit: it is neither a savestate of ZSNES, Snes9x, RetroArch, Mesen, mednafen, bsnes or ares nor a "
                           "battery save (.srm) of A Link to the Past with a saved game in it.")
            .arg(file);
    // The kind names both the file and its smallest size, so %2 is used twice: "is a bsnes
    // savestate too short to hold a game: it holds 100 bytes, but a bsnes savestate holds at least
    // 400."
    case Problem::TooShort:
        return QObject::tr("%1 is %2 too short to hold a game: it holds %3 bytes, but %2 holds at least %4.")
            .arg(file, aKind(result.kind), QString::number(result.fileSize), QString::number(result.minimumSize));
    case Problem::Damaged:
        return QObject::tr("%1 is %2 that Tovik cannot read: %3.").arg(file, whatItIs(result), damageReason(result.damage));
    case Problem::CannotRead:
        return QObject::tr("Cannot read %1: %2.").arg(file, systemReason(result.error));
    case Problem::GameNotInUse:
        return QObject::tr("%1 no longer holds that saved game: another program has erased it.").arg(file);
    case Problem::NotInPlay:
        return QObject::tr("%1 does not look like a game of A Link to the Past in play.").arg(file);
    case Problem::RandomizerGame:
        return QObject::tr("%1 is a randomizer game's save: Tovik does not edit these yet.").arg(file);
    case Problem::ChangedSinceLoaded:
        return QObject::tr("%1 was changed by another program since it was loaded.").arg(file);
    // A load only reads, so the save wording alone mentions the size changing while it was being
    // saved.
    case Problem::SizeChanged:
        return command == FileCommand::Load
            ? QObject::tr("Cannot read %1: another program changed its size while it was being read.").arg(file)
            : QObject::tr("Cannot save %1: another program changed its size while it was being read or saved.")
                  .arg(file);
    case Problem::ChangedDuringSave:
        return QObject::tr("Cannot save %1: another program changed it during the save, so it does not hold what "
                           "Tovik wrote.")
            .arg(file);
    // A restore writes the backup's bytes, so its wording names the backup instead of what Tovik
    // wrote.
    case Problem::ReplacedDuringSave:
        if (command == FileCommand::Restore)
            return QObject::tr("Cannot restore %1: another program put another file at its name during the restore, "
                               "and that file does not hold the backup.")
                .arg(file);
        return QObject::tr("Cannot save %1: another program put another file at its name during the save, and that "
                           "file does not hold what Tovik wrote.")
            .arg(file);
    case Problem::SavedNotChecked:
        return QObject::tr("%1 was saved, but Tovik could not read it back to check it: %2.")
            .arg(file, systemReason(result.error));
    // A restore is said to write a new file whatever the kind; for a save the kind is named, since
    // the sentence explains why that kind's save is refused.
    case Problem::SeveralNames:
        if (command == FileCommand::Restore)
            return QObject::tr("Cannot restore %1: it has other names (hard links), and a restore writes a new file, "
                               "which would leave those names with the file as it is now.")
                .arg(file);
        return QObject::tr("Cannot save %1: it has other names (hard links), and a save of %2 writes a new file, "
                           "which would leave those names with the old game.")
            .arg(file, aKind(result.kind));
    // The opening depends on the command; the nested switch then picks the trouble, and
    // BackupTrouble::None falls through to the generic messages after it.
    case Problem::CannotBackUp: {
        const QString start = command == FileCommand::Restore ? QObject::tr("Cannot restore %1").arg(file)
                                                              : QObject::tr("Cannot save %1").arg(file);
        const QString folder = quoted(result.backupFolder);
        switch (result.backupTrouble) {
        case tovik::BackupTrouble::None:
            break;
        case tovik::BackupTrouble::FolderNotYours:
            return QObject::tr("%1: the backups' folder %2 belongs to another user, who could put copies of their own "
                               "in it.")
                .arg(start, folder);
        case tovik::BackupTrouble::FolderOpenToOthers:
            return QObject::tr("%1: users other than its owner may write in the backups' folder %2, and could put "
                               "copies of their own in it; only its owner should (chmod 700).")
                .arg(start, folder);
        case tovik::BackupTrouble::CopyNotYours:
            return QObject::tr("%1: the backup belongs to another user, who could have put anything in it.").arg(start);
        case tovik::BackupTrouble::CopyDiffers:
            return QObject::tr("%1: Tovik keeps a copy of the file as it is before writing to it, and the copy it made "
                               "in %2 does not hold what it read of the file: another program wrote into it.")
                .arg(start, folder);
        case tovik::BackupTrouble::TooLargeToKeep:
            return QObject::tr("%1: Tovik keeps a copy of the file as it is before writing to it, and at %2 bytes it "
                               "is larger than the backups keep in all (%3 bytes).")
                .arg(start, QString::number(result.fileSize), QString::number(result.backupLimit));
        }
        // An empty folder is read as no place for backups having been found; the text names the
        // two variables that could have given one.
        if (result.backupFolder.empty())
            return QObject::tr("%1: Tovik keeps a copy of the file as it is before writing to it, and could not make "
                               "one: neither XDG_DATA_HOME nor HOME is set to say where.")
                .arg(start);
        return QObject::tr("%1: Tovik keeps a copy of the file as it is before writing to it, and could not make one "
                           "in %2: %3.")
            .arg(start, quoted(result.backupFolder), systemReason(result.error));
    }
    // Singular only for exactly one second; any other count, 0 included, takes the plural.
    case Problem::Busy: {
        const QString seconds = result.waitedSeconds == 1 ? QObject::tr("1 second")
                                                          : QObject::tr("%1 seconds").arg(result.waitedSeconds);
        return QObject::tr("Cannot open %1: another program held it for writing (a write lease, as Tovik's saves "
                           "hold) for %2, and Tovik stopped waiting for it.")
            .arg(file, seconds);
    }
    case Problem::CannotWrite:
        return QObject::tr("Cannot write %1: %2.").arg(file, systemReason(result.error));
    case Problem::CannotSync:
        return QObject::tr("Cannot write %1: the changes may not have reached the disk: %2.")
            .arg(file, systemReason(result.error));
    case Problem::ValueOutOfRange:
        return refusedValue(result, field, game);
    }
    // Reached only for Problem::None, or a value outside the cases, which break out of the switch.
    return QObject::tr("Done with %1.").arg(file);
}

} // namespace

// Every plain message goes through here, so each has the application's title and a text shown as
// plain text.
void showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, kApplicationTitle, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText); // a file name is never markup
    // A box as narrow as "Loaded." needs is too narrow for a window manager to
    // show the title beside its buttons. Leave room for the title in a bold
    // title font and for an icon and three buttons, each twice that font's
    // height. QMessageBox sets its own size, so the room goes in as a spacer
    // across the text's row, where it leaves the height alone.
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    // Only when the box lays out on a grid is the spacer added; otherwise the box keeps the size
    // it chose for itself.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The width is the bold title plus four items (the icon and three buttons), each two font
        // heights wide: with a 16-pixel font that adds 128 pixels. The spacer is 0 high and spans
        // every column of row 0, so it widens the box without adding height.
        grid->addItem(new QSpacerItem(title.horizontalAdvance(kApplicationTitle) + 4 * 2 * title.height(), 0),
                      0, 0, 1, grid->columnCount());
    }
    box.exec();
}

void showDone(QWidget* parent, FileCommand command)
{
    // Load gives "Loaded."; any other command gives "Saved!".
    showMessage(parent, command == FileCommand::Load ? QObject::tr("Loaded.") : QObject::tr("Saved!"),
                QMessageBox::Warning);
}

namespace {

// A question with one button that goes ahead and Cancel, which is the
// default and what Escape gives. True when the user went ahead.
bool askToGoAhead(QWidget* parent, const QString& text, const QString& goAhead)
{
    // The box starts with no buttons so that the go-ahead button can take its own text and the
    // accept role.
    QMessageBox box(QMessageBox::Warning, kApplicationTitle, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ahead = box.addButton(goAhead, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // True only when the go-ahead button was clicked: Escape, the Cancel button or closing the box
    // all return false.
    return box.clickedButton() == ahead;
}

// How a main-window field reads in the list of other changes: an empty text as "nothing", a box as
// ticked or clear, a bottle list as its entry's text.
QString valueText(const tovik::FormValues& values, tovik::FieldRef field)
{
    switch (field.kind) {
    case tovik::FieldRef::Kind::Number: {
        const std::string& text = values.*tovik::kNumberFields[field.index].text;
        return text.empty() ? QObject::tr("nothing") : QString::fromStdString(text);
    }
    case tovik::FieldRef::Kind::Check:
        return values.*tovik::kCheckFields[field.index].ticked ? QObject::tr("ticked") : QObject::tr("clear");
    case tovik::FieldRef::Kind::Bottle:
        // A bottle choice that holds a value indexes the table of entries; no value reads "no
        // choice".
        if (const tovik::BottleChoice choice = values.cboBottle[field.index])
            return QString::fromUtf8(tovik::kBottleEntries[std::size_t(*choice)].data(),
                                     qsizetype(tovik::kBottleEntries[std::size_t(*choice)].size()));
        return QObject::tr("no choice");
    }
    // Reached only for a kind outside the three cases.
    return {};
}

} // namespace

// Without a window game, the file's own whole game stands in for it, so each game row that differs
// shows the file's value on both sides.
QString describeOtherChanges(const tovik::Outcome& result, const QStringList& labels,
                             const tovik::FormValues& window)
{
    return describeOtherChanges(result, labels, window, result.changesInFile().fileGame);
}

QString describeOtherChanges(const tovik::Outcome& result, const QStringList& labels,
                             const tovik::FormValues& window, const tovik::WholeGame& windowGame)
{
    const tovik::ChangesInFile& inFile = result.changesInFile();
    QStringList changes;
    // `labels` runs in step with otherChanges, one label per field; past its end, value() gives an
    // empty label.
    for (std::size_t i = 0; i < inFile.otherChanges.size(); ++i) {
        const tovik::FieldRef field = inFile.otherChanges[i];
        changes << QObject::tr("%1: %2 in the window, %3 in the file")
                       .arg(labels.value(qsizetype(i)), valueText(window, field), valueText(inFile.fileValues, field));
    }
    for (const std::size_t row : inFile.otherGameChanges) {
        changes << QObject::tr("%1: %2 in the window, %3 in the file")
                       .arg(gameValueLabel(row), shownGameValue(row, windowGame[row]),
                            shownGameValue(row, inFile.fileGame[row]));
    }
    QString text = QObject::tr("%1 has been changed by another program since it was loaded (the emulator may have "
                               "saved over it).")
                       .arg(quoted(result.path))
        + QStringLiteral("\n\n");
    if (changes.isEmpty()) {
        text += QObject::tr("It changed only values that this window does not show.");
    } else {
        // All changes are listed when there are at most one more than kOtherChangesShown, since
        // "and 1 more" would take a line just as the change itself does. Above that the list stops
        // at kOtherChangesShown: with a limit of 8 and 11 changes, 8 lines and then "and 3 more".
        const qsizetype shown = changes.size() > qsizetype(kOtherChangesShown) + 1 ? qsizetype(kOtherChangesShown)
                                                                                     : changes.size();
        QStringList lines = changes.mid(0, shown);
        if (shown < changes.size())
            lines << QObject::tr("and %1 more").arg(changes.size() - shown);
        text += lines.join(QLatin1Char('\n'));
    }
    return text
        + QStringLiteral("\n\n")
        + QObject::tr("Save Anyway saves only what you changed in this window, and keeps every other value as the "
                      "file holds it now. Cancel leaves the file as it is.");
}

bool askSaveOverOtherChanges(QWidget* parent, const tovik::Outcome& result, const QStringList& labels,
                             const tovik::FormValues& window)
{
    return askSaveOverOtherChanges(parent, result, labels, window, result.changesInFile().fileGame);
}

bool askSaveOverOtherChanges(QWidget* parent, const tovik::Outcome& result, const QStringList& labels,
                             const tovik::FormValues& window, const tovik::WholeGame& windowGame)
{
    return askToGoAhead(parent, describeOtherChanges(result, labels, window, windowGame), QObject::tr("Save &Anyway"));
}

// The table's label loses its mnemonic '&'. A dungeon row is prefixed with its dungeon's label,
// the row's own label in lower case, so two dungeons' rows of one kind read apart.
QString gameValueLabel(std::size_t row)
{
    const tovik::GameValueRow& value = tovik::kGameValueRows[row];
    QString label = QString::fromUtf8(value.label.data(), qsizetype(value.label.size()));
    label.remove(QLatin1Char('&'));
    if (value.group == tovik::ValueGroup::Dungeons) {
        const std::string_view dungeon = tovik::kDungeons[std::size_t(value.dungeon)].label;
        label = QObject::tr("%1 %2").arg(QString::fromUtf8(dungeon.data(), qsizetype(dungeon.size())), label.toLower());
    }
    return label;
}

// Flags read as ticked or clear; a choice shows its label, or the raw code when no choice in the
// table matches; a name is quoted. Counts and hearts take the text that gameValueText makes for
// the row.
QString shownGameValue(std::size_t row, const tovik::GameValue& value)
{
    const tovik::GameValueRow& shown = tovik::kGameValueRows[row];
    switch (shown.kind) {
    case tovik::ValueKind::Flag:
        return value.number != 0 ? QObject::tr("ticked") : QObject::tr("clear");
    case tovik::ValueKind::Choice:
        for (const tovik::Choice& choice : shown.choices) {
            if (choice.code == value.number)
                return QString::fromUtf8(choice.label.data(), qsizetype(choice.label.size()));
        }
        return QString::number(value.number);
    case tovik::ValueKind::Name:
        return QStringLiteral("\"%1\"").arg(QString::fromStdString(value.text));
    case tovik::ValueKind::Count:
    case tovik::ValueKind::Hearts:
        break;
    }
    return fromStd(tovik::gameValueText(shown, value));
}

// Both sizes are in bytes: the file's, and the most the backups keep in all.
QString describeTooLargeToKeep(const tovik::Outcome& result)
{
    return QObject::tr("%1 is larger (%2 bytes) than the backups keep in all (%3 bytes), so Tovik cannot keep a copy "
                       "of it as it is before this save.\n\nSave it without a backup?")
        .arg(quoted(result.path), QString::number(result.fileSize), QString::number(result.backupLimit));
}

bool askSaveWithoutBackup(QWidget* parent, const tovik::Outcome& result)
{
    return askToGoAhead(parent, describeTooLargeToKeep(result), QObject::tr("Save &Without Backup"));
}

bool askLoadNotInPlay(QWidget* parent, const QString& path)
{
    return askToGoAhead(parent,
                        QObject::tr("%1 does not look like a game of A Link to the Past in play: it may be a "
                                    "savestate of another game, and a save would then write into that game's "
                                    "memory.\n\nLoad it anyway?")
                            .arg(quoted(path)),
                        QObject::tr("&Load Anyway"));
}

// Lists as "File 2 - LINK, 3 hearts, 45 rupees" for a game with a name, or with the name left out
// when it is empty.
QString describeGame(const tovik::GameSummary& game)
{
    // An archive's state by its title; a file by its number, and the name
    // as the file-select screen shows it, none when it shows no letters.
    const QString which = game.title.empty() ? QObject::tr("File %1").arg(game.number.value)
                                             : printable(QString::fromStdString(game.title));
    // A Japanese game's name cannot be read: its release stands in its place.
    if (game.release == tovik::Release::Japanese)
        return QObject::tr("%1 - Japanese release, %2, %3").arg(which, hearts(game.maxLife), rupees(game.money));
    if (!game.name.empty())
        return QObject::tr("%1 - %2, %3, %4")
            .arg(which, QString::fromStdString(game.name), hearts(game.maxLife), rupees(game.money));
    return QObject::tr("%1 - %2, %3").arg(which, hearts(game.maxLife), rupees(game.money));
}

namespace {

// A question with a list to pick from, its first entry chosen: the row
// picked, or none when cancelled. Enter in the list, or a double click,
// presses `pick`, the default button.
std::optional<std::size_t> askToPick(QWidget* parent, const QString& question, const QStringList& entries,
                                     const QString& listName, QDialogButtonBox::StandardButton standardPick,
                                     const QString& pickText = {})
{
    // The dialog lives on the stack; the label, list, buttons and layout are made its children and
    // so are deleted with it when this returns.
    QDialog dialog(parent);
    dialog.setWindowTitle(kApplicationTitle);

    auto* label = new QLabel(question, &dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);

    auto* list = new QListWidget(&dialog);
    list->setObjectName(listName);
    list->addItems(entries);
    // With no entries no row can be current, currentRow stays -1, and the check after exec returns
    // nothing even when the pick button is pressed.
    list->setCurrentRow(0);
    list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    // Without pickText the standard button is used; with it a button of that text takes the accept
    // role, which the box's accepted signal closes the dialog on.
    QPushButton* pick = pickText.isEmpty() ? buttons->addButton(standardPick)
                                           : buttons->addButton(pickText, QDialogButtonBox::AcceptRole);
    pick->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double click makes its item current before accepting, so the row returned is the one
    // clicked.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);

    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addWidget(buttons);

    list->setFocus();
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return std::nullopt;
    return std::size_t(list->currentRow());
}

} // namespace

// The entries are built in the order of `games`, so the row picked indexes `games` directly.
std::optional<tovik::GameNumber> askWhichGame(QWidget* parent, const QString& path,
                                              const std::vector<tovik::GameSummary>& games)
{
    QStringList entries;
    for (const tovik::GameSummary& game : games)
        entries << describeGame(game);
    const std::optional<std::size_t> picked =
        askToPick(parent,
                  QObject::tr("%1 holds %2 saved games. Which one do you want to load?")
                      .arg(quoted(path), QString::number(games.size())),
                  entries, QStringLiteral("games"), QDialogButtonBox::Ok);
    if (!picked)
        return std::nullopt;
    return games[*picked].number;
}

namespace {

// When a backup was made: the desktop's short date and time, with the
// seconds, which tell apart the backups of one minute, and with
// `toTheMillisecond` the milliseconds, for those of one second.
QString backupTime(const tovik::Backup& backup, bool toTheMillisecond = false)
{
    // Takes the locale's short time format and adds what it lacks: "h:mm AP" becomes "h:mm:ss AP",
    // and with milliseconds "h:mm:ss.zzz AP". A format with any 's' already is left unchanged, and
    // one without "mm" gets no seconds.
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    if (!timeFormat.contains(QLatin1Char('s'))) {
        const qsizetype minutes = timeFormat.lastIndexOf(QStringLiteral("mm"));
        if (minutes >= 0)
            timeFormat.insert(minutes + 2, QStringLiteral(":ss"));
    }
    if (toTheMillisecond) {
        const qsizetype seconds = timeFormat.lastIndexOf(QStringLiteral("ss"));
        if (seconds >= 0)
            timeFormat.insert(seconds + 2, QStringLiteral(".zzz"));
    }
    // madeAt counts milliseconds since the epoch; it is shown in local time.
    const QDateTime made = QDateTime::fromMSecsSinceEpoch(backup.madeAt).toLocalTime();
    return locale.toString(made.date(), QLocale::ShortFormat) + QLatin1Char(' ') + locale.toString(made.time(), timeFormat);
}

} // namespace

// The decimals follow the size: 131072 bytes shows as 128 KiB with none, 1572864 bytes as 1.5 MiB
// with one.
QString describeBackup(const tovik::Backup& backup, const std::vector<tovik::GameSummary>& games, bool toTheMillisecond)
{
    // Whole KiB for a savestate or a battery save; a tenth of a MiB beyond.
    const int decimals = backup.size < 1024 * 1024 ? 0 : 1;
    QString text = QObject::tr("%1 - %2").arg(backupTime(backup, toTheMillisecond),
                                             QLocale().formattedDataSize(qint64(backup.size), decimals));
    // When a backup's games could not be listed, the entry shows only its time and size.
    if (!games.empty())
        text += QStringLiteral(" - ") + QString::fromStdString(tovik::wording::describeGames(games));
    return text;
}

QString describeNoBackups(const QString& path, const QString& folder)
{
    return QObject::tr("There are no backups of %1 yet. Tovik keeps a copy of a file as it was before the first "
                       "save after each load, in %2.")
        .arg(quoted(path), quoted(folder));
}

std::optional<std::size_t> askWhichBackup(QWidget* parent, const QString& path,
                                          const std::vector<tovik::Backup>& backups)
{
    // Each with what it holds, read as a load reads any file; copies of one
    // second to the millisecond, so that no two look alike.
    QStringList entries;
    for (const tovik::Backup& backup : backups) {
        std::vector<tovik::GameSummary> games;
        // A backup that cannot be read as a load reads a file is still offered, without its games.
        if (!tovik::GameFile(backup.path).listGames(games).ok())
            games.clear();
        // Two copies share a second when their millisecond stamps divided by 1000 are equal:
        // 1700000000500 and 1700000000900 both give 1700000000, so both show milliseconds. Each
        // backup is compared with every other one.
        const bool sameSecond = std::any_of(backups.begin(), backups.end(), [&](const tovik::Backup& other) {
            return &other != &backup && other.madeAt / 1000 == backup.madeAt / 1000;
        });
        entries << describeBackup(backup, games, sameSecond);
    }
    return askToPick(parent,
                     QObject::tr("The backups of %1, newest first. Which one do you want to restore?").arg(quoted(path)),
                     entries, QStringLiteral("backups"), QDialogButtonBox::Ok, QObject::tr("&Restore"));
}

// The time is shown to the second here, whether or not other copies share it.
bool askRestoreBackup(QWidget* parent, const QString& path, const tovik::Backup& backup)
{
    return askToGoAhead(parent,
                        QObject::tr("Put the backup of %1 from %2 back into the file?\n\nTovik first keeps a copy "
                                    "of the file as it is now, so that this too can be undone.")
                            .arg(quoted(path), backupTime(backup)),
                        QObject::tr("&Restore"));
}

// A save that was written but not read back to check opens with "The file was saved.", so it is
// not reported as a failure to save.
QString describeFailure(FileCommand command, const tovik::Outcome& result, const ShownField& field,
                        const tovik::WholeGame* game)
{
    if (result.problem == tovik::Problem::SavedNotChecked)
        return QObject::tr("The file was saved.") + QStringLiteral("\n\n") + describeProblem(command, result, field, game)
            + QStringLiteral("\n\n") + QObject::tr("Read it again to see what it holds.");
    const QString action = command == FileCommand::Load   ? QObject::tr("The file was not loaded.")
                         : command == FileCommand::Save ? QObject::tr("The file was not saved.")
                                                        : QObject::tr("The file was not restored.");
    // Another program changed the file's size: "Nothing was changed" would
    // not be true of the file, though Tovik wrote nothing.
    const bool sizeChangedByOther = command == FileCommand::Save && result.problem == tovik::Problem::SizeChanged;
    // A file that may have been written in part comes first; otherwise a save stopped because
    // another program changed the size says Tovik wrote nothing, and every other failure says
    // nothing was changed.
    const QString consequence = result.fileMayHaveChanged
        ? QObject::tr("Part of the file may have been changed; the window still shows the values before the save.")
        : sizeChangedByOther ? QObject::tr("Tovik wrote nothing to it.")
                             : QObject::tr("Nothing was changed.");
    return action + QStringLiteral("\n\n") + describeProblem(command, result, field, game) + QStringLiteral("\n\n")
        + consequence;
}

void showFailure(QWidget* parent, FileCommand command, const tovik::Outcome& result, const ShownField& field,
                 const tovik::WholeGame* game)
{
    // The Critical icon marks only the failures after which the file may have changed; all others
    // show a warning.
    showMessage(parent, describeFailure(command, result, field, game),
                result.fileMayHaveChanged ? QMessageBox::Critical : QMessageBox::Warning);
}

// An empty list of display settings means neither variable was set; otherwise the settings that
// failed are named, escaped and joined by commas, before the command to run the program on a
// virtual display.
QString describeNoDisplay(const QString& program, const QStringList& displaySettings)
{
    const QString problem = displaySettings.isEmpty()
        ? QObject::tr("no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)")
        : QObject::tr("cannot open the display (%1)").arg(printable(displaySettings.join(QStringLiteral(", "))));
    return QObject::tr("%1: %2; start it on a virtual display with: xvfb-run -a %3")
        .arg(QCoreApplication::applicationName(), problem, printable(program));
}
