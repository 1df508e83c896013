// The second window, Game > Whole Game, driven by keys as a user would: it
// opens only with a game loaded, shows the file's values, edits them, and
// the main window's Save writes both windows' changes in one save; its
// refusals, Cancel and Escape, Load reloading both, and the question when
// another program changed the file. The files are savestates of the game's
// own states, made in a temporary folder.
#include "Fixture.h"
#include "Form1.h"
#include "game/GameTable.h"
#include "GameStates.h"
#include "ModalAnswerer.h"
#include "TestSetUp.h"
#include "WholeGameWindow.h"
#include "WindowTest.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

using tovik::test::kSavestateBlock;

// A savestate of a hero after the first dungeon: 4 heart containers, life
// 3, 2 heart pieces, the Eastern Palace's map, compass and big key, one
// death there, Zelda rescued, named LINK.
QByteArray heroSavestate() { return toByteArray(tovik::test::savestateOf(tovik::test::afterFirstDungeonBlock())); }

// The offset in the savestate of a save block's address.
int at(std::uint32_t address) { return int(kSavestateBlock + (address - 0x7EF000)); }

// `bytes` with the given (address, byte) pairs of the save block set.
QByteArray withBlockBytes(QByteArray bytes, std::initializer_list<std::pair<std::uint32_t, std::uint8_t>> changes)
{
    for (const auto& [address, byte] : changes)
        bytes[at(address)] = char(byte);
    return bytes;
}

std::size_t rowNamed(std::string_view part, std::string_view key)
{
    const std::size_t row = tovik::gameValueRowNamed(part, key);
    if (row == tovik::kGameValueCount)
        qFatal("no row %.*s.%.*s", int(part.size()), part.data(), int(key.size()), key.data());
    return row;
}

} // namespace

class WholeGameWindowTest final : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase() { setUpTestApplication(); }
    void init();
    void cleanup();

    void opensOnlyWithAGameLoaded();
    void showsTheFilesValues();
    void editedValuesSaveWithTheMainWindows();
    void aJapaneseGameIsEditedAtItsPlaces();
    void enterKeepsTheChangesForTheSave();
    void cancelDropsTheChanges_data();
    void cancelDropsTheChanges();
    void cancelKeepsWhatAnEarlierOkKept();
    void aLineSaysHowManyChangesWait();
    void refusedValueWritesNothing_data();
    void refusedValueWritesNothing();
    void loadReloadsBothWindows();
    void boxesSharingAByteShowWhatWasSaved();
    void otherProgramsChangesAreNamedAndKept();
    void otherProgramsChangesCancelled();
    void tabOrderFollowsTheGroups();
    void followsTheDesktopsPalette();
    void accessKeysReachTheirValues_data();
    void accessKeysReachTheirValues();
    void accessKeysAreEachUsedOnce();

private:
    // Opens the second window with Ctrl+G in the main window.
    WholeGameWindow* openWholeGame();
    // Replaces a value's text by typing, as a user would.
    void typeInto(std::size_t row, const QString& text);
    // Ticks or clears a row's box with the space bar.
    void toggle(std::size_t row);
    // Saves through the main window's Save button, answering with `answers`.
    void save();
    // Presses a key in the second window's control that has the focus.
    void press(Qt::Key key);
    QAbstractSpinBox* spin(std::size_t row) { return qobject_cast<QAbstractSpinBox*>(m_window->control(row)); }
    QCheckBox* box(std::size_t row) { return qobject_cast<QCheckBox*>(m_window->control(row)); }

    WholeGameWindow* m_window = nullptr;
};

void WholeGameWindowTest::init()
{
    start(heroSavestate());
    m_window = nullptr;
}

void WholeGameWindowTest::cleanup() { finish(); }

WholeGameWindow* WholeGameWindowTest::openWholeGame()
{
    return m_window = openWith(Qt::Key_G, &Form1::wholeGameWindow);
}

void WholeGameWindowTest::typeInto(std::size_t row, const QString& text)
{
    backToWindow(m_window);
    m_window->control(row)->setFocus();
    QWidget* focused = m_window->focusWidget();
    QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused, text);
}

void WholeGameWindowTest::press(Qt::Key key)
{
    backToWindow(m_window);
    QTest::keyClick(m_window->focusWidget(), key);
}

void WholeGameWindowTest::toggle(std::size_t row)
{
    backToWindow(m_window);
    box(row)->setFocus();
    QTest::keyClick(box(row), Qt::Key_Space);
}

void WholeGameWindowTest::save()
{
    clickSave();
}

void WholeGameWindowTest::opensOnlyWithAGameLoaded()
{
    auto* action = m_form->findChild<QAction*>(QStringLiteral("mnuWholeGame"));
    QVERIFY(action);
    QVERIFY(!action->isEnabled());
    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    QTest::keyClick(m_form.get(), Qt::Key_G, Qt::ControlModifier);
    QVERIFY(!m_form->wholeGameWindow()); // not even built

    loadThroughMenu(m_path);
    QVERIFY(action->isEnabled());
    QVERIFY(openWholeGame());
    QVERIFY(!m_window->isModal()); // the main window stays in reach for Save
    QCOMPARE(m_window->parentWidget(), m_form.get());
}

void WholeGameWindowTest::showsTheFilesValues()
{
    loadThroughMenu(m_path);
    QVERIFY(openWholeGame());
    QCOMPARE(spin(rowNamed({}, "heart_containers"))->text(), QStringLiteral("4"));
    QCOMPARE(spin(rowNamed({}, "life"))->text(), QStringLiteral("3.0"));
    QCOMPARE(spin(rowNamed({}, "heart_pieces"))->text(), QStringLiteral("2"));
    QCOMPARE(spin(rowNamed("eastern_palace", "deaths"))->text(), QStringLiteral("1"));
    QCOMPARE(spin(rowNamed({}, "deaths_total"))->text(), QStringLiteral("none"));
    QVERIFY(box(rowNamed("eastern_palace", "big_key"))->isChecked());
    QVERIFY(box(rowNamed("hyrule_castle", "map"))->isChecked());
    QVERIFY(!box(rowNamed("desert_palace", "map"))->isChecked());
    QVERIFY(box(rowNamed("pendants", "courage"))->isChecked());
    auto* progress = qobject_cast<QComboBox*>(m_window->control(rowNamed({}, "progress")));
    QCOMPARE(progress->currentText(), QStringLiteral("Zelda rescued"));
    QCOMPARE(qobject_cast<QLineEdit*>(m_window->control(rowNamed({}, "name")))->text(), QStringLiteral("LINK"));
    // Only "none" is offered as a follower; the others only when the file holds them.
    auto* follower = qobject_cast<QComboBox*>(m_window->control(rowNamed({}, "follower")));
    QCOMPARE(follower->count(), 1);
    // The Sewers share Hyrule Castle's keys, and have no control of their own.
    QCOMPARE(tovik::gameValueRowNamed("sewers", "keys"), tovik::kGameValueCount);
    QCOMPARE(m_window->game(), m_form->wholeGameWindow()->game());
    QCOMPARE(readFile(m_path), heroSavestate()); // opening only reads
}

void WholeGameWindowTest::aJapaneseGameIsEditedAtItsPlaces()
{
    // The hero's game as the Japanese release keeps it: the in-use word at
    // $7EF3E1, and where the US game has its own, Hyrule Castle's 3 deaths;
    // 9 deaths in all at $7EF3FF.
    const QByteArray japanese = withBlockBytes(heroSavestate(), {
        {0x7EF3E1, 0xAA}, {0x7EF3E2, 0x55}, {0x7EF3E5, 3}, {0x7EF3E6, 0}, {0x7EF3FF, 9}, {0x7EF400, 0}});
    QVERIFY(writeFile(m_path, japanese));
    loadThroughMenu(m_path);
    QVERIFY(openWholeGame());
    auto* name = qobject_cast<QLineEdit*>(m_window->control(rowNamed({}, "name")));
    QCOMPARE(name->text(), QStringLiteral("(Japanese name)"));
    QVERIFY(name->isReadOnly());
    QCOMPARE(spin(rowNamed("hyrule_castle", "deaths"))->text(), QStringLiteral("3"));
    QCOMPARE(spin(rowNamed({}, "deaths"))->text(), QStringLiteral("9"));

    typeInto(rowNamed({}, "deaths"), QStringLiteral("12"));
    typeInto(rowNamed("hyrule_castle", "deaths"), QStringLiteral("4"));
    press(Qt::Key_Return);
    QTRY_VERIFY(!m_window->isVisible());
    m_answerer->then(ModalAnswerer::pressOk());
    save();
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    QCOMPARE(readFile(m_path), withBlockBytes(japanese, {{0x7EF3FF, 12}, {0x7EF3E5, 4}}));
}

void WholeGameWindowTest::editedValuesSaveWithTheMainWindows()
{
    loadThroughMenu(m_path);
    auto* money = m_form->findChild<QLineEdit*>(QStringLiteral("txtMoney"));
    money->setFocus();
    QTest::keyClick(money, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(money, QStringLiteral("77"));

    QVERIFY(openWholeGame());
    typeInto(rowNamed({}, "heart_pieces"), QStringLiteral("3"));
    typeInto(rowNamed("eastern_palace", "keys"), QStringLiteral("2"));
    typeInto(rowNamed("swamp_palace", "deaths"), QStringLiteral("300"));
    toggle(rowNamed("crystals", "palace_of_darkness"));
    toggle(rowNamed("eastern_palace", "compass"));
    typeInto(rowNamed({}, "name"), QStringLiteral("Zel?a!x")); // the seventh character does not go in
    auto* world = qobject_cast<QComboBox*>(m_window->control(rowNamed({}, "world")));
    backToWindow(m_window);
    world->setFocus();
    QTest::keyClick(world, Qt::Key_Down);
    QCOMPARE(world->currentText(), QStringLiteral("Dark World"));
    press(Qt::Key_Return); // OK: closes, keeping the changes
    QTRY_VERIFY(!m_window->isVisible());
    QCOMPARE(readFile(m_path), heroSavestate()); // nothing written before Save

    m_answerer->then(ModalAnswerer::pressOk());
    save();
    QCOMPARE(m_answerer->messages().size(), 2);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));

    const QByteArray expected = withBlockBytes(heroSavestate(), {
        {0x7EF360, 77},                   // money, from the main window
        {0x7EF36B, 3},                    // heart pieces
        {0x7EF37E, 2},                    // the Eastern Palace's keys
        {0x7EF3F1, 300 & 0xFF}, {0x7EF3F2, 300 >> 8}, // the Swamp Palace's deaths
        {0x7EF37A, 0x02},                 // crystal 1
        {0x7EF365, 0x00},                 // the Eastern Palace's compass taken: bit 13 of the word
        {0x7EF3CA, 0x40},                 // the Dark World
        {0x7EF3D9, 0x29}, {0x7EF3DB, 0x2E}, {0x7EF3DD, 0xAF}, {0x7EF3DF, 0x6F}, {0x7EF3E1, 0x2A}, {0x7EF3E3, 0xC1},
    });
    const QByteArray saved = readFile(m_path);
    for (qsizetype i = 0; i < saved.size(); ++i) {
        if (saved[i] != expected[i])
            QFAIL(qPrintable(QStringLiteral("byte at %1 (address $%2): %3, expected %4")
                                 .arg(i).arg(0x7EF000 + i - qsizetype(kSavestateBlock), 0, 16)
                                 .arg(quint8(saved[i])).arg(quint8(expected[i]))));
    }
    QCOMPARE(saved, expected);

    // Both windows show what the file holds: "l" reads back as "I".
    QVERIFY(openWholeGame());
    QCOMPARE(qobject_cast<QLineEdit*>(m_window->control(rowNamed({}, "name")))->text(), QStringLiteral("ZeI?a!"));
    QCOMPARE(spin(rowNamed("eastern_palace", "keys"))->text(), QStringLiteral("2"));
    QCOMPARE(money->text(), QStringLiteral("77"));
}

void WholeGameWindowTest::enterKeepsTheChangesForTheSave()
{
    loadThroughMenu(m_path);
    QVERIFY(openWholeGame());
    typeInto(rowNamed({}, "map_markers"), QStringLiteral("5"));
    press(Qt::Key_Enter);
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(openWholeGame());
    QCOMPARE(spin(rowNamed({}, "map_markers"))->text(), QStringLiteral("5"));

    m_answerer->then(ModalAnswerer::pressOk());
    save();
    QCOMPARE(readFile(m_path), withBlockBytes(heroSavestate(), {{0x7EF3C7, 5}}));
}

void WholeGameWindowTest::cancelDropsTheChanges_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Escape") << true;
    QTest::newRow("Cancel button") << false;
}

void WholeGameWindowTest::cancelDropsTheChanges()
{
    QFETCH(bool, byEscape);
    loadThroughMenu(m_path);
    QVERIFY(openWholeGame());
    typeInto(rowNamed({}, "heart_containers"), QStringLiteral("10"));
    toggle(rowNamed("tower_of_hera", "big_key"));
    if (byEscape) {
        press(Qt::Key_Escape);
    } else {
        auto* buttons = m_window->findChild<QDialogButtonBox*>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    }
    QTRY_VERIFY(!m_window->isVisible());

    QVERIFY(openWholeGame());
    QCOMPARE(spin(rowNamed({}, "heart_containers"))->text(), QStringLiteral("4"));
    QVERIFY(!box(rowNamed("tower_of_hera", "big_key"))->isChecked());
    m_answerer->then(ModalAnswerer::pressOk());
    save();
    QCOMPARE(readFile(m_path), heroSavestate());
}

// Cancel drops only the changes of its own visit: a change kept with OK
// before stays, and is saved.
void WholeGameWindowTest::cancelKeepsWhatAnEarlierOkKept()
{
    loadThroughMenu(m_path);
    QVERIFY(openWholeGame());
    typeInto(rowNamed({}, "map_markers"), QStringLiteral("5"));
    press(Qt::Key_Enter);
    QTRY_VERIFY(!m_window->isVisible());

    QVERIFY(openWholeGame());
    typeInto(rowNamed({}, "heart_containers"), QStringLiteral("10"));
    typeInto(rowNamed({}, "map_markers"), QStringLiteral("7"));
    press(Qt::Key_Escape);
    QTRY_VERIFY(!m_window->isVisible());

    QVERIFY(openWholeGame());
    QCOMPARE(spin(rowNamed({}, "map_markers"))->text(), QStringLiteral("5"));
    QCOMPARE(spin(rowNamed({}, "heart_containers"))->text(), QStringLiteral("4"));
    m_answerer->then(ModalAnswerer::pressOk());
    save();
    QCOMPARE(readFile(m_path), withBlockBytes(heroSavestate(), {{0x7EF3C7, 5}}));
}

// While changes of the second window wait for the main window's Save, a
// line says how many; a save, a load, or taking the changes back hides it.
void WholeGameWindowTest::aLineSaysHowManyChangesWait()
{
    loadThroughMenu(m_path);
    QVERIFY(openWholeGame());
    const QLabel* line = m_window->waitingLine();
    QVERIFY(line);
    QVERIFY(!line->isVisible());
    typeInto(rowNamed({}, "map_markers"), QStringLiteral("5"));
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), QStringLiteral("1 change in this window waits for Save in the main window."));
    toggle(rowNamed("tower_of_hera", "big_key"));
    QCOMPARE(line->text(), QStringLiteral("2 changes in this window wait for Save in the main window."));
    toggle(rowNamed("tower_of_hera", "big_key"));
    QCOMPARE(line->text(), QStringLiteral("1 change in this window waits for Save in the main window."));
    press(Qt::Key_Enter);
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(openWholeGame());
    QVERIFY(line->isVisible()); // kept with OK, still not saved

    m_answerer->then(ModalAnswerer::pressOk());
    save();
    QVERIFY(!line->isVisibleTo(m_window));

    // Waiting again, until a load.
    typeInto(rowNamed({}, "map_markers"), QStringLiteral("6"));
    QVERIFY(line->isVisible());
    press(Qt::Key_Enter);
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(line->isVisibleTo(m_window));
    loadThroughMenu(m_path);
    QVERIFY(!line->isVisibleTo(m_window));
}

void WholeGameWindowTest::refusedValueWritesNothing_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");

    // Life above the 4 heart containers, and between halves.
    QTest::newRow("life above the containers")
        << QByteArray("life") << QStringLiteral("5")
        << QStringLiteral("Life must be at most the heart containers, 4, and \"5.0\" is not.");
    QTest::newRow("life between halves")
        << QByteArray("life") << QStringLiteral("2.3")
        << QStringLiteral("Life must be hearts in halves, 0.5 to 20, and \"2.3\" is not.");
    QTest::newRow("blank name")
        << QByteArray("name") << QStringLiteral("   ")
        << QStringLiteral("Name must be up to 6 of A-Z a-z 0-9 - . , ! ? ( ) and space, not all blank, and \"   \" is not.");
}

void WholeGameWindowTest::refusedValueWritesNothing()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    loadThroughMenu(m_path);
    QVERIFY(openWholeGame());
    const std::size_t row = rowNamed({}, key.toStdString());
    typeInto(row, typed);
    press(Qt::Key_Return);
    QTRY_VERIFY(!m_window->isVisible());

    m_answerer->then(ModalAnswerer::pressOk());
    save();
    QCOMPARE(m_answerer->messages().size(), 2);
    const SeenMessage& refusal = m_answerer->messages().last();
    QCOMPARE(refusal.text, QStringLiteral("The file was not saved.\n\nCannot save \"%1\": %2\n\nNothing was changed.")
                               .arg(m_path, reason));
    QCOMPARE(refusal.icon, QMessageBox::Warning);
    QCOMPARE(readFile(m_path), heroSavestate());
    // The window comes back with the refused value in focus, still as typed.
    QTRY_VERIFY(m_window->isVisible());
    QWidget* focused = m_window->focusWidget();
    QVERIFY(focused == m_window->control(row) || m_window->control(row)->isAncestorOf(focused));
}

void WholeGameWindowTest::loadReloadsBothWindows()
{
    loadThroughMenu(m_path);
    QVERIFY(openWholeGame());
    typeInto(rowNamed({}, "heart_containers"), QStringLiteral("12"));
    toggle(rowNamed("pendants", "wisdom"));
    auto* money = m_form->findChild<QLineEdit*>(QStringLiteral("txtMoney"));
    money->setText(QStringLiteral("5"));

    // Another program's save in between, then Load again.
    QVERIFY(writeFile(m_path, withBlockBytes(heroSavestate(), {{0x7EF36C, 0x30}, {0x7EF37F, 4}})));
    loadThroughMenu(m_path);
    QCOMPARE(spin(rowNamed({}, "heart_containers"))->text(), QStringLiteral("6"));
    QCOMPARE(spin(rowNamed("desert_palace", "keys"))->text(), QStringLiteral("4"));
    QVERIFY(!box(rowNamed("pendants", "wisdom"))->isChecked());
    QCOMPARE(money->text(), QStringLiteral("150"));
    QCOMPARE(m_window->game(), m_form->wholeGameWindow()->game());
}

// The main window's boxes "Life" and "1/2 Magic" read the bytes of the heart
// containers and the magic use: after a save they show what was written,
// and the next save keeps it and asks nothing.
void WholeGameWindowTest::boxesSharingAByteShowWhatWasSaved()
{
    loadThroughMenu(m_path);
    auto* life = m_form->findChild<QCheckBox*>(QStringLiteral("chkLife"));
    auto* halfMagic = m_form->findChild<QCheckBox*>(QStringLiteral("chkHalfMagic"));
    QVERIFY(!life->isChecked() && !halfMagic->isChecked());
    QVERIFY(openWholeGame());
    typeInto(rowNamed({}, "heart_containers"), QStringLiteral("20"));
    auto* magic = qobject_cast<QComboBox*>(m_window->control(rowNamed({}, "magic_use")));
    backToWindow(m_window);
    magic->setFocus();
    QTest::keyClick(magic, Qt::Key_Down);
    QCOMPARE(magic->currentText(), QStringLiteral("Half"));

    m_answerer->then(ModalAnswerer::pressOk());
    save();
    const QByteArray expected = withBlockBytes(heroSavestate(), {{0x7EF36C, 0xA0}, {0x7EF37B, 1}});
    QCOMPARE(readFile(m_path), expected);
    QVERIFY(life->isChecked());
    QVERIFY(halfMagic->isChecked());

    m_answerer->then(ModalAnswerer::pressOk());
    save();
    QCOMPARE(m_answerer->messages().size(), 3);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    QCOMPARE(readFile(m_path), expected);
}

void WholeGameWindowTest::otherProgramsChangesAreNamedAndKept()
{
    loadThroughMenu(m_path);
    QVERIFY(openWholeGame());
    typeInto(rowNamed({}, "heart_pieces"), QStringLiteral("0"));
    press(Qt::Key_Return);

    // The emulator saves over the file: the Desert Palace's keys, a death,
    // the Eastern Palace's map.
    const QByteArray others = withBlockBytes(heroSavestate(), {{0x7EF37F, 1}, {0x7EF403, 2}, {0x7EF369, 0x40}});
    QVERIFY(writeFile(m_path, others));
    m_answerer->then(ModalAnswerer::clickButton(QStringLiteral("Save Anyway")));
    m_answerer->then(ModalAnswerer::pressOk());
    save();

    QCOMPARE(m_answerer->messages().size(), 3);
    const SeenMessage& question = m_answerer->messages()[1];
    QCOMPARE(question.text,
             QStringLiteral("\"%1\" has been changed by another program since it was loaded (the emulator may have "
                            "saved over it).\n\n"
                            "Eastern Palace map: ticked in the window, clear in the file\n"
                            "Desert Palace keys: 0 in the window, 1 in the file\n"
                            "Deaths: 1 in the window, 2 in the file\n\n"
                            "Save Anyway saves only what you changed in this window, and keeps every other value as "
                            "the file holds it now. Cancel leaves the file as it is.")
                 .arg(m_path));
    QCOMPARE(question.defaultButton, QStringLiteral("Cancel"));
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));

    // The user's heart pieces over the other program's values.
    QCOMPARE(readFile(m_path), withBlockBytes(others, {{0x7EF36B, 0}}));
    QVERIFY(openWholeGame());
    QCOMPARE(spin(rowNamed("desert_palace", "keys"))->text(), QStringLiteral("1"));
    QCOMPARE(spin(rowNamed({}, "deaths"))->text(), QStringLiteral("2"));
    QVERIFY(!box(rowNamed("eastern_palace", "map"))->isChecked());
    QCOMPARE(spin(rowNamed({}, "heart_pieces"))->text(), QStringLiteral("0"));

    // The next save asks nothing: both windows hold what the file does.
    m_answerer->then(ModalAnswerer::pressOk());
    save();
    QCOMPARE(m_answerer->messages().size(), 4);
    QCOMPARE(readFile(m_path), withBlockBytes(others, {{0x7EF36B, 0}}));
}

void WholeGameWindowTest::otherProgramsChangesCancelled()
{
    loadThroughMenu(m_path);
    QVERIFY(openWholeGame());
    typeInto(rowNamed({}, "heart_pieces"), QStringLiteral("0"));
    const QByteArray others = withBlockBytes(heroSavestate(), {{0x7EF37F, 1}});
    QVERIFY(writeFile(m_path, others));
    m_answerer->then(ModalAnswerer::pressKey(Qt::Key_Escape));
    save();
    QCOMPARE(m_answerer->messages().size(), 2);
    QVERIFY(m_answerer->messages().last().text.contains(QStringLiteral("Desert Palace keys: 0 in the window, 1 in the file")));
    QCOMPARE(readFile(m_path), others);
    QCOMPARE(spin(rowNamed({}, "heart_pieces"))->text(), QStringLiteral("0")); // the change waits
}

void WholeGameWindowTest::tabOrderFollowsTheGroups()
{
    loadThroughMenu(m_path);
    QVERIFY(openWholeGame());
    // The first value has the focus when the window opens.
    QWidget* first = m_window->control(0);
    QTRY_VERIFY(m_window->focusWidget() == first || first->isAncestorOf(m_window->focusWidget()));
    QList<QWidget*> expected;
    for (std::size_t row = 1; row < tovik::kGameValueCount; ++row) {
        if (tovik::kGameValueRows[row].group != tovik::ValueGroup::Places) // the window of places shows them
            expected << m_window->control(row);
    }
    auto* buttons = m_window->findChild<QDialogButtonBox*>();
    expected << buttons->button(QDialogButtonBox::Ok) << buttons->button(QDialogButtonBox::Cancel) << first;
    for (QWidget* next : expected) {
        press(Qt::Key_Tab);
        QWidget* focused = m_window->focusWidget();
        QVERIFY2(focused == next || next->isAncestorOf(focused),
                 qPrintable(QStringLiteral("expected %1, focus on %2")
                                .arg(next->accessibleName(), focused ? focused->accessibleName() : QString())));
    }
}

// A dark palette reaches every control: none sets colours of its own.
void WholeGameWindowTest::followsTheDesktopsPalette()
{
    checkFollowsADarkPalette([this] {
        loadThroughMenu(m_path);
        return openWholeGame();
    });
}

void WholeGameWindowTest::accessKeysReachTheirValues_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QByteArray>("part");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("Life") << Qt::Key_L << QByteArray() << QByteArray("life");
    QTest::newRow("Name") << Qt::Key_N << QByteArray() << QByteArray("name");
    QTest::newRow("Deaths") << Qt::Key_D << QByteArray() << QByteArray("deaths");
    QTest::newRow("Progress") << Qt::Key_R << QByteArray() << QByteArray("progress");
    QTest::newRow("Follower") << Qt::Key_F << QByteArray() << QByteArray("follower");
    QTest::newRow("Dungeons: the first box") << Qt::Key_U << QByteArray("sewers") << QByteArray("map");
}

void WholeGameWindowTest::accessKeysReachTheirValues()
{
    QFETCH(Qt::Key, key);
    QFETCH(QByteArray, part);
    QFETCH(QByteArray, name);
    loadThroughMenu(m_path);
    QVERIFY(openWholeGame());
    backToWindow(m_window);
    // Through the window system, as a key press comes, so that the
    // shortcuts see it.
    QTest::keyClick(m_window->windowHandle(), key, Qt::AltModifier);
    QWidget* control = m_window->control(rowNamed(part.toStdString(), name.toStdString()));
    QWidget* focused = m_window->focusWidget();
    QVERIFY2(focused == control || control->isAncestorOf(focused),
             qPrintable(QStringLiteral("focus on %1").arg(focused ? focused->accessibleName() : QStringLiteral("nothing"))));
}

// Two labels with one access key would make Alt+key step between them
// instead of going where the label says.
void WholeGameWindowTest::accessKeysAreEachUsedOnce()
{
    loadThroughMenu(m_path);
    QVERIFY(openWholeGame());
    QVERIFY(checkAccessKeysUsedOnce(m_window) > 10);
}

QTEST_MAIN(WholeGameWindowTest)
#include "WholeGameWindowTest.moc"
