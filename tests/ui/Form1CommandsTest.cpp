// The commands through the real window: File > Load with its file dialog
// (and, for a battery save holding several games, the question which one),
// Save and File > Save (with the question when another program has changed
// the file), Help > About, dropping a file, File > Exit, and the messages
// each shows. Savestates and battery saves are made in a temporary folder.
#include "About.h"
#include "BottleList.h"
#include "BsnesStates.h"
#include "EmulatorStates.h"
#include "Fixture.h"
#include "Form1.h"
#include "game/FieldTable.h"
#include "MednafenStates.h"
#include "MesenStates.h"
#include "ModalAnswerer.h"
#include "TestSetUp.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstdio>

namespace {

// A savestate as a player's might be: every field's byte given.
QByteArray playerSavestate(std::size_t size = tovik::test::kSavestateSize)
{
    // Builds the bytes with `tovik::test::savestateWith` and converts them for Qt, so each call
    // returns a fresh copy; tests compare files against a new call instead of a stored array, and
    // `size` lets one test build a larger file holding the same fields.
    return toByteArray(tovik::test::savestateWith(tovik::test::playerFields(), size));
}

// The games of a battery save: each with money, arrows and life of its own,
// and the silver bow.
const tovik::FieldBytes kFirstGame = tovik::test::game({.money = 999, .maxLife = 160, .arrows = 11, .silverBow = true});
// The expected slot entries pair a `maxLife` of 160 with 20 hearts, 84 with 10 and 24 with 3. That
// fits eight per heart with the remainder dropped: 84 / 8 is 10.5, shown as 10.
const tovik::FieldBytes kSecondGame = tovik::test::game({.money = 1, .maxLife = 84, .arrows = 22, .silverBow = true});
// Money 0 makes the third entry read "0 rupees", and money 1 in the second reads "1 rupee", so the
// entries cover both plural and singular. The arrows 11, 22 and 33 are 11 times the file number,
// which the tests check with `11 * number`.
const tovik::FieldBytes kThirdGame = tovik::test::game({.money = 0, .maxLife = 24, .arrows = 33, .silverBow = true});
using Games = std::array<std::optional<tovik::FieldBytes>, 3>;
// Holds all three games in file order, so index 0 is file 1; battery-save tests use this to offer
// every file or copy single games out of it.
const Games kThreeGames{kFirstGame, kSecondGame, kThirdGame};

// `file` with the game in copy `start` (and only there) given `fieldBytes`
// and its checksum set so that the game accepts it again.
tovik::test::Bytes withGame(tovik::test::Bytes file, std::size_t start, const tovik::FieldBytes& fieldBytes)
{
    // Overwrites only the game's field bytes, placed `kCopyFieldOffset` past the copy's start. The
    // rest of `file` stays as given, and `file` is taken by value so calls can be nested, one per
    // copy.
    std::copy(fieldBytes.begin(), fieldBytes.end(), file.begin() + std::ptrdiff_t(start + tovik::test::kCopyFieldOffset));
    // The checksum is recomputed after the copy. Without it the expected bytes would differ from
    // what the window writes, which also passes the game's checksum.
    tovik::test::fixChecksum(file, start);
    return file;
}

// What the slot question showed.
struct SlotQuestion {
    // Filled only when the answer runs, so a question that never shows leaves every member empty
    // and `preselected` at -1.
    QString title;
    QString text;
    QStringList entries;
    // Row of the list's current item when the question appeared; -1 marks that no question was
    // seen.
    int preselected = -1;
};

// Notes what the slot question shows, then presses `keys` in it.
ModalAnswerer::Answer answerSlotQuestion(SlotQuestion& seen, QList<Qt::Key> keys)
{
    // Captures `seen` by reference, so the caller's `SlotQuestion` has to outlive the queued
    // answer; `keys` is copied into the closure.
    return [&seen, keys](QWidget* window) {
        // Identifies the question by its `QListWidget` and `QLabel`; any other modal fails the
        // check, and the lambda returns before recording anything.
        auto* list = window->findChild<QListWidget*>();
        auto* label = window->findChild<QLabel*>();
        QVERIFY2(list && label, "expected the slot question");
        seen.title = window->windowTitle();
        seen.text = label->text();
        // Records the entries in row order, which is the order the tests expect them, with the
        // lowest file number first.
        for (int row = 0; row < list->count(); ++row)
            seen.entries.append(list->item(row)->text());
        // Records which row the list had chosen before any key was pressed; the tests expect 0,
        // which is why a lone Return picks the first entry.
        seen.preselected = list->currentRow();
        // Keys go to the focused widget. Down moves through the list and Return accepts; Tab moves
        // focus on to the buttons.
        ModalAnswerer::pressKeysInFocus(keys)(window);
    };
}

// Reads a bottle name from the program's own `kBottleEntries`, so expected combo texts follow that
// table rather than strings repeated here.
QString entry(int number) { return QString::fromUtf8(tovik::kBottleEntries[std::size_t(number)].data()); }

// What Save asks when another program has changed the file since it was
// loaded: `changes` names what it changed, one a line.
QString changedFileQuestion(const QString& path, const QStringList& changes)
{
    // Builds the whole expected "changed by another program" text: the path in quotes, then the
    // changes joined one per line, then the explanation. Tests compare it with the message's text
    // exactly.
    return QStringLiteral("\"%1\" has been changed by another program since it was loaded (the emulator may have "
                          "saved over it).\n\n%2\n\nSave Anyway saves only what you changed in this window, and "
                          "keeps every other value as the file holds it now. Cancel leaves the file as it is.")
        .arg(path, changes.join(QLatin1Char('\n')));
}

} // namespace

// Registers `Games` with the meta-type system so a Qt Test data column can hold it, as
// `batterySaveOfSeveralGamesAsksWhichOne_data` does.
Q_DECLARE_METATYPE(Games)

class Form1CommandsTest final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs `initTestCase` once before all the test slots and `init`/`cleanup` around each
    // one. Each `_data` slot supplies the rows its test of the same name is run with.
    void initTestCase() { setUpTestApplication(); }
    // Gives every test a fresh folder, savestate, answerer and window, so nothing carries over
    // from one test to the next.
    void init();
    // Checks that the modal answers went as queued, then tears everything down.
    void cleanup();

    // Each private slot below is a test that Qt Test finds and runs by itself.
    void loadShowsTheSavestate();
    void editAndSave();
    void saveShowsWhatTheFileHolds_data();
    void saveShowsWhatTheFileHolds();
    void typingBombsTicksTheBombBox_data();
    void typingBombsTicksTheBombBox();
    void clearingTheBombBoxKeepsTheBombs();
    void saveButtonAndMenuDoTheSame();
    void saveBeforeAnyLoadDoesNothing();
    void saveAsksWhenAnotherProgramChangedTheFile();
    void saveOverTheSameGameInAnotherFileDoesNotAsk();
    void loadStartsAfresh_data();
    void loadStartsAfresh();
    void shoesAndFlippersKeepTheirAbilityBits_data();
    void shoesAndFlippersKeepTheirAbilityBits();
    void loadedValuesLongerThanTheirLimitSaveBackUnchanged();
    void refusedSaveChangesNothing_data();
    void refusedSaveChangesNothing();
    void failedLoadChangesNothing_data();
    void failedLoadChangesNothing();
    void loadAsksAboutASavestateWithoutAGameInPlay();
    void cancelledDialogChangesNothing();
    void enterInAFieldDoesNotSave();
    void droppedFileLoads_data();
    void droppedFileLoads();
    void aboutText();
    void exitClosesTheWindow();
    void batterySaveOfOneGameLoadsWithoutAsking_data();
    void batterySaveOfOneGameLoadsWithoutAsking();
    void batterySaveOfSeveralGamesAsksWhichOne_data();
    void batterySaveOfSeveralGamesAsksWhichOne();
    void cancelledSlotQuestionChangesNothing_data();
    void cancelledSlotQuestionChangesNothing();
    void gameErasedWhileAskingIsNotLoaded();
    void bsnesArchiveAsksWhichState();
    void editAndSaveBatterySave();
    void saveToAnErasedGameIsRefused();
    void loadOtherKindAfterOne_data();
    void loadOtherKindAfterOne();
    void emulatorSavestateLoadsAndSaves_data();
    void emulatorSavestateLoadsAndSaves();

private:
    // Used after every modal box closes, because key presses sent next go to the active window.
    void backToWindow();
    // Opens a menu by its access key and picks an entry by its own.
    void chooseMenu(Qt::Key menu, Qt::Key entry);
    // Finds a text field by its object name. It returns null for an unknown name, and callers use
    // the result without a check.
    QLineEdit* field(const char* name) { return m_form->findChild<QLineEdit*>(QString::fromUtf8(name)); }
    // Finds a check box by object name, in the same way as `field`.
    QCheckBox* box(const char* name) { return m_form->findChild<QCheckBox*>(QString::fromUtf8(name)); }
    // The Save button, found by its object name `cmdSave`.
    QPushButton* saveButton() { return m_form->findChild<QPushButton*>(QStringLiteral("cmdSave")); }
    // Bottle combos are named `cboBottle0` to `cboBottle3`, so `slot` counts from 0.
    BottleList* bottle(int slot) { return m_form->findChild<BottleList*>(QStringLiteral("cboBottle%1").arg(slot)); }
    // Replaces a field's whole text by typing, as a user would, so the field's own limits and
    // change handlers apply.
    void typeInto(const char* name, const QString& text);
    // Ticks or clears a box with the space bar.
    void toggle(const char* name);
    // Drags `urls` onto `target` and drops them; false when the window refuses them.
    bool drop(const QList<QUrl>& urls, QWidget* target);
    // Loads `path` through File > Load, answering "Loaded.".
    void loadThroughMenu(const QString& path);
    // The same for a battery save of several games, answering the slot
    // question with `keys`.
    void loadChoosing(const QString& path, SlotQuestion& seen, QList<Qt::Key> keys);
    // Returns the new file's path, or an empty string when the write failed, so callers check the
    // result with `isEmpty`.
    QString writeBatterySave(const QString& name, const Games& games);
    // Asserts that exactly one message box has been seen since the test started, and checks its
    // text, title, icon and that it had only OK.
    void verifyOneMessage(const QString& text, QMessageBox::Icon icon);

    // Held through `unique_ptr` so that `cleanup` can destroy the window, the answerer and the
    // folder one by one, in a fixed order.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Answers each modal box that the window opens, in the order the answers were queued with
    // `then`, and records the messages it sees.
    std::unique_ptr<ModalAnswerer> m_answerer;
    std::unique_ptr<Form1> m_form;
    // The default savestate `link.zst` in the test's folder, which most tests load first.
    QString m_path;
};

void Form1CommandsTest::init()
{
    // Each test gets its own temporary folder, removed again when `cleanup` resets it.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // The name `link.zst` is what `droppedFileLoads` expects for its plain row, and later steps
    // compare `filePath()` against this path.
    m_path = m_folder->filePath(QStringLiteral("link.zst"));
    // Starts every test from the same player savestate, so `readFile(m_path) == playerSavestate()`
    // means nothing was written.
    QVERIFY(writeFile(m_path, playerSavestate()));
    // The answerer exists before the window is shown, so any modal box the window opens is seen by
    // it.
    m_answerer = std::make_unique<ModalAnswerer>();
    m_form = showForm();
    QVERIFY(m_form);
}

void Form1CommandsTest::cleanup()
{
    // Fails the test if a modal box showed without a queued answer, or if a queued answer was
    // never used. A test must therefore queue exactly as many answers as the boxes its steps open.
    QCOMPARE(m_answerer->unexpected(), 0);
    QVERIFY(m_answerer->allAnswered());
    // The window goes first, while the answerer still exists and before the folder holding its
    // loaded file is removed.
    m_form.reset();
    m_answerer.reset();
    m_folder.reset();
}

void Form1CommandsTest::backToWindow()
{
    // A window manager gives the window the keyboard back when a modal box
    // closes; the offscreen platform leaves that to the program.
    m_form->activateWindow();
    // Waits until the window is active, so the Alt shortcut that `chooseMenu` sends next reaches
    // its menu bar.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void Form1CommandsTest::chooseMenu(Qt::Key menu, Qt::Key entry)
{
    backToWindow();
    // Alt plus the menu's access key opens that menu as a popup.
    QTest::keyClick(m_form.get(), menu, Qt::AltModifier);
    // Opening the menu can take a turn of the event loop, so this retries until the active popup
    // is a `QMenu`.
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    // Picking the entry runs its command inside this call, so any dialog it opens has to be
    // answered by an answer queued before `chooseMenu` is called.
    QTest::keyClick(QApplication::activePopupWidget(), entry);
}

void Form1CommandsTest::typeInto(const char* name, const QString& text)
{
    // Uses `field(name)` without a null check, so `name` has to be the object name of an existing
    // `QLineEdit`.
    QLineEdit* edit = field(name);
    edit->setFocus();
    // Ctrl+A selects the field's text first, so the typed text replaces it instead of adding to
    // it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // Typed key by key, so a character beyond the field's typing limit is dropped; the `_data`
    // rows keep their text within those limits.
    QTest::keyClicks(edit, text);
}

void Form1CommandsTest::toggle(const char* name)
{
    QCheckBox* check = box(name);
    check->setFocus();
    // Space toggles a focused check box in Qt, going through the same signals as a click by the
    // user.
    QTest::keyClick(check, Qt::Key_Space);
}

bool Form1CommandsTest::drop(const QList<QUrl>& urls, QWidget* target)
{
    // The drag carries only URLs, as a file manager's drag of files does.
    QMimeData data;
    data.setUrls(urls);
    // The event is sent to the window itself, not to `target`; `target` only fixes the point,
    // mapped into window coordinates, where the drop lands.
    const QPoint at = target->mapTo(m_form.get(), target->rect().center());
    // Qt sends the drop only if the drag-enter was accepted, so a refused enter ends the drag
    // here, as it would for a real one.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_form.get(), &enter);
    if (!enter.isAccepted())
        return false;
    // Reuses the same point and MIME data, so the drop matches the drag that was accepted.
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_form.get(), &dropped);
    // Returns whether the window accepted the drop; the load itself may finish later, which is why
    // callers wait for the message.
    return dropped.isAccepted();
}

void Form1CommandsTest::loadThroughMenu(const QString& path)
{
    // The first answer goes to the file dialog and the second to the "Loaded." box; both are
    // queued before the menu is chosen because the command runs inside `chooseMenu`.
    m_answerer->then(ModalAnswerer::chooseFile(path));
    m_answerer->then(ModalAnswerer::pressOk());
    chooseMenu(Qt::Key_F, Qt::Key_L);
    // Gives the keyboard back to the window after the boxes close, so the typing that follows
    // reaches the fields.
    backToWindow();
}

void Form1CommandsTest::loadChoosing(const QString& path, SlotQuestion& seen, QList<Qt::Key> keys)
{
    m_answerer->then(ModalAnswerer::chooseFile(path));
    // The slot question comes between the file dialog and "Loaded.", so its answer is queued in
    // that place.
    m_answerer->then(answerSlotQuestion(seen, keys));
    m_answerer->then(ModalAnswerer::pressOk());
    chooseMenu(Qt::Key_F, Qt::Key_L);
    backToWindow();
}

QString Form1CommandsTest::writeBatterySave(const QString& name, const Games& games)
{
    const QString path = m_folder->filePath(name);
    // Writes a battery save built from `games`, where a `nullopt` entry stands for a file with no
    // game in it.
    return writeFile(path, toByteArray(tovik::test::batterySave(games))) ? path : QString();
}

void Form1CommandsTest::verifyOneMessage(const QString& text, QMessageBox::Icon icon)
{
    // Counts every box since the start of the test, so it only holds before any other command has
    // shown a message.
    QCOMPARE(m_answerer->messages().size(), 1);
    const SeenMessage& message = m_answerer->messages().first();
    QCOMPARE(message.text, text);
    // Every box shown in the tests carries the program's name as its title.
    QCOMPARE(message.title, QStringLiteral("Tovik"));
    QCOMPARE(message.icon, icon);
    // `okOnly` has to hold: a confirmation with more buttons than OK would fail here.
    QVERIFY(message.okOnly);
}

void Form1CommandsTest::loadShowsTheSavestate()
{
    // After this the window's `filePath()` has to name the loaded file, which is where Save
    // writes.
    loadThroughMenu(m_path);
    verifyOneMessage(QStringLiteral("Loaded."), QMessageBox::Warning);
    QCOMPARE(m_form->filePath(), m_path);

    // The expected text of each field for `playerSavestate()`, paired by object name.
    const std::pair<const char*, const char*> texts[] = {
        {"txtMoney", "999"}, {"txtBombs", "10"},   {"txtArrows", "30"},   {"txtMagic", "64"},
        {"txtLift", "1"},    {"txtSwordLvl", "2"}, {"txtShieldLvl", "1"}, {"txtArmorLvl", "0"},
    };
    for (const auto& [name, text] : texts)
        QCOMPARE(field(name)->text(), QString::fromUtf8(text));
    // Every check box in `kCheckFields` is checked: the ones listed here have to be ticked and all
    // the others clear.
    const QStringList ticked{"chkBomb", "chkBow", "chkHookshot", "chkFlute", "chkBottle", "chkPearl", "chkLife"};
    for (const auto& check : tovik::kCheckFields) {
        // The control name is built with an explicit size, so it does not depend on a terminating
        // null in `check.control`.
        const QString name = QString::fromUtf8(check.control.data(), qsizetype(check.control.size()));
        QCOMPARE(m_form->findChild<QCheckBox*>(name)->isChecked(), ticked.contains(name));
    }
    // Slot 2 is expected to show empty text, which matches the `std::nullopt` in the
    // `formValues()` check that follows.
    const QStringList bottles{entry(0), entry(6), QString(), entry(3)};
    for (int slot = 0; slot < tovik::kBottleCount; ++slot)
        QCOMPARE(bottle(slot)->currentText(), bottles[slot]);
    // Checks the window's values directly as well as the texts shown: a bottle choice is an index
    // into the entry list, and empty is `nullopt`.
    QCOMPARE(m_form->formValues().cboBottle, (std::array<tovik::BottleChoice, 4>{0, 6, std::nullopt, 3}));

    QCOMPARE(readFile(m_path), playerSavestate()); // a load only reads
}

void Form1CommandsTest::editAndSave()
{
    // Loading shows "Loaded.", which is why the count after Save is 2 and the last message is the
    // save's.
    loadThroughMenu(m_path);

    typeInto("txtMoney", QStringLiteral("-5"));
    typeInto("txtArrows", QStringLiteral("45"));
    typeInto("txtLift", QStringLiteral("9"));
    // Typed as 2.5; the expected file holds 2, because rounding goes to the even neighbour.
    typeInto("txtSwordLvl", QStringLiteral("2.5"));
    // Ticks the cape, which the player savestate has clear, and clears the bow, which it has
    // ticked. Both are checked in the expected bytes.
    toggle("chkCape");
    toggle("chkBow");
    // The third bottle, `cboBottle2`, starts empty in this savestate.
    BottleList* third = bottle(2);
    third->setFocus();
    // F4 opens a combo's list from the keyboard; the key goes to the line edit, which has the
    // focus.
    QTest::keyClick(third->lineEdit(), Qt::Key_F4);
    // Waits until the popup list is shown, because the Down keys below are sent to it.
    QTRY_VERIFY(third->view()->isVisible());
    // Five Down presses move from the empty choice to the entry that reads "Bee", as the check
    // below confirms.
    for (int step = 0; step < 5; ++step)
        QTest::keyClick(third->view(), Qt::Key_Down);
    // Return picks the highlighted entry and closes the list.
    QTest::keyClick(third->view(), Qt::Key_Return);
    QCOMPARE(third->currentText(), QStringLiteral("Bee"));

    // Queued before the click, because the "Saved!" box opens while `mouseClick` is still running.
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);

    QCOMPARE(m_answerer->messages().size(), 2);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    QCOMPARE(m_answerer->messages().last().icon, QMessageBox::Warning);
    // Lists only the bytes that change; all other bytes of the savestate have to stay the same.
    const QByteArray expected = withBytes(playerSavestate(), {
        {65396, 0xFB}, {65397, 0xFF}, // -5, low byte first
        {65419, 45},
        {65384, 2},                   // lift held to 2
        {65389, 2},                   // 2.5 rounds to even
        {65382, 1},                   // magic cape given
        {65364, 0},                   // silver bow taken
        {65394, 7},                   // Bee
    });
    QCOMPARE(readFile(m_path), expected);
    // After Save the window shows what was written, so the 9 typed for lift reads 2, the largest
    // lift allowed.
    QCOMPARE(field("txtLift")->text(), QStringLiteral("2"));
    QCOMPARE(field("txtSwordLvl")->text(), QStringLiteral("2")); // what the file holds
    QCOMPARE(third->currentText(), QStringLiteral("Bee"));
}

void Form1CommandsTest::saveShowsWhatTheFileHolds_data()
{
    // Each row types into one field and gives the text the field shows after Save, once the typed
    // text has been read as a number.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Within each field's typing limit: money 3 characters, arrows 2.
    QTest::newRow("money that is no number") << "txtMoney" << "abc" << "0";
    // Only the leading number is read: "1ab" saves as 1.
    QTest::newRow("money with a tail") << "txtMoney" << "1ab" << "1";
    // "&H" marks hexadecimal, so F is 15, the value that then shows.
    QTest::newRow("money in hexadecimal") << "txtMoney" << "&HF" << "15";
    // An exponent is read: "1e2" is 1 × 10² = 100.
    QTest::newRow("magic with an exponent") << "txtMagic" << "1e2" << "100";
    QTest::newRow("arrows that are no number") << "txtArrows" << "x" << "0";
    QTest::newRow("sword rounded to even") << "txtSwordLvl" << "2.5" << "2";
    QTest::newRow("sword in octal with blanks") << "txtSwordLvl" << "&O 3" << "3";
    // Typing 200 is accepted but held to the field's limit, so 128 is saved and shown.
    QTest::newRow("magic held to its range") << "txtMagic" << "200" << "128";
}

void Form1CommandsTest::saveShowsWhatTheFileHolds()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    loadThroughMenu(m_path);
    typeInto(qPrintable(control), typed);
    // Before Save the field keeps the raw text: nothing rewrites it while the user types.
    QCOMPARE(field(qPrintable(control))->text(), typed);
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));

    // After Save the field shows the number read from the text, not the text typed.
    QCOMPARE(field(qPrintable(control))->text(), shown);
    // Every control shows what a load of the file now shows.
    tovik::FormValues inFile;
    tovik::LoadedGame loaded;
    // Loads game 1 of the saved file through the program's own loader and compares the result with
    // the window, so every field, not only the typed one, has to show what the file now holds.
    QVERIFY(tovik::GameFile(m_path.toStdString()).loadGame(tovik::GameNumber{1}, inFile, loaded).ok());
    QCOMPARE(m_form->formValues(), inFile);
}

void Form1CommandsTest::typingBombsTicksTheBombBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("saved"); // the bomb byte after Save
    // Typing 99 with the box clear ticks it, and Save writes 99.
    QTest::newRow("99") << "99" << true << 99;
    // "5x" reads as 5, so the box ticks and the byte becomes 5.
    QTest::newRow("5 and a letter") << "5x" << true << 5;
    QTest::newRow("0") << "0" << false << 0;
    QTest::newRow("no number") << "abc" << false << 0;
    // 0.4 rounds to 0, so the box stays clear.
    QTest::newRow("rounded to 0") << "0.4" << false << 0;
}

// The bomb count is the bomb item itself: typing a count other than 0 into
// Bombs ticks the bomb box, so that Save writes it.
void Form1CommandsTest::typingBombsTicksTheBombBox()
{
    QFETCH(QString, typed);
    QFETCH(bool, ticked);
    QFETCH(int, saved);

    // Starts from a savestate with zero bombs, so the bomb box loads clear.
    const QByteArray noBombs = withBytes(playerSavestate(), {{65367, 0}});
    QVERIFY(writeFile(m_path, noBombs));
    loadThroughMenu(m_path);
    // Checks the starting state, so a tick seen later can only come from the typing.
    QVERIFY(!box("chkBomb")->isChecked());

    typeInto("txtBombs", typed);
    // The box follows the typed count at once, before any Save.
    QCOMPARE(box("chkBomb")->isChecked(), ticked);
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    // Only the bomb byte may differ from the starting file.
    QCOMPARE(readFile(m_path), withBytes(noBombs, {{65367, std::uint8_t(saved)}}));
    // After Save the field shows the count written, for example "0" for the row that typed "abc".
    QCOMPARE(field("txtBombs")->text(), QString::number(saved));
    QCOMPARE(box("chkBomb")->isChecked(), saved != 0);
}

// Clearing the bomb box leaves the count alone, as before; after Save the
// window shows the bombs that the file still holds, and their box.
void Form1CommandsTest::clearingTheBombBoxKeepsTheBombs()
{
    loadThroughMenu(m_path);
    // Clears the box for bombs that are held: the player savestate has 10.
    toggle("chkBomb");
    QVERIFY(!box("chkBomb")->isChecked());
    // Clearing the box leaves the field's count as it was.
    QCOMPARE(field("txtBombs")->text(), QStringLiteral("10"));
    // Typing after the box is cleared ticks it again only for a count.
    typeInto("txtBombs", QStringLiteral("0"));
    QVERIFY(!box("chkBomb")->isChecked());

    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    // With the box clear, neither the clearing nor the typed 0 is written: the file comes back
    // byte for byte.
    QCOMPARE(readFile(m_path), playerSavestate());
    // The window reloads from the file, so it shows the 10 bombs still held and ticks their box
    // again.
    QCOMPARE(field("txtBombs")->text(), QStringLiteral("10"));
    QVERIFY(box("chkBomb")->isChecked());
}

void Form1CommandsTest::saveButtonAndMenuDoTheSame()
{
    loadThroughMenu(m_path);
    typeInto("txtMagic", QStringLiteral("200"));
    m_answerer->then(ModalAnswerer::pressOk());
    // F then S is File > Save, which has to do the same as the Save button.
    chooseMenu(Qt::Key_F, Qt::Key_S);
    const QByteArray byMenu = readFile(m_path);
    // Magic typed as 200 is saved as 128, held to its range.
    QCOMPARE(byMenu, withBytes(playerSavestate(), {{65410, 128}}));
    QCOMPARE(field("txtMagic")->text(), QStringLiteral("128"));

    // The same again from the start, by the button.
    QVERIFY(writeFile(m_path, playerSavestate()));
    loadThroughMenu(m_path);
    typeInto("txtMagic", QStringLiteral("200"));
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    // The button has to produce the same bytes as the menu, byte for byte.
    QCOMPARE(readFile(m_path), byMenu);

    // The four boxes are Loaded, Saved, Loaded, Saved, so the two saves are at indices 1 and 3.
    QCOMPARE(m_answerer->messages().size(), 4);
    for (qsizetype i : {1, 3}) {
        QCOMPARE(m_answerer->messages()[i].text, QStringLiteral("Saved!"));
        QCOMPARE(m_answerer->messages()[i].icon, QMessageBox::Warning);
    }
}

void Form1CommandsTest::saveBeforeAnyLoadDoesNothing()
{
    // No file is loaded, so no answer is queued: a box shown here would make `cleanup` fail the
    // test.
    typeInto("txtMoney", QStringLiteral("5"));
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    // File > Save is tried too, and with nothing loaded neither path may show a message.
    chooseMenu(Qt::Key_F, Qt::Key_S);
    QVERIFY(m_answerer->messages().isEmpty());
    QVERIFY(m_form->filePath().isEmpty());
    QCOMPARE(readFile(m_path), playerSavestate());
    // The typed text stays in the field; nothing is reset.
    QCOMPARE(field("txtMoney")->text(), QStringLiteral("5"));
}

void Form1CommandsTest::saveAsksWhenAnotherProgramChangedTheFile()
{
    loadThroughMenu(m_path);
    typeInto("txtArrows", QStringLiteral("45"));
    toggle("chkCape");
    // The window's values before the file changes; the cancelled saves have to leave them as they
    // are.
    const tovik::FormValues edited = m_form->formValues();

    // The game saved later on: fewer rupees and arrows, the bow lost, the
    // hammer found, another bottle filled, and a byte the window does not show.
    const QByteArray later = withBytes(playerSavestate(), {
        {65396, 0xF4}, {65397, 0x01}, {65419, 3}, {65364, 0}, {65375, 1}, {65393, 3}, {65398, 0x55},
    });
    // Overwrites the loaded file behind the window's back, as another program saving would.
    QVERIFY(writeFile(m_path, later));
    // Money appears although the user never changed it, because the file now differs from what the
    // window shows. Byte 65398 is not listed, since the window has no control for it.
    const QString question = changedFileQuestion(m_path, {
        QStringLiteral("Money: 999 in the window, 500 in the file"),
        QStringLiteral("Arrows: 45 in the window, 3 in the file"),
        QStringLiteral("silver bow: ticked in the window, clear in the file"),
        QStringLiteral("hammer: clear in the window, ticked in the file"),
        QStringLiteral("Bottle 2: Good Bee in the window, Life Medicine in the file"),
    });

    // Escape, and Enter as Cancel is the default, leave everything as it was.
    m_answerer->then(ModalAnswerer::pressKey(Qt::Key_Escape));
    // Escape answers the question raised by the button.
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    // Return answers the question raised by the menu, and has to act as Cancel because Cancel is
    // the default button.
    m_answerer->then(ModalAnswerer::pressKey(Qt::Key_Return));
    chooseMenu(Qt::Key_F, Qt::Key_S);

    // The three boxes are "Loaded." and then one question from each cancelled save.
    QCOMPARE(m_answerer->messages().size(), 3);
    for (qsizetype i : {1, 2}) {
        const SeenMessage& seen = m_answerer->messages()[i];
        QCOMPARE(seen.title, QStringLiteral("Tovik"));
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.text, question);
        QCOMPARE(seen.buttons, (QStringList{QStringLiteral("Save Anyway"), QStringLiteral("Cancel")}));
        QCOMPARE(seen.defaultButton, QStringLiteral("Cancel"));
        QCOMPARE(seen.escapeButton, QStringLiteral("Cancel"));
    }
    // Cancel leaves the file as the other program wrote it, the window's values as edited, and the
    // path as loaded.
    QCOMPARE(readFile(m_path), later);
    QCOMPARE(m_form->formValues(), edited);
    QCOMPARE(m_form->filePath(), m_path);

    // Save Anyway writes what the user changed, the arrows and the cape, and
    // keeps what the game saved; the window then shows the file.
    m_answerer->then(ModalAnswerer::clickButton(QStringLiteral("Save Anyway")));
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    // Counting on from the three boxes before: the question is at index 3 and "Saved!" at index 4.
    QCOMPARE(m_answerer->messages().size(), 5);
    QCOMPARE(m_answerer->messages()[3].text, question);
    QCOMPARE(m_answerer->messages()[4].text, QStringLiteral("Saved!"));
    // Only the user's two edits are laid over the file as it is now. Money, the bow, the hammer,
    // the bottle and byte 65398 keep the other program's values.
    const QByteArray expected = withBytes(later, {{65419, 45}, {65382, 1}});
    QCOMPARE(readFile(m_path), expected);
    // The expected window is the edited values with the file's newer money, bow, hammer and bottle
    // choice.
    tovik::FormValues shown = edited;
    shown.txtMoney = "500";
    shown.chkBow = false;
    shown.chkHammer = true;
    shown.cboBottle[1] = 1;
    QCOMPARE(m_form->formValues(), shown);

    // The file is now as this window saved it: the next save does not ask.
    typeInto("txtArrows", QStringLiteral("46"));
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    // One box only, "Saved!": no question comes before it.
    QCOMPARE(m_answerer->messages().size(), 6);
    QCOMPARE(m_answerer->messages()[5].text, QStringLiteral("Saved!"));
    QCOMPARE(readFile(m_path), withBytes(expected, {{65419, 46}}));
}

// A program that saves through a file of its own renamed over the path puts
// another file there; holding the same game, it is saved without a question.
void Form1CommandsTest::saveOverTheSameGameInAnotherFileDoesNotAsk()
{
    loadThroughMenu(m_path);
    typeInto("txtArrows", QStringLiteral("45"));

    // A larger file (300 × 1024 bytes) holding the same game fields, with one byte at 100 set
    // apart from the original.
    const QByteArray other = withBytes(playerSavestate(300 * 1024), {{100, 0x12}});
    const QString written = m_folder->filePath(QStringLiteral("link.zst.new"));
    QVERIFY(writeFile(written, other));
    // `std::rename` replaces the path with the new file, as a program saving through a temporary
    // file does, and returns 0 on success.
    QCOMPARE(std::rename(QFile::encodeName(written).constData(), QFile::encodeName(m_path).constData()), 0);

    m_answerer->then(ModalAnswerer::pressOk());
    // The game fields match what the window loaded, so Save does not ask, even though the file at
    // the path is another one.
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QCOMPARE(m_answerer->messages().size(), 2);
    QCOMPARE(m_answerer->messages()[1].text, QStringLiteral("Saved!"));
    // Only the arrows are written into the new file; its size and byte 100 stay as they were.
    QCOMPARE(readFile(m_path), withBytes(other, {{65419, 45}}));
}

void Form1CommandsTest::loadStartsAfresh_data()
{
    // Loading by drop goes through another path than the menu, so both are covered.
    QTest::addColumn<bool>("dropped");  // loaded by a drop rather than File > Load
    // Loading the same path again has to take the file's current bytes as the new starting point,
    // just as loading another file does.
    QTest::addColumn<bool>("sameFile"); // the changed file itself loaded again
    QTest::newRow("another file through File > Load") << false << false;
    QTest::newRow("another file dropped") << true << false;
    QTest::newRow("the changed file through File > Load") << false << true;
    QTest::newRow("the changed file dropped") << true << true;
}

void Form1CommandsTest::loadStartsAfresh()
{
    QFETCH(bool, dropped);
    QFETCH(bool, sameFile);

    loadThroughMenu(m_path);
    const QByteArray changed = withBytes(playerSavestate(), {{65419, 3}});
    // The loaded file changes on disk. Without a fresh load, the next Save would ask about it.
    QVERIFY(writeFile(m_path, changed));

    const QString next = sameFile ? m_path : m_folder->filePath(QStringLiteral("second.zst"));
    // The other file holds 12 arrows and the changed one 3, so the field shows which one was
    // loaded.
    const QByteArray nextBytes = sameFile ? changed : withBytes(playerSavestate(), {{65419, 12}});
    QVERIFY(writeFile(next, nextBytes));
    if (dropped) {
        m_answerer->then(ModalAnswerer::pressOk());
        // Dropped on the central widget; `drop` returns as soon as the window accepts the drop.
        QVERIFY(drop({QUrl::fromLocalFile(next)}, m_form->centralWidget()));
        // Waits for the second box, in case the load runs after the drop event has returned.
        QTRY_COMPARE(m_answerer->messages().size(), 2);
        backToWindow();
    } else {
        loadThroughMenu(next);
    }
    // Exactly two boxes, so neither load asked a question.
    QCOMPARE(m_answerer->messages().size(), 2);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Loaded."));
    QCOMPARE(m_form->filePath(), next);
    QCOMPARE(field("txtArrows")->text(), sameFile ? QStringLiteral("3") : QStringLiteral("12"));

    typeInto("txtArrows", QStringLiteral("45"));
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    // Three boxes, the last "Saved!": Save did not ask, because the new load set the starting
    // point.
    QCOMPARE(m_answerer->messages().size(), 3);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    QCOMPARE(readFile(next), withBytes(nextBytes, {{65419, 45}}));
    if (!sameFile)
        QCOMPARE(readFile(m_path), changed);
}

void Form1CommandsTest::shoesAndFlippersKeepTheirAbilityBits_data()
{
    // Byte 65385 holds the boots, 65386 the flippers, and bits 0x04 (dash)
    // and 0x02 (swim) of 65421 the abilities they give.
    QTest::addColumn<int>("boots");
    QTest::addColumn<int>("flippers");
    QTest::addColumn<int>("abilities");
    QTest::addColumn<QStringList>("toggled"); // the boxes the user ticks or clears
    QTest::addColumn<int>("bootsAfter");
    QTest::addColumn<int>("flippersAfter");
    QTest::addColumn<int>("abilitiesAfter");
    const QString shoes = QStringLiteral("chkShoes");
    const QString flippers = QStringLiteral("chkFlippers");
    // Ticking the shoes sets the dash bit: 0x00 | 0x04 is 0x04.
    QTest::newRow("Pegasus Shoes ticked") << 0 << 0 << 0x00 << QStringList{shoes} << 1 << 0 << 0x04;
    // The dash bit stays though the boots are not held: only removing them clears it.
    QTest::newRow("Flippers ticked, other bits kept") << 0 << 0 << 0xF9 << QStringList{flippers} << 0 << 1 << 0xFB;
    // Both ticked: 0x81 | 0x04 | 0x02 is 0x87.
    QTest::newRow("both ticked") << 0 << 0 << 0x81 << QStringList{shoes, flippers} << 1 << 1 << 0x87;
    // Clearing the shoes removes only the dash bit: 0xFF & ~0x04 is 0xFB, and the flippers keep
    // their swim bit.
    QTest::newRow("Pegasus Shoes cleared") << 1 << 1 << 0xFF << QStringList{shoes} << 0 << 1 << 0xFB;
    // Saving without an edit still gives held items their bits: 0x40 | 0x04 | 0x02 is 0x46.
    QTest::newRow("both held without their bits, unedited") << 1 << 1 << 0x40 << QStringList{} << 1 << 1 << 0x46;
}

void Form1CommandsTest::shoesAndFlippersKeepTheirAbilityBits()
{
    QFETCH(int, boots);
    QFETCH(int, flippers);
    QFETCH(int, abilities);
    QFETCH(QStringList, toggled);
    QFETCH(int, bootsAfter);
    QFETCH(int, flippersAfter);
    QFETCH(int, abilitiesAfter);

    const QByteArray before =
        withBytes(playerSavestate(), {{65385, std::uint8_t(boots)}, {65386, std::uint8_t(flippers)},
                                      {65421, std::uint8_t(abilities)}});
    // Writes the row's three bytes over the player savestate before the load, so the window starts
    // from them.
    QVERIFY(writeFile(m_path, before));
    loadThroughMenu(m_path);
    // An empty list toggles nothing, for the row that saves without an edit.
    for (const QString& name : toggled)
        toggle(qPrintable(name));
    // A box is expected ticked exactly when its byte is 1 after the save.
    QCOMPARE(box("chkShoes")->isChecked(), bootsAfter == 1);
    QCOMPARE(box("chkFlippers")->isChecked(), flippersAfter == 1);

    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    // Only the three bytes may differ from the starting file.
    QCOMPARE(readFile(m_path), withBytes(before, {{65385, std::uint8_t(bootsAfter)}, {65386, std::uint8_t(flippersAfter)},
                                                  {65421, std::uint8_t(abilitiesAfter)}}));
}

void Form1CommandsTest::loadedValuesLongerThanTheirLimitSaveBackUnchanged()
{
    QByteArray bytes = playerSavestate();
    // 0x19 and 0xFC, low byte first, are 0xFC19 = 64537, and read as a signed 16-bit number that
    // is 64537 − 65536 = −999. The text "-999" has four characters, beyond the money field's
    // typing limit of three.
    bytes = withBytes(bytes, {
        {65396, 0x19}, {65397, 0xFC}, // money -999
        {65419, 255},                 // arrows
        {65367, 200},                 // bombs
    });
    QVERIFY(writeFile(m_path, bytes));

    // The load has to show these texts in full although a user could not type them.
    loadThroughMenu(m_path);
    QCOMPARE(field("txtMoney")->text(), QStringLiteral("-999"));
    QCOMPARE(field("txtArrows")->text(), QStringLiteral("255"));
    QCOMPARE(field("txtBombs")->text(), QStringLiteral("200"));

    m_answerer->then(ModalAnswerer::pressOk());
    chooseMenu(Qt::Key_F, Qt::Key_S);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    // Save with no edit writes back exactly the same bytes: values too long to type are not cut or
    // changed.
    QCOMPARE(readFile(m_path), bytes);
    // The field still shows the full four characters after the save.
    QCOMPARE(field("txtMoney")->text(), QStringLiteral("-999"));
}

void Form1CommandsTest::refusedSaveChangesNothing_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // the message's reason, after the file's name
    // 1e9 is 1,000,000,000, beyond money's 16-bit range of −32768 to 32767, so the save is refused
    // instead of the value being held.
    QTest::newRow("money too large") << "txtMoney" << "1e9"
                                     << "Money must be a number from -32768 to 32767, and \"1e9\" is not.";
    // Fields holding a count from 0 to 255 refuse a negative number rather than holding it.
    QTest::newRow("arrows below 0") << "txtArrows" << "-1" << "Arrows must be a number from 0 to 255, and \"-1\" is not.";
    QTest::newRow("bombs below 0") << "txtBombs" << "-1" << "Bombs must be a number from 0 to 255, and \"-1\" is not.";
    // A limited field is held to its range, unless its number is too large to read.
    QTest::newRow("lift ability too large to read")
        << "txtLift" << "1e999" << "Lift Ability must be a number from 0 to 2, and \"1e999\" is not.";
}

void Form1CommandsTest::refusedSaveChangesNothing()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);

    loadThroughMenu(m_path);
    // Types a value that a successful save would hold to a smaller one, to show the refused save
    // holds nothing.
    typeInto("txtSwordLvl", QStringLiteral("9"));
    typeInto(qPrintable(control), typed);
    // The window's values with the bad text typed in, which have to survive the refusal unchanged.
    const tovik::FormValues before = m_form->formValues();

    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);

    QCOMPARE(m_answerer->messages().size(), 2);
    const SeenMessage& message = m_answerer->messages().last();
    QCOMPARE(message.title, QStringLiteral("Tovik"));
    QCOMPARE(message.icon, QMessageBox::Warning); // Critical is kept for a file that may have changed
    QVERIFY(message.okOnly);
    // The field is named by its label, as the window shows it.
    QCOMPARE(message.text, QStringLiteral("The file was not saved.\n\nCannot save \"%1\": %2\n\nNothing was changed.")
                               .arg(m_path, refusal));

    // The file stays as it was loaded.
    QCOMPARE(readFile(m_path), playerSavestate());
    QCOMPARE(m_form->formValues(), before);
    QCOMPARE(field("txtSwordLvl")->text(), QStringLiteral("9")); // not held, as nothing was saved
    // Focus goes back to the field that failed, with its whole text selected, so the user can type
    // over it.
    QCOMPARE(m_form->focusWidget(), field(qPrintable(control)));
    QCOMPARE(field(qPrintable(control))->selectedText(), typed);
}

void Form1CommandsTest::failedLoadChangesNothing_data()
{
    QTest::addColumn<QByteArray>("badFile");
    QTest::addColumn<QString>("reason"); // what the message says after the file's name
    // The message for any file the program does not recognise: the empty file, patterns and files
    // cut short all give this one.
    const QString neither = QStringLiteral("is not a file that Tovik can edit: it is neither a savestate of ZSNES, "
                                           "Snes9x, RetroArch, Mesen, mednafen, bsnes or ares nor a battery save (.srm) of A Link to the Past with a saved game in it.");
    QTest::newRow("empty") << QByteArray() << neither;
    QTest::newRow("300 KB without the ZSNES start") << toByteArray(tovik::test::patternBytes(300 * 1024)) << neither;
    // Changing byte 1 breaks the savestate's opening, so the file is not recognised.
    QTest::newRow("first letter changed") << withBytes(playerSavestate(), {{1, 'z'}}) << neither;
    QTest::newRow("ZSNES start cut short") << playerSavestate().left(10) << neither;
    // A battery save whose three files are all erased has no game to load, which is a failure, not
    // an empty form.
    QTest::newRow("battery save with every game erased") << toByteArray(tovik::test::batterySave({})) << neither;
    // 8192 bytes of pattern: the size a battery save would have, but with no game in it.
    QTest::newRow("battery save size without a game") << toByteArray(tovik::test::patternBytes(8192)) << neither;
    // A savestate of a kind the program knows but of an unknown layout version gets its own
    // message naming the version.
    QTest::newRow("RetroArch, of a layout Tovik does not know")
        << toByteArray(tovik::test::rzipped(tovik::test::bsnesMercuryState(tovik::test::playerFields(), {.version = 26})))
        << "is a savestate of bsnes-mercury, version 26, that Tovik cannot read: it was written by a version of the "
           "emulator whose layout Tovik does not know.";
    // The message gives 65422 bytes held and 65423 needed, so one byte short of
    // `kLastFieldPosition` means the file is cut to 65422 bytes.
    QTest::newRow("one byte short") << playerSavestate().left(tovik::test::kLastFieldPosition - 1)
                                    << "is a ZSNES savestate too short to hold a game: it holds 65422 bytes, but a "
                                       "ZSNES savestate holds at least 65423.";
}

void Form1CommandsTest::failedLoadChangesNothing()
{
    QFETCH(QByteArray, badFile);
    QFETCH(QString, reason);

    loadThroughMenu(m_path);
    // An unsaved edit that a failed load must not discard.
    typeInto("txtArrows", QStringLiteral("7"));
    const tovik::FormValues before = m_form->formValues();

    const QString badPath = m_folder->filePath(QStringLiteral("other.zst"));
    QVERIFY(writeFile(badPath, badFile));
    m_answerer->then(ModalAnswerer::chooseFile(badPath));
    m_answerer->then(ModalAnswerer::pressOk());
    // The answers queued above take the file dialog and then the failure message.
    chooseMenu(Qt::Key_F, Qt::Key_L);

    QCOMPARE(m_answerer->messages().size(), 2);
    const SeenMessage& message = m_answerer->messages().last();
    QCOMPARE(message.title, QStringLiteral("Tovik"));
    QCOMPARE(message.icon, QMessageBox::Warning);
    QVERIFY(message.okOnly);
    // The path, then the reason, as each row gives it.
    QCOMPARE(message.text, QStringLiteral("The file was not loaded.\n\n\"%1\" %2\n\nNothing was changed.")
                               .arg(badPath, reason));
    QCOMPARE(m_form->formValues(), before);
    // The window still points at the file that loaded last.
    QCOMPARE(m_form->filePath(), m_path);
    // A failed load leaves the bad file untouched.
    QCOMPARE(readFile(badPath), badFile);

    // Save still writes to the file that loaded last.
    m_answerer->then(ModalAnswerer::pressOk());
    chooseMenu(Qt::Key_F, Qt::Key_S);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    // The edit made before the failed load is written to `m_path`, and only there.
    QCOMPARE(readFile(m_path), withBytes(playerSavestate(), {{65419, 7}}));
    QCOMPARE(readFile(badPath), badFile);
}

// A savestate without the game's in-use word holds another game, or none in
// play: the window asks before loading it.
void Form1CommandsTest::loadAsksAboutASavestateWithoutAGameInPlay()
{
    loadThroughMenu(m_path);
    typeInto("txtArrows", QStringLiteral("7"));
    const tovik::FormValues before = m_form->formValues();

    const QString otherGame = m_folder->filePath(QStringLiteral("other game.zst"));
    QByteArray bytes = withBytes(playerSavestate(), {{65419, 42}});
    // Zeroes the byte at `kInPlayOffset`, so the savestate no longer counts as a game in play.
    bytes[qsizetype(tovik::test::kInPlayOffset)] = 0;
    QVERIFY(writeFile(otherGame, bytes));
    const QString question =
        QStringLiteral("\"%1\" does not look like a game of A Link to the Past in play: it may be a savestate of "
                       "another game, and a save would then write into that game's memory.\n\nLoad it anyway?")
            .arg(otherGame);

    // Escape, and Enter as Cancel is the default, load nothing.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        m_answerer->then(ModalAnswerer::chooseFile(otherGame));
        m_answerer->then(ModalAnswerer::pressKey(key));
        chooseMenu(Qt::Key_F, Qt::Key_L);
        backToWindow();
        // The last message seen is the question, since a cancelled load shows nothing after it.
        const SeenMessage& seen = m_answerer->messages().last();
        QCOMPARE(seen.text, question);
        QCOMPARE(seen.icon, QMessageBox::Warning);
        QCOMPARE(seen.buttons, (QStringList{QStringLiteral("Load Anyway"), QStringLiteral("Cancel")}));
        QCOMPARE(seen.defaultButton, QStringLiteral("Cancel"));
        QCOMPARE(seen.escapeButton, QStringLiteral("Cancel"));
        QCOMPARE(m_form->formValues(), before);
        QCOMPARE(m_form->filePath(), m_path);
    }
    // One "Loaded." and a question from each of the two passes.
    QCOMPARE(m_answerer->messages().size(), 3);

    m_answerer->then(ModalAnswerer::chooseFile(otherGame));
    // Loading anyway takes the button, then OK for "Loaded.".
    m_answerer->then(ModalAnswerer::clickButton(QStringLiteral("Load Anyway")));
    m_answerer->then(ModalAnswerer::pressOk());
    chooseMenu(Qt::Key_F, Qt::Key_L);
    backToWindow();
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Loaded."));
    QCOMPARE(m_form->filePath(), otherGame);
    // The window shows the file's 42 arrows, so the load really happened.
    QCOMPARE(field("txtArrows")->text(), QStringLiteral("42"));

    // Once loaded, it saves like any other.
    typeInto("txtArrows", QStringLiteral("43"));
    m_answerer->then(ModalAnswerer::pressOk());
    chooseMenu(Qt::Key_F, Qt::Key_S);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    // Saving into a file that was loaded anyway touches only the edited byte.
    QCOMPARE(readFile(otherGame), withBytes(bytes, {{65419, 43}}));
}

void Form1CommandsTest::cancelledDialogChangesNothing()
{
    // Escape cancels the file dialog before anything has been loaded.
    m_answerer->then(ModalAnswerer::pressKey(Qt::Key_Escape));
    chooseMenu(Qt::Key_F, Qt::Key_L);
    QVERIFY(m_form->filePath().isEmpty());
    // The window keeps its empty values, equal to default-constructed `FormValues`.
    QCOMPARE(m_form->formValues(), tovik::FormValues{});

    loadThroughMenu(m_path);
    typeInto("txtBombs", QStringLiteral("3"));
    const tovik::FormValues before = m_form->formValues();
    // A cancel after a load has to keep the file's path and the unsaved edit.
    m_answerer->then(ModalAnswerer::pressKey(Qt::Key_Escape));
    chooseMenu(Qt::Key_F, Qt::Key_L);
    QCOMPARE(m_form->filePath(), m_path);
    QCOMPARE(m_form->formValues(), before);
    // The cancelled dialog is no message box, so the count stays at one.
    QCOMPARE(m_answerer->messages().size(), 1); // only the load's "Loaded."
}

void Form1CommandsTest::enterInAFieldDoesNotSave()
{
    loadThroughMenu(m_path);
    typeInto("txtMoney", QStringLiteral("1"));
    // Return and the keypad's Enter are sent separately, as they are different keys.
    QTest::keyClick(field("txtMoney"), Qt::Key_Return);
    QTest::keyClick(field("txtMoney"), Qt::Key_Enter);
    // No "Saved!" box follows: one box in all, and the file is unchanged.
    QCOMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(readFile(m_path), playerSavestate());
}

void Form1CommandsTest::droppedFileLoads_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown"); // as the window shows the name
    QTest::newRow("plain") << QByteArray("link.zst") << "link.zst";
    // Space and percent have to survive percent-encoding: the URL holds "zelda%20100%25.zst".
    QTest::newRow("a space and a percent sign") << QByteArray("zelda 100%.zst") << "zelda 100%.zst";
    // The name is given as UTF-8 bytes; the window has to show é decoded from them.
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9.zst") << QString::fromUtf8("caf\u00e9.zst");
    // "café" as Latin-1 writes it: the é is a byte that UTF-8 does not allow.
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9.zst") << QString::fromUtf8("caf\uFFFD.zst");
}

void Form1CommandsTest::droppedFileLoads()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    // The path is built from bytes rather than a QString, so a name that is not UTF-8 keeps its
    // bytes on disk.
    const std::string path = (QFile::encodeName(m_folder->path()) + '/' + name).toStdString();
    // Written with the test helpers' own function, which takes the path as a std::string of bytes.
    tovik::test::writeFile(path, toBytes(playerSavestate()));
    // QTemporaryDir cannot remove a name that a QString cannot hold.
    const auto removeFile = qScopeGuard([&path] { std::remove(path.c_str()); });
    // As a file manager puts a file in a drag: its name's bytes, percent-encoded.
    const QUrl url = QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
    // Checks the hand-built URL counts as a local file before it is used.
    QVERIFY(url.isLocalFile());

    // Two files at once are refused, even when they are the same one.
    QVERIFY(!drop({url, url}, m_form->centralWidget()));
    // A URL that is no local file is refused.
    QVERIFY(!drop({QUrl(QStringLiteral("https://example.org/link.zst"))}, m_form->centralWidget()));
    // The field does not take drops itself, so the drop on it below reaches the window, to which
    // `drop` sends its events.
    QVERIFY(!field("txtMoney")->acceptDrops());

    m_answerer->then(ModalAnswerer::pressOk());
    // Dropped at the money field's centre, it still loads, since the window handles the drop.
    QVERIFY(drop({url}, field("txtMoney")));
    // Waits for the "Loaded." box, in case it comes after the drop event has returned.
    QTRY_COMPARE(m_answerer->messages().size(), 1);
    verifyOneMessage(QStringLiteral("Loaded."), QMessageBox::Warning);
    // The native path has to keep the exact bytes, so a save would write to the very file that was
    // dropped.
    QCOMPARE(m_form->nativeFilePath(), path);
    // The path for display shows the name as decoded for each row.
    QCOMPARE(m_form->filePath(), m_folder->path() + QLatin1Char('/') + shown);
    QCOMPARE(field("txtMoney")->text(), QStringLiteral("999"));
}

void Form1CommandsTest::aboutText()
{
    m_answerer->then(ModalAnswerer::pressOk());
    // H then A is Help > About, answered with OK.
    chooseMenu(Qt::Key_H, Qt::Key_A);
    QCOMPARE(m_answerer->messages().size(), 1);
    const SeenMessage& message = m_answerer->messages().first();
    QCOMPARE(message.title, QStringLiteral("Tovik"));
    // About shows no icon, unlike the other boxes in these tests.
    QCOMPARE(message.icon, QMessageBox::NoIcon);
    QVERIFY(message.okOnly);

    // The text must not end in a line break, which would give an eighth, empty line.
    QVERIFY(!message.text.endsWith(QLatin1Char('\n')));
    // Lines are split on CR LF; the check below then makes sure no lone CR or LF is left in any
    // line.
    const QStringList lines = message.text.split(QStringLiteral("\r\n"));
    // Seven lines, each exactly 40 characters wide, padded with spaces.
    QCOMPARE(lines.size(), 7);
    for (const QString& line : lines) {
        QCOMPARE(line.size(), 40);
        QVERIFY(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
    }
    // The first and last lines are padded, so they are compared trimmed; the version and contact
    // come from build definitions.
    QCOMPARE(lines[0].trimmed(), QStringLiteral("Tovik " TOVIK_TEST_VERSION));
    QCOMPARE(lines[1], QStringLiteral("Battery saves and ZSNES, Snes9x, bsnes, "));
    QCOMPARE(lines[2], QStringLiteral("RetroArch, Mesen, mednafen savestates.  "));
    // The fourth line is 40 spaces, a blank line that keeps the width.
    QCOMPARE(lines[3], QString(40, QLatin1Char(' ')));
    QCOMPARE(lines[4], QStringLiteral("If you have any questions, comments, or "));
    QCOMPARE(lines[5], QStringLiteral("bugs about my program, contact me at    "));
    QCOMPARE(lines[6].trimmed(), QStringLiteral(TOVIK_TEST_CONTACT "."));
}

void Form1CommandsTest::exitClosesTheWindow()
{
    loadThroughMenu(m_path);
    typeInto("txtMoney", QStringLiteral("1"));
    // F then X is File > Exit. No answer is queued, so a question about the unsaved edit would
    // make `cleanup` fail.
    chooseMenu(Qt::Key_F, Qt::Key_X);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_answerer->messages().size(), 1); // nothing asked
    // Exit does not save the typed money.
    QCOMPARE(readFile(m_path), playerSavestate()); // nothing saved

    // The close box closes it the same way; closing is never refused.
    m_form->show();
    // Shows the window again, so the close that follows has something visible to act on.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // `close` returns false when a close is refused, so true here means it was accepted.
    QVERIFY(m_form->close());
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(readFile(m_path), playerSavestate());
}

void Form1CommandsTest::batterySaveOfOneGameLoadsWithoutAsking_data()
{
    QTest::addColumn<int>("number"); // the game's file, 1 to 3
    QTest::newRow("file 1") << 1;
    QTest::newRow("file 2") << 2;
    QTest::newRow("file 3") << 3;
}

void Form1CommandsTest::batterySaveOfOneGameLoadsWithoutAsking()
{
    QFETCH(int, number);

    // Starts with all three files empty and puts one game at the row's index.
    Games games{};
    // `number` is 1 to 3 and indices start at 0, so file 2 takes `kThreeGames[1]`.
    games[std::size_t(number - 1)] = kThreeGames[std::size_t(number - 1)];
    const QString path = writeBatterySave(QStringLiteral("zelda.srm"), games);
    QVERIFY(!path.isEmpty());
    // Saved for the check that the load changed nothing on disk.
    const QByteArray before = readFile(path);

    loadThroughMenu(path); // a question would take the answer meant for "Loaded."
    verifyOneMessage(QStringLiteral("Loaded."), QMessageBox::Warning);
    QCOMPARE(m_form->filePath(), path);
    // Money is picked by file number: 999, 1 or 0.
    QCOMPARE(field("txtMoney")->text(), (QStringList{"999", "1", "0"}[number - 1]));
    QCOMPARE(field("txtArrows")->text(), QString::number(11 * number));
    // Of the three fixtures, only the first game is expected to show the life box ticked.
    QCOMPARE(box("chkLife")->isChecked(), number == 1);
    // All three games hold the silver bow, so its box is always ticked.
    QVERIFY(box("chkBow")->isChecked());
    QCOMPARE(readFile(path), before); // a load only reads
}

void Form1CommandsTest::batterySaveOfSeveralGamesAsksWhichOne_data()
{
    QTest::addColumn<Games>("games");
    QTest::addColumn<QList<Qt::Key>>("keys"); // pressed in the question
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("chosen");          // the game whose values the window shows

    // Each entry reads "File N - hearts, rupees", using the game's own file number.
    const QString first = QStringLiteral("File 1 - 20 hearts, 999 rupees");
    const QString second = QStringLiteral("File 2 - 10 hearts, 1 rupee");
    const QString third = QStringLiteral("File 3 - 3 hearts, 0 rupees");
    QTest::newRow("three games, the second chosen")
        << kThreeGames << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Return} << QStringList{first, second, third} << 2;
    QTest::newRow("three games, Enter takes the first")
        << kThreeGames << QList<Qt::Key>{Qt::Key_Return} << QStringList{first, second, third} << 1;
    QTest::newRow("three games, the last chosen")
        << kThreeGames << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}
        << QStringList{first, second, third} << 3;
    // Only the files in use are listed, by their own numbers.
    QTest::newRow("files 1 and 3, the second entry chosen")
        << Games{kFirstGame, std::nullopt, kThirdGame} << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Return}
        << QStringList{first, third} << 3;
}

void Form1CommandsTest::batterySaveOfSeveralGamesAsksWhichOne()
{
    QFETCH(Games, games);
    QFETCH(QList<Qt::Key>, keys);
    QFETCH(QStringList, entries);
    QFETCH(int, chosen);

    const QString path = writeBatterySave(QStringLiteral("zelda.srm"), games);
    QVERIFY(!path.isEmpty());
    const QByteArray before = readFile(path);

    SlotQuestion question;
    loadChoosing(path, question, keys);
    QCOMPARE(question.title, QStringLiteral("Tovik"));
    // The count in the question is the number of entries listed, not always three.
    QCOMPARE(question.text, QStringLiteral("\"%1\" holds %2 saved games. Which one do you want to load?")
                                .arg(path, QString::number(entries.size())));
    QCOMPARE(question.entries, entries);
    // The first entry is always preselected, so Return alone takes it.
    QCOMPARE(question.preselected, 0);

    verifyOneMessage(QStringLiteral("Loaded."), QMessageBox::Warning);
    QCOMPARE(m_form->filePath(), path);
    // Picks the money by the file number actually loaded, not by the entry's row.
    QCOMPARE(field("txtMoney")->text(), (QStringList{"999", "1", "0"}[chosen - 1]));
    QCOMPARE(field("txtArrows")->text(), QString::number(11 * chosen));
    QCOMPARE(box("chkLife")->isChecked(), chosen == 1);
    // Choosing and loading leave the battery save untouched.
    QCOMPARE(readFile(path), before);
}

void Form1CommandsTest::cancelledSlotQuestionChangesNothing_data()
{
    QTest::addColumn<QList<Qt::Key>>("keys");
    // Escape with the first row chosen cancels the question.
    QTest::newRow("Escape") << QList<Qt::Key>{Qt::Key_Escape};
    // Moving first changes nothing: Escape still cancels.
    QTest::newRow("Escape after moving") << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Escape};
    // Two Tabs move focus from the list to the Cancel button, and Space presses it.
    QTest::newRow("Cancel pressed") << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space};
}

void Form1CommandsTest::cancelledSlotQuestionChangesNothing()
{
    QFETCH(QList<Qt::Key>, keys);

    loadThroughMenu(m_path);
    // An unsaved edit to an already loaded savestate, which the cancelled load has to keep.
    typeInto("txtArrows", QStringLiteral("45"));
    const tovik::FormValues before = m_form->formValues();
    const QString path = writeBatterySave(QStringLiteral("zelda.srm"), kThreeGames);
    QVERIFY(!path.isEmpty());
    const QByteArray battery = readFile(path);

    SlotQuestion question;
    m_answerer->then(ModalAnswerer::chooseFile(path));
    // No pressOk is queued: a cancelled question shows no message.
    m_answerer->then(answerSlotQuestion(question, keys));
    chooseMenu(Qt::Key_F, Qt::Key_L);
    backToWindow();
    // All three games were listed before the cancel.
    QCOMPARE(question.entries.size(), 3);
    QCOMPARE(m_answerer->messages().size(), 1); // only the first load's "Loaded."
    QCOMPARE(m_form->formValues(), before);
    QCOMPARE(m_form->filePath(), m_path);

    // Save writes into the savestate, as loaded, without asking.
    m_answerer->then(ModalAnswerer::pressOk());
    // Save still writes to the savestate. A question here would be unexpected, since only OK is
    // queued.
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QCOMPARE(m_answerer->messages().size(), 2);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    QCOMPARE(readFile(m_path), withBytes(playerSavestate(), {{65419, 45}}));
    // The battery save was not touched by the cancelled load.
    QCOMPARE(readFile(path), battery);
}

void Form1CommandsTest::gameErasedWhileAskingIsNotLoaded()
{
    loadThroughMenu(m_path);
    const tovik::FormValues before = m_form->formValues();
    const QString path = writeBatterySave(QStringLiteral("zelda.srm"), kThreeGames);
    QVERIFY(!path.isEmpty());
    // The same battery save with file 2 erased, written while the question is open.
    const QByteArray erased = toByteArray(tovik::test::batterySave({kFirstGame, std::nullopt, kThirdGame}));

    // The game itself erases file 2 while the question waits for an answer.
    SlotQuestion question;
    m_answerer->then(ModalAnswerer::chooseFile(path));
    // Writes the erased file first and then answers, so the load reads the file after the user's
    // choice.
    m_answerer->then([&](QWidget* window) {
        QVERIFY(writeFile(path, erased));
        // Down and Return choose file 2, the game that is now gone.
        answerSlotQuestion(question, {Qt::Key_Down, Qt::Key_Return})(window);
    });
    m_answerer->then(ModalAnswerer::pressOk());
    chooseMenu(Qt::Key_F, Qt::Key_L);

    // The question still listed the three games the file held when it was read.
    QCOMPARE(question.entries.size(), 3);
    // "Loaded." from the first load, then the failure.
    QCOMPARE(m_answerer->messages().size(), 2);
    const SeenMessage& message = m_answerer->messages().last();
    QCOMPARE(message.icon, QMessageBox::Warning);
    QVERIFY(message.okOnly);
    QCOMPARE(message.text, QStringLiteral("The file was not loaded.\n\n\"%1\" no longer holds that saved game: another "
                                          "program has erased it.\n\nNothing was changed.")
                               .arg(path));
    // The window still holds the first savestate and its values.
    QCOMPARE(m_form->formValues(), before);
    QCOMPARE(m_form->filePath(), m_path);
    // The failed load did not rewrite the changed file.
    QCOMPARE(readFile(path), erased);
}

// A bsnes archive lists its states as bsnes names them; the chosen one
// loads, and a save changes it alone.
void Form1CommandsTest::bsnesArchiveAsksWhichState()
{
    // Builds one state whose money and `maxLife` tell the slots apart; each holds 30 arrows.
    const auto slot = [](int money, std::uint8_t maxLife) {
        return tovik::test::bsnesState(tovik::test::game({.money = money, .maxLife = maxLife, .arrows = 30}));
    };
    // Entry names include their folders; the question shows the names in an order and form that
    // the expected list fixes.
    const std::vector<tovik::test::ZipEntry> entries{
        {"Quick/Slot 1.bst", tovik::test::bsnesStateFile(slot(5, 24))},
        {"Quick/Undo.bst", tovik::test::bsnesStateFile(slot(250, 80))},
        {"Managed/Before the boss.bst", tovik::test::bsnesStateFile(slot(999, 160))},
    };
    // The archive's name ends in `.bsz`.
    const QString path = m_folder->filePath(QStringLiteral("zelda.bsz"));
    QVERIFY(writeFile(path, toByteArray(tovik::test::zipArchive(entries))));

    SlotQuestion question;
    loadChoosing(path, question, {Qt::Key_Down, Qt::Key_Return});
    // "Quick/Undo.bst" shows as "Undo Last Save", the other names without folder or extension, and
    // 24, 80 and 160 `maxLife` as 3, 10 and 20 hearts.
    QCOMPARE(question.entries, (QStringList{QStringLiteral("Slot 1 - 3 hearts, 5 rupees"),
                                            QStringLiteral("Undo Last Save - 10 hearts, 250 rupees"),
                                            QStringLiteral("Before the boss - 20 hearts, 999 rupees")}));
    verifyOneMessage(QStringLiteral("Loaded."), QMessageBox::Warning);
    // Down and Return took the second state, with 250 rupees.
    QCOMPARE(field("txtMoney")->text(), QStringLiteral("250"));

    typeInto("txtMoney", QStringLiteral("321"));
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    // The expected archive is the original with only the second entry rebuilt holding the new
    // money, then zipped again. The other two states stay as they were, and so must the whole
    // archive apart from that entry.
    std::vector<tovik::test::ZipEntry> saved = entries;
    // The work memory of 8192 bytes is the size given to the helper; with it the chosen state's
    // game fields are rewritten to 321 rupees.
    saved[1].data = tovik::test::bsnesStateFile(tovik::test::withFieldsAt(
        slot(250, 80), tovik::test::bsnesWorkMemory(8192), tovik::test::game({.money = 321, .maxLife = 80, .arrows = 30})));
    QCOMPARE(readFile(path), toByteArray(tovik::test::zipArchive(saved)));
}

void Form1CommandsTest::editAndSaveBatterySave()
{
    const QString path = writeBatterySave(QStringLiteral("zelda.srm"), kThreeGames);
    QVERIFY(!path.isEmpty());
    // Kept as bytes so `withGame` can build the expected file from it.
    const tovik::test::Bytes before = toBytes(readFile(path));

    SlotQuestion question;
    // Down and Return load file 2, whose money is 1.
    loadChoosing(path, question, {Qt::Key_Down, Qt::Key_Return});
    QCOMPARE(field("txtMoney")->text(), QStringLiteral("1"));

    typeInto("txtMoney", QStringLiteral("-5"));
    typeInto("txtArrows", QStringLiteral("45"));
    toggle("chkCape");
    toggle("chkBow");
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QCOMPARE(m_answerer->messages().size(), 2);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));

    // Starts from file 2's game and sets the same bytes the savestate test expects for these
    // edits.
    tovik::FieldBytes edited = kSecondGame;
    tovik::test::byteAt(edited, 65396) = 0xFB; // -5, low byte first
    tovik::test::byteAt(edited, 65397) = 0xFF;
    tovik::test::byteAt(edited, 65419) = 45;
    tovik::test::byteAt(edited, 65382) = 1;    // magic cape given
    tovik::test::byteAt(edited, 65364) = 0;    // silver bow taken

    // Both copies of file 2 hold the edit and pass the game's checksum;
    // every other byte, file 1 and 3 too, is as it was.
    const tovik::test::Bytes after = toBytes(readFile(path));
    // `firstCopyStart(1)` and `mirrorStart(1)` are the two copies of file 2, since these indices
    // count from 0.
    for (std::size_t copy : {tovik::test::firstCopyStart(1), tovik::test::mirrorStart(1)}) {
        QCOMPARE(tovik::test::fieldBytesOfCopy(after, copy), edited);
        QVERIFY(tovik::test::checksumIsRight(after, copy));
    }
    // Both copies get the edit and a fixed checksum; all other bytes, files 1 and 3 included, come
    // from the original.
    const tovik::test::Bytes expected =
        withGame(withGame(before, tovik::test::firstCopyStart(1), edited), tovik::test::mirrorStart(1), edited);
    QCOMPARE(after, expected);

    // The next save, without an edit, leaves the file as it is.
    m_answerer->then(ModalAnswerer::pressOk());
    // Saving again with no edit has to write the same bytes, checksums included.
    chooseMenu(Qt::Key_F, Qt::Key_S);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    QCOMPARE(toBytes(readFile(path)), expected);
}

void Form1CommandsTest::saveToAnErasedGameIsRefused()
{
    const QString path = writeBatterySave(QStringLiteral("zelda.srm"), kThreeGames);
    QVERIFY(!path.isEmpty());
    SlotQuestion question;
    // Loads file 2, the one that is then erased.
    loadChoosing(path, question, {Qt::Key_Down, Qt::Key_Return});
    typeInto("txtArrows", QStringLiteral("45"));
    const tovik::FormValues edited = m_form->formValues();

    // Nothing to ask about: there is no game left to save into.
    const QByteArray erased = toByteArray(tovik::test::batterySave({kFirstGame, std::nullopt, kThirdGame}));
    // File 2 is erased behind the window's back.
    QVERIFY(writeFile(path, erased));
    // Only OK is queued: Save shows the refusal without first asking about the change.
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);

    QCOMPARE(m_answerer->messages().size(), 2);
    const SeenMessage& message = m_answerer->messages()[1];
    QCOMPARE(message.icon, QMessageBox::Warning);
    QCOMPARE(message.text, QStringLiteral("The file was not saved.\n\n\"%1\" no longer holds that saved game: another "
                                          "program has erased it.\n\nNothing was changed.")
                               .arg(path));
    // The erased file stays as the other program left it.
    QCOMPARE(readFile(path), erased);
    // The user's edit is kept in the window after the refusal.
    QCOMPARE(m_form->formValues(), edited);
}

void Form1CommandsTest::loadOtherKindAfterOne_data()
{
    QTest::addColumn<bool>("batterySaveFirst");
    QTest::newRow("savestate, then battery save") << false;
    QTest::newRow("battery save, then savestate") << true;
}

void Form1CommandsTest::loadOtherKindAfterOne()
{
    QFETCH(bool, batterySaveFirst);

    // Only file 3 holds a game, so loading the battery save asks no question.
    const QString battery = writeBatterySave(QStringLiteral("zelda.srm"), {std::nullopt, std::nullopt, kThirdGame});
    QVERIFY(!battery.isEmpty());
    const QByteArray batteryBefore = readFile(battery);
    const QString first = batterySaveFirst ? battery : m_path;
    const QString second = batterySaveFirst ? m_path : battery;
    const QByteArray firstBefore = readFile(first);

    loadThroughMenu(first);
    // An unsaved edit that the second load has to drop.
    typeInto("txtMagic", QStringLiteral("7")); // left unsaved
    loadThroughMenu(second);
    QCOMPARE(m_answerer->messages().size(), 2);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Loaded."));
    QCOMPARE(m_form->filePath(), second);
    // A savestate shows 30 arrows and game 3 shows 33, so the field tells which kind was loaded
    // last.
    QCOMPARE(field("txtArrows")->text(), batterySaveFirst ? QStringLiteral("30") : QStringLiteral("33"));
    // The 7 typed into magic is gone, replaced by the new file's value.
    QCOMPARE(field("txtMagic")->text(), batterySaveFirst ? QStringLiteral("64") : QStringLiteral("0"));

    typeInto("txtArrows", QStringLiteral("45"));
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QCOMPARE(m_answerer->messages().size(), 3);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));

    // The file loaded first stays untouched, though it was edited in the window.
    QCOMPARE(readFile(first), firstBefore);
    if (batterySaveFirst) {
        QCOMPARE(readFile(second), withBytes(playerSavestate(), {{65419, 45}}));
    } else {
        // When the battery save was loaded second, both copies of file 3 (index 2) get the 45
        // arrows and fixed checksums.
        tovik::FieldBytes edited = kThirdGame;
        tovik::test::byteAt(edited, 65419) = 45;
        const tovik::test::Bytes before = toBytes(batteryBefore);
        QCOMPARE(toBytes(readFile(second)),
                 withGame(withGame(before, tovik::test::firstCopyStart(2), edited), tovik::test::mirrorStart(2), edited));
    }
}

namespace {

// An emulator's savestate holding a game, and what it decodes to, through the
// tests' own codecs.
struct EmulatorFile {
    // The file name given in the temporary folder, whose extension matches the kind of savestate.
    const char* name;
    // Builds the whole file, container and all, from game field bytes.
    tovik::test::Bytes (*make)(const tovik::FieldBytes& fieldBytes);
    // Removes the container, so files can be compared by their contents even where the container's
    // own bytes could differ.
    tovik::test::Bytes (*decode)(const tovik::test::Bytes& file);
};

// The rows of `emulatorSavestateLoadsAndSaves_data` index this array, so its order has to match
// theirs.
const EmulatorFile kEmulatorFiles[] = {
    {"zelda.000", [](const tovik::FieldBytes& f) { return tovik::test::gzipped(tovik::test::snes9xState(f)); },
     tovik::test::gunzipped},
    {"zelda.state",
     [](const tovik::FieldBytes& f) {
         // Field bytes are wrapped in the state, then in RetroArch blocks, then compressed.
         return tovik::test::rzipped(tovik::test::retroArchBlocks(tovik::test::bsnesMercuryState(f)));
     },
     tovik::test::unrzipped},
    {"zelda_1.mss", [](const tovik::FieldBytes& f) { return tovik::test::mesenState(f).file; },
     [](const tovik::test::Bytes& file) {
         // Takes the body's position from a state built of empty `FieldBytes`, so both files
         // compared are cut at the same position.
         return tovik::test::mesenBodyOf(file, tovik::test::mesenState(tovik::FieldBytes{}).bodyAt).body;
     }},
    {"zelda.mca", [](const tovik::FieldBytes& f) { return tovik::test::gzipped(tovik::test::mednafenState(f).bytes); },
     tovik::test::gunzipped},
};

} // namespace

void Form1CommandsTest::emulatorSavestateLoadsAndSaves_data()
{
    // The index into `kEmulatorFiles`; each row names the kind at that index.
    QTest::addColumn<int>("format");
    QTest::newRow("Snes9x in gzip") << 0;
    QTest::newRow("RetroArch in RZIP") << 1;
    QTest::newRow("Mesen") << 2;
    QTest::newRow("mednafen in gzip") << 3;
}

// The window does with an emulator's savestate what it does with a ZSNES
// one; the file comes back in its container, changed in the edited byte alone.
void Form1CommandsTest::emulatorSavestateLoadsAndSaves()
{
    QFETCH(int, format);
    // Indexes the array without a bounds check, so a row's number has to be 0 to 3.
    const EmulatorFile& emulator = kEmulatorFiles[format];
    const QString path = m_folder->filePath(QString::fromUtf8(emulator.name));
    // The file holds the player's fields, so the window shows 999 rupees and 30 arrows.
    QVERIFY(writeFile(path, toByteArray(emulator.make(tovik::test::playerFields()))));

    loadThroughMenu(path);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Loaded."));
    QCOMPARE(field("txtMoney")->text(), QStringLiteral("999"));
    QCOMPARE(field("txtArrows")->text(), QStringLiteral("30"));

    typeInto("txtArrows", QStringLiteral("45"));
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    tovik::FieldBytes edited = tovik::test::playerFields();
    // The expected fields are the player's with arrows set to 45.
    tovik::test::byteAt(edited, 65419) = 45;
    // Both sides are decoded, so the check is on contents: the saved file has to equal a fresh
    // file of the edited fields.
    QCOMPARE(emulator.decode(toBytes(readFile(path))), emulator.decode(emulator.make(edited)));
}

// Creates the application and runs each test slot in turn. The `.moc` include after it is needed
// because the `Q_OBJECT` class is declared in this file.
QTEST_MAIN(Form1CommandsTest)
#include "Form1CommandsTest.moc"
