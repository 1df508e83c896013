// Every sentence the editor shows is worded here, and every message goes
// through here, so all share the title and modality, and all but the
// questions have a single OK button.
#pragma once

#include "game/GameValues.h"
#include "GameFile.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

class QWidget;

namespace tovik {
struct Backup;
struct FormValues;
struct GameNumber;
struct GameSummary;
struct Outcome;
}

inline const QString kApplicationTitle = QStringLiteral("Tovik");

// What the user asked for when a file failed.
enum class FileCommand {
    Load,
    Save,
    Restore, // File > Restore Backup…
};

// A control as the window shows it, for a message about its value.
struct ShownField {
    QString label; // the name beside it, without the colon: "Money", "Bottle 3"
    QString text;  // what it holds
};

// Shows a modal box titled "Tovik" with one OK button and waits until the
// user dismisses it.
void showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon);

// "Loaded." or "Saved!".
void showDone(QWidget* parent, FileCommand command);

// At most this many of another program's changes are named, one a line.
inline constexpr std::size_t kOtherChangesShown = 8;

// Asks whether to save over a file that another program changed since it was
// loaded (a ChangedSinceLoaded result), naming what it changed: `labels`
// holds the label of each of result.inFile->otherChanges, and `window` what the
// window shows. Cancel is the default and Escape gives it; true means save
// anyway.
QString describeOtherChanges(const tovik::Outcome& result, const QStringList& labels,
                             const tovik::FormValues& window);
bool askSaveOverOtherChanges(QWidget* parent, const tovik::Outcome& result, const QStringList& labels,
                             const tovik::FormValues& window);
// The same naming, after the main window's, the values of the whole game that
// it changed (result.inFile->otherGameChanges), as the second window shows them in
// `windowGame`.
QString describeOtherChanges(const tovik::Outcome& result, const QStringList& labels,
                             const tovik::FormValues& window, const tovik::WholeGame& windowGame);
bool askSaveOverOtherChanges(QWidget* parent, const tovik::Outcome& result, const QStringList& labels,
                             const tovik::FormValues& window, const tovik::WholeGame& windowGame);

// A value of the whole game as the second window names it, without access
// key: "Heart containers", "Eastern Palace big key".
QString gameValueLabel(std::size_t row);
// What it holds as a message quotes it: "7.5", "ticked", "Agahnim beaten".
QString shownGameValue(std::size_t row, const tovik::GameValue& value);

// Asks whether to save, without a backup, a file larger than the backups
// keep (a CannotBackUp result with TooLargeToKeep). Cancel is the default and
// Escape gives it; true means save without one.
QString describeTooLargeToKeep(const tovik::Outcome& result);
bool askSaveWithoutBackup(QWidget* parent, const tovik::Outcome& result);

// Asks whether to load a savestate that does not look like a game in play.
// Cancel is the default and Escape gives it; true means load anyway.
bool askLoadNotInPlay(QWidget* parent, const QString& path);

// A saved game as the question of which to load lists it: "File 2 - LINK, 10
// hearts, 1 rupee", without the name when the file-select screen shows none,
// or a state of an archive by its title: "Slot 1 - 10 hearts, 1 rupee".
QString describeGame(const tovik::GameSummary& game);

// Asks which of the saved games in the file at `path` to load; the first is
// preselected, Enter picks, Escape cancels. Returns the chosen game, or
// nothing when the user cancelled.
std::optional<tovik::GameNumber> askWhichGame(QWidget* parent, const QString& path,
                                              const std::vector<tovik::GameSummary>& games);

// A backup as File > Restore Backup… lists it: when it was made, in local
// time and the desktop's format (to the millisecond with `toTheMillisecond`,
// for copies made in one second), its size, and the games it holds:
// "13/12/2026 23:10:05 - 272 KiB - File 1 - LINK, 12 hearts, 731 rupees".
QString describeBackup(const tovik::Backup& backup, const std::vector<tovik::GameSummary>& games = {},
                       bool toTheMillisecond = false);

// That the file at `path` has no backups yet, and where they are kept.
QString describeNoBackups(const QString& path, const QString& folder);

// Asks which of the backups of the file at `path`, newest first, to restore;
// the newest is preselected, Enter picks, Escape cancels. Returns its index.
std::optional<std::size_t> askWhichBackup(QWidget* parent, const QString& path,
                                          const std::vector<tovik::Backup>& backups);

// Asks whether to put `backup` back into the file at `path`. Cancel is the
// default and Escape gives it; true means restore.
bool askRestoreBackup(QWidget* parent, const QString& path, const tovik::Backup& backup);

// What failed, which file or field and why, and whether the file was left as
// it was. `field` is the control that a ValueOutOfRange names: a field of the
// main window, or the second window's for a refusal of the whole game
// (result.gameRefusal); `game` then holds the values the save checked.
QString describeFailure(FileCommand command, const tovik::Outcome& result, const ShownField& field = {},
                        const tovik::WholeGame* game = nullptr);
void showFailure(QWidget* parent, FileCommand command, const tovik::Outcome& result,
                 const ShownField& field = {}, const tovik::WholeGame* game = nullptr);

// The line printed when no display can be opened: `program` as it was
// started, `displaySettings` the display variables that were set
// ("DISPLAY=:1"), none when there were none.
QString describeNoDisplay(const QString& program, const QStringList& displaySettings);
