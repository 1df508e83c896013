#include "Form1.h"

#include "About.h"
#include "BottleList.h"
#include "filesystem/Backups.h"
#include "game/Fields.h"
#include "GameFile.h"
#include "Messages.h"
#include "RecentFiles.h"
#include "PlacesWindow.h"
#include "WholeGameWindow.h"
#include "game/Places.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Finds a control of the form by its object name; a missing one is a fault in
// Form1.ui, so it stops the program at once rather than leave a value unshown.
template <typename Control>
Control* control(const QWidget* form, std::string_view name)
{
    auto* found = form->findChild<Control*>(fromView(name));
    if (!found)
        qFatal("Form1 has no control named %.*s", int(name.size()), name.data());
    return found;
}

// The one local file that a drag carries, in the system's bytes, or nothing.
// Not QUrl::toLocalFile(), which reads the name as UTF-8 and so loses a byte
// that is not.
std::string droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile())
        return {};
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A path as the window shows it: a byte that is not UTF-8 shows as a
// replacement character.
QString shownPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

} // namespace

Form1::Form1(QWidget* parent)
    : QMainWindow(parent)
{
    ui.setupUi(this);
    cboBottle = {ui.cboBottle0, ui.cboBottle1, ui.cboBottle2, ui.cboBottle3};
    for (std::size_t i = 0; i < tovik::kNumberFields.size(); ++i)
        m_textFields[i] = control<QLineEdit>(this, tovik::kNumberFields[i].control);
    for (std::size_t i = 0; i < tovik::kCheckFields.size(); ++i)
        m_checkBoxes[i] = control<QCheckBox>(this, tovik::kCheckFields[i].control);
    ui.mnuSep->setSeparator(true);

    // Fixed size, and of the title-bar buttons only the close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // A file dropped anywhere on the window loads it, even over a text field,
    // which would otherwise take the file's name as text.
    setAcceptDrops(true);
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setAcceptDrops(false);

    connect(ui.MenuFileLoad, &QAction::triggered, this, &Form1::MenuFileLoad_Click);
    connect(ui.mnuSave, &QAction::triggered, this, &Form1::mnuSave_Click);
    connect(ui.mnuRestoreBackup, &QAction::triggered, this, &Form1::mnuRestoreBackup_Click);
    connect(ui.MenuFileExit, &QAction::triggered, this, &Form1::MenuFileExit_Click);
    // Filled each time it opens, so the settings are read only then.
    connect(ui.MenuFileRecent, &QMenu::aboutToShow, this, &Form1::MenuFileRecent_AboutToShow);
    connect(ui.mnuAbout, &QAction::triggered, this, &Form1::mnuAbout_Click);
    connect(ui.mnuWholeGame, &QAction::triggered, this, &Form1::mnuWholeGame_Click);
    connect(ui.mnuPlaces, &QAction::triggered, this, &Form1::mnuPlaces_Click);
    connect(ui.cmdSave, &QPushButton::clicked, this, &Form1::cmdSave_Click);
    // The bomb count is the bomb item itself: typing a count ticks its box.
    for (std::size_t i = 0; i < tovik::kNumberFields.size(); ++i) {
        const tovik::NumberField& count = tovik::kNumberFields[i];
        if (count.writtenOnlyWhen == nullptr)
            continue;
        QCheckBox* box = m_checkBoxes[tovik::gatingBox(count).index];
        connect(m_textFields[i], &QLineEdit::textEdited, box, [&count, box](const QString& text) {
            if (tovik::asksForItsItem(count, text.toStdString()))
                box->setChecked(true);
        });
    }

    ui.cmdSave->setFocus();
}

tovik::FormValues Form1::formValues() const
{
    tovik::FormValues values;
    for (std::size_t i = 0; i < tovik::kNumberFields.size(); ++i)
        values.*tovik::kNumberFields[i].text = m_textFields[i]->text().toStdString();
    for (std::size_t i = 0; i < tovik::kCheckFields.size(); ++i)
        values.*tovik::kCheckFields[i].ticked = m_checkBoxes[i]->isChecked();
    for (std::size_t i = 0; i < cboBottle.size(); ++i)
        values.cboBottle[i] = cboBottle[i]->choice();
    return values;
}

void Form1::setFormValues(const tovik::FormValues& values)
{
    showTexts(values);
    for (std::size_t i = 0; i < tovik::kCheckFields.size(); ++i)
        m_checkBoxes[i]->setChecked(values.*tovik::kCheckFields[i].ticked);
    for (std::size_t i = 0; i < cboBottle.size(); ++i)
        cboBottle[i]->setChoice(values.cboBottle[i]);
}

// Only the texts that differ are set, so a field keeps its cursor.
void Form1::showTexts(const tovik::FormValues& values)
{
    for (std::size_t i = 0; i < tovik::kNumberFields.size(); ++i) {
        const QString text = QString::fromStdString(values.*tovik::kNumberFields[i].text);
        if (m_textFields[i]->text() != text)
            m_textFields[i]->setText(text);
    }
}

void Form1::MenuFileLoad_Click()
{
    if (!CommonDialog1.ShowOpen())
        return; // cancelled: the current file and the values stay
    LoadSavestate(nativePath(CommonDialog1.FileName()));
}

void Form1::cmdSave_Click()
{
    if (m_nativePath.empty())
        return;
    SaveSavestate(m_nativePath);
}

void Form1::mnuSave_Click() { cmdSave_Click(); }

void Form1::mnuRestoreBackup_Click()
{
    if (m_nativePath.empty())
        return;
    const tovik::BackupStore backups(tovik::defaultBackupFolder(), m_backupLimits);
    // A folder that others may write in could hold any copy: none is listed.
    if (tovik::Outcome trusted = backups.check(); !trusted.ok()) {
        trusted.path = m_nativePath;
        showFailure(this, FileCommand::Restore, trusted);
        return;
    }
    const std::vector<tovik::Backup> found = backups.list(m_nativePath);
    if (found.empty()) {
        showMessage(this, describeNoBackups(FilePath, shownPath(backups.folder())), QMessageBox::Information);
        return;
    }
    const std::optional<std::size_t> chosen = askWhichBackup(this, FilePath, found);
    if (!chosen || !askRestoreBackup(this, FilePath, found[*chosen]))
        return;
    const std::string path = m_nativePath; // the load below may fail and keep it, or change it
    if (const tovik::Outcome outcome = tovik::GameFile(path, tovik::systemFileIo(), &backups).restore(found[*chosen].path);
        !outcome.ok()) {
        showFailure(this, FileCommand::Restore, outcome);
        return;
    }
    LoadSavestate(path); // as File > Load of the file: which game, and "Loaded."
}

void Form1::MenuFileExit_Click() { close(); }

void Form1::MenuFileRecent_AboutToShow()
{
    ui.MenuFileRecent->clear();
    const std::vector<std::string> files = recentFiles::list();
    if (files.empty())
        ui.MenuFileRecent->addAction(tr("No recent files"))->setEnabled(false);
    for (std::size_t i = 0; i < files.size(); ++i) {
        // "&1" to "&8" pick an entry by key; a path's own & shows as one.
        QString shown = shownPath(files[i]);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* entry = ui.MenuFileRecent->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        connect(entry, &QAction::triggered, this, [this, path = files[i]] { loadRecent(path); },
                Qt::QueuedConnection); // once the menu has closed
    }
}

void Form1::loadRecent(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error)
        recentFiles::remove(path);
    LoadSavestate(path); // a missing file gets the usual refusal
}

void Form1::mnuAbout_Click() { showMessage(this, aboutText(), QMessageBox::NoIcon); }

void Form1::mnuWholeGame_Click()
{
    if (m_nativePath.empty())
        return;
    builtWholeGameWindow()->show();
    m_wholeGameWindow->raise();
    m_wholeGameWindow->activateWindow();
}

WholeGameWindow* Form1::builtWholeGameWindow()
{
    if (!m_wholeGameWindow) {
        m_wholeGameWindow = new WholeGameWindow(this);
        m_wholeGameWindow->showGame(m_loaded.shownGame);
    }
    return m_wholeGameWindow;
}

void Form1::mnuPlaces_Click()
{
    if (m_nativePath.empty())
        return;
    if (!m_placesWindow) {
        m_placesWindow = new PlacesWindow(this);
        m_placesWindow->setGameSource([this] {
            return m_wholeGameWindow ? m_wholeGameWindow->game() : m_loaded.shownGame;
        });
        m_placesWindow->showGame(m_loaded.shownGame);
        connect(m_placesWindow, &PlacesWindow::heartsToAgree, this, &Form1::makeHeartsAgree);
    }
    m_placesWindow->show();
    m_placesWindow->raise();
    m_placesWindow->activateWindow();
}

void Form1::makeHeartsAgree()
{
    const tovik::WholeGame game = wholeGame();
    const tovik::WholeGame agreed = tovik::withHeartsOfPlaces(game);
    WholeGameWindow* window = builtWholeGameWindow();
    for (const std::size_t row : tovik::differingGameValues(game, agreed))
        window->change(row, agreed[row]);
    m_placesWindow->refresh();
}

tovik::WholeGame Form1::wholeGame() const
{
    tovik::WholeGame game = m_wholeGameWindow ? m_wholeGameWindow->game() : m_loaded.shownGame;
    if (m_placesWindow)
        m_placesWindow->placesInto(game);
    return game;
}

void Form1::loadFile(const std::string& nativePath) { LoadSavestate(nativePath); }

void Form1::closeEvent(QCloseEvent* event) { Form_Unload(event); }

void Form1::Form_Unload(QCloseEvent* event)
{
    event->accept(); // nothing is asked and nothing saved
}

void Form1::LoadSavestate(const std::string& path)
{
    const std::optional<tovik::GameNumber> game = chooseGame(path);
    if (!game)
        return;
    const tovik::GameFile file(path);
    tovik::FormValues values;
    tovik::LoadedGame loaded;
    tovik::Outcome outcome = file.loadGame(*game, values, loaded);
    if (outcome.problem == tovik::Problem::NotInPlay) {
        if (!askLoadNotInPlay(this, shownPath(path)))
            return;
        outcome = file.loadGame(*game, values, loaded, tovik::IfNotInPlay::LoadAnyway);
    }
    if (!outcome.ok()) {
        showFailure(this, FileCommand::Load, outcome);
        return;
    }
    setFormValues(values);
    FilePath = shownPath(path);
    m_nativePath = path;
    m_loaded = loaded;
    ui.mnuRestoreBackup->setEnabled(true);
    recentFiles::add(path);
    if (m_wholeGameWindow)
        m_wholeGameWindow->showGame(loaded.shownGame);
    if (m_placesWindow)
        m_placesWindow->showGame(loaded.shownGame);
    ui.mnuWholeGame->setEnabled(true);
    ui.mnuPlaces->setEnabled(true);
    showDone(this, FileCommand::Load);
}

std::optional<tovik::GameNumber> Form1::chooseGame(const std::string& path)
{
    std::vector<tovik::GameSummary> games;
    if (const tovik::Outcome outcome = tovik::GameFile(path).listGames(games); !outcome.ok()) {
        showFailure(this, FileCommand::Load, outcome);
        return std::nullopt;
    }
    if (games.size() == 1)
        return games.front().number;
    return askWhichGame(this, shownPath(path), games);
}

void Form1::SaveSavestate(const std::string& path)
{
    // The first save after each load keeps a copy of the file as it was.
    const tovik::BackupStore backups(tovik::defaultBackupFolder(), m_backupLimits);
    const tovik::GameFile file(path, tovik::systemFileIo(), &backups);
    tovik::FormValues values = formValues();
    tovik::WholeGame game = wholeGame();
    tovik::IfChangedSinceLoaded ifChanged = tovik::IfChangedSinceLoaded::Refuse;
    tovik::Outcome outcome = file.saveGame(values, game, m_loaded, ifChanged);
    if (outcome.problem == tovik::Problem::ChangedSinceLoaded) {
        QStringList labels;
        for (const tovik::FieldRef& field : outcome.changesInFile().otherChanges)
            labels << labelOf(field);
        if (!askSaveOverOtherChanges(this, outcome, labels, values, game))
            return;
        ifChanged = tovik::IfChangedSinceLoaded::SaveAnyway;
        outcome = file.saveGame(values, game, m_loaded, ifChanged);
    }
    // A file larger than the backups keep is saved without a copy only when
    // the user says so.
    if (outcome.problem == tovik::Problem::CannotBackUp
        && outcome.backupTrouble == tovik::BackupTrouble::TooLargeToKeep) {
        if (!askSaveWithoutBackup(this, outcome))
            return;
        outcome = tovik::GameFile(path).saveGame(values, game, m_loaded, ifChanged);
    }
    if (!outcome.ok()) {
        if (outcome.gameRefusal) {
            refuseGameValue(outcome, game);
            return;
        }
        showFailure(this, FileCommand::Save, outcome, outcome.field ? shownField(*outcome.field) : ShownField{});
        if (QWidget* refused = outcome.field ? widgetOf(*outcome.field) : nullptr) {
            refused->setFocus();
            if (auto* edit = qobject_cast<QLineEdit*>(refused))
                edit->selectAll();
            else if (auto* list = qobject_cast<QComboBox*>(refused))
                list->lineEdit()->selectAll();
        }
        return;
    }
    // What was saved: the limited fields held, and after Save Anyway the
    // other program's values that the user had not changed, in both windows.
    setFormValues(values);
    if (m_wholeGameWindow)
        m_wholeGameWindow->showGame(game);
    if (m_placesWindow)
        m_placesWindow->showGame(game);
    showDone(this, FileCommand::Save);
}

// A value of the second window refused: named as it shows it, and there
// with the focus, the window opened if it was not.
void Form1::refuseGameValue(const tovik::Outcome& outcome, const tovik::WholeGame& game)
{
    const std::size_t row = outcome.gameRefusal->row;
    if (tovik::kGameValueRows[row].place) {
        // A place: in the window of places.
        showFailure(this, FileCommand::Save, outcome, ShownField{gameValueLabel(row), shownGameValue(row, game[row])},
                    &game);
        mnuPlaces_Click();
        m_placesWindow->reveal(row);
        m_placesWindow->box(row)->setFocus();
        return;
    }
    const ShownField shown = m_wholeGameWindow
        ? ShownField{gameValueLabel(row), m_wholeGameWindow->shownText(row)}
        : ShownField{gameValueLabel(row), shownGameValue(row, game[row])};
    showFailure(this, FileCommand::Save, outcome, shown, &game);
    mnuWholeGame_Click();
    QWidget* refused = m_wholeGameWindow->control(row);
    refused->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(refused))
        edit->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(refused))
        spin->selectAll();
}

QWidget* Form1::widgetOf(tovik::FieldRef field) const
{
    switch (field.kind) {
    case tovik::FieldRef::Kind::Number:
        return m_textFields[field.index];
    case tovik::FieldRef::Kind::Check:
        return m_checkBoxes[field.index];
    case tovik::FieldRef::Kind::Bottle:
        return cboBottle[field.index];
    }
    return nullptr;
}

// The name the user reads beside a control, without its colon: the label
// of a text field, the caption of a box. The bottle lists' labels are only
// their numbers, and two boxes have no caption: their accessible names say
// what they are.
QString Form1::labelOf(const QWidget* widget) const
{
    QString label = widget->accessibleName();
    if (label.isEmpty()) {
        for (const QLabel* candidate : findChildren<QLabel*>()) {
            if (candidate->buddy() == widget)
                label = candidate->text();
        }
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(widget); box && label.isEmpty())
        label = box->text();
    label.remove(QLatin1Char('&'));
    if (label.endsWith(QLatin1Char(':')))
        label.chop(1);
    return label;
}

QString Form1::labelOf(tovik::FieldRef field) const { return labelOf(widgetOf(field)); }

ShownField Form1::shownField(tovik::FieldRef field) const
{
    const QWidget* widget = widgetOf(field);
    const QString label = labelOf(widget);
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return {label, edit->text()};
    if (const auto* list = qobject_cast<const QComboBox*>(widget))
        return {label, list->currentText()};
    return {label, {}};
}

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFile(event->mimeData()).empty())
        event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event)
{
    const std::string path = droppedFile(event->mimeData());
    if (path.empty())
        return;
    event->acceptProposedAction();
    // Load once the drop has finished, so the drag's source is not kept
    // waiting behind the message box.
    QMetaObject::invokeMethod(this, [this, path] { LoadSavestate(path); }, Qt::QueuedConnection);
}
