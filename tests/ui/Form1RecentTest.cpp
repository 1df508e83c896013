// The daily conveniences of the real window: the File menu's shortcut keys,
// File > Open Recent, and the Load dialog's folder and sidebar. Every test
// has settings and a home folder of its own in a temporary folder, so no
// user's settings or emulators count.
#include "Fixture.h"
#include "Form1.h"
#include "ModalAnswerer.h"
#include "RecentFiles.h"
#include "TestSetUp.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Drives the File menu, its Open Recent submenu and the Load dialog through keys on a shown Form1,
// with a ModalAnswerer queued with one handler per modal window the test expects. init points HOME
// and QSettings at a fresh temporary folder before the form is shown, so the recent list starts
// empty and emulator folders exist only when a test creates them. load() puts files on the recent
// list, and writeState() writes small savestates whose arrows value each test can read back from
// the window or the file. cleanup fails the test if a modal window came unexpectedly or a queued
// answer went unused.
QByteArray savestateWithArrows(int arrows) { return savestateWithFields({{65419, std::uint8_t(arrows)}}); }

// A menu's entries as it shows them: each text and, after a tab, its
// shortcut key.
QStringList shownEntries(const QMenu* menu)
{
    // A disabled entry is put in parentheses, and a separator, which has no text, shows as an
    // empty string. PortableText gives names such as "Ctrl+O" on every platform.
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        QString entry = action->text();
        if (!action->shortcut().isEmpty())
            entry += QLatin1Char('\t') + action->shortcut().toString(QKeySequence::PortableText);
        entries.append(action->isEnabled() ? entry : QLatin1Char('(') + entry + QLatin1Char(')'));
    }
    return entries;
}

} // namespace

class Form1RecentTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpTestApplication(); }
    void init();
    void cleanup();

    void menusShowTheirShortcutKeys();
    void shortcutKeysDoTheirCommands();
    void openRecentListsTheLastEightNewestFirst();
    void openRecentLoadsThePickedFile();
    void missingRecentFileIsRemovedWithTheRefusal();
    void recentFilesKeepNamesThatAreNotUtf8();
    void loadDialogOpensInTheLastFilesFolder();
    void loadDialogListsTheEmulatorsFoldersThatExist();
    void loadDialogListsAresSaveFolderWhenItsSettingsSetOne_data();
    void loadDialogListsAresSaveFolderWhenItsSettingsSetOne();

private:
    void backToWindow();
    // Opens File > Open Recent by its access keys, and returns it.
    QMenu* openRecentMenu();
    QString writeState(const QString& name, int arrows);
    // Loads `path` as a file named at start would be, answering "Loaded.".
    void load(const QString& path);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ModalAnswerer> m_answerer;
    std::unique_ptr<Form1> m_form;
};

void Form1RecentTest::init()
{
    // Created first, so that HOME and the settings path point into it before the form reads any
    // settings.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // Tovik's and the file dialog's settings, and the emulators' folders.
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("home/.config")));
    qputenv("HOME", QFile::encodeName(m_folder->filePath(QStringLiteral("home"))));
    // With XDG_CONFIG_HOME unset, configuration falls back to HOME/.config, the folder made above.
    qunsetenv("XDG_CONFIG_HOME");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder->filePath(QStringLiteral("home/.config")));
    // Created before the form, so it is already in place for any modal window the form opens.
    m_answerer = std::make_unique<ModalAnswerer>();
    m_form = showForm();
    QVERIFY(m_form);
}

void Form1RecentTest::cleanup()
{
    QCOMPARE(m_answerer->unexpected(), 0);
    QVERIFY(m_answerer->allAnswered());
    // Destroyed in the reverse of the order of creation, with the form going before the answerer
    // and the folder.
    m_form.reset();
    m_answerer.reset();
    m_folder.reset();
}

void Form1RecentTest::backToWindow()
{
    // Menus and dialogs take the activation, so the form is made active again before keys are sent
    // to it.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

QMenu* Form1RecentTest::openRecentMenu()
{
    backToWindow();
    QTest::keyClick(m_form.get(), Qt::Key_F, Qt::AltModifier);
    // Returns null on timeout, so the caller's QVERIFY fails instead of keys going to the wrong
    // window.
    if (!QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }))
        return nullptr;
    // R is the access key of "Open &Recent".
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_R);
    auto* recent = m_form->findChild<QMenu*>(QStringLiteral("MenuFileRecent"));
    if (!QTest::qWaitFor([recent] { return QApplication::activePopupWidget() == recent; }))
        return nullptr;
    return recent;
}

QString Form1RecentTest::writeState(const QString& name, int arrows)
{
    const QString path = m_folder->filePath(name);
    // An empty path, returned when the write fails, makes a later load or comparison fail.
    return writeFile(path, savestateWithArrows(arrows)) ? path : QString();
}

void Form1RecentTest::load(const QString& path)
{
    m_answerer->then(ModalAnswerer::pressOk());
    // The path is passed as the file system's encoded bytes.
    m_form->loadFile(QFile::encodeName(path).toStdString());
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Loaded."));
}

void Form1RecentTest::menusShowTheirShortcutKeys()
{
    auto* file = m_form->findChild<QMenu*>(QStringLiteral("MenuFile"));
    QVERIFY(file);
    // Restore Backup is disabled at start, and the separator shows as an empty string.
    QCOMPARE(shownEntries(file), (QStringList{QStringLiteral("&Load\tCtrl+O"), QStringLiteral("Open &Recent"),
                                              QStringLiteral("&Save\tCtrl+S"),
                                              QStringLiteral("(Restore &Backup\u2026)"), QString(),
                                              QStringLiteral("E&xit\tCtrl+Q")}));
    auto* help = m_form->findChild<QMenu*>(QStringLiteral("mnuHelp"));
    QCOMPARE(shownEntries(help), QStringList{QStringLiteral("&About")});
}

void Form1RecentTest::shortcutKeysDoTheirCommands()
{
    const QString path = writeState(QStringLiteral("link.zst"), 30);
    // Ctrl+O: File > Load.
    m_answerer->then(ModalAnswerer::chooseFile(path));
    m_answerer->then(ModalAnswerer::pressOk());
    backToWindow();
    QTest::keyClick(m_form.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(m_form->filePath(), path);

    // Ctrl+S: Save, from a text field too.
    backToWindow();
    auto* arrows = m_form->findChild<QLineEdit*>(QStringLiteral("txtArrows"));
    arrows->setFocus();
    // Ctrl+A selects the field's text so that "45" replaces it. Ctrl+S must still reach Save while
    // the text field has the focus.
    QTest::keyClick(arrows, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(arrows, QStringLiteral("45"));
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::keyClick(arrows, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    // The saved file must be exactly the savestate with only its arrows changed to 45.
    QCOMPARE(readFile(path), savestateWithArrows(45));

    // Ctrl+Q: File > Exit, without a question.
    backToWindow();
    QTest::keyClick(m_form.get(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!m_form->isVisible());
    // Only "Loaded." and "Saved!" were shown, so Exit asked nothing.
    QCOMPARE(m_answerer->messages().size(), 2);
}

void Form1RecentTest::openRecentListsTheLastEightNewestFirst()
{
    QMenu* recent = openRecentMenu();
    QVERIFY(recent);
    // With nothing loaded, the only entry is a disabled placeholder.
    QCOMPARE(shownEntries(recent), QStringList{QStringLiteral("(No recent files)")});
    // The first Escape closes the submenu, and the second closes the File menu.
    QTest::keyClick(recent, Qt::Key_Escape);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);

    // Nine files, the first loaded twice: once again it is the newest, and
    // the second, now the oldest of nine, has left the list.
    QStringList paths;
    for (int i = 1; i <= 9; ++i)
        paths.append(writeState(QStringLiteral("state %1 & more.zst").arg(i), i));
    for (const QString& path : paths)
        load(path);
    load(paths[0]);

    recent = openRecentMenu();
    QVERIFY(recent);
    QStringList expected;
    // Each entry takes &1 to &8 as its access key. The list holds eight, so paths[1], the oldest
    // once paths[0] was loaded again, has dropped out.
    const QList<int> newestFirst{0, 8, 7, 6, 5, 4, 3, 2};
    for (int i = 0; i < newestFirst.size(); ++i)
        expected.append(QStringLiteral("&%1 %2").arg(i + 1).arg(QString(paths[newestFirst[i]]).replace(QStringLiteral("&"), QStringLiteral("&&"))));
    QCOMPARE(shownEntries(recent), expected);
    QTest::keyClick(recent, Qt::Key_Escape);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);

    // Kept for the next start.
    m_form.reset();
    // A new form reads the list from the settings kept in the test's folder.
    m_form = showForm();
    QVERIFY(m_form);
    recent = openRecentMenu();
    QVERIFY(recent);
    QCOMPARE(shownEntries(recent), expected);
    QTest::keyClick(recent, Qt::Key_Escape);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
}

void Form1RecentTest::openRecentLoadsThePickedFile()
{
    const QString first = writeState(QStringLiteral("first.zst"), 11);
    const QString second = writeState(QStringLiteral("second.zst"), 22);
    load(first);
    load(second);

    QMenu* recent = openRecentMenu();
    QVERIFY(recent);
    m_answerer->then(ModalAnswerer::pressOk());
    // Key 2 picks the second newest entry, first.zst, because second.zst was loaded last.
    QTest::keyClick(recent, Qt::Key_2);
    // Waits, since the load may finish only after the key click has returned.
    QTRY_COMPARE(m_form->filePath(), first);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Loaded."));
    QCOMPARE(m_form->findChild<QLineEdit*>(QStringLiteral("txtArrows"))->text(), QStringLiteral("11"));
    // Loading it again made it the newest.
    QCOMPARE(recentFiles::list(), (std::vector<std::string>{first.toStdString(), second.toStdString()}));
}

void Form1RecentTest::missingRecentFileIsRemovedWithTheRefusal()
{
    const QString kept = writeState(QStringLiteral("kept.zst"), 11);
    const QString gone = writeState(QStringLiteral("gone.zst"), 22);
    load(kept);
    load(gone);
    QVERIFY(QFile::remove(gone));

    QMenu* recent = openRecentMenu();
    QVERIFY(recent);
    m_answerer->then(ModalAnswerer::pressOk());
    // Key 1 picks gone.zst, the newest entry, which no longer exists.
    QTest::keyClick(recent, Qt::Key_1);
    // Two "Loaded." messages come first, then the refusal.
    QTRY_COMPARE(m_answerer->messages().size(), 3);
    QCOMPARE(m_answerer->messages().last().text,
             QStringLiteral("The file was not loaded.\n\nCannot open \"%1\": No such file or directory.\n\nNothing was "
                            "changed.").arg(gone));
    QCOMPARE(m_form->filePath(), gone); // the last file that loaded stays
    // The missing file is taken off the list, and the other one stays.
    QCOMPARE(recentFiles::list(), std::vector<std::string>{kept.toStdString()});
}

void Form1RecentTest::recentFilesKeepNamesThatAreNotUtf8()
{
    // Byte \xe9 standing alone is not valid UTF-8, so the name must be kept as raw bytes to come
    // back equal.
    const std::string latin1 = QFile::encodeName(m_folder->path()).toStdString() + "/caf\xe9 100%.zst";
    recentFiles::add(latin1);
    recentFiles::add("/b");
    // The newest entry comes first.
    QCOMPARE(recentFiles::list(), (std::vector<std::string>{"/b", latin1}));
    recentFiles::remove("/b");
    QCOMPARE(recentFiles::list(), std::vector<std::string>{latin1});
}

void Form1RecentTest::loadDialogOpensInTheLastFilesFolder()
{
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("deep/er")));
    const QString path = writeState(QStringLiteral("deep/er/link.zst"), 30);
    load(path);

    QString shownFolder;
    m_answerer->then([&shownFolder](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        QVERIFY2(dialog, "expected the file dialog");
        shownFolder = dialog->directory().absolutePath();
        QTest::keyClick(window, Qt::Key_Escape);
    });
    backToWindow();
    QTest::keyClick(m_form.get(), Qt::Key_O, Qt::ControlModifier);
    // The dialog opens in the folder of the file loaded last, not in the test's folder.
    QCOMPARE(shownFolder, m_folder->filePath(QStringLiteral("deep/er")));
}

void Form1RecentTest::loadDialogListsTheEmulatorsFoldersThatExist()
{
    const QDir home(m_folder->filePath(QStringLiteral("home")));
    const QStringList existing{QStringLiteral(".config/retroarch/states"), QStringLiteral(".config/Mesen2/SaveStates"),
                               QStringLiteral(".mednafen/mcs"), QStringLiteral(".mednafen/sav")};
    for (const QString& folder : existing)
        QVERIFY(home.mkpath(folder));
    QVERIFY(home.mkpath(QStringLiteral(".config/retroarch"))); // but not its saves/

    QList<QUrl> sidebar;
    const auto openAndLook = [this, &sidebar] {
        m_answerer->then([&sidebar](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            QVERIFY2(dialog, "expected the file dialog");
            sidebar = dialog->sidebarUrls();
            QTest::keyClick(window, Qt::Key_Escape);
        });
        backToWindow();
        QTest::keyClick(m_form.get(), Qt::Key_O, Qt::ControlModifier);
        QVERIFY(m_answerer->allAnswered());
    };
    openAndLook();
    QList<QUrl> emulators;
    for (const QUrl& url : sidebar) {
        // Only folders under the test's home count, since the dialog may also list others.
        if (url.toLocalFile().startsWith(home.path() + QLatin1Char('/')))
            emulators.append(url);
    }
    QList<QUrl> expected;
    for (const QString& folder : existing)
        expected.append(QUrl::fromLocalFile(home.filePath(folder)));
    // Only the folders that exist are listed, in the order of `existing`.
    QCOMPARE(emulators, expected);

    // Once each, however often the dialog opens.
    openAndLook();
    // Opening the dialog again must not add the folders a second time.
    for (const QUrl& url : expected)
        QCOMPARE(sidebar.count(url), 1);
}

// Only a Saves key directly under Paths that has a value counts, with or without a trailing slash.
// A bare Saves, a Saves under another node, or one a level deeper lists nothing.
void Form1RecentTest::loadDialogListsAresSaveFolderWhenItsSettingsSetOne_data()
{
    QTest::addColumn<QByteArray>("paths"); // the Paths node of ares's settings, as ares writes it
    QTest::addColumn<bool>("listed");

    QTest::newRow("Saves set") << QByteArray("Paths\n  Home\n  Saves: SAVES/\n  Screenshots\n") << true;
    QTest::newRow("Saves set, without the slash") << QByteArray("Paths\n  Saves: SAVES\n") << true;
    QTest::newRow("Saves not set") << QByteArray("Paths\n  Home\n  Saves\n  Screenshots\n") << false;
    QTest::newRow("a Saves of another node") << QByteArray("Other\n  Saves: SAVES/\nPaths\n  Saves\n") << false;
    QTest::newRow("a Saves deeper down") << QByteArray("Paths\n  SuperFamicom\n    Saves: SAVES/\n") << false;
}

void Form1RecentTest::loadDialogListsAresSaveFolderWhenItsSettingsSetOne()
{
    QFETCH(QByteArray, paths);
    QFETCH(bool, listed);

    // ares's settings are in its data folder, under XDG_DATA_HOME: this
    // test's own, for this test only.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // The guard restores the old value when the test returns, including an early return on a
    // failed check.
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataHome); });
    const QDir folder(m_folder->path());
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    QVERIFY(folder.mkpath(QStringLiteral("data/ares")));
    const QString saves = folder.filePath(QStringLiteral("ares saves"));
    // The listed folder is the Super Famicom one inside the saves folder, so it is created here.
    QVERIFY(folder.mkpath(QStringLiteral("ares saves/Super Famicom")));
    QFile settings(folder.filePath(QStringLiteral("data/ares/settings.bml")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    // SAVES in each row is replaced by the real saves folder. The nodes before and after the row
    // check that only the Paths node is read.
    settings.write("Video\n  Driver: OpenGL 3.2\n" + paths.replace("SAVES", QFile::encodeName(saves))
                   + "Recent\n  Game-1\n");
    settings.close();

    QList<QUrl> sidebar;
    m_answerer->then([&sidebar](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        QVERIFY2(dialog, "expected the file dialog");
        sidebar = dialog->sidebarUrls();
        QTest::keyClick(window, Qt::Key_Escape);
    });
    backToWindow();
    QTest::keyClick(m_form.get(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(m_answerer->allAnswered());
    const QUrl aresFolder = QUrl::fromLocalFile(saves + QStringLiteral("/Super Famicom"));
    // The folder is listed once when Saves is set and not at all otherwise, and the saves folder
    // itself is never listed.
    QCOMPARE(sidebar.count(aresFolder), listed ? 1 : 0);
    QVERIFY(!sidebar.contains(QUrl::fromLocalFile(saves)));
}

QTEST_MAIN(Form1RecentTest)
#include "Form1RecentTest.moc"
