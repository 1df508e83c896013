// File > Restore Backup… of the real window, driven by key presses: the
// copies that saves keep, listed newest first with their dates and sizes,
// one put back after a question and the window reloaded as File > Load
// would; and the word for a file without any. Every test keeps its
// backups in a temporary folder of its own, in UTC and British English, so
// that the dates it reads are known.
#include "filesystem/Backups.h"
#include "Fixture.h"
#include "Form1.h"
#include "Messages.h"
#include "ModalAnswerer.h"
#include "TestSetUp.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

namespace {

// A savestate whose only nonzero field byte is at position 65419, which the window shows in
// txtArrows. Values above 255 wrap in the cast.
QByteArray savestateWithArrows(int arrows) { return savestateWithFields({{65419, std::uint8_t(arrows)}}); }

// The core takes paths as bytes in the local file-name encoding, as QFile::encodeName gives them.
std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

} // namespace

// Each test gets a fresh temporary folder, a new answerer for modal dialogs and a new window, all
// torn down again in cleanup().
class Form1BackupTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuEntryIsEnabledOnceAFileIsLoaded();
    void backupsAreListedWithTheirDatesAndSizes_data();
    void backupsAreListedWithTheirDatesAndSizes();
    void backupsAreListedWithWhatTheyHold();
    void restorePutsABackupBackAndReloads();
    void restoreOfABatterySaveAsksWhichGameAgain();
    void fileWithoutBackupsSaysWhereTheyAreKept();
    void fileTooLargeForTheBackupsIsSavedWithoutOneOnlyWhenTheUserSays();

private:
    // Opens File > Restore Backup… by its access keys.
    void restoreBackupByKeys();
    // Loads the file as File > Load would, answering the "Loaded." message with OK; fails unless
    // that message was the last one seen.
    void load(const QString& path);
    // Types `arrows` into Arrows and presses Ctrl+S, answering "Saved!".
    void saveArrows(int arrows);
    // The backups the core keeps for the file, newest first, read from the folder that
    // XDG_DATA_HOME points to.
    std::vector<tovik::Backup> backups(const QString& path) const;

    // Destroyed last in cleanup(), which removes the folder and every file and backup a test left
    // in it.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ModalAnswerer> m_answerer;
    std::unique_ptr<Form1> m_form;
};

// TZ=UTC with tzset() makes C time conversion use UTC, and the British English locale gives
// day/month/year dates, so the expected date strings are fixed.
void Form1BackupTest::initTestCase()
{
    setUpTestApplication();
    qputenv("TZ", "UTC");
    ::tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

// XDG_DATA_HOME points into this test's own folder, so the backups go there
// ("data/tovik/backups"), never into the user's. The answerer exists before the window is shown.
void Form1BackupTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder->filePath(QStringLiteral("data"))));
    m_answerer = std::make_unique<ModalAnswerer>();
    m_form = showForm();
    QVERIFY(m_form);
}

// Fails if a dialog appeared that no queued answer expected, or if a queued answer was never used.
// Then frees the window, the answerer and the folder, in that order.
void Form1BackupTest::cleanup()
{
    QCOMPARE(m_answerer->unexpected(), 0);
    QVERIFY(m_answerer->allAnswered());
    m_form.reset();
    m_answerer.reset();
    m_folder.reset();
}

// Alt+F opens the File menu, and B is Restore Backup's access key. When the entry is disabled, the
// menu stays open, which is why the first test presses Escape on it.
void Form1BackupTest::restoreBackupByKeys()
{
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QTest::keyClick(m_form.get(), Qt::Key_F, Qt::AltModifier);
    QVERIFY(QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_B);
}

void Form1BackupTest::load(const QString& path)
{
    m_answerer->then(ModalAnswerer::pressOk());
    m_form->loadFile(native(path));
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Loaded."));
}

// Ctrl+A selects the field's text so that the typed digits replace it, and the OK for "Saved!" is
// queued before Ctrl+S shows it.
void Form1BackupTest::saveArrows(int arrows)
{
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    auto* field = m_form->findChild<QLineEdit*>(QStringLiteral("txtArrows"));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QString::number(arrows));
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
}

std::vector<tovik::Backup> Form1BackupTest::backups(const QString& path) const
{
    return tovik::BackupStore(tovik::defaultBackupFolder()).list(native(path));
}

// The entry is disabled until a file is loaded, and its access key then opens no dialog.
void Form1BackupTest::menuEntryIsEnabledOnceAFileIsLoaded()
{
    auto* entry = m_form->findChild<QAction*>(QStringLiteral("mnuRestoreBackup"));
    QVERIFY(entry);
    QVERIFY(!entry->isEnabled());
    // Its keys do nothing then.
    restoreBackupByKeys();
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QVERIFY(m_answerer->messages().isEmpty());

    const QString path = m_folder->filePath(QStringLiteral("link.zst"));
    QVERIFY(writeFile(path, savestateWithArrows(30)));
    load(path);
    QVERIFY(entry->isEnabled());
}

// madeAt is in milliseconds since the epoch. Sizes: 278528 / 1024 = 272 KiB, 8192 is 8 KiB,
// 1572864 is 1.5 MiB, and sizes under 1 KiB stay in bytes. Milliseconds are not shown here.
void Form1BackupTest::backupsAreListedWithTheirDatesAndSizes_data()
{
    QTest::addColumn<qint64>("madeAt");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QString>("shown");
    // 2026-12-13 23:10:05.250 UTC
    QTest::newRow("a savestate") << qint64(1797203405250) << quint64(278528) << QStringLiteral("13/12/2026 23:10:05 - 272 KiB");
    QTest::newRow("a battery save") << qint64(1797203405250) << quint64(8192) << QStringLiteral("13/12/2026 23:10:05 - 8 KiB");
    QTest::newRow("a large state") << qint64(1797203405250) << quint64(3 * 1024 * 1024 / 2) << QStringLiteral("13/12/2026 23:10:05 - 1.5 MiB");
    QTest::newRow("a morning in 2027") << qint64(1799999999000) << quint64(500) << QStringLiteral("15/01/2027 07:59:59 - 500 bytes");
}

// What a backup holds, and to the millisecond when copies share a second.
void Form1BackupTest::backupsAreListedWithWhatTheyHold()
{
    // The expected text shows maxLife 96 as 12 hearts and 24 as 3; money 1 gives "1 rupee" in the
    // singular; an empty name is left out. Games are joined by "; ", and passing true appends the
    // milliseconds, ".250".
    const tovik::Backup backup{"/data/tovik/backups/x", 1797203405250, 8192};
    const std::vector<tovik::GameSummary> games{{tovik::GameNumber{1}, 731, 96, "LINK"},
                                                {tovik::GameNumber{3}, 1, 24, ""}};
    QCOMPARE(describeBackup(backup, games),
             QStringLiteral("13/12/2026 23:10:05 - 8 KiB - File 1 - LINK, 12 hearts, 731 rupees; File 3 - 3 hearts, 1 rupee"));
    QCOMPARE(describeBackup(backup, {games.front()}, true),
             QStringLiteral("13/12/2026 23:10:05.250 - 8 KiB - File 1 - LINK, 12 hearts, 731 rupees"));
}

void Form1BackupTest::backupsAreListedWithTheirDatesAndSizes()
{
    QFETCH(qint64, madeAt);
    QFETCH(quint64, size);
    QFETCH(QString, shown);
    QCOMPARE(describeBackup(tovik::Backup{"/data/tovik/backups/x", madeAt, size}), shown);
}

// Only the first save after each load keeps a copy, so two loads and three saves leave exactly two
// backups, newest (46) first.
void Form1BackupTest::restorePutsABackupBackAndReloads()
{
    const QString path = m_folder->filePath(QStringLiteral("link.zst"));
    QVERIFY(writeFile(path, savestateWithArrows(30)));
    load(path);
    saveArrows(45); // keeps the file with 30 arrows
    saveArrows(46); // keeps nothing: not the first save after the load
    load(path);
    saveArrows(50); // keeps the file with 46
    const std::vector<tovik::Backup> kept = backups(path);
    QCOMPARE(kept.size(), std::size_t(2));
    QCOMPARE(readFile(QString::fromStdString(kept[0].path)), savestateWithArrows(46));
    QCOMPARE(readFile(QString::fromStdString(kept[1].path)), savestateWithArrows(30));

    // Cancelled at the question: nothing changes.
    QStringList listed;
    // The first dialog is the backup list. The answer records each entry, then Down and Return
    // pick the second, the older one.
    m_answerer->then([&listed](QWidget* window) {
        auto* list = window->findChild<QListWidget*>(QStringLiteral("backups"));
        QVERIFY(list);
        for (int i = 0; i < list->count(); ++i)
            listed << list->item(i)->text();
        ModalAnswerer::pressKeysInFocus({Qt::Key_Down, Qt::Key_Return})(window);
    });
    // Escape answers the question that follows, which must leave the file as it was.
    m_answerer->then(ModalAnswerer::pressKey(Qt::Key_Escape));
    restoreBackupByKeys();
    // Each with what it holds, and never two alike, though made in one second.
    QCOMPARE(listed.size(), 2);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // The savestates made here hold only arrows, so each entry is expected with one game of 0
        // hearts and 0 rupees, and with milliseconds when both copies share a second.
        const bool sameSecond = kept[0].madeAt / 1000 == kept[1].madeAt / 1000;
        QCOMPARE(listed[qsizetype(i)], describeBackup(kept[i], {{tovik::GameNumber{1}, 0, 0, ""}}, sameSecond));
    }
    QVERIFY(listed[0].endsWith(QStringLiteral(" - 272 KiB - File 1 - 0 hearts, 0 rupees")));
    QVERIFY(listed[0] != listed[1]);
    const SeenMessage question = m_answerer->messages().last();
    QVERIFY2(question.text.startsWith(QStringLiteral("Put the backup of \"%1\" from ").arg(path)), qPrintable(question.text));
    QCOMPARE(question.buttons, (QStringList{QStringLiteral("Restore"), QStringLiteral("Cancel")}));
    // Cancel is the default, so Return at the question would change nothing.
    QCOMPARE(question.defaultButton, QStringLiteral("Cancel"));
    QCOMPARE(readFile(path), savestateWithArrows(50));

    // The older one, restored: the file holds it, the window shows it, and
    // the file as it was is the newest backup.
    m_answerer->then(ModalAnswerer::pressKeysInFocus({Qt::Key_Down, Qt::Key_Return}));
    m_answerer->then(ModalAnswerer::clickButton(QStringLiteral("Restore")));
    m_answerer->then(ModalAnswerer::pressOk());
    restoreBackupByKeys();
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Loaded."));
    QCOMPARE(readFile(path), savestateWithArrows(30));
    QCOMPARE(m_form->findChild<QLineEdit*>(QStringLiteral("txtArrows"))->text(), QStringLiteral("30"));
    const std::vector<tovik::Backup> after = backups(path);
    // Restoring kept the file as it was (50 arrows) as the newest of now three backups.
    QCOMPARE(after.size(), std::size_t(3));
    QCOMPARE(readFile(QString::fromStdString(after[0].path)), savestateWithArrows(50));

    // The reload is a load: the next save keeps a copy again.
    saveArrows(31);
    QCOMPARE(backups(path).size(), std::size_t(4));
    QCOMPARE(readFile(QString::fromStdString(backups(path)[0].path)), savestateWithArrows(30));
}

// A battery save with two games and an empty slot. Loading asks which game; Return takes the first
// one.
void Form1BackupTest::restoreOfABatterySaveAsksWhichGameAgain()
{
    const tovik::FieldBytes first = tovik::test::game({.money = 999, .maxLife = 160, .arrows = 11});
    const tovik::FieldBytes second = tovik::test::game({.money = 1, .maxLife = 84, .arrows = 22});
    const QByteArray original = toByteArray(tovik::test::batterySave({first, second, std::nullopt}));
    const QString path = m_folder->filePath(QStringLiteral("zelda.srm"));
    QVERIFY(writeFile(path, original));
    m_answerer->then(ModalAnswerer::pressKeysInFocus({Qt::Key_Return})); // the first game
    load(path);
    saveArrows(45);
    QVERIFY(readFile(path) != original);

    // Return picks the only backup, and Restore confirms it. The game question must come again,
    // listing both games (160 as 20 hearts, 84 as 10), and Down takes the second game, with 22
    // arrows.
    m_answerer->then(ModalAnswerer::pressKeysInFocus({Qt::Key_Return}));
    m_answerer->then(ModalAnswerer::clickButton(QStringLiteral("Restore")));
    QStringList games;
    m_answerer->then([&games](QWidget* window) {
        auto* list = window->findChild<QListWidget*>();
        QVERIFY(list);
        for (int i = 0; i < list->count(); ++i)
            games << list->item(i)->text();
        ModalAnswerer::pressKeysInFocus({Qt::Key_Down, Qt::Key_Return})(window);
    });
    m_answerer->then(ModalAnswerer::pressOk());
    restoreBackupByKeys();
    QCOMPARE(readFile(path), original);
    QCOMPARE(games, (QStringList{QStringLiteral("File 1 - 20 hearts, 999 rupees"),
                                 QStringLiteral("File 2 - 10 hearts, 1 rupee")}));
    QCOMPARE(m_form->findChild<QLineEdit*>(QStringLiteral("txtArrows"))->text(), QStringLiteral("22"));
}

// A load alone keeps no copy. The message names the file and the backups folder under
// XDG_DATA_HOME, offers only OK, and leaves the file untouched.
void Form1BackupTest::fileWithoutBackupsSaysWhereTheyAreKept()
{
    const QString path = m_folder->filePath(QStringLiteral("link.zst"));
    QVERIFY(writeFile(path, savestateWithArrows(30)));
    load(path);
    m_answerer->then(ModalAnswerer::pressOk());
    restoreBackupByKeys();
    const SeenMessage said = m_answerer->messages().last();
    QCOMPARE(said.text, QStringLiteral("There are no backups of \"%1\" yet. Tovik keeps a copy of a file as it was "
                                       "before the first save after each load, in \"%2\".")
                            .arg(path, m_folder->filePath(QStringLiteral("data/tovik/backups"))));
    QVERIFY(said.okOnly);
    QCOMPARE(readFile(path), savestateWithArrows(30));
}

// A file larger than the backups keep in all: the save asks before anything
// is copied or written; Cancel (the default) changes nothing, Save Without
// Backup saves and keeps no copy.
void Form1BackupTest::fileTooLargeForTheBackupsIsSavedWithoutOneOnlyWhenTheUserSays()
{
    const QString path = m_folder->filePath(QStringLiteral("link.zst"));
    const QByteArray original = savestateWithArrows(30);
    QVERIFY(writeFile(path, original));
    // The total limit is one byte below the file's size, so no copy of it can fit.
    m_form->setBackupLimits({.perFile = 20, .totalBytes = std::uint64_t(original.size()) - 1});
    load(path);
    auto* field = m_form->findChild<QLineEdit*>(QStringLiteral("txtArrows"));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("45"));

    // Return takes the default, Cancel: the file stays as it was, and the field keeps the typed
    // 45.
    m_answerer->then(ModalAnswerer::pressKey(Qt::Key_Return)); // the default: Cancel
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    const SeenMessage question = m_answerer->messages().last();
    QCOMPARE(question.text, QStringLiteral("\"%1\" is larger (%2 bytes) than the backups keep in all (%3 bytes), so "
                                           "Tovik cannot keep a copy of it as it is before this save.\n\nSave it "
                                           "without a backup?")
                                .arg(path)
                                .arg(original.size())
                                .arg(original.size() - 1));
    QCOMPARE(question.buttons, (QStringList{QStringLiteral("Save Without Backup"), QStringLiteral("Cancel")}));
    QCOMPARE(question.defaultButton, QStringLiteral("Cancel"));
    QCOMPARE(question.escapeButton, QStringLiteral("Cancel"));
    QCOMPARE(readFile(path), original);
    QCOMPARE(field->text(), QStringLiteral("45"));

    // A second Ctrl+S asks again. This time Save Without Backup is clicked, and OK answers
    // "Saved!". The file holds 45, and no backup exists.
    m_answerer->then(ModalAnswerer::clickButton(QStringLiteral("Save Without Backup")));
    m_answerer->then(ModalAnswerer::pressOk());
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    QCOMPARE(readFile(path), savestateWithArrows(45));
    QVERIFY(backups(path).empty());
}

QTEST_MAIN(Form1BackupTest)
#include "Form1BackupTest.moc"
