// The editor's main window: every editable value of a game, from a savestate or
// a battery save, in a control of its own, the Save button, and the File,
// Game and Help menus. Game > Whole Game opens the rest of the game in a
// second window, and Game > Places the world's places in a third; this
// window's Save writes the changes of all three.
#pragma once

#include "CommonDialog.h"
#include "game/FieldTable.h"
#include "game/FormValues.h"
#include "GameFile.h"
#include "Messages.h"
#include "ui_Form1.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>

class BottleList;
class PlacesWindow;
class WholeGameWindow;
class QCheckBox;
class QLineEdit;

// Form1.ui places every control at its size in twips divided by this, rounded:
// 1.25 times the usual 15 twips per pixel, so that the captions fit in the font
// the form uses (DejaVu Sans 8 pt), which is wider than the one it was drawn for.
inline constexpr int kTwipsPerPixel = 12;

class Form1 final : public QMainWindow {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);

    // The values the controls show, and showing values in every control.
    tovik::FormValues formValues() const;
    void setFormValues(const tovik::FormValues& values);

    // The path of the current file, as the window shows it; empty until a
    // load succeeds.
    QString filePath() const { return FilePath; }
    // The same path as the system names it, in bytes that need not be UTF-8.
    const std::string& nativeFilePath() const { return m_nativePath; }

    // The second window, once Game > Whole Game has opened it.
    WholeGameWindow* wholeGameWindow() const { return m_wholeGameWindow; }
    // The window of places, once Game > Places has opened it.
    PlacesWindow* placesWindow() const { return m_placesWindow; }

    // A control, as the window shows it: its label and what it holds.
    ShownField shownField(tovik::FieldRef field) const;

    // Loads the file at `nativePath` (the system's bytes) as File > Load does
    // once its dialog has named a file, with the same messages and refusals
    // (for a file named at start).
    void loadFile(const std::string& nativePath);

    // How much the backups keep, in the user's data folder (tests keep little).
    void setBackupLimits(const tovik::BackupLimits& limits) { m_backupLimits = limits; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void MenuFileLoad_Click();
    void cmdSave_Click();
    void mnuSave_Click();
    void mnuRestoreBackup_Click();
    void MenuFileExit_Click();
    void MenuFileRecent_AboutToShow();
    void mnuAbout_Click();
    void mnuWholeGame_Click();
    void mnuPlaces_Click();

private:
    void Form_Unload(QCloseEvent* event);
    // Paths are the system's bytes, which a QString may not hold.
    void LoadSavestate(const std::string& path);
    // The game to load from the file at `path`: its only one, or the one the
    // user picks; nothing when the file is refused or the user cancels.
    std::optional<tovik::GameNumber> chooseGame(const std::string& path);
    // Loads a file picked from File > Open Recent; one that is gone leaves
    // the list.
    void loadRecent(const std::string& path);
    void SaveSavestate(const std::string& path);
    void refuseGameValue(const tovik::Outcome& outcome, const tovik::WholeGame& game);
    void showTexts(const tovik::FormValues& values);
    QWidget* widgetOf(tovik::FieldRef field) const;
    QString labelOf(const QWidget* control) const;
    QString labelOf(tovik::FieldRef field) const;
    // The whole game as the second window and the window of places hold it,
    // or as loaded where they were never opened.
    tovik::WholeGame wholeGame() const;
    // The second window, built (not shown) if it was not yet.
    WholeGameWindow* builtWholeGameWindow();
    // The notice's action of the window of places: the hearts, in the second
    // window, as the places taken make them.
    void makeHeartsAgree();

    std::array<QLineEdit*, tovik::kNumberFields.size()> m_textFields;
    std::array<QCheckBox*, tovik::kCheckFields.size()> m_checkBoxes;
    std::array<BottleList*, tovik::kBottleCount> cboBottle; // cboBottle(0) to cboBottle(3)

    Ui::Form1 ui;
    CommonDialog CommonDialog1{this};
    QString FilePath;
    std::string m_nativePath; // FilePath as the system names it
    tovik::LoadedGame m_loaded; // what the last load or save saw of FilePath
    WholeGameWindow* m_wholeGameWindow = nullptr; // built when first opened
    tovik::BackupLimits m_backupLimits;
    PlacesWindow* m_placesWindow = nullptr;       // built when first opened
};
