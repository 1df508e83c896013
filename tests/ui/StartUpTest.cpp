// Starting the editor: what its command line asks for, a file named on it
// loaded into the real window exactly as File > Load loads it, and the
// window's icon.
#include "Application.h"
#include "CommandLine.h"
#include "FieldTable.h"
#include "Fixture.h"
#include "Form1.h"
#include "ModalAnswerer.h"
#include "TestSetUp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

// A savestate with a few values set, to see them in the window.
QByteArray heroSavestate()
{
    return savestateWithFields({
        {65396, 0xE7}, {65397, 0x03}, // money 999
        {65419, 30},                  // arrows
        {65364, 4},                   // silver bow
    });
}

// The colour of `icon` drawn 64 pixels square, at the given pixel.
QColor iconColour(const QIcon& icon, int x, int y) { return icon.pixmap(64, 64).toImage().pixelColor(x, y); }

} // namespace

class StartUpTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpTestApplication(); }
    void init();
    void cleanup();

    void readsTheCommandLine_data();
    void readsTheCommandLine();
    void helpNamesTheFileAndEveryOption();
    void fileNamedAtStartLoadsAsFileLoad_data();
    void fileNamedAtStartLoadsAsFileLoad();
    void missingFileNamedAtStartIsRefused();
    void messageAtStartWaitsForTheWindow();
    void noFileNamedAtStartLoadsNothing();
    void windowHasTheBuiltInIcon();
    void installedIconComesFirst();

private:
    // Loads `path` through File > Load in a new window and returns it, with
    // the one message that the load showed.
    std::unique_ptr<Form1> loadThroughMenu(const QString& path, SeenMessage& message);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

void StartUpTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_answerer = std::make_unique<ModalAnswerer>();
}

void StartUpTest::cleanup()
{
    QCOMPARE(m_answerer->unexpected(), 0);
    QVERIFY(m_answerer->allAnswered());
    m_answerer.reset();
    m_folder.reset();
}

void StartUpTest::readsTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program's name
    QTest::addColumn<int>("exitCode");          // -1: the window opens
    QTest::addColumn<QString>("file");          // relative ones are from the working folder
    QTest::addColumn<QString>("output");

    const QString version = QStringLiteral("tovik " TOVIK_TEST_VERSION "\n");
    QTest::newRow("nothing") << QStringList() << -1 << QString() << QString();
    QTest::newRow("a full path") << QStringList{"/saves/link.zs1"} << -1 << "/saves/link.zs1" << QString();
    QTest::newRow("a name in the working folder") << QStringList{"link.zst"} << -1 << "link.zst" << QString();
    QTest::newRow("a path from the working folder") << QStringList{"saves/zelda 3.zs9"} << -1 << "saves/zelda 3.zs9"
                                                    << QString();
    QTest::newRow("a name that starts with a dash, after --") << QStringList{"--", "-link.zst"} << -1 << "-link.zst"
                                                              << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QString() << version;
    QTest::newRow("-v") << QStringList{"-v"} << 0 << QString() << version;
    QTest::newRow("--version wins over a file") << QStringList{"link.zst", "--version"} << 0 << QString() << version;
    QTest::newRow("an unknown option") << QStringList{"--bogus"} << 2 << QString()
                                       << "tovik: Unknown option 'bogus'. See tovik --help.\n";
    QTest::newRow("an unknown option with one dash") << QStringList{"-bogus", "link.zst"} << 2 << QString()
                                                     << "tovik: Unknown option 'bogus'. See tovik --help.\n";
    QTest::newRow("Qt's own options are not Tovik's") << QStringList{"-platform", "offscreen"} << 2 << QString()
                                                      << "tovik: Unknown option 'platform'. See tovik --help.\n";
    QTest::newRow("two files") << QStringList{"a.zst", "b.zst"} << 2 << QString()
                               << "tovik: Only one file can be loaded; 2 were given. See tovik --help.\n";
}

void StartUpTest::readsTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, file);
    QFETCH(QString, output);

    const CommandLine commandLine = readCommandLine(QStringList{"tovik"} + arguments);
    QCOMPARE(commandLine.exitCode.value_or(-1), exitCode);
    QCOMPARE(commandLine.file, file.isEmpty() || file.startsWith(QLatin1Char('/'))
                                   ? file
                                   : QDir::currentPath() + QLatin1Char('/') + file);
    QCOMPARE(commandLine.output, output);
}

void StartUpTest::helpNamesTheFileAndEveryOption()
{
    for (const char* option : {"--help", "-h"}) {
        const CommandLine commandLine = readCommandLine({"tovik", QString::fromLatin1(option), "link.zst"});
        QCOMPARE(commandLine.exitCode, 0);
        QVERIFY(commandLine.file.isEmpty());
        const QStringList lines = commandLine.output.split(QLatin1Char('\n'));
        QVERIFY2(lines.first().startsWith(QLatin1String("Usage: ")), qPrintable(lines.first()));
        QVERIFY2(lines.first().endsWith(QLatin1String(" [options] [file]")), qPrintable(lines.first()));
        for (const char* text : {"-h, --help", "-v, --version", "file ", "File > Load"})
            QVERIFY2(commandLine.output.contains(QLatin1String(text)), text);
        QVERIFY(!commandLine.output.contains(QLatin1String("help-all")));
    }
}

std::unique_ptr<Form1> StartUpTest::loadThroughMenu(const QString& path, SeenMessage& message)
{
    auto form = showForm();
    if (!form)
        return nullptr;
    const qsizetype seen = m_answerer->messages().size();
    m_answerer->then(ModalAnswerer::chooseFile(path));
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
    if (!QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }))
        return nullptr;
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_L);
    if (m_answerer->messages().size() != seen + 1)
        return nullptr;
    message = m_answerer->messages().last();
    return form;
}

void StartUpTest::fileNamedAtStartLoadsAsFileLoad_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loads");

    QTest::newRow("savestate .zst") << "link.zst" << heroSavestate() << true;
    QTest::newRow("savestate .zs3 with a space in its name") << "zelda 3.zs3" << heroSavestate() << true;
    QTest::newRow("savestate without an extension") << "link" << heroSavestate() << true;
    QTest::newRow("not a savestate") << "notes.zst" << QByteArray("Dear diary,\n") << false;
    QTest::newRow("one byte short") << "cut.zst" << heroSavestate().left(tovik::kLastFieldPosition - 1) << false;
}

void StartUpTest::fileNamedAtStartLoadsAsFileLoad()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);

    const QString path = m_folder->filePath(name);
    QVERIFY(writeFile(path, bytes));
    const CommandLine commandLine = readCommandLine({"tovik", path});
    QVERIFY(!commandLine.exitCode);
    QCOMPARE(commandLine.file, path);

    auto form = showForm();
    QVERIFY(form);
    m_answerer->then(ModalAnswerer::pressOk());
    loadAtStart(*form, commandLine.file);
    QTRY_COMPARE(m_answerer->messages().size(), 1);
    const SeenMessage atStart = m_answerer->messages().first();
    QCOMPARE(atStart.title, QStringLiteral("Tovik"));
    QVERIFY(atStart.okOnly);
    if (loads) {
        QCOMPARE(atStart.text, QStringLiteral("Loaded."));
        QCOMPARE(form->filePath(), path);
        QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("txtMoney"))->text(), QStringLiteral("999"));
        QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("txtArrows"))->text(), QStringLiteral("30"));
    } else {
        QVERIFY2(atStart.text.contains(QDir::toNativeSeparators(path)), qPrintable(atStart.text));
        QVERIFY(form->filePath().isEmpty());
        QCOMPARE(form->formValues(), tovik::FormValues{});
    }

    // File > Load in a window of its own shows the same and holds the same.
    SeenMessage throughMenu;
    const auto other = loadThroughMenu(path, throughMenu);
    QVERIFY(other);
    QCOMPARE(atStart.text, throughMenu.text);
    QCOMPARE(atStart.icon, throughMenu.icon);
    QCOMPARE(form->filePath(), other->filePath());
    QCOMPARE(form->formValues(), other->formValues());
    QCOMPARE(readFile(path), bytes); // a load only reads
}

void StartUpTest::missingFileNamedAtStartIsRefused()
{
    const QString path = m_folder->filePath(QStringLiteral("gone.zst"));
    auto form = showForm();
    QVERIFY(form);
    m_answerer->then(ModalAnswerer::pressOk());
    loadAtStart(*form, readCommandLine({"tovik", path}).file);
    QTRY_COMPARE(m_answerer->messages().size(), 1);
    const SeenMessage& message = m_answerer->messages().first();
    QVERIFY2(message.text.contains(QDir::toNativeSeparators(path)), qPrintable(message.text));
    QVERIFY(message.icon == QMessageBox::Warning || message.icon == QMessageBox::Critical);
    QVERIFY(form->filePath().isEmpty());
    QCOMPARE(form->formValues(), tovik::FormValues{});
    QVERIFY(!QFile::exists(path)); // never created
}

void StartUpTest::messageAtStartWaitsForTheWindow()
{
    const QString path = m_folder->filePath(QStringLiteral("link.zst"));
    QVERIFY(writeFile(path, heroSavestate()));

    // Away from the screen's corner, where a box placed before the window
    // would land.
    Form1 form;
    form.move(200, 150);
    bool windowShown = false;
    QRect box;
    m_answerer->then([&](QWidget* message) {
        windowShown = form.isVisible() && form.windowHandle() && form.windowHandle()->isExposed();
        box = message->frameGeometry();
        QTest::keyClick(message, Qt::Key_Return);
    });
    loadAtStart(form, path);
    QCoreApplication::processEvents(); // whatever the call queued has run
    QVERIFY(m_answerer->messages().isEmpty());

    form.show();
    QTRY_COMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(m_answerer->messages().first().text, QStringLiteral("Loaded."));
    QVERIFY(windowShown);
    QVERIFY2(form.frameGeometry().contains(box),
             qPrintable(QStringLiteral("the box at %1,%2 %3x%4 is not over the window at %5,%6 %7x%8")
                            .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                            .arg(form.frameGeometry().x()).arg(form.frameGeometry().y())
                            .arg(form.frameGeometry().width()).arg(form.frameGeometry().height())));
}

void StartUpTest::noFileNamedAtStartLoadsNothing()
{
    auto form = showForm();
    QVERIFY(form);
    loadAtStart(*form, readCommandLine({"tovik"}).file);
    QTest::qWait(50); // time for a load that must not come
    QVERIFY(m_answerer->messages().isEmpty());
    QVERIFY(form->filePath().isEmpty());
}

void StartUpTest::windowHasTheBuiltInIcon()
{
    auto form = showForm();
    QVERIFY(form);
    const QIcon icon = form->windowIcon();
    QVERIFY(!icon.isNull());
    // The card's green edge, and the corner outside its rounded border.
    QCOMPARE(iconColour(icon, 8, 25), QColor(0x2f, 0x5d, 0x3a));
    QCOMPARE(iconColour(icon, 0, 0).alpha(), 0);
}

void StartUpTest::installedIconComesFirst()
{
    // An icon theme as a desktop installs one, holding a red square under
    // Tovik's name.
    const QString apps = m_folder->filePath(QStringLiteral("icons/hicolor/scalable/apps"));
    QVERIFY(QDir().mkpath(apps));
    QVERIFY(writeFile(m_folder->filePath(QStringLiteral("icons/hicolor/index.theme")),
                      "[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n"
                      "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n"));
    QVERIFY(writeFile(apps + QStringLiteral("/io.github.tovik.Tovik.svg"),
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\">"
                      "<rect width=\"128\" height=\"128\" fill=\"#ff0000\"/></svg>\n"));

    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({m_folder->filePath(QStringLiteral("icons"))});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QColor installed = iconColour(applicationIcon(), 32, 32);
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);

    QCOMPARE(installed, QColor(Qt::red));
    QCOMPARE(iconColour(applicationIcon(), 8, 25), QColor(0x2f, 0x5d, 0x3a)); // the built-in copy again
}

QTEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
