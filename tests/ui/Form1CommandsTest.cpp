// The commands through the real window: File > Load with its file dialog,
// Save and File > Save, Help > About, dropping a file, File > Exit, and the
// messages each shows. Savestates are made in a temporary folder.
#include "About.h"
#include "BottleList.h"
#include "FieldTable.h"
#include "Fixture.h"
#include "Form1.h"
#include "ModalAnswerer.h"
#include "TestSetUp.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// A savestate as a player's might be: every field's byte given.
QByteArray playerSavestate()
{
    return savestateBytes({
        {65396, 0xE7}, {65397, 0x03}, // money 999
        {65367, 10},                  // bombs, and so "bomb"
        {65419, 30},                  // arrows
        {65410, 64},                  // magic
        {65384, 1}, {65389, 2}, {65390, 1}, {65391, 0}, // lift, sword, shield, armor
        {65364, 4},                   // silver bow
        {65366, 1},                   // hookshot
        {65376, 2},                   // flute
        {65379, 1},                   // bottle
        {65387, 1},                   // moon pearl
        {65408, 160},                 // max life
        {65392, 2}, {65393, 8}, {65394, 0}, {65395, 5}, // Empty, Good Bee, none, All Medicine
    });
}

QString entry(int number) { return QString::fromUtf8(tovik::kBottleEntries[std::size_t(number)].data()); }

} // namespace

class Form1CommandsTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpTestApplication(); }
    void init();
    void cleanup();

    void loadShowsTheSavestate();
    void editAndSave();
    void saveButtonAndMenuDoTheSame();
    void saveBeforeAnyLoadDoesNothing();
    void loadedValuesLongerThanTheirLimitSaveBackUnchanged();
    void refusedSaveChangesNothing();
    void failedLoadChangesNothing_data();
    void failedLoadChangesNothing();
    void cancelledDialogChangesNothing();
    void enterInAFieldDoesNotSave();
    void droppedFileLoads();
    void aboutText();
    void exitClosesTheWindow();

private:
    void backToWindow();
    // Opens a menu by its access key and picks an entry by its own.
    void chooseMenu(Qt::Key menu, Qt::Key entry);
    QLineEdit* field(const char* name) { return m_form->findChild<QLineEdit*>(QString::fromUtf8(name)); }
    QCheckBox* box(const char* name) { return m_form->findChild<QCheckBox*>(QString::fromUtf8(name)); }
    QPushButton* saveButton() { return m_form->findChild<QPushButton*>(QStringLiteral("cmdSave")); }
    void typeInto(const char* name, const QString& text);
    // Loads `path` through File > Load, answering "Loaded.".
    void loadThroughMenu(const QString& path);
    void verifyOneMessage(const QString& text, QMessageBox::Icon icon);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ModalAnswerer> m_answerer;
    std::unique_ptr<Form1> m_form;
    QString m_path;
};

void Form1CommandsTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_path = m_folder->filePath(QStringLiteral("link.zst"));
    QVERIFY(writeFile(m_path, playerSavestate()));
    m_answerer = std::make_unique<ModalAnswerer>();
    m_form = std::make_unique<Form1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void Form1CommandsTest::cleanup()
{
    QCOMPARE(m_answerer->unexpected(), 0);
    QVERIFY(m_answerer->allAnswered());
    m_form.reset();
    m_answerer.reset();
    m_folder.reset();
}

void Form1CommandsTest::backToWindow()
{
    // A window manager gives the window the keyboard back when a modal box
    // closes; the offscreen platform leaves that to the program.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void Form1CommandsTest::chooseMenu(Qt::Key menu, Qt::Key entry)
{
    backToWindow();
    QTest::keyClick(m_form.get(), menu, Qt::AltModifier);
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    QTest::keyClick(QApplication::activePopupWidget(), entry);
}

void Form1CommandsTest::typeInto(const char* name, const QString& text)
{
    QLineEdit* edit = field(name);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

void Form1CommandsTest::loadThroughMenu(const QString& path)
{
    m_answerer->then(ModalAnswerer::chooseFile(path));
    m_answerer->then(ModalAnswerer::pressOk());
    chooseMenu(Qt::Key_F, Qt::Key_L);
    backToWindow();
}

void Form1CommandsTest::verifyOneMessage(const QString& text, QMessageBox::Icon icon)
{
    QCOMPARE(m_answerer->messages().size(), 1);
    const SeenMessage& message = m_answerer->messages().first();
    QCOMPARE(message.text, text);
    QCOMPARE(message.title, QStringLiteral("Tovik"));
    QCOMPARE(message.icon, icon);
    QVERIFY(message.okOnly);
}

void Form1CommandsTest::loadShowsTheSavestate()
{
    loadThroughMenu(m_path);
    verifyOneMessage(QStringLiteral("Loaded."), QMessageBox::Warning);
    QCOMPARE(m_form->filePath(), m_path);

    const std::pair<const char*, const char*> texts[] = {
        {"txtMoney", "999"}, {"txtBombs", "10"},   {"txtArrows", "30"},   {"txtMagic", "64"},
        {"txtLift", "1"},    {"txtSwordLvl", "2"}, {"txtShieldLvl", "1"}, {"txtArmorLvl", "0"},
    };
    for (const auto& [name, text] : texts)
        QCOMPARE(field(name)->text(), QString::fromUtf8(text));
    const QStringList ticked{"chkBomb", "chkBow", "chkHookshot", "chkFlute", "chkBottle", "chkPearl", "chkLife"};
    for (const auto& check : tovik::kCheckFields) {
        const QString name = QString::fromUtf8(check.control.data(), qsizetype(check.control.size()));
        QCOMPARE(m_form->findChild<QCheckBox*>(name)->isChecked(), ticked.contains(name));
    }
    const QStringList bottles{entry(0), entry(6), QString(), entry(3)};
    for (int slot = 0; slot < 4; ++slot)
        QCOMPARE(m_form->cboBottle[std::size_t(slot)]->currentText(), bottles[slot]);
    QCOMPARE(m_form->formValues().cboBottle, (std::array<tovik::BottleChoice, 4>{0, 6, std::nullopt, 3}));

    QCOMPARE(readFile(m_path), playerSavestate()); // a load only reads
}

void Form1CommandsTest::editAndSave()
{
    loadThroughMenu(m_path);

    typeInto("txtMoney", QStringLiteral("-5"));
    typeInto("txtArrows", QStringLiteral("45"));
    typeInto("txtLift", QStringLiteral("9"));
    typeInto("txtSwordLvl", QStringLiteral("2.5"));
    box("chkCape")->setFocus();
    QTest::keyClick(box("chkCape"), Qt::Key_Space);
    box("chkBow")->setFocus();
    QTest::keyClick(box("chkBow"), Qt::Key_Space);
    BottleList* third = m_form->cboBottle[2];
    third->setFocus();
    QTest::keyClick(third->lineEdit(), Qt::Key_F4);
    QTRY_VERIFY(third->view()->isVisible());
    for (int step = 0; step < 5; ++step)
        QTest::keyClick(third->view(), Qt::Key_Down);
    QTest::keyClick(third->view(), Qt::Key_Return);
    QCOMPARE(third->currentText(), QStringLiteral("Bee"));

    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);

    QCOMPARE(m_answerer->messages().size(), 2);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    QCOMPARE(m_answerer->messages().last().icon, QMessageBox::Warning);
    QByteArray expected = playerSavestate();
    expected = withByte(expected, 65396, 0xFB); // -5, low byte first
    expected = withByte(expected, 65397, 0xFF);
    expected = withByte(expected, 65419, 45);
    expected = withByte(expected, 65384, 2);    // lift held to 2
    expected = withByte(expected, 65389, 2);    // 2.5 rounds to even
    expected = withByte(expected, 65382, 1);    // magic cape given
    expected = withByte(expected, 65364, 0);    // silver bow taken
    expected = withByte(expected, 65394, 7);    // Bee
    QCOMPARE(readFile(m_path), expected);
    QCOMPARE(field("txtLift")->text(), QStringLiteral("2"));
    QCOMPARE(field("txtSwordLvl")->text(), QStringLiteral("2.5"));
    QCOMPARE(third->currentText(), QStringLiteral("Bee"));
}

void Form1CommandsTest::saveButtonAndMenuDoTheSame()
{
    loadThroughMenu(m_path);
    typeInto("txtMagic", QStringLiteral("200"));
    m_answerer->then(ModalAnswerer::pressOk());
    chooseMenu(Qt::Key_F, Qt::Key_S);
    const QByteArray byMenu = readFile(m_path);
    QCOMPARE(byMenu, withByte(playerSavestate(), 65410, 128));
    QCOMPARE(field("txtMagic")->text(), QStringLiteral("128"));

    QVERIFY(writeFile(m_path, playerSavestate()));
    typeInto("txtMagic", QStringLiteral("200"));
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QCOMPARE(readFile(m_path), byMenu);

    QCOMPARE(m_answerer->messages().size(), 3);
    for (qsizetype i : {1, 2}) {
        QCOMPARE(m_answerer->messages()[i].text, QStringLiteral("Saved!"));
        QCOMPARE(m_answerer->messages()[i].icon, QMessageBox::Warning);
    }
}

void Form1CommandsTest::saveBeforeAnyLoadDoesNothing()
{
    typeInto("txtMoney", QStringLiteral("5"));
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    chooseMenu(Qt::Key_F, Qt::Key_S);
    QVERIFY(m_answerer->messages().isEmpty());
    QVERIFY(m_form->filePath().isEmpty());
    QCOMPARE(readFile(m_path), playerSavestate());
    QCOMPARE(field("txtMoney")->text(), QStringLiteral("5"));
}

void Form1CommandsTest::loadedValuesLongerThanTheirLimitSaveBackUnchanged()
{
    QByteArray bytes = playerSavestate();
    bytes = withByte(bytes, 65396, 0x19); // money -999
    bytes = withByte(bytes, 65397, 0xFC);
    bytes = withByte(bytes, 65419, 255);  // arrows
    bytes = withByte(bytes, 65367, 200);  // bombs
    QVERIFY(writeFile(m_path, bytes));

    loadThroughMenu(m_path);
    QCOMPARE(field("txtMoney")->text(), QStringLiteral("-999"));
    QCOMPARE(field("txtArrows")->text(), QStringLiteral("255"));
    QCOMPARE(field("txtBombs")->text(), QStringLiteral("200"));

    m_answerer->then(ModalAnswerer::pressOk());
    chooseMenu(Qt::Key_F, Qt::Key_S);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    QCOMPARE(readFile(m_path), bytes);
    QCOMPARE(field("txtMoney")->text(), QStringLiteral("-999"));
}

void Form1CommandsTest::refusedSaveChangesNothing()
{
    loadThroughMenu(m_path);
    typeInto("txtLift", QStringLiteral("9"));
    typeInto("txtMoney", QStringLiteral("1e9"));
    const tovik::FormValues before = m_form->formValues();

    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(saveButton(), Qt::LeftButton);

    QCOMPARE(m_answerer->messages().size(), 2);
    const SeenMessage& message = m_answerer->messages().last();
    QCOMPARE(message.title, QStringLiteral("Tovik"));
    QVERIFY(message.icon == QMessageBox::Warning || message.icon == QMessageBox::Critical);
    QVERIFY(message.okOnly);
    QVERIFY2(message.text.startsWith(QStringLiteral("The savestate was not saved.")), qPrintable(message.text));
    QVERIFY2(message.text.contains(m_path), qPrintable(message.text));
    QVERIFY2(message.text.contains(QStringLiteral("txtMoney")) || message.text.contains(QStringLiteral("Money")),
             qPrintable(message.text));
    QVERIFY2(message.text.endsWith(QStringLiteral("Nothing was changed.")), qPrintable(message.text));

    QCOMPARE(readFile(m_path), playerSavestate());
    QCOMPARE(m_form->formValues(), before);
    QCOMPARE(field("txtLift")->text(), QStringLiteral("9"));
    QCOMPARE(m_form->focusWidget(), field("txtMoney"));
}

void Form1CommandsTest::failedLoadChangesNothing_data()
{
    QTest::addColumn<QByteArray>("badFile");
    QTest::addColumn<QString>("why");
    QTest::newRow("empty") << QByteArray() << "cannot be a savestate";
    QTest::newRow("one byte short") << playerSavestate().left(tovik::kLastFieldPosition - 1) << "cannot be a savestate";
}

void Form1CommandsTest::failedLoadChangesNothing()
{
    QFETCH(QByteArray, badFile);
    QFETCH(QString, why);

    loadThroughMenu(m_path);
    typeInto("txtArrows", QStringLiteral("7"));
    const tovik::FormValues before = m_form->formValues();

    const QString badPath = m_folder->filePath(QStringLiteral("short.zst"));
    QVERIFY(writeFile(badPath, badFile));
    m_answerer->then(ModalAnswerer::chooseFile(badPath));
    m_answerer->then(ModalAnswerer::pressOk());
    chooseMenu(Qt::Key_F, Qt::Key_L);

    QCOMPARE(m_answerer->messages().size(), 2);
    const SeenMessage& message = m_answerer->messages().last();
    QVERIFY(message.icon == QMessageBox::Warning || message.icon == QMessageBox::Critical);
    QVERIFY2(message.text.startsWith(QStringLiteral("The savestate was not loaded.")), qPrintable(message.text));
    QVERIFY2(message.text.contains(badPath), qPrintable(message.text));
    QVERIFY2(message.text.contains(why), qPrintable(message.text));
    QVERIFY2(message.text.endsWith(QStringLiteral("Nothing was changed.")), qPrintable(message.text));
    QCOMPARE(m_form->formValues(), before);
    QCOMPARE(m_form->filePath(), m_path);
    QCOMPARE(readFile(badPath), badFile);

    // Save still writes to the file that loaded last.
    m_answerer->then(ModalAnswerer::pressOk());
    chooseMenu(Qt::Key_F, Qt::Key_S);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    QCOMPARE(readFile(m_path), withByte(playerSavestate(), 65419, 7));
    QCOMPARE(readFile(badPath), badFile);
}

void Form1CommandsTest::cancelledDialogChangesNothing()
{
    m_answerer->then(ModalAnswerer::cancel());
    chooseMenu(Qt::Key_F, Qt::Key_L);
    QVERIFY(m_form->filePath().isEmpty());
    QCOMPARE(m_form->formValues(), tovik::FormValues{});

    loadThroughMenu(m_path);
    typeInto("txtBombs", QStringLiteral("3"));
    const tovik::FormValues before = m_form->formValues();
    m_answerer->then(ModalAnswerer::cancel());
    chooseMenu(Qt::Key_F, Qt::Key_L);
    QCOMPARE(m_form->filePath(), m_path);
    QCOMPARE(m_form->formValues(), before);
    QCOMPARE(m_answerer->messages().size(), 1); // only the load's "Loaded."
}

void Form1CommandsTest::enterInAFieldDoesNotSave()
{
    loadThroughMenu(m_path);
    typeInto("txtMoney", QStringLiteral("1"));
    QTest::keyClick(field("txtMoney"), Qt::Key_Return);
    QTest::keyClick(field("txtMoney"), Qt::Key_Enter);
    QCOMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(readFile(m_path), playerSavestate());
}

void Form1CommandsTest::droppedFileLoads()
{
    auto drop = [this](const QList<QUrl>& urls, QWidget* target) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = target->mapTo(m_form.get(), target->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_form.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_form.get(), &dropped);
        return dropped.isAccepted();
    };
    const QUrl url = QUrl::fromLocalFile(m_path);

    QVERIFY(!drop({url, url}, m_form->centralWidget()));
    QVERIFY(!drop({QUrl(QStringLiteral("https://example.org/link.zst"))}, m_form->centralWidget()));
    QVERIFY(!field("txtMoney")->acceptDrops());

    m_answerer->then(ModalAnswerer::pressOk());
    QVERIFY(drop({url}, field("txtMoney")));
    QTRY_COMPARE(m_answerer->messages().size(), 1);
    verifyOneMessage(QStringLiteral("Loaded."), QMessageBox::Warning);
    QCOMPARE(m_form->filePath(), m_path);
    QCOMPARE(field("txtMoney")->text(), QStringLiteral("999"));
}

void Form1CommandsTest::aboutText()
{
    m_answerer->then(ModalAnswerer::pressOk());
    chooseMenu(Qt::Key_H, Qt::Key_A);
    QCOMPARE(m_answerer->messages().size(), 1);
    const SeenMessage& message = m_answerer->messages().first();
    QCOMPARE(message.title, QStringLiteral("Tovik"));
    QCOMPARE(message.icon, QMessageBox::NoIcon);
    QVERIFY(message.okOnly);

    QVERIFY(!message.text.endsWith(QLatin1Char('\n')));
    const QStringList lines = message.text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 7);
    for (const QString& line : lines) {
        QCOMPARE(line.size(), 40);
        QVERIFY(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
    }
    QCOMPARE(lines[0].trimmed(), QStringLiteral("Tovik " TOVIK_TEST_VERSION));
    QCOMPARE(lines[1], QStringLiteral("This Program only works for ZSNES       "));
    QCOMPARE(lines[2], QStringLiteral("savestate files (*.zs*).                "));
    QCOMPARE(lines[3], QString(40, QLatin1Char(' ')));
    QCOMPARE(lines[4], QStringLiteral("If you have any questions, comments, or "));
    QCOMPARE(lines[5], QStringLiteral("bugs about my program, contact me at    "));
    QCOMPARE(lines[6].trimmed(), QStringLiteral(TOVIK_TEST_CONTACT "."));
}

void Form1CommandsTest::exitClosesTheWindow()
{
    loadThroughMenu(m_path);
    typeInto("txtMoney", QStringLiteral("1"));
    chooseMenu(Qt::Key_F, Qt::Key_X);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_answerer->messages().size(), 1); // nothing asked
    QCOMPARE(readFile(m_path), playerSavestate()); // nothing saved

    // The close box closes it the same way; closing is never refused.
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QVERIFY(m_form->close());
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(readFile(m_path), playerSavestate());
}

QTEST_MAIN(Form1CommandsTest)
#include "Form1CommandsTest.moc"
