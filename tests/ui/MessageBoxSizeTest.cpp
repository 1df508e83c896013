// The editor's message boxes over the real window: wide enough that a window
// manager shows their title "Tovik" whole beside its buttons, and otherwise
// laid out as QMessageBox lays them out.
#include "About.h"
#include "Form1.h"
#include "Messages.h"
#include "ModalAnswerer.h"
#include "TestSetUp.h"

#include <QFontDatabase>
#include <QLabel>
#include <QTest>

class MessageBoxSizeTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpTestApplication(); }
    void init()
    {
        m_form = showForm();
        QVERIFY(m_form);
    }
    void cleanup() { m_form.reset(); }

    void titleShowsWhole_data();
    void titleShowsWhole();

private:
    std::unique_ptr<Form1> m_form;
};

void MessageBoxSizeTest::titleShowsWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<bool>("wideByItself"); // so keeps the width QMessageBox gives it
    QTest::newRow("Loaded.") << QStringLiteral("Loaded.") << QMessageBox::Warning << false;
    QTest::newRow("Saved!") << QStringLiteral("Saved!") << QMessageBox::Warning << false;
    QTest::newRow("one letter, no icon") << QStringLiteral("x") << QMessageBox::NoIcon << false;
    QTest::newRow("About") << aboutText() << QMessageBox::NoIcon << true;
    QTest::newRow("a long failure") << QStringLiteral("The savestate was not loaded.\n\n\"/home/player/saves/link.zst\" "
                                                      "is not a ZSNES savestate.\n\nNothing was changed.")
                                    << QMessageBox::Critical << true;
}

void MessageBoxSizeTest::titleShowsWhole()
{
    QFETCH(QString, text);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(bool, wideByItself);

    // The same box as QMessageBox lays it out by itself, and the editor's.
    QMessageBox plain(icon, QStringLiteral("Tovik"), text, QMessageBox::Ok, m_form.get());
    plain.setTextFormat(Qt::PlainText);
    QSize plainSize;
    QSize shown;
    QString shownText;
    ModalAnswerer answerer;
    answerer.then([&](QWidget* window) {
        plainSize = window->size();
        QTest::keyClick(window, Qt::Key_Return);
    });
    answerer.then([&](QWidget* window) {
        shown = window->size();
        shownText = window->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))->text();
        QTest::keyClick(window, Qt::Key_Return);
    });
    plain.exec();
    showMessage(m_form.get(), text, icon);
    QVERIFY(answerer.allAnswered());
    QCOMPARE(answerer.unexpected(), 0);
    QCOMPARE(answerer.messages().size(), 2);
    QCOMPARE(answerer.messages().last().title, QStringLiteral("Tovik"));
    QCOMPARE(shownText, text);

    // Room for the title in a bold title font, and for a window icon, three
    // buttons and the frame's padding, each a square of the font's line height.
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    const int minimum = title.horizontalAdvance(QStringLiteral("Tovik")) + 5 * title.height();
    QVERIFY2(shown.width() >= minimum, qPrintable(QStringLiteral("%1 < %2").arg(shown.width()).arg(minimum)));
    QVERIFY2(shown.width() >= plainSize.width(), "never narrower than QMessageBox makes it");
    if (wideByItself)
        QCOMPARE(shown.width(), plainSize.width());
    QCOMPARE(shown.height(), plainSize.height());
}

QTEST_MAIN(MessageBoxSizeTest)
#include "MessageBoxSizeTest.moc"
