// The words of every failure the core reports, as the message box shows them,
// and of the saved games the slot question lists.
#include "Messages.h"
#include "ModalAnswerer.h"
#include "GameFile.h"
#include "TestSetUp.h"

#include <QTest>

#include <cerrno>

// QTest data columns can only hold types registered as metatypes, so these two lines let the rows
// below carry FileCommand and tovik::Problem values.
Q_DECLARE_METATYPE(FileCommand)
Q_DECLARE_METATYPE(tovik::Problem)

namespace {

// A path with what QString::arg would take for a place marker, had a
// message put it in before its other parts.
constexpr char kPath[] = "/saves/Link 100%1/link.srm";
// kPath as every message shows it, in double quotes. Each reason below is compared against it as
// it stands, so the "%1" in it must reach the message untouched.
const QString kQuoted = QStringLiteral("\"/saves/Link 100%1/link.srm\"");

// Every failure box holds three paragraphs separated by a blank line: what was not done, why, and
// what became of the file. controlCharactersEscaped splits on the same "\n\n" and expects three
// parts.
QString message(const QString& action, const QString& reason, const QString& consequence)
{
    return action + QStringLiteral("\n\n") + reason + QStringLiteral("\n\n") + consequence;
}

// The question before Save Anyway, naming `lines`.
QString otherChangesQuestion(const QStringList& lines)
{
    // Both markers are filled by a single two-string arg call, which substitutes in one pass. A
    // "%1" inside kQuoted is therefore not refilled with the lines.
    return QStringLiteral("%1 has been changed by another program since it was loaded (the emulator may have saved "
                          "over it).\n\n%2\n\nSave Anyway saves only what you changed in this window, and keeps every "
                          "other value as the file holds it now. Cancel leaves the file as it is.")
        .arg(kQuoted, lines.join(QLatin1Char('\n')));
}

// A refused control by its name in the rows below.
std::optional<tovik::FieldRef> fieldNamed(const QString& name)
{
    // The number fields are tried first, by their control's name. A name that none of them has
    // falls through to the bottle check.
    for (std::size_t i = 0; i < tovik::kNumberFields.size(); ++i) {
        if (name == QLatin1String(tovik::kNumberFields[i].control.data(), qsizetype(tovik::kNumberFields[i].control.size())))
            return tovik::FieldRef{tovik::FieldRef::Kind::Number, i};
    }
    // "cboBottle(" is ten characters, so mid(10, 1) is the single digit after the parenthesis. For
    // example, "cboBottle(2)" gives bottle index 2, which the window labels "Bottle 3". Only one
    // digit is read.
    if (name.startsWith(QStringLiteral("cboBottle(")))
        return tovik::FieldRef{tovik::FieldRef::Kind::Bottle, std::size_t(name.mid(10, 1).toInt())};
    // Any other name gives no field, so the Outcome names no refused control.
    return std::nullopt;
}

} // namespace

// Checks, word for word, the box showFailure opens and the strings that describeFailure,
// describeGame and describeOtherChanges build, each against text spelled out in the data rows.
class MessagesTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpTestApplication(); }

    void failure_data();
    void failure();
    void savedGame_data();
    void savedGame();
    void otherChanges_data();
    void otherChanges();
    void otherChangeValues();
    void controlCharactersEscaped_data();
    void controlCharactersEscaped();
};

void MessagesTest::failure_data()
{
    QTest::addColumn<FileCommand>("command");
    QTest::addColumn<tovik::Problem>("problem");
    // An errno value. Where a row sets one, the reason ends with the system's text for it, such as
    // ENOENT giving "No such file or directory".
    QTest::addColumn<int>("error");
    // Used only by the TooShort row: 65422 is one byte under the 65423 that failure() sets as the
    // minimum size.
    QTest::addColumn<quint64>("fileSize");
    QTest::addColumn<QString>("field");      // the control a refused value came from
    QTest::addColumn<QString>("label");      // as the window shows it
    QTest::addColumn<QString>("text");
    // Chooses both the message's third paragraph and its icon in failure().
    QTest::addColumn<bool>("mayHaveChanged");
    QTest::addColumn<QString>("reason");     // the message's middle paragraph

    using P = tovik::Problem;
    const FileCommand load = FileCommand::Load;
    const FileCommand save = FileCommand::Save;
    // A null string, for the field, label and text columns of rows that refuse no typed value.
    const QString none;
    const QString f = kQuoted;

    QTest::newRow("load: missing") << load << P::CannotOpen << ENOENT << quint64(0) << none << none << none << false
                                   << "Cannot open " + f + ": No such file or directory.";
    QTest::newRow("load: a folder") << load << P::IsAFolder << 0 << quint64(0) << none << none << none << false
                                    << f + " is a folder, not a file that Tovik can edit.";
    QTest::newRow("load: a device") << load << P::NotARegularFile << 0 << quint64(0) << none << none << none << false
                                    << f + " is not a file that Tovik can edit: it is not a regular file.";
    QTest::newRow("load: neither kind")
        << load << P::UnknownKind << 0 << quint64(0) << none << none << none << false
        << f + " is not a file that Tovik can edit: it is neither a savestate of ZSNES, Snes9x, RetroArch, Mesen, mednafen, bsnes or ares nor a battery save "
               "(.srm) of A Link to the Past with a saved game in it.";
    QTest::newRow("load: damaged") << load << P::Damaged << 0 << quint64(0) << none << none << none << false
                                   << f + " is a Snes9x savestate that Tovik cannot read: its compressed data is "
                                          "damaged or cut short.";
    // The reason names both the size the file holds and the least a ZSNES savestate holds. Both
    // come from the Outcome that failure() fills in.
    QTest::newRow("load: too short")
        << load << P::TooShort << 0 << quint64(65422) << none << none << none << false
        << f + " is a ZSNES savestate too short to hold a game: it holds 65422 bytes, but a ZSNES savestate holds at "
               "least 65423.";
    QTest::newRow("load: unreadable") << load << P::CannotRead << EIO << quint64(0) << none << none << none << false
                                      << "Cannot read " + f + ": Input/output error.";
    QTest::newRow("load: slot erased") << load << P::GameNotInUse << 0 << quint64(0) << none << none << none << false
                                       << f + " no longer holds that saved game: another program has erased it.";
    QTest::newRow("load: not a game in play")
        << load << P::NotInPlay << 0 << quint64(0) << none << none << none << false
        << f + " does not look like a game of A Link to the Past in play.";
    QTest::newRow("load: a randomizer game")
        << load << P::RandomizerGame << 0 << quint64(0) << none << none << none << false
        << f + " is a randomizer game's save: Tovik does not edit these yet.";
    QTest::newRow("load: size changed")
        << load << P::SizeChanged << 0 << quint64(0) << none << none << none << false
        << "Cannot read " + f + ": another program changed its size while it was being read.";

    QTest::newRow("save: no longer allowed") << save << P::CannotOpen << EACCES << quint64(0) << none << none << none
                                             << false << "Cannot open " + f + ": Permission denied.";
    QTest::newRow("save: slot erased") << save << P::GameNotInUse << 0 << quint64(0) << none << none << none << false
                                       << f + " no longer holds that saved game: another program has erased it.";
    // Unlike a SizeChanged save, this reason takes the ordinary "Nothing was changed." ending in
    // failure().
    QTest::newRow("save: changed since loaded")
        << save << P::ChangedSinceLoaded << 0 << quint64(0) << none << none << none << false
        << f + " was changed by another program since it was loaded.";
    // These two rows share one reason and differ only in mayHaveChanged. Only the ending and the
    // icon tell them apart.
    QTest::newRow("save: size changed before writing")
        << save << P::SizeChanged << 0 << quint64(0) << none << none << none << false
        << "Cannot save " + f + ": another program changed its size while it was being read or saved.";
    QTest::newRow("save: size changed while writing")
        << save << P::SizeChanged << 0 << quint64(0) << none << none << none << true
        << "Cannot save " + f + ": another program changed its size while it was being read or saved.";
    QTest::newRow("save: changed during the save")
        << save << P::ChangedDuringSave << 0 << quint64(0) << none << none << none << true
        << "Cannot save " + f + ": another program changed it during the save, so it does not hold what Tovik wrote.";
    // The disk-full and the failed-write rows differ in whether the file was put back. Only
    // mayHaveChanged carries that into the message, as its ending and icon.
    QTest::newRow("save: disk full, put back") << save << P::CannotWrite << ENOSPC << quint64(0) << none << none << none
                                               << false << "Cannot write " + f + ": No space left on device.";
    QTest::newRow("save: write failed, not put back") << save << P::CannotWrite << EIO << quint64(0) << none << none
                                                      << none << true << "Cannot write " + f + ": Input/output error.";
    QTest::newRow("save: sync failed")
        << save << P::CannotSync << EIO << quint64(0) << none << none << none << true
        << "Cannot write " + f + ": the changes may not have reached the disk: Input/output error.";

    QTest::newRow("save: money") << save << P::ValueOutOfRange << 0 << quint64(0) << "txtMoney" << "Money" << "1e9"
                                 << false
                                 << "Cannot save " + f + ": Money must be a number from -32768 to 32767, and \"1e9\" is not.";
    QTest::newRow("save: lift ability")
        << save << P::ValueOutOfRange << 0 << quint64(0) << "txtLift" << "Lift Ability" << "1e999" << false
        << "Cannot save " + f + ": Lift Ability must be a number from 0 to 2, and \"1e999\" is not.";
    // The typed text is a QString::arg place marker. The expected reason shows it literally, so
    // the refused text must not be taken as a marker when the message is built.
    QTest::newRow("save: arrows typed as a place marker")
        << save << P::ValueOutOfRange << 0 << quint64(0) << "txtArrows" << "Arrows" << "%2" << false
        << "Cannot save " + f + ": Arrows must be a number from 0 to 255, and \"%2\" is not.";
    // fieldNamed turns "cboBottle(2)" into bottle 2. The reason then uses the wording for a list
    // choice rather than a number range.
    QTest::newRow("save: a bottle") << save << P::ValueOutOfRange << 0 << quint64(0) << "cboBottle(2)" << "Bottle 3"
                                    << "Milk" << false
                                    << "Cannot save " + f + ": Bottle 3 must hold one of its list's entries, and \"Milk\" is not one.";
}

void MessagesTest::failure()
{
    QFETCH(FileCommand, command);
    QFETCH(tovik::Problem, problem);
    QFETCH(int, error);
    QFETCH(quint64, fileSize);
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(bool, mayHaveChanged);
    QFETCH(QString, reason);

    tovik::Outcome result;
    result.problem = problem;
    result.path = kPath;
    // A row's control name becomes the FieldRef the core would report. An empty name leaves the
    // field unset.
    result.field = fieldNamed(field);
    result.error = error;
    result.fileSize = fileSize;
    // Only TooShort and Damaged need the file's kind. The extra values set here are what those two
    // reasons name: the minimum size, and the damage that reads as "damaged or cut short".
    if (problem == tovik::Problem::TooShort) {
        result.kind = "ZSNES savestate";
        result.minimumSize = 65423;
    }
    if (problem == tovik::Problem::Damaged) {
        result.kind = "Snes9x savestate";
        result.damage = tovik::Damage::DoesNotDecode;
    }
    result.fileMayHaveChanged = mayHaveChanged;

    // The answer is queued before showFailure opens its box, so the modal box is closed with OK
    // and the call returns.
    ModalAnswerer answerer;
    answerer.then(ModalAnswerer::pressOk());
    // The pair is the refused control's label and the text it held, which the ValueOutOfRange
    // reasons quote.
    showFailure(nullptr, command, result, {label, text});

    // No window other than the one expected box was opened.
    QCOMPARE(answerer.unexpected(), 0);
    QCOMPARE(answerer.messages().size(), 1);
    const SeenMessage& seen = answerer.messages().first();
    // The ending is chosen in order: "may have been changed" first, then a SizeChanged save's
    // "wrote nothing", then "Nothing was changed." for everything else.
    const QString action =
        command == FileCommand::Load ? QStringLiteral("The file was not loaded.") : QStringLiteral("The file was not saved.");
    // A size that another program changed is a change to the file, though
    // Tovik wrote nothing.
    const QString consequence = mayHaveChanged
        ? QStringLiteral("Part of the file may have been changed; the window still shows the values before the save.")
        : command == FileCommand::Save && problem == tovik::Problem::SizeChanged
        ? QStringLiteral("Tovik wrote nothing to it.")
        : QStringLiteral("Nothing was changed.");
    QCOMPARE(seen.text, message(action, reason, consequence));
    QCOMPARE(seen.title, QStringLiteral("Tovik"));
    // The box is Critical only when the file may have been changed; otherwise it is a Warning.
    QCOMPARE(seen.icon, mayHaveChanged ? QMessageBox::Critical : QMessageBox::Warning);
    QVERIFY(seen.okOnly);
}

// The hearts shown are maxLife eighths rounded down: 84 gives 10, 15 gives 1, 7 gives 0 and 255
// gives 31. One heart or one rupee takes the singular, and a negative amount of money is shown as
// it is.
void MessagesTest::savedGame_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("money");
    QTest::addColumn<int>("maxLife"); // in eighths of a heart
    QTest::addColumn<QString>("name"); // as the core reads it; empty when the screen shows none
    QTest::addColumn<QString>("shown");
    QTest::newRow("full life") << 1 << 999 << 160 << "" << "File 1 - 20 hearts, 999 rupees";
    QTest::newRow("start of the game") << 2 << 0 << 24 << "" << "File 2 - 3 hearts, 0 rupees";
    QTest::newRow("one of each") << 3 << 1 << 8 << "" << "File 3 - 1 heart, 1 rupee";
    QTest::newRow("a half left out") << 2 << 1 << 84 << "" << "File 2 - 10 hearts, 1 rupee";
    QTest::newRow("an eighth left out") << 1 << -5 << 9 << "" << "File 1 - 1 heart, -5 rupees";
    QTest::newRow("seven eighths left out") << 1 << 2 << 15 << "" << "File 1 - 1 heart, 2 rupees";
    QTest::newRow("less than one") << 1 << 2 << 7 << "" << "File 1 - 0 hearts, 2 rupees";
    QTest::newRow("none") << 1 << 2 << 0 << "" << "File 1 - 0 hearts, 2 rupees";
    QTest::newRow("the byte's most") << 1 << 32767 << 255 << "" << "File 1 - 31 hearts, 32767 rupees";
    QTest::newRow("a hero's name") << 2 << 1 << 80 << "LINK" << "File 2 - LINK, 10 hearts, 1 rupee";
    QTest::newRow("a name with a blank") << 3 << 0 << 24 << "A B" << "File 3 - A B, 3 hearts, 0 rupees";
}

void MessagesTest::savedGame()
{
    QFETCH(int, number);
    QFETCH(int, money);
    QFETCH(int, maxLife);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(describeGame(tovik::GameSummary{tovik::GameNumber{number}, money, std::uint8_t(maxLife), name.toStdString()}),
             shown);
    // A state of an archive goes by its title instead of its number.
    const QString title = QStringLiteral("Before the boss");
    // A game in an archive is named by its title in place of "File N". For example, the first row
    // becomes "Before the boss - 20 hearts, 999 rupees".
    QCOMPARE(describeGame(tovik::GameSummary{tovik::GameNumber{number, "Managed/Before the boss.bst"}, money,
                                             std::uint8_t(maxLife), name.toStdString(), title.toStdString()}),
             title + shown.mid(shown.indexOf(QStringLiteral(" - "))));
    // A Japanese game's name cannot be read: the release stands in its place.
    tovik::GameSummary japanese{tovik::GameNumber{number}, money, std::uint8_t(maxLife), {}};
    // Here the expected text keeps "File N - ", adds "Japanese release, " and drops any name. For
    // example, "File 2 - LINK, 10 hearts, 1 rupee" becomes "File 2 - Japanese release, 10 hearts,
    // 1 rupee". Rows without a name keep everything after " - ".
    japanese.release = tovik::Release::Japanese;
    QCOMPARE(describeGame(japanese),
             shown.left(shown.indexOf(QStringLiteral(" - ")) + 3) + QStringLiteral("Japanese release, ")
                 + shown.mid(name.isEmpty() ? shown.indexOf(QStringLiteral(" - ")) + 3 : shown.indexOf(QStringLiteral(", ")) + 2));
}

// What the question before Save Anyway names: each value that another
// program changed, then "and N more" past eight lines.
void MessagesTest::otherChanges_data()
{
    QTest::addColumn<int>("changed"); // how many of the text fields, in order
    QTest::addColumn<QStringList>("lines");
    // These lines match what otherChanges puts in each text field: i in the window and i + 100 in
    // the file. For example, i = 3 gives "Label 3: 3 in the window, 103 in the file".
    const auto line = [](int i) { return QStringLiteral("Label %1: %1 in the window, %2 in the file").arg(i).arg(i + 100); };
    QStringList eight;
    for (int i = 0; i < 8; ++i)
        eight << line(i);
    // With no listed change, one fixed sentence stands in for the lines.
    QTest::newRow("none shown") << 0 << QStringList{QStringLiteral("It changed only values that this window does not show.")};
    QTest::newRow("one") << 1 << QStringList{line(0)};
    QTest::newRow("eight") << 8 << eight;
    // "and 1 more" would take the line that it saves.
    QTest::newRow("nine") << 9 << (QStringList(eight) << QStringLiteral("Label 8: Empty in the window, Magic Medicine in the file"));
    // With ten changes, the ninth and tenth are folded into one counted line.
    QTest::newRow("eight and 2 more") << 10 << (QStringList(eight) << QStringLiteral("and 2 more"));
}

void MessagesTest::otherChanges()
{
    QFETCH(int, changed);
    QFETCH(QStringList, lines);

    // Ten "fields": the eight text fields and two bottles.
    tovik::Outcome result;
    result.problem = tovik::Problem::ChangedSinceLoaded;
    result.path = kPath;
    result.inFile = std::make_shared<tovik::ChangesInFile>();
    tovik::FormValues window;
    QStringList labels;
    for (int i = 0; i < changed; ++i) {
        // Indexes past the number fields count bottles from 0.
        const bool bottle = i >= int(tovik::kNumberFields.size());
        const std::size_t index = bottle ? std::size_t(i) - tovik::kNumberFields.size() : std::size_t(i);
        result.inFile->otherChanges.push_back({bottle ? tovik::FieldRef::Kind::Bottle : tovik::FieldRef::Kind::Number, index});
        if (bottle) {
            // Bottle choices in the window and the file differ by 2, so every listed bottle
            // changed. The number fields differ by 100.
            window.cboBottle[index] = i - 8;
            result.inFile->fileValues.cboBottle[index] = i - 6;
        } else {
            // Each entry of kNumberFields points to a member of FormValues, so one loop sets
            // whichever text field index selects.
            window.*tovik::kNumberFields[index].text = std::to_string(i);
            result.inFile->fileValues.*tovik::kNumberFields[index].text = std::to_string(i + 100);
        }
        labels << QStringLiteral("Label %1").arg(i);
    }
    // The labels are given in the same order as otherChanges, one per change.
    QCOMPARE(describeOtherChanges(result, labels, window), otherChangesQuestion(lines));
}

// Each kind of control's value in words.
void MessagesTest::otherChangeValues()
{
    tovik::Outcome result;
    result.problem = tovik::Problem::ChangedSinceLoaded;
    result.path = kPath;
    result.inFile = std::make_shared<tovik::ChangesInFile>();
    // One change of each kind, checking how each is put into words: an empty text field as
    // "nothing", a check box as ticked or clear, and an unset bottle as "no choice".
    result.inFile->otherChanges = {{tovik::FieldRef::Kind::Number, 0}, {tovik::FieldRef::Kind::Check, 0},
                           {tovik::FieldRef::Kind::Bottle, 3}};
    tovik::FormValues window;
    window.txtMoney = "";
    window.chkBow = true;
    window.cboBottle[3] = 5;
    result.inFile->fileValues.txtMoney = "-7";
    // The labels follow the order of otherChanges. The file's check box and bottle are left at
    // their defaults.
    QCOMPARE(describeOtherChanges(result, {QStringLiteral("Money"), QStringLiteral("silver bow"), QStringLiteral("Bottle 4")},
                                  window),
             otherChangesQuestion({QStringLiteral("Money: nothing in the window, -7 in the file"),
                                   QStringLiteral("silver bow: ticked in the window, clear in the file"),
                                   QStringLiteral("Bottle 4: Bee in the window, no choice in the file")}));
}

// A name, or a value typed in a field, with control characters in it shows
// them escaped as C writes them, as the command line does: no line of the
// message is broken and nothing rings.
void MessagesTest::controlCharactersEscaped_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("name"); // as every message shows it
    QTest::addColumn<tovik::Problem>("problem");
    QTest::addColumn<QString>("text"); // typed in Money
    QTest::addColumn<QString>("reason");
    using P = tovik::Problem;
    QTest::newRow("a newline in the name")
        << QByteArray("/saves/link\n\nSaved!.srm") << "\"/saves/link\\n\\nSaved!.srm\"" << P::CannotOpen << QString()
        << "Cannot open %1: No such file or directory.";
    // The bell and both escape characters each become a C escape: \a for the bell, and \x1b for
    // the escape.
    QTest::newRow("an escape sequence and a bell")
        << QByteArray("/saves/\x1b]0;hi\a\x1b[2J.srm") << "\"/saves/\\x1b]0;hi\\a\\x1b[2J.srm\"" << P::IsAFolder
        << QString() << "%1 is a folder, not a file that Tovik can edit.";
    QTest::newRow("a C1 control and a tab")
        << QByteArray("/saves/\xc2\x9b\t.srm") << "\"/saves/\\u009b\\t.srm\"" << P::IsAFolder << QString()
        << "%1 is a folder, not a file that Tovik can edit.";
    QTest::newRow("a typed value with a newline")
        << QByteArray("/saves/link.srm") << "\"/saves/link.srm\"" << P::ValueOutOfRange << QStringLiteral("1\n2\r")
        << "Cannot save %1: Money must be a number from -32768 to 32767, and \"1\\n2\\r\" is not.";
}

void MessagesTest::controlCharactersEscaped()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, name);
    QFETCH(tovik::Problem, problem);
    QFETCH(QString, text);
    QFETCH(QString, reason);

    tovik::Outcome result;
    result.problem = problem;
    // The path is kept as raw bytes, so each control character reaches the message unchanged.
    result.path = path.toStdString();
    // This error only shows in the CannotOpen row's reason.
    result.error = ENOENT;
    // Only the typed-value row names a field: number field 0, which the call below labels "Money".
    if (problem == tovik::Problem::ValueOutOfRange)
        result.field = tovik::FieldRef{tovik::FieldRef::Kind::Number, 0};
    // The split yields three parts only if every newline in the path and in the typed text was
    // escaped. Otherwise the extra breaks would add paragraphs.
    const QStringList paragraphs =
        describeFailure(FileCommand::Load, result, {QStringLiteral("Money"), text}).split(QStringLiteral("\n\n"));
    QCOMPARE(paragraphs.size(), 3);
    // The expected name holds no place marker, so arg only fills in the reason's %1.
    QCOMPARE(paragraphs[1], reason.arg(name));

    // The question before Save Anyway names the file alike.
    result.problem = tovik::Problem::ChangedSinceLoaded;
    // An empty label list and empty window values are enough here, since only the start of the
    // question, where the file is named, is checked.
    QVERIFY(describeOtherChanges(result, {}, {}).startsWith(name + QStringLiteral(" has been changed")));
}

QTEST_MAIN(MessagesTest)
#include "MessagesTest.moc"
