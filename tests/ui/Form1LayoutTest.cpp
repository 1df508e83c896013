// Form1 as built from its form: every control at its place, size and caption,
// the window's frame, font, menus, tab order and accessible names.
#include "Application.h"
#include "BottleList.h"
#include "Form1.h"
#include "game/FieldTable.h"
#include "ModalAnswerer.h"
#include "TestSetUp.h"
#include "TextField.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <cmath>
#include <map>

namespace {

// Checks the built Form1 against a fixed table of its controls, each with a holder, a caption and
// a place in twips that pixels() converts before comparing. Each row of the place test finds its
// control by the row's tag, checks its parent and geometry, and then measures the caption in the
// control's actual font and style to prove it shows whole. The other tests cover the window's
// fixed size and title bar buttons, the one font shared by the window, its menus and its dialogs,
// the menu names, texts and shortcuts, the empty state at start, the Tab order from the Save
// button, accessible names, and the label shownField() reports for a field. A new form is shown
// before each row and destroyed after it.
struct Place {
    // The object name, which also serves as the data row's tag.
    const char* control;
    const char* caption; // nullptr: the control has no caption
    const char* holder;  // "window": the client area
    int left, top, width, height; // twips
};

// The window's controls as laid out in twips.
constexpr Place kPlaces[] = {
    {"Frame1", "General", "window", 120, 0, 1815, 2175},
    {"Label1", "Money:", "Frame1", 120, 240, 615, 255},
    {"txtMoney", nullptr, "Frame1", 840, 240, 615, 285},
    {"Label3", "Arrows:", "Frame1", 120, 720, 615, 255},
    {"txtArrows", nullptr, "Frame1", 840, 720, 615, 285},
    {"Label2", "Bombs:", "Frame1", 120, 1200, 615, 255},
    {"txtBombs", nullptr, "Frame1", 840, 1200, 615, 285},
    {"Label4", "Magic:", "Frame1", 120, 1680, 615, 255},
    {"txtMagic", nullptr, "Frame1", 840, 1680, 615, 285},
    {"Frame2", "Items", "window", 2040, 0, 4695, 2175},
    {"chkBow", "silver bow", "Frame2", 120, 240, 1095, 255},
    {"chkBoomerang", "magic boomerang", "Frame2", 120, 480, 1575, 255},
    {"chkHookshot", "hookshot", "Frame2", 120, 720, 975, 255},
    {"chkBomb", "bomb", "Frame2", 120, 960, 735, 255},
    {"chkMushroom", "mushroom powder", "Frame2", 120, 1200, 1695, 255},
    {"chkFireRod", "fire rod", "Frame2", 120, 1440, 855, 255},
    {"chkIceRod", "ice rod", "Frame2", 120, 1680, 855, 255},
    {"chkBombos", "bombos", "Frame2", 1800, 240, 855, 255},
    {"chkEther", "ether", "Frame2", 1800, 480, 735, 255},
    {"chkQuake", "quake", "Frame2", 1800, 720, 855, 255},
    {"chkLamp", "lamp", "Frame2", 1800, 960, 735, 255},
    {"chkHammer", "hammer", "Frame2", 1800, 1200, 975, 255},
    {"chkShovel", "shovel", "Frame2", 1800, 1440, 855, 255},
    {"chkFlute", "Flute", "Frame2", 1800, 1680, 735, 255},
    {"chkNet", "net", "Frame2", 3120, 240, 615, 255},
    {"chkBook", "book", "Frame2", 3120, 480, 735, 255},
    {"chkBottle", "bottle", "Frame2", 3120, 720, 735, 255},
    {"chkSomaria", "cane of somaria", "Frame2", 3120, 960, 1455, 255},
    {"chkMyrna", "cane of myrna", "Frame2", 3120, 1200, 1335, 255},
    {"chkCape", "magic cape", "Frame2", 3120, 1440, 1215, 255},
    {"chkMirror", "magic mirror", "Frame2", 3120, 1680, 1215, 255},
    {"Frame3", "Extra", "window", 120, 2280, 1815, 1695},
    {"chkShoes", "Pegasus Shoes", "Frame3", 120, 240, 1455, 255},
    {"chkFlippers", "Flippers", "Frame3", 120, 600, 855, 255},
    {"chkPearl", "Moon Pearl", "Frame3", 120, 960, 1215, 255},
    {"chkHalfMagic", "1/2 Magic Use", "Frame3", 120, 1320, 1455, 255},
    {"Frame4", "Stats", "window", 2040, 2280, 3735, 1695},
    {"Label5", "Lift Ability:", "Frame4", 120, 240, 735, 255},
    {"txtLift", nullptr, "Frame4", 1080, 240, 615, 285},
    {"Label6", "Sword Level:", "Frame4", 1800, 240, 975, 255},
    {"txtSwordLvl", nullptr, "Frame4", 2880, 240, 615, 285},
    {"Label7", "Shield Level:", "Frame4", 120, 720, 975, 255},
    {"txtShieldLvl", nullptr, "Frame4", 1080, 720, 615, 285},
    {"Label8", "Armor Level:", "Frame4", 1800, 720, 975, 255},
    {"txtArmorLvl", nullptr, "Frame4", 2880, 720, 615, 285},
    {"Label13", "Max Life:", "Frame4", 120, 1200, 735, 255},
    {"Label14", "Max H. Containers:", "Frame4", 1800, 1200, 1455, 255},
    {"chkHContainers", "", "Frame4", 3240, 1200, 255, 255},
    {"chkLife", "", "window", 3120, 3480, 255, 255},
    {"Frame5", "Bottles", "window", 120, 4080, 3735, 1095},
    {"Label9", "1:", "Frame5", 120, 240, 135, 255},
    {"cboBottle0", nullptr, "Frame5", 360, 240, 1455, 315},
    {"Label10", "2:", "Frame5", 1920, 240, 135, 255},
    {"cboBottle1", nullptr, "Frame5", 2160, 240, 1455, 315},
    {"Label11", "3:", "Frame5", 120, 720, 135, 255},
    {"cboBottle2", nullptr, "Frame5", 360, 720, 1455, 315},
    {"Label12", "4:", "Frame5", 1920, 720, 135, 255},
    {"cboBottle3", nullptr, "Frame5", 2160, 720, 1455, 315},
    {"cmdSave", "&Save", "window", 5880, 4800, 855, 375},
};

// The order Tab must follow from cmdSave, which has the focus at start. The last name is cmdSave
// again, so one full round returns to it.
constexpr const char* kTabOrder[] = {
    "txtMoney", "txtArrows", "txtBombs", "txtMagic", "chkMirror", "chkCape", "chkMyrna", "chkSomaria",
    "chkBottle", "chkBook", "chkNet", "chkShovel", "chkHammer", "chkLamp", "chkQuake", "chkEther",
    "chkBombos", "chkIceRod", "chkBomb", "chkBow", "chkBoomerang", "chkFireRod", "chkMushroom",
    "chkHookshot", "chkShoes", "chkFlippers", "chkPearl", "txtLift", "txtSwordLvl", "txtShieldLvl",
    "txtArmorLvl", "chkHalfMagic", "cboBottle0", "cboBottle1", "cboBottle2", "cboBottle3", "chkLife",
    "chkFlute", "chkHContainers", "cmdSave",
};

// The widgets of `window`, itself included, that do not show `form`'s font,
// with the font they show. A menu or a dialog is a window of its own, which
// does not take its font from the window it belongs to.
QStringList differentFonts(QWidget* window, const QWidget* form)
{
    // QFontInfo reports the font actually matched, so a requested family the system lacks shows up
    // as a different family.
    const QFontInfo expected(form->font());
    QStringList different;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren leaves out the window itself, so it is added to be checked too.
    widgets.append(window);
    for (QWidget* widget : widgets) {
        // Children that are windows of their own, such as an open menu or dialog, are checked only
        // when they are passed as `window`.
        if (widget->window() != window)
            continue;
        const QFontInfo shown(widget->font());
        if (shown.family() != expected.family() || shown.pointSizeF() != expected.pointSizeF()) {
            different.append(QStringLiteral("%1 %2: %3 %4pt")
                                 .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
                                      shown.family())
                                 .arg(shown.pointSizeF()));
        }
    }
    return different;
}

// Rounds to the nearest pixel rather than cutting off. Each of left, top, width and height is
// converted on its own.
int pixels(int twips) { return int(std::lround(double(twips) / kTwipsPerPixel)); }

// Removes every '&', the access key marker, because it is not drawn and takes no width.
QString withoutAccessKey(QString caption) { return caption.remove(QLatin1Char('&')); }

} // namespace

class Form1LayoutTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpTestApplication(); }
    void init()
    {
        m_form = showForm();
        QVERIFY(m_form);
    }
    void cleanup() { m_form.reset(); }

    void controlPlaceAndCaption_data();
    void controlPlaceAndCaption();
    void clientAreaAndWindow();
    void fontIsShippedAndLegible();
    void otherWindowsShowTheFormsFont_data();
    void otherWindowsShowTheFormsFont();
    void menus();
    void stateAtStart();
    void tabOrder();
    void labelsAndFramesTakeNoFocus();
    void accessibleNames();
    void refusedValueNamedByItsLabel_data();
    void refusedValueNamedByItsLabel();

private:
    std::unique_ptr<Form1> m_form;
};

void Form1LayoutTest::controlPlaceAndCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("hasCaption");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QRect>("twips");
    // One row per control, tagged with its object name. hasCaption keeps a control whose caption
    // is empty, such as chkHContainers, apart from one that has none.
    for (const Place& place : kPlaces) {
        QTest::newRow(place.control) << QString::fromUtf8(place.caption ? place.caption : "") << (place.caption != nullptr)
                                     << QString::fromUtf8(place.holder)
                                     << QRect(place.left, place.top, place.width, place.height);
    }
}

void Form1LayoutTest::controlPlaceAndCaption()
{
    QFETCH(QString, caption);
    QFETCH(bool, hasCaption);
    QFETCH(QString, holder);
    QFETCH(QRect, twips);

    // The row's tag is the control's object name.
    auto* control = m_form->findChild<QWidget*>(QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(control);
    // "window" stands for the central widget, and any other holder is found by name. Positions are
    // therefore relative to the holder, so Label1's 120,240 is inside Frame1.
    QCOMPARE(control->parentWidget(), holder == QLatin1String("window")
                                          ? m_form->centralWidget()
                                          : m_form->findChild<QWidget*>(holder));
    QCOMPARE(control->geometry(), QRect(pixels(twips.x()), pixels(twips.y()), pixels(twips.width()), pixels(twips.height())));
    QVERIFY(control->isVisible());
    if (!hasCaption)
        return;

    // The caption must show whole in the real font at the control's size.
    const QFontMetrics metrics = control->fontMetrics();
    const QString text = withoutAccessKey(caption);
    const int textWidth = metrics.horizontalAdvance(text);
    QStyle* style = control->style();
    int needed = textWidth;
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->wordWrap(), false);
        // A label's margin lies on both sides of its text.
        needed += 2 * label->margin();
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        QCOMPARE(box->text(), caption);
        QStyleOptionButton option;
        option.initFrom(box);
        // A check box needs its indicator, plus the spacing only when there is text to space from.
        // chkHContainers, with its empty caption, needs the indicator alone.
        needed += style->pixelMetric(QStyle::PM_IndicatorWidth, &option, box);
        if (!text.isEmpty())
            needed += style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, box);
        // The indicator must also fit the box's height.
        QVERIFY(style->pixelMetric(QStyle::PM_IndicatorHeight, &option, box) <= control->height());
    } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
        // A frame's title is measured against the frame's width with nothing added.
        QCOMPARE(frame->title(), caption);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        // A button's margin lies on both sides of its text.
        needed += 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    } else {
        // A caption on any other kind of control means the table and the form disagree about that
        // control's kind.
        QFAIL("a control with a caption of an unexpected kind");
    }
    // The message gives the caption and both widths, so a failing row shows how much is missing.
    QVERIFY2(needed <= control->width(),
             qPrintable(QStringLiteral("\"%1\" needs %2 pixels, has %3").arg(text).arg(needed).arg(control->width())));
    // The font's line height must fit as well, even for a check box whose caption is empty.
    QVERIFY2(metrics.height() <= control->height(),
             qPrintable(QStringLiteral("\"%1\" is %2 pixels high, has %3").arg(text).arg(metrics.height()).arg(control->height())));
}

// The central widget is 6855 by 5250 twips and starts right below the menu bar, so the menu takes
// no room from the controls.
void Form1LayoutTest::clientAreaAndWindow()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Tovik: A Link to the Past"));
    QCOMPARE(m_form->centralWidget()->size(), QSize(pixels(6855), pixels(5250)));
    QCOMPARE(m_form->centralWidget()->y(), m_form->menuBar()->height());

    // Fixed size, and of the title bar's buttons only the close box.
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    QCOMPARE(m_form->size(), m_form->minimumSize());
    const Qt::WindowFlags flags = m_form->windowFlags();
    // CustomizeWindowHint makes the title bar show only the buttons whose hints are set.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // A resize request must be refused, leaving the size at the minimum.
    m_form->resize(m_form->width() + 40, m_form->height() + 40);
    QCOMPARE(m_form->size(), m_form->minimumSize());

    // chkLife lies over the Stats frame, where it shows beside its label.
    auto* life = m_form->findChild<QCheckBox*>(QStringLiteral("chkLife"));
    auto* stats = m_form->findChild<QGroupBox*>(QStringLiteral("Frame4"));
    QVERIFY(stats->geometry().contains(life->geometry()));
    // childAt at the box's centre must find the box, not the frame, so the box is stacked above
    // the frame and can be clicked.
    QCOMPARE(m_form->centralWidget()->childAt(life->geometry().center()), life);
}

void Form1LayoutTest::fontIsShippedAndLegible()
{
    // QFontInfo reports the font really matched, so this fails when DejaVu Sans is unavailable and
    // a substitute is used.
    const QFontInfo font(m_form->font());
    QCOMPARE(font.family(), QStringLiteral("DejaVu Sans"));
    QVERIFY(font.pointSizeF() >= 8.0);
    // Every widget in the window, the window included, must show that family and size.
    const QStringList wrong = differentFonts(m_form.get(), m_form.get());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

// Each row opens a menu by its Alt access key. The last two rows then press an entry's key: A in
// Help opens the About box, and L in File opens the Load file dialog.
void Form1LayoutTest::otherWindowsShowTheFormsFont_data()
{
    QTest::addColumn<int>("menu");  // opened with Alt and this key
    QTest::addColumn<int>("entry"); // then this entry's key; 0: the menu itself
    QTest::newRow("File menu") << int(Qt::Key_F) << 0;
    QTest::newRow("Game menu") << int(Qt::Key_G) << 0;
    QTest::newRow("Help menu") << int(Qt::Key_H) << 0;
    QTest::newRow("About box") << int(Qt::Key_H) << int(Qt::Key_A);
    QTest::newRow("file dialog") << int(Qt::Key_F) << int(Qt::Key_L);
}

void Form1LayoutTest::otherWindowsShowTheFormsFont()
{
    QFETCH(int, menu);
    QFETCH(int, entry);

    // Starts as a failure, so the row fails if the handler for the window never runs.
    QStringList wrong{QStringLiteral("never shown")};
    QTest::keyClick(m_form.get(), Qt::Key(menu), Qt::AltModifier);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    QWidget* popup = QApplication::activePopupWidget();
    // With no entry, the popup menu itself is checked and then closed.
    if (entry == 0) {
        wrong = differentFonts(popup, m_form.get());
        QTest::keyClick(popup, Qt::Key_Escape);
    } else {
        // The answerer calls the handler with the modal window the entry opens, so the check runs
        // while the window is shown. Escape then closes the window, which ends the modal wait.
        ModalAnswerer answerer;
        answerer.then([&](QWidget* window) {
            wrong = differentFonts(window, m_form.get());
            QTest::keyClick(window, Qt::Key_Escape);
        });
        QTest::keyClick(popup, Qt::Key(entry));
        // Every queued handler must have run, and no other modal window may have opened.
        QVERIFY(answerer.allAnswered());
        QCOMPARE(answerer.unexpected(), 0);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void Form1LayoutTest::menus()
{
    // The bar holds File, Game and Help in that order, and each menu is identified by its QMenu's
    // object name.
    const QList<QAction*> bar = m_form->menuBar()->actions();
    QCOMPARE(bar.size(), 3);
    QCOMPARE(bar[0]->text(), QStringLiteral("&File"));
    QCOMPARE(bar[0]->menu()->objectName(), QStringLiteral("MenuFile"));
    QCOMPARE(bar[1]->text(), QStringLiteral("&Game"));
    QCOMPARE(bar[1]->menu()->objectName(), QStringLiteral("mnuGame"));
    QCOMPARE(bar[2]->text(), QStringLiteral("&Help"));
    QCOMPARE(bar[2]->menu()->objectName(), QStringLiteral("mnuHelp"));

    struct Entry {
        const char* name;
        const char* text;
    };
    const QList<QAction*> file = bar[0]->menu()->actions();
    // A null text marks the separator.
    const Entry fileEntries[] = {{"MenuFileLoad", "&Load"}, {"MenuFileRecent", "Open &Recent"}, {"mnuSave", "&Save"},
                                 {"mnuRestoreBackup", "Restore &Backup\u2026"}, {"mnuSep", nullptr}, {"MenuFileExit", "E&xit"}};
    QCOMPARE(file.size(), qsizetype(std::size(fileEntries)));
    for (qsizetype i = 0; i < file.size(); ++i) {
        // A submenu's entry is checked by the submenu's object name, since the submenu carries the
        // name rather than its action.
        const QObject* entry = file[i]->menu() ? static_cast<QObject*>(file[i]->menu()) : file[i]; // a submenu is named
        QCOMPARE(entry->objectName(), QString::fromUtf8(fileEntries[i].name));
        QCOMPARE(file[i]->isSeparator(), fileEntries[i].text == nullptr);
        // fromUtf8(nullptr) gives an empty string, so the separator's text must be empty.
        QCOMPARE(file[i]->text(), QString::fromUtf8(fileEntries[i].text)); // a separator's text would show beside its line
    }
    const QList<QAction*> game = bar[1]->menu()->actions();
    QCOMPARE(game.size(), 2);
    QCOMPARE(game[0]->objectName(), QStringLiteral("mnuWholeGame"));
    QCOMPARE(game[0]->text(), QStringLiteral("&Whole Game…"));
    QCOMPARE(game[1]->objectName(), QStringLiteral("mnuPlaces"));
    QCOMPARE(game[1]->text(), QStringLiteral("&Places…"));
    const QList<QAction*> help = bar[2]->menu()->actions();
    QCOMPARE(help.size(), 1);
    QCOMPARE(help[0]->objectName(), QStringLiteral("mnuAbout"));
    QCOMPARE(help[0]->text(), QStringLiteral("&About"));

    // Load, Save and Exit have the shortcut keys of every desktop editor,
    // the second window its Ctrl+G and the window of places its Ctrl+P;
    // nothing else has one.
    const std::map<QString, QKeySequence> shortcuts{{QStringLiteral("MenuFileLoad"), QKeySequence(Qt::CTRL | Qt::Key_O)},
                                                    {QStringLiteral("mnuSave"), QKeySequence(Qt::CTRL | Qt::Key_S)},
                                                    {QStringLiteral("MenuFileExit"), QKeySequence(Qt::CTRL | Qt::Key_Q)},
                                                    {QStringLiteral("mnuWholeGame"), QKeySequence(Qt::CTRL | Qt::Key_G)},
                                                    {QStringLiteral("mnuPlaces"), QKeySequence(Qt::CTRL | Qt::Key_P)}};
    // findChildren searches the whole tree, so every action is checked. The five named here must
    // have exactly their one key, and every other action must have none.
    for (QAction* action : m_form->findChildren<QAction*>()) {
        const auto shortcut = shortcuts.find(action->objectName());
        QCOMPARE(action->shortcuts(), shortcut == shortcuts.end() ? QList<QKeySequence>{}
                                                                  : QList<QKeySequence>{shortcut->second});
    }
}

void Form1LayoutTest::stateAtStart()
{
    // A new form names no file, and its values equal a default FormValues.
    QVERIFY(m_form->filePath().isEmpty());
    QCOMPARE(m_form->formValues(), tovik::FormValues{});
    const QList<TextField*> fields = m_form->findChildren<TextField*>();
    // There is one TextField per entry of kNumberFields, and each starts empty with centred text.
    QCOMPARE(fields.size(), qsizetype(tovik::kNumberFields.size()));
    for (auto* field : fields) {
        QVERIFY(field->text().isEmpty());
        QCOMPARE(field->alignment(), Qt::AlignCenter);
    }
    for (auto* box : m_form->findChildren<QCheckBox*>())
        QVERIFY(!box->isChecked());

    // There are exactly kBottleCount lists. Each is editable, has no choice and no current index,
    // and holds the entries of kBottleEntries in order.
    QCOMPARE(m_form->findChildren<BottleList*>().size(), qsizetype(tovik::kBottleCount));
    for (int slot = 0; slot < tovik::kBottleCount; ++slot) {
        auto* list = m_form->findChild<BottleList*>(QStringLiteral("cboBottle%1").arg(slot));
        QVERIFY(list);
        QVERIFY(list->isEditable());
        QVERIFY(!list->choice().has_value());
        QCOMPARE(list->currentIndex(), -1);
        QVERIFY(list->currentText().isEmpty());
        QCOMPARE(list->count(), int(tovik::kBottleEntries.size()));
        for (int entry = 0; entry < list->count(); ++entry)
            QCOMPARE(list->itemText(entry), QString::fromUtf8(tovik::kBottleEntries[std::size_t(entry)].data()));
    }

    auto* save = m_form->findChild<QPushButton*>(QStringLiteral("cmdSave"));
    // The Save button holds the focus at start, and tabOrder counts from it. It is neither the
    // default nor an auto-default button.
    QVERIFY(save->hasFocus());
    QVERIFY(!save->isDefault());
    QVERIFY(!save->autoDefault());
}

void Form1LayoutTest::tabOrder()
{
    auto* save = m_form->findChild<QWidget*>(QStringLiteral("cmdSave"));
    QVERIFY(save->hasFocus());
    // Each Tab goes to the widget that has the focus at that moment, so a wrong stop appears in
    // the message as the name actually reached.
    for (const char* name : kTabOrder) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* expected = m_form->findChild<QWidget*>(QString::fromUtf8(name));
        QVERIFY2(expected->hasFocus(), qPrintable(QStringLiteral("Tab should reach %1, reached %2")
                                                      .arg(QString::fromUtf8(name), QApplication::focusWidget()->objectName())));
    }
    // And backwards.
    for (auto name = std::rbegin(kTabOrder) + 1; name != std::rend(kTabOrder); ++name) {
        // The forward round ends on cmdSave, the last name. Going back therefore starts at the
        // second to last, chkHContainers, and ends at txtMoney.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY2(m_form->findChild<QWidget*>(QString::fromUtf8(*name))->hasFocus(), *name);
    }
}

void Form1LayoutTest::labelsAndFramesTakeNoFocus()
{
    // No label or frame may take the focus, so Tab passes over them to the controls.
    for (auto* label : m_form->findChildren<QLabel*>())
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    for (auto* frame : m_form->findChildren<QGroupBox*>())
        QCOMPARE(frame->focusPolicy(), Qt::NoFocus);
}

void Form1LayoutTest::accessibleNames()
{
    // Controls whose caption sits in a separate label, or that have none, must carry that label's
    // text as their name. Bottle lists are named by slot counting from 1.
    const QList<std::pair<QString, QString>> expected{
        {"txtMoney", "Money:"},          {"txtBombs", "Bombs:"},         {"txtArrows", "Arrows:"},
        {"txtMagic", "Magic:"},          {"txtLift", "Lift Ability:"},   {"txtSwordLvl", "Sword Level:"},
        {"txtShieldLvl", "Shield Level:"}, {"txtArmorLvl", "Armor Level:"}, {"chkLife", "Max Life"},
        {"chkHContainers", "Max H. Containers"}, {"cboBottle0", "Bottle 1"}, {"cboBottle1", "Bottle 2"},
        {"cboBottle2", "Bottle 3"},      {"cboBottle3", "Bottle 4"},
    };
    QSet<QString> names;
    // A control that has no accessibility interface counts as nameless.
    auto spoken = [](QWidget* control) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    for (const auto& [control, name] : expected)
        QCOMPARE(spoken(m_form->findChild<QWidget*>(control)), name);
    for (auto* control : m_form->findChildren<QWidget*>()) {
        // Only text fields, check boxes and lists are counted.
        if (!qobject_cast<QLineEdit*>(control) && !qobject_cast<QCheckBox*>(control) && !qobject_cast<QComboBox*>(control))
            continue;
        // An editable list's own line edit has the list as its parent; without this skip it would
        // be counted beside the list.
        if (qobject_cast<QComboBox*>(control->parentWidget()))
            continue; // a bottle list's own text field
        const QString name = spoken(control);
        QVERIFY2(!name.isEmpty(), qPrintable(control->objectName()));
        // Names must be unique, so that each control can be told apart by its name alone.
        QVERIFY2(!names.contains(name), qPrintable(name));
        names.insert(name);
    }
    // 8 text fields, 27 check boxes and 4 bottle lists, each with a name of its own.
    QCOMPARE(names.size(), qsizetype(8 + 27 + 4));
}

void Form1LayoutTest::refusedValueNamedByItsLabel_data()
{
    QTest::addColumn<int>("kind");  // of tovik::FieldRef
    QTest::addColumn<int>("index"); // in its table
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("holdsText");

    // Number index 1 is bombs and index 2 is arrows, the reverse of their order on the form.
    const int number = int(tovik::FieldRef::Kind::Number);
    QTest::newRow("money") << number << 0 << "txtMoney" << "Money" << true;
    QTest::newRow("bombs") << number << 1 << "txtBombs" << "Bombs" << true;
    QTest::newRow("arrows") << number << 2 << "txtArrows" << "Arrows" << true;
    QTest::newRow("magic") << number << 3 << "txtMagic" << "Magic" << true;
    QTest::newRow("lift ability") << number << 4 << "txtLift" << "Lift Ability" << true;
    QTest::newRow("sword level") << number << 5 << "txtSwordLvl" << "Sword Level" << true;
    QTest::newRow("shield level") << number << 6 << "txtShieldLvl" << "Shield Level" << true;
    QTest::newRow("armor level") << number << 7 << "txtArmorLvl" << "Armor Level" << true;
    const int bottle = int(tovik::FieldRef::Kind::Bottle);
    QTest::newRow("first bottle") << bottle << 0 << "cboBottle0" << "Bottle 1" << true;
    QTest::newRow("last bottle") << bottle << 3 << "cboBottle3" << "Bottle 4" << true;
    // Check box 0 is chkBow, named by its own caption. Index 25 is chkLife, which has no caption
    // and is named by its label's text without the colon.
    const int box = int(tovik::FieldRef::Kind::Check);
    QTest::newRow("a box by its caption") << box << 0 << "chkBow" << "silver bow" << false;
    QTest::newRow("a box by its label") << box << 25 << "chkLife" << "Max Life" << false;
}

void Form1LayoutTest::refusedValueNamedByItsLabel()
{
    QFETCH(int, kind);
    QFETCH(int, index);
    QFETCH(QString, control);
    QFETCH(QString, label);
    QFETCH(bool, holdsText);

    const QString text = QStringLiteral("12 apples");
    QWidget* widget = m_form->findChild<QWidget*>(control);
    QVERIFY(widget);
    // Check boxes get no text. A number field gets it through setText, and a bottle list through
    // its edit text.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
    else if (auto* list = qobject_cast<BottleList*>(widget))
        list->setEditText(text);

    const ShownField shown = m_form->shownField({tovik::FieldRef::Kind(kind), std::size_t(index)});
    QCOMPARE(shown.label, label);
    // The text comes back as typed for controls that hold text, and empty for check boxes.
    QCOMPARE(shown.text, holdsText ? text : QString());
}

QTEST_MAIN(Form1LayoutTest)
#include "Form1LayoutTest.moc"
