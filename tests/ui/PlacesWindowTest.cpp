// The window of places, Game > Places, driven by keys as a user would: it
// opens only with a game loaded, shows the file's places and their totals,
// finds places by the search field, ticks and clears them (All and None for
// what it shows), and the main window's Save writes them with the other
// windows' changes; the hearts' notice and its action, the flags it never
// changes, Cancel, its access keys and the desktop's palette. The files are
// savestates of the game's own states, the world's bits set by hand.
#include "Fixture.h"
#include "Form1.h"
#include "game/GameTable.h"
#include "GameStates.h"
#include "ModalAnswerer.h"
#include "PlacesWindow.h"
#include "TestSetUp.h"
#include "WholeGameWindow.h"
#include "WindowTest.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

using tovik::test::kSavestateBlock;

int at(std::size_t offset) { return int(kSavestateBlock + offset); }

// After the first dungeon, with its world: the Armos Knights beaten, the
// Eastern Palace's big chest opened, the heart pieces of Spectacle Rock and
// of the top of Kakariko Well taken; 4 heart containers and 2 pieces, as the
// game counts them.
QByteArray heroSavestate()
{
    tovik::test::GameBlock block = tovik::test::afterFirstDungeonBlock();
    block[0x191] |= 0x08; // room 0x0C8, bit 11
    block[0x152] |= 0x10; // room 0x0A9, chest 0
    block[0x283] |= 0x40; // area 0x03
    block[0x05E] |= 0x10; // room 0x02F, chest 0
    return toByteArray(tovik::test::savestateOf(block));
}

std::size_t rowNamed(const char* name)
{
    const std::optional<std::size_t> row = tovik::gameValueNamed(name);
    if (!row)
        qFatal("no row %s", name);
    return *row;
}

} // namespace

class PlacesWindowTest final : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase() { setUpTestApplication(); }
    void init();
    void cleanup();

    void opensOnlyWithAGameLoaded();
    void showsTheFilesPlacesAndTheirTotals();
    void searchFindsPlacesInEveryRegion_data();
    void searchFindsPlacesInEveryRegion();
    void aClearedPlaceSavesWithTheMainWindow();
    void cancelDropsTheChanges();
    void allAndNoneTakeTheRegionShown();
    void heartsThatDisagreeAreMadeToAgree();
    void ganonsAndAgahnimsFlagsAreShownNeverChanged();
    void accessKeysAreEachUsedOnce();
    void followsTheDesktopsPalette();
    void fitsTheScreenAndItsRegionsNames();

private:
    PlacesWindow* openPlaces();
    void search(const QString& text);
    void toggle(std::size_t row);
    void save();
    QStringList shownPlaces() const;

    PlacesWindow* m_window = nullptr;
};

void PlacesWindowTest::init()
{
    start(heroSavestate());
    m_window = nullptr;
}

void PlacesWindowTest::cleanup() { finish(); }

PlacesWindow* PlacesWindowTest::openPlaces()
{
    return m_window = openWith(Qt::Key_P, &Form1::placesWindow);
}

// Alt+S to the search field, and the text typed over what it held.
void PlacesWindowTest::search(const QString& text)
{
    backToWindow(m_window);
    QTest::keyClick(m_window->windowHandle(), Qt::Key_S, Qt::AltModifier);
    QWidget* field = m_window->focusWidget();
    QVERIFY(qobject_cast<QLineEdit*>(field));
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
}

void PlacesWindowTest::toggle(std::size_t row)
{
    backToWindow(m_window);
    QCheckBox* box = m_window->box(row);
    QVERIFY(box->isVisible());
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
}

void PlacesWindowTest::save()
{
    m_answerer->then(ModalAnswerer::pressOk());
    clickSave();
}

QStringList PlacesWindowTest::shownPlaces() const
{
    QStringList names;
    for (std::size_t row = 0; row < tovik::kGameValueCount; ++row) {
        if (tovik::kGameValueRows[row].place && m_window->box(row)->isVisible())
            names << m_window->box(row)->text();
    }
    return names;
}

void PlacesWindowTest::opensOnlyWithAGameLoaded()
{
    auto* action = m_form->findChild<QAction*>(QStringLiteral("mnuPlaces"));
    QVERIFY(action);
    QVERIFY(!action->isEnabled());
    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QTest::keyClick(m_form.get(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(!m_form->placesWindow()); // not even built

    loadThroughMenu(m_path);
    QVERIFY(action->isEnabled());
    QVERIFY(openPlaces());
    QVERIFY(!m_window->isModal());
    QCOMPARE(m_window->parentWidget(), m_form.get());
    QVERIFY(!m_form->wholeGameWindow()); // the second window stays unbuilt
}

void PlacesWindowTest::showsTheFilesPlacesAndTheirTotals()
{
    loadThroughMenu(m_path);
    QVERIFY(openPlaces());
    QCOMPARE(m_window->totalsText(),
             QStringLiteral("Heart pieces 2 of 24, heart containers 1 of 11, chests 2 of 160, bosses 1 of 12"));
    QCOMPARE(m_window->regionText(int(tovik::Region::EasternPalace)), QStringLiteral("Eastern Palace: 2 of 6"));
    QCOMPARE(m_window->regionText(int(tovik::Region::LightWorld)), QStringLiteral("Light World: 2 of 49"));
    QCOMPARE(m_window->regionText(int(tovik::Region::DarkWorld)), QStringLiteral("Dark World: 0 of 20"));
    QCOMPARE(m_window->heartsNotice(), QString()); // 4 containers and 2 pieces: as the game counts them
    QVERIFY(m_window->box(rowNamed("places.spectacle_rock"))->isChecked());
    QVERIFY(m_window->box(rowNamed("bosses.armos_knights"))->isChecked());
    QVERIFY(!m_window->box(rowNamed("places.eastern_palace_map_chest"))->isChecked());
    // The Light World at first: its places by name, and no other region's.
    const QStringList shown = shownPlaces();
    QCOMPARE(shown.size(), 49);
    QCOMPARE(shown.first(), QStringLiteral("Aginah's Cave"));
    QVERIFY(shown.contains(QStringLiteral("Sanctuary")));
    QCOMPARE(readFile(m_path), heroSavestate()); // opening only reads
}

void PlacesWindowTest::searchFindsPlacesInEveryRegion_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("a word") << QStringLiteral("spectacle")
                            << QStringList{QStringLiteral("Spectacle Rock"), QStringLiteral("Spectacle Rock Cave")};
    QTest::newRow("two words, any case") << QStringLiteral("WELL top") << QStringList{QStringLiteral("Kakariko Well - Top")};
    QTest::newRow("the start of a word") << QStringLiteral("hookshot bott")
                                         << QStringList{QStringLiteral("Hookshot Cave - Bottom Left"),
                                                        QStringLiteral("Hookshot Cave - Bottom Right")};
    QTest::newRow("an apostrophe") << QStringLiteral("links") << QStringList{QStringLiteral("Link's House")};
    QTest::newRow("a boss") << QStringLiteral("agahnim")
                            << QStringList{QStringLiteral("Agahnim"), QStringLiteral("Agahnim 2")};
    QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList{};
}

void PlacesWindowTest::searchFindsPlacesInEveryRegion()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    loadThroughMenu(m_path);
    QVERIFY(openPlaces());
    search(typed);
    QStringList shown = shownPlaces();
    shown.sort();
    found.sort();
    QCOMPARE(shown, found);
    search(QString()); // cleared: the region again
    QCOMPARE(shownPlaces().size(), 49);
}

void PlacesWindowTest::aClearedPlaceSavesWithTheMainWindow()
{
    loadThroughMenu(m_path);
    QVERIFY(openPlaces());
    search(QStringLiteral("spectacle rock"));
    const std::size_t rock = rowNamed("places.spectacle_rock");
    QVERIFY(m_window->box(rock)->isChecked());
    toggle(rock);
    QVERIFY(!m_window->box(rock)->isChecked());
    QCOMPARE(m_window->totalsText(),
             QStringLiteral("Heart pieces 1 of 24, heart containers 1 of 11, chests 2 of 160, bosses 1 of 12"));
    QVERIFY(!m_window->heartsNotice().isEmpty()); // a piece fewer than the counter says
    QTest::keyClick(m_window->focusWidget(), Qt::Key_Return); // OK keeps the change
    QTRY_VERIFY(!m_window->isVisible());
    QCOMPARE(readFile(m_path), heroSavestate()); // nothing before Save

    save();
    QByteArray expected = heroSavestate();
    expected[at(0x283)] = char(expected[at(0x283)] & ~0x40);
    QCOMPARE(readFile(m_path), expected);
    QVERIFY(openPlaces());
    QVERIFY(!m_window->box(rock)->isChecked()); // what the file now holds
}

void PlacesWindowTest::cancelDropsTheChanges()
{
    loadThroughMenu(m_path);
    // A change that OK kept, then another visit's, which Cancel drops alone.
    QVERIFY(openPlaces());
    const std::size_t kept = rowNamed("places.sanctuary");
    toggle(kept);
    QTest::keyClick(m_window->focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(openPlaces());
    const std::size_t chest = rowNamed("places.links_house");
    toggle(chest);
    QVERIFY(m_window->box(chest)->isChecked());
    QTest::keyClick(m_window->focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(!m_window->box(chest)->isChecked());
    QVERIFY(m_window->box(kept)->isChecked());
    save();
    QByteArray expected = heroSavestate();
    expected[at(0x024)] = char(expected[at(0x024)] | 0x10); // room 0x012, chest 0
    QCOMPARE(readFile(m_path), expected);
}

void PlacesWindowTest::allAndNoneTakeTheRegionShown()
{
    loadThroughMenu(m_path);
    QVERIFY(openPlaces());
    backToWindow(m_window);
    auto* regions = m_window->findChild<QListWidget*>();
    regions->setCurrentRow(int(tovik::Region::EasternPalace));
    // A button's access key clicks it after its press shows.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(m_window->regionText(int(tovik::Region::EasternPalace)), QStringLiteral("Eastern Palace: 0 of 6"));
    QVERIFY(m_window->box(rowNamed("places.spectacle_rock"))->isChecked()); // another region's stays
    QTest::keyClick(m_window->windowHandle(), Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(m_window->regionText(int(tovik::Region::EasternPalace)), QStringLiteral("Eastern Palace: 6 of 6"));
    QCOMPARE(m_window->totalsText(),
             QStringLiteral("Heart pieces 2 of 24, heart containers 1 of 11, chests 6 of 160, bosses 1 of 12"));
    m_window->accept();
    save();
    QByteArray expected = heroSavestate();
    for (const std::size_t word : {0x150u, 0x152u, 0x154u, 0x170u, 0x172u}) // rooms 0x0A8 to 0x0B9, chest 0 each
        expected[at(word)] = char(expected[at(word)] | 0x10);
    QCOMPARE(readFile(m_path), expected);
}

void PlacesWindowTest::heartsThatDisagreeAreMadeToAgree()
{
    loadThroughMenu(m_path);
    QVERIFY(openPlaces());
    search(QStringLiteral("lanmolas"));
    toggle(rowNamed("bosses.lanmolas"));
    QVERIFY(m_window->heartsNotice().contains(QStringLiteral("4 heart containers and 2 heart pieces, where the places "
                                                             "taken make 5 and 2")));
    backToWindow(m_window);
    QTest::keyClick(m_window->windowHandle(), Qt::Key_H, Qt::AltModifier);
    QTRY_COMPARE(m_window->heartsNotice(), QString());
    // The hearts changed in the second window, where the user sees them.
    QVERIFY(m_form->wholeGameWindow());
    QCOMPARE(qobject_cast<QAbstractSpinBox*>(m_form->wholeGameWindow()->control(rowNamed("heart_containers")))->text(),
             QStringLiteral("5"));
    m_window->accept();
    save();
    QByteArray expected = heroSavestate();
    expected[at(0x067)] = char(expected[at(0x067)] | 0x08); // room 0x033, bit 11
    expected[at(0x36C)] = char(0x28);
    QCOMPARE(readFile(m_path), expected);
}

void PlacesWindowTest::ganonsAndAgahnimsFlagsAreShownNeverChanged()
{
    loadThroughMenu(m_path);
    QVERIFY(openPlaces());
    for (const char* name : {"bosses.ganon", "bosses.agahnim"}) {
        QCheckBox* box = m_window->box(rowNamed(name));
        QVERIFY(!box->isEnabled());
        m_window->reveal(rowNamed(name));
        QVERIFY(box->isVisible());
    }
    m_window->reveal(rowNamed("bosses.agahnim"));
    QStringList shownTexts;
    for (const QLabel* label : m_window->findChildren<QLabel*>()) {
        if (label->isVisible())
            shownTexts << label->text();
    }
    QVERIFY(shownTexts.contains(QStringLiteral("Beating Agahnim again would turn the Light and Dark Worlds over and take "
                                               "the story back to after the castle.")));
    // All leaves them as they are.
    backToWindow(m_window);
    QTest::keyClick(m_window->windowHandle(), Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(m_window->box(rowNamed("places.castle_tower_dark_maze"))->isChecked());
    QVERIFY(!m_window->box(rowNamed("bosses.agahnim"))->isChecked());
}

void PlacesWindowTest::accessKeysAreEachUsedOnce()
{
    loadThroughMenu(m_path);
    QVERIFY(openPlaces());
    QCOMPARE(checkAccessKeysUsedOnce(m_window), 5); // Search, Regions, All, None, the hearts' action
    // Alt+R to the regions.
    backToWindow(m_window);
    QTest::keyClick(m_window->windowHandle(), Qt::Key_R, Qt::AltModifier);
    QVERIFY(qobject_cast<QListWidget*>(m_window->focusWidget()));
}

void PlacesWindowTest::followsTheDesktopsPalette()
{
    checkFollowsADarkPalette([this] {
        loadThroughMenu(m_path);
        return openPlaces();
    });
}

// Run at the scales of 1, 1.5 and 2 (tests/ui/CMakeLists.txt).
void PlacesWindowTest::fitsTheScreenAndItsRegionsNames()
{
    loadThroughMenu(m_path);
    QVERIFY(openPlaces());
    const QRect screen = m_window->screen()->availableGeometry();
    QVERIFY2(m_window->width() <= screen.width() && m_window->height() <= screen.height(),
             qPrintable(QStringLiteral("%1x%2 on %3x%4").arg(m_window->width()).arg(m_window->height())
                            .arg(screen.width()).arg(screen.height())));
    // Every region's name and count whole, without scrolling sideways.
    auto* regions = m_window->findChild<QListWidget*>();
    for (int i = 0; i < regions->count(); ++i) {
        const QListWidgetItem* item = regions->item(i);
        QVERIFY2(regions->fontMetrics().horizontalAdvance(item->text()) <= regions->viewport()->width(),
                 qPrintable(item->text()));
    }
}

QTEST_MAIN(PlacesWindowTest)
#include "PlacesWindowTest.moc"
