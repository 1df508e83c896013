// Starting the editor: what its command line asks for, a file named on it
// loaded into the real window exactly as File > Load loads it, and the
// window's icon.
#include "Application.h"
#include "CommandLine.h"
#include "Fixture.h"
#include "Form1.h"
#include "game/FieldTable.h"
#include "ModalAnswerer.h"
#include "TestSetUp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>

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

// Derives from plain QObject and builds its own windows, so each test function gets a fresh
// temporary folder and answerer from init() and checks them in cleanup().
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
    void nameThatIsNotUtf8LoadsAndSaves();
    void noFileNamedAtStartLoadsNothing();
    void windowHasTheBuiltInIcon();
    void builtInIconIsTheInstalledOne_data();
    void builtInIconIsTheInstalledOne();
    void iconThemeIsNotAsked();

private:
    // Loads `path` through File > Load in a new window and returns it, with
    // the one message that the load showed.
    std::unique_ptr<Form1> loadThroughMenu(const QString& path, SeenMessage& message);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ModalAnswerer> m_answerer;
};

void StartUpTest::init()
{
    // A new folder and answerer for each test, so queued answers and recorded messages never carry
    // over from one test function to the next.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_answerer = std::make_unique<ModalAnswerer>();
}

void StartUpTest::cleanup()
{
    // Fails the test if any modal came unasked, or if a queued answer was never used because an
    // expected window did not appear.
    QCOMPARE(m_answerer->unexpected(), 0);
    QVERIFY(m_answerer->allAnswered());
    m_answerer.reset();
    m_folder.reset();
}

void StartUpTest::readsTheCommandLine_data()
{
    // The program's name is prepended in readsTheCommandLine, so each row lists only what follows
    // it.
    QTest::addColumn<QByteArrayList>("arguments"); // after the program's name, as main() gets them
    // readsTheCommandLine maps an empty exit code to -1 through value_or, so -1 means the command
    // line lets the program go on.
    QTest::addColumn<int>("exitCode");             // -1: the window opens
    QTest::addColumn<QByteArray>("file");          // relative ones are from the working folder
    QTest::addColumn<QString>("output");

    // The version line is the program's name, the version macro the build defines, and a newline.
    const QString version = QStringLiteral("tovik " TOVIK_TEST_VERSION "\n");
    const QString none;
    QTest::newRow("nothing") << QByteArrayList() << -1 << QByteArray() << none;
    QTest::newRow("a full path") << QByteArrayList{"/saves/link.zs1"} << -1 << QByteArray("/saves/link.zs1") << none;
    QTest::newRow("a name in the working folder") << QByteArrayList{"link.zst"} << -1 << QByteArray("link.zst") << none;
    QTest::newRow("a path from the working folder") << QByteArrayList{"saves/zelda 3.zs9"} << -1
                                                    << QByteArray("saves/zelda 3.zs9") << none;
    // "--" ends the options, so a name that starts with a dash is taken as a file.
    QTest::newRow("a name that starts with a dash, after --") << QByteArrayList{"--", "-link.zst"} << -1
                                                              << QByteArray("-link.zst") << none;
    // Only the first "--" ends the options; a second one is a file name.
    QTest::newRow("a name \"--\", after --") << QByteArrayList{"--", "--"} << -1 << QByteArray("--") << none;
    // main() takes a first argument "show" or "set" as a command before this.
    QTest::newRow("a file named show, after --") << QByteArrayList{"--", "show"} << -1 << QByteArray("show") << none;
    // After "--", "set" is a file name as well, just as "show" is.
    QTest::newRow("a file named set, after --") << QByteArrayList{"--", "set"} << -1 << QByteArray("set") << none;
    // "café" as Latin-1 writes it: the é is a byte that UTF-8 does not allow.
    QTest::newRow("a name that is not UTF-8") << QByteArrayList{"caf\xe9.zst"} << -1 << QByteArray("caf\xe9.zst") << none;
    // The byte that is not UTF-8, and the dash after the last slash, both pass through to the file
    // unchanged.
    QTest::newRow("a full path that is not UTF-8, after --")
        << QByteArrayList{"--", "/saves/caf\xe9/-link.zst"} << -1 << QByteArray("/saves/caf\xe9/-link.zst") << none;
    // The same name in valid UTF-8 is kept byte for byte too.
    QTest::newRow("a name in UTF-8") << QByteArrayList{"caf\xc3\xa9.zst"} << -1 << QByteArray("caf\xc3\xa9.zst") << none;
    QTest::newRow("--version") << QByteArrayList{"--version"} << 0 << QByteArray() << version;
    QTest::newRow("-v") << QByteArrayList{"-v"} << 0 << QByteArray() << version;
    // The version is printed with exit code 0, and the file named before it is not loaded.
    QTest::newRow("--version wins over a file") << QByteArrayList{"link.zst", "--version"} << 0 << QByteArray()
                                                << version;
    // Usage errors exit with 2, and the message names the option without its dashes.
    QTest::newRow("an unknown option") << QByteArrayList{"--bogus"} << 2 << QByteArray()
                                       << "tovik: Unknown option 'bogus'. See tovik --help.\n";
    // An option with one dash is refused in the same way, and the file after it is not loaded
    // either.
    QTest::newRow("an unknown option with one dash") << QByteArrayList{"-bogus", "link.zst"} << 2 << QByteArray()
                                                     << "tovik: Unknown option 'bogus'. See tovik --help.\n";
    // Options that Qt itself reads are refused here, as this program's parser sees them.
    QTest::newRow("Qt's own options are not Tovik's") << QByteArrayList{"-platform", "offscreen"} << 2 << QByteArray()
                                                      << "tovik: Unknown option 'platform'. See tovik --help.\n";
    // The control characters in the option's name come out as backslash escapes, as the expected
    // text shows, so none reaches the terminal as it is.
    QTest::newRow("an unknown option that would clear the terminal")
        << QByteArrayList{"--\x1b[2J\a"} << 2 << QByteArray()
        << "tovik: Unknown option '\\x1b[2J\\a'. See tovik --help.\n";
    QTest::newRow("two files") << QByteArrayList{"a.zst", "b.zst"} << 2 << QByteArray()
                               << "tovik: Only one file can be loaded; 2 were given. See tovik --help.\n";
    // The two names differ in one byte that is not UTF-8, so decoded they could read the same, yet
    // they count as two files because they are compared as bytes.
    QTest::newRow("two files that read the same") << QByteArrayList{"caf\xe9", "caf\xe8"} << 2 << QByteArray()
                                                  << "tovik: Only one file can be loaded; 2 were given. See tovik --help.\n";
}

void StartUpTest::readsTheCommandLine()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, file);
    QFETCH(QString, output);

    const CommandLine commandLine = readCommandLine(QByteArrayList{"tovik"} + arguments);
    QCOMPARE(commandLine.exitCode.value_or(-1), exitCode);
    // Only names that do not begin with '/' are treated as relative, so absolute names are
    // expected back unchanged.
    const bool relative = !file.isEmpty() && !file.startsWith('/');
    // A relative name is expected joined to the working folder as bytes: with the folder /work,
    // "link.zst" becomes "/work/link.zst".
    QCOMPARE(commandLine.nativeFile,
             relative ? (QFile::encodeName(QDir::currentPath()) + '/' + file).toStdString() : file.toStdString());
    QCOMPARE(commandLine.output, output);
}

void StartUpTest::helpNamesTheFileAndEveryOption()
{
    // Both spellings print the help and exit with 0; the file named after them is not loaded.
    for (const char* option : {"--help", "-h"}) {
        const CommandLine commandLine = readCommandLine({"tovik", option, "link.zst"});
        QCOMPARE(commandLine.exitCode, 0);
        QVERIFY(commandLine.nativeFile.empty());
        const QStringList lines = commandLine.output.split(QLatin1Char('\n'));
        // The first line is the usage line, with the options and then the optional file.
        QVERIFY2(lines.first().startsWith(QLatin1String("Usage: ")), qPrintable(lines.first()));
        QVERIFY2(lines.first().endsWith(QLatin1String(" [options] [file]")), qPrintable(lines.first()));
        // The "\n  " before each command requires it to start its own indented line of the help.
        for (const char* text : {"-h, --help", "-v, --version", "file ", "File > Load", "\n  tovik show FILE ",
                                 "\n  tovik set FILE NAME=VALUE... ", "tovik -- show"})
            QVERIFY2(commandLine.output.contains(QLatin1String(text)), text);
        QVERIFY(!commandLine.output.contains(QLatin1String("help-all")));
    }
}

// Returns nullptr instead of using QVERIFY, which cannot return from a function that has a value,
// so the caller's QVERIFY reports the failure.
std::unique_ptr<Form1> StartUpTest::loadThroughMenu(const QString& path, SeenMessage& message)
{
    auto form = showForm();
    if (!form)
        return nullptr;
    // The count from before the load lets the check below require exactly one new message.
    const qsizetype seen = m_answerer->messages().size();
    // Queued in the order the windows come: the file dialog first, then the box that reports the
    // load.
    m_answerer->then(ModalAnswerer::chooseFile(path));
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
    // Alt+F opens the File menu as a popup, which may show only after some events, so it is waited
    // for.
    if (!QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }))
        return nullptr;
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_L);
    // Checked as soon as the key click returns, so both windows must have been answered within
    // that click, inside their own event loops.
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
    // Cut to one byte fewer than kLastFieldPosition, so the file ends before the last field's
    // position.
    QTest::newRow("one byte short") << "cut.zst" << heroSavestate().left(tovik::test::kLastFieldPosition - 1) << false;
}

void StartUpTest::fileNamedAtStartLoadsAsFileLoad()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);

    const QString path = m_folder->filePath(name);
    QVERIFY(writeFile(path, bytes));
    // The name goes in as the file system's bytes, as main() would get it, and must come back as
    // nativeFile unchanged, with no exit code.
    const CommandLine commandLine = readCommandLine({"tovik", QFile::encodeName(path)});
    QVERIFY(!commandLine.exitCode);
    QCOMPARE(commandLine.nativeFile, QFile::encodeName(path).toStdString());

    auto form = showForm();
    QVERIFY(form);
    // Queued before the call, because the box may come from an event that the call only queues.
    m_answerer->then(ModalAnswerer::pressOk());
    loadAtStart(*form, commandLine.nativeFile);
    // QTRY_COMPARE waits, because the message may appear only after events have run.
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
        // A refusal names the file in the platform's own separators.
        QVERIFY2(atStart.text.contains(QDir::toNativeSeparators(path)), qPrintable(atStart.text));
        QVERIFY(form->filePath().isEmpty());
        // Default FormValues mean the window holds nothing from the file.
        QCOMPARE(form->formValues(), tovik::FormValues{});
    }

    // File > Load in a window of its own shows the same and holds the same.
    SeenMessage throughMenu;
    // A second window, loaded through File > Load, must show the same message and hold the same
    // path and values as the first.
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
    loadAtStart(*form, readCommandLine({"tovik", QFile::encodeName(path)}).nativeFile);
    QTRY_COMPARE(m_answerer->messages().size(), 1);
    const SeenMessage& message = m_answerer->messages().first();
    QVERIFY2(message.text.contains(QDir::toNativeSeparators(path)), qPrintable(message.text));
    // Either warning icon is accepted, as long as the box shows an error.
    QVERIFY(message.icon == QMessageBox::Warning || message.icon == QMessageBox::Critical);
    QVERIFY(form->filePath().isEmpty());
    QCOMPARE(form->formValues(), tovik::FormValues{});
    // A refused load must not create the missing file.
    QVERIFY(!QFile::exists(path)); // never created
}

void StartUpTest::messageAtStartWaitsForTheWindow()
{
    const QString path = m_folder->filePath(QStringLiteral("link.zst"));
    QVERIFY(writeFile(path, heroSavestate()));

    // Away from the screen's corner, where a box placed before the window
    // would land.
    Form1 form;
    // The window is moved away from the corner, so a box placed before the window was shown would
    // land outside the window's frame.
    form.move(200, 150);
    bool windowShown = false;
    QRect box;
    // Captures by reference, when the box appears, whether the window was already shown and
    // exposed, and where the box stood, then presses Enter.
    m_answerer->then([&](QWidget* message) {
        windowShown = form.isVisible() && form.windowHandle() && form.windowHandle()->isExposed();
        box = message->frameGeometry();
        QTest::keyClick(message, Qt::Key_Return);
    });
    loadAtStart(form, QFile::encodeName(path).toStdString());
    // With the window still hidden, no box may have come yet, even after the queued events have
    // run.
    QCoreApplication::processEvents(); // whatever the call queued has run
    QVERIFY(m_answerer->messages().isEmpty());

    form.show();
    QTRY_COMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(m_answerer->messages().first().text, QStringLiteral("Loaded."));
    QVERIFY(windowShown);
    // The box's frame must lie inside the window's frame, which shows it was placed over the
    // window.
    QVERIFY2(form.frameGeometry().contains(box),
             qPrintable(QStringLiteral("the box at %1,%2 %3x%4 is not over the window at %5,%6 %7x%8")
                            .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                            .arg(form.frameGeometry().x()).arg(form.frameGeometry().y())
                            .arg(form.frameGeometry().width()).arg(form.frameGeometry().height())));
}

void StartUpTest::nameThatIsNotUtf8LoadsAndSaves()
{
    // "café" as Latin-1 writes it: the é is a byte that UTF-8 does not allow.
    const std::string path = QFile::encodeName(m_folder->path()).toStdString() + "/caf\xe9.zst";
    // Written through the standard file API with the raw bytes, since a QString cannot hold the
    // name.
    tovik::test::writeFile(path, toBytes(heroSavestate()));
    // QTemporaryDir cannot remove a name that a QString cannot hold.
    const auto removeFile = qScopeGuard([&path] { std::remove(path.c_str()); });
    const CommandLine commandLine = readCommandLine({"tovik", QByteArray::fromStdString(path)});
    QCOMPARE(commandLine.nativeFile, path);

    auto form = showForm();
    QVERIFY(form);
    m_answerer->then(ModalAnswerer::pressOk());
    loadAtStart(*form, commandLine.nativeFile);
    QTRY_COMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(m_answerer->messages().first().text, QStringLiteral("Loaded."));
    // The shown path has U+FFFD in place of the byte that is not UTF-8, while nativeFilePath keeps
    // the real bytes for reading and writing.
    QCOMPARE(form->filePath(), m_folder->path() + QString::fromUtf8("/caf\uFFFD.zst"));
    QCOMPARE(form->nativeFilePath(), path);
    auto* arrows = form->findChild<QLineEdit*>(QStringLiteral("txtArrows"));
    QCOMPARE(arrows->text(), QStringLiteral("30"));

    // Save writes to that very file, and makes no other.
    form->activateWindow(); // as a window manager does when a box closes
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    arrows->setFocus();
    // Ctrl+A selects the old 30, so the typed 45 replaces it.
    QTest::keyClick(arrows, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(arrows, QStringLiteral("45"));
    m_answerer->then(ModalAnswerer::pressOk());
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
    // A plain QCOMPARE, because the Save box has been answered by the time the click returns.
    QCOMPARE(m_answerer->messages().size(), 2);
    QCOMPARE(m_answerer->messages().last().text, QStringLiteral("Saved!"));
    // The arrows' field now holds 45, and every other byte is as it was.
    QCOMPARE(toByteArray(tovik::test::readFile(path)), withBytes(heroSavestate(), {{65419, 45}}));
    // std::filesystem lists the raw names, so a count of 1 shows that Save made no second file.
    const std::filesystem::directory_iterator files(m_folder->path().toStdString());
    QCOMPARE(std::distance(begin(files), end(files)), 1); // QDir would not list a name that is not UTF-8
}

void StartUpTest::noFileNamedAtStartLoadsNothing()
{
    auto form = showForm();
    QVERIFY(form);
    // An empty command line gives an empty nativeFile, which must load nothing and show no box.
    loadAtStart(*form, readCommandLine({"tovik"}).nativeFile);
    QCoreApplication::processEvents(); // whatever the call queued has run
    QVERIFY(m_answerer->messages().isEmpty());
    QVERIFY(form->filePath().isEmpty());
}

void StartUpTest::windowHasTheBuiltInIcon()
{
    auto form = showForm();
    QVERIFY(form);
    const QIcon icon = form->windowIcon();
    QVERIFY(!icon.isNull());
    // Drawn ahead in each size that Qt gives an X11 window manager, so that
    // none is drawn at start.
    QList<QSize> sizes = icon.availableSizes();
    // Sorted by width, so the comparison does not depend on the order the icon lists its sizes in.
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    // Exactly these four sizes, with no other.
    QCOMPARE(sizes, (QList<QSize>{{16, 16}, {32, 32}, {64, 64}, {128, 128}}));
    // The card's green edge, and the corner outside its rounded border.
    QCOMPARE(iconColour(icon, 8, 25), QColor(0x2f, 0x5d, 0x3a));
    // Fully transparent at the corner of the 64-pixel image.
    QCOMPARE(iconColour(icon, 0, 0).alpha(), 0);
}

void StartUpTest::builtInIconIsTheInstalledOne_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 32, 64, 128})
        QTest::addRow("%d pixels", size) << size;
}

void StartUpTest::builtInIconIsTheInstalledOne()
{
    QFETCH(int, size);
    // Rasterises the installed SVG at the row's size, to compare it with the PNG built into the
    // resources.
    QImageReader reader(QStringLiteral(TOVIK_TEST_ICON), "svg");
    reader.setScaledSize(QSize(size, size));
    const QImage installed = reader.read();
    QVERIFY2(!installed.isNull(), qPrintable(reader.errorString()));
    const QImage builtIn(QStringLiteral(":/tovik/icon/%1.png").arg(size));
    QVERIFY(!builtIn.isNull());
    // The SVG's image is converted to the PNG's pixel format, so the comparison is of pixels, not
    // of formats.
    QCOMPARE(builtIn, installed.convertToFormat(builtIn.format())); // as PNG stores it
}

void StartUpTest::iconThemeIsNotAsked()
{
    // An icon theme as a desktop installs one, holding a red square under
    // Tovik's name: the window keeps its own icon.
    const QString apps = m_folder->filePath(QStringLiteral("icons/hicolor/scalable/apps"));
    QVERIFY(QDir().mkpath(apps));
    QVERIFY(writeFile(m_folder->filePath(QStringLiteral("icons/hicolor/index.theme")),
                      "[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n"
                      "[scalable/apps]\nSize=128\nMinSize=8\nMaxSize=512\nType=Scalable\n"));
    QVERIFY(writeFile(apps + QStringLiteral("/io.github.tovik.Tovik.svg"),
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\">"
                      "<rect width=\"128\" height=\"128\" fill=\"#ff0000\"/></svg>\n"));

    // The current theme settings are saved, so they can be restored after the test.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({m_folder->filePath(QStringLiteral("icons"))});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    // Confirms that the theme would supply an icon under the program's name, so the check below
    // has something to ignore.
    QVERIFY(QIcon::hasThemeIcon(QStringLiteral("io.github.tovik.Tovik")));
    const QColor withTheme = iconColour(applicationIcon(), 8, 25);
    // Restored before comparing, so a failed QCOMPARE cannot leave the test's theme in place for
    // the tests that follow.
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(themeName);

    QCOMPARE(withTheme, QColor(0x2f, 0x5d, 0x3a)); // the built-in card's green edge
}

QTEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
