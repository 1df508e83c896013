// What the user can type and pick: the text fields' typing limits, and the
// bottle lists' choices.
#include "BottleList.h"
#include "Form1.h"
#include "TestSetUp.h"
#include "TextField.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

// Checks, on a newly shown Form1 for each test row, what typing, pasting and loading can put into
// the number fields, and what picking or typing does to a bottle list's choice. Each test sends
// keyboard events to the real widgets and then reads the result back from the widget and, where it
// matters, from the form's formValues(), so the two must agree. Number fields are found by object
// name, and bottle lists by slot 0 to 3 as cboBottle0 to cboBottle3.
class Form1InputTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpTestApplication(); }
    // Runs before every data row, so each row starts on a new, empty form.
    void init()
    {
        m_form = showForm();
        QVERIFY(m_form);
    }
    // Destroys the form so that no text, focus or choice carries over into the next row.
    void cleanup() { m_form.reset(); }

    void typingLimit_data();
    void typingLimit();
    void loadedTextLongerThanLimit_data();
    void loadedTextLongerThanLimit();
    void bottleChoice_data();
    void bottleChoice();
    void bottleChoiceSetByProgram();

private:
    QLineEdit* field(const QString& name) { return m_form->findChild<QLineEdit*>(name); }
    // Slots count from 0, so slot 1 is the list captioned "2:" on the form.
    BottleList* bottle(int slot) { return m_form->findChild<BottleList*>(QStringLiteral("cboBottle%1").arg(slot)); }

    std::unique_ptr<Form1> m_form;
};

// Where the typed text is longer than the limit, the paste leaves the field empty; where it fits,
// the same text comes back. The "3x5" row shows that the limit counts characters, letters
// included, not digits only.
void Form1InputTest::typingLimit_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");  // after typing it
    QTest::addColumn<QString>("pasted"); // after pasting it into the emptied field
    // A paste longer than the limit is refused whole rather than cut short.
    QTest::newRow("money takes 3") << "txtMoney" << "-1234" << "-12" << "";
    QTest::newRow("money takes 3 pasted") << "txtMoney" << "-12" << "-12" << "-12";
    QTest::newRow("magic takes 3") << "txtMagic" << "1280" << "128" << "";
    QTest::newRow("bombs take 2") << "txtBombs" << "123" << "12" << "";
    QTest::newRow("arrows take 2") << "txtArrows" << "3x5" << "3x" << "";
    QTest::newRow("arrows take 2 pasted") << "txtArrows" << "45" << "45" << "45";
    QTest::newRow("lift takes any") << "txtLift" << "1234567890" << "1234567890" << "1234567890";
    QTest::newRow("sword takes any") << "txtSwordLvl" << "2.5e0 and more" << "2.5e0 and more" << "2.5e0 and more";
    QTest::newRow("shield takes any") << "txtShieldLvl" << "0003" << "0003" << "0003";
    QTest::newRow("armor takes any") << "txtArmorLvl" << "-1" << "-1" << "-1";
}

void Form1InputTest::typingLimit()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, pasted);

    QLineEdit* edit = field(control);
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), shown);

    // Pasting cannot get round the limit either.
    QApplication::clipboard()->setText(typed);
    // Ctrl+A and Delete empty the field so the paste is measured on its own, and the check below
    // proves the emptying worked.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QVERIFY(edit->text().isEmpty());
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), pasted);
}

// Each value is longer than its field's typing limit: four or six characters against money's 3,
// and three digits against the 2 of arrows and bombs.
void Form1InputTest::loadedTextLongerThanLimit_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("money of four characters") << "txtMoney" << "-999";
    QTest::newRow("money of six characters") << "txtMoney" << "-32768";
    QTest::newRow("arrows of three digits") << "txtArrows" << "255";
    QTest::newRow("bombs of three digits") << "txtBombs" << "100";
}

void Form1InputTest::loadedTextLongerThanLimit()
{
    QFETCH(QString, control);
    QFETCH(QString, loaded);

    // Only the matching field is set, and every other field keeps FormValues' default.
    tovik::FormValues values;
    for (const auto& number : tovik::kNumberFields) {
        // The control name is built from data and size, so it needs no terminator.
        if (QLatin1String(number.control.data(), qsizetype(number.control.size())) == control)
            values.*number.text = loaded.toStdString();
    }
    // Text set by the program is not cut to the typing limit, and formValues() returns it
    // unchanged.
    m_form->setFormValues(values);
    QLineEdit* edit = field(control);
    QCOMPARE(edit->text(), loaded);
    QCOMPARE(m_form->formValues(), values);

    // The user cannot lengthen it, but can change a character, and shorten
    // it, after which the limit holds again.
    edit->setFocus();
    // Typing at the end is refused because the text is already over the limit.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_7);
    QCOMPARE(edit->text(), loaded);
    // Shift+Left selects the last character and a typed key replaces it, which keeps the length
    // the same and so is allowed.
    QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_5);
    const QString changed = loaded.chopped(1) + QLatin1Char('5');
    QCOMPARE(edit->text(), changed);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), loaded.chopped(1));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), loaded.chopped(2));
    // Typing adds characters only while the text is under the limit. For "-32768" the text is now
    // "-327", 4 characters against money's 3, so nothing is added: max(3, 4) = 4. For "-999" it is
    // "-9", and only "1" is added, giving "-91": max(3, 2) = 3.
    QTest::keyClicks(edit, QStringLiteral("123"));
    const int limit = qobject_cast<TextField*>(edit)->typingLimit();
    QCOMPARE(edit->text().size(), std::max(limit, int(loaded.size()) - 2));
}

// How the user acts on bottle list 2, after which it has `choice`.
enum class BottleAction {
    PickFromList,        // open the list (which starts on the first entry), move down `steps` entries, Enter
    TypeAndEnter,        // type `text`, Enter
    PickThenType,        // pick as above, then type `text`
    PickTypeAndUndo,     // pick as above, type `text`, then Backspace as often: the entry shows again
    TypeAndLeave,        // type `text`, Tab to the next control
};
// Lets the enum go into a test data column, which stores its values as QVariant.
Q_DECLARE_METATYPE(BottleAction)

void Form1InputTest::bottleChoice_data()
{
    QTest::addColumn<BottleAction>("action");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("choice"); // -1: none
    QTest::newRow("first entry picked") << BottleAction::PickFromList << 0 << QString() << 0;
    QTest::newRow("third entry picked") << BottleAction::PickFromList << 2 << QString() << 2;
    QTest::newRow("last entry picked") << BottleAction::PickFromList << 6 << QString() << 6;
    QTest::newRow("entry completed and Enter") << BottleAction::TypeAndEnter << 0 << "Good" << 6;
    QTest::newRow("entry typed whole and Enter") << BottleAction::TypeAndEnter << 0 << "faerie" << 4;
    QTest::newRow("other text and Enter") << BottleAction::TypeAndEnter << 0 << "Milk" << -1;
    QTest::newRow("other text and Tab") << BottleAction::TypeAndLeave << 0 << "Water" << -1;
    QTest::newRow("typing after picking") << BottleAction::PickThenType << 3 << "x" << -1;
    QTest::newRow("typing after picking, then undoing it") << BottleAction::PickTypeAndUndo << 3 << "xy" << 3;
}

void Form1InputTest::bottleChoice()
{
    QFETCH(BottleAction, action);
    QFETCH(int, steps);
    QFETCH(QString, text);
    QFETCH(int, choice);

    BottleList* list = bottle(1);
    list->setFocus();
    QVERIFY(list->hasFocus());
    // Keys go to whichever widget took the focus, which need not be the list object itself.
    QWidget* edit = QApplication::focusWidget();

    // Every action except plain typing starts by picking an entry from the open popup.
    if (action != BottleAction::TypeAndEnter && action != BottleAction::TypeAndLeave) {
        // F4 opens the popup. QTRY waits because the popup appears through the event loop.
        QTest::keyClick(edit, Qt::Key_F4);
        QTRY_VERIFY(list->view()->isVisible());
        for (int step = 0; step < steps; ++step)
            QTest::keyClick(list->view(), Qt::Key_Down);
        QTest::keyClick(list->view(), Qt::Key_Return);
        QTRY_VERIFY(!list->view()->isVisible());
        // The popup starts on the first entry, so after `steps` Down presses the choice is entry
        // `steps`.
        QCOMPARE(list->choice(), tovik::BottleChoice(steps));
        QCOMPARE(list->currentText(), QString::fromUtf8(tovik::kBottleEntries[std::size_t(steps)].data()));
    }
    if (action != BottleAction::PickFromList)
        QTest::keyClicks(edit, text);
    // Typing after a pick clears the choice at once, before any Enter. Deleting every typed
    // character brings the picked entry back, and with it choice 3.
    if (action == BottleAction::PickTypeAndUndo) {
        QVERIFY(!list->choice());
        for (qsizetype i = 0; i < text.size(); ++i)
            QTest::keyClick(edit, Qt::Key_Backspace);
    }
    if (action == BottleAction::TypeAndEnter)
        QTest::keyClick(edit, Qt::Key_Return);
    if (action == BottleAction::TypeAndLeave)
        QTest::keyClick(edit, Qt::Key_Tab);

    // -1 in the data stands for no choice.
    const tovik::BottleChoice expected = choice < 0 ? tovik::BottleChoice() : tovik::BottleChoice(choice);
    QCOMPARE(list->choice(), expected);
    // The form's record of slot 1 must agree with the widget.
    QCOMPARE(m_form->formValues().cboBottle[1], expected);
    if (expected)
        QCOMPARE(list->currentText(), QString::fromUtf8(tovik::kBottleEntries[std::size_t(*expected)].data()));
    // The other lists are untouched.
    for (int other : {0, 2, 3})
        QVERIFY(!bottle(other)->choice());
}

// Choices 6, none, 0 and 3 show as "Good Bee", empty text, "Empty" and "All Medicine", and
// formValues() returns exactly what was set.
void Form1InputTest::bottleChoiceSetByProgram()
{
    tovik::FormValues values;
    values.cboBottle = {6, std::nullopt, 0, 3};
    m_form->setFormValues(values);
    QCOMPARE(m_form->formValues(), values);
    QCOMPARE(bottle(0)->currentText(), QStringLiteral("Good Bee"));
    QVERIFY(bottle(1)->currentText().isEmpty());
    QCOMPARE(bottle(2)->currentText(), QStringLiteral("Empty"));
    QCOMPARE(bottle(3)->currentText(), QStringLiteral("All Medicine"));

    // A set of values with no choices must empty the lists filled above, not leave them as they
    // were.
    values.cboBottle = {};
    m_form->setFormValues(values);
    QCOMPARE(m_form->formValues(), values);
    for (int slot = 0; slot < tovik::kBottleCount; ++slot)
        QVERIFY(bottle(slot)->currentText().isEmpty());
}

QTEST_MAIN(Form1InputTest)
#include "Form1InputTest.moc"
