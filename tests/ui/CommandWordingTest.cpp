// The command line's refusals say what the window's messages say: for every
// problem that the core reports, on a load and on a save, the reason and
// what became of the file; the games a battery save holds; and the
// question before loading a savestate that is not a game in play.
#include "GameFile.h"
#include "Messages.h"
#include "ModalAnswerer.h"
#include "TestSetUp.h"
#include "wording/Wording.h"

#include <QFile>
#include <QTest>

#include <cerrno>

// Registers the three enum types with Qt's meta-type system; without this, QTest::addColumn and
// QFETCH cannot carry them as columns of a data table.
Q_DECLARE_METATYPE(FileCommand)
Q_DECLARE_METATYPE(tovik::Problem)
Q_DECLARE_METATYPE(tovik::Damage)

namespace {

// The core's wording hands back std::string, and QString::fromStdString reads it as UTF-8, so each
// comparison with the window's QString is of characters, not raw bytes.
QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// The paragraphs of a window's message.
QStringList paragraphs(const QString& text) { return text.split(QStringLiteral("\n\n")); }

} // namespace

// Each slot builds one input, renders it with the window's message functions and with
// tovik::wording, and compares the two texts, so neither side can change its words alone.
class CommandWordingTest final : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before any other slot.
    void initTestCase() { setUpTestApplication(); }

    void sameReasonAndConsequence_data();
    void sameReasonAndConsequence();
    void sameWhatTheFileIs_data();
    void sameWhatTheFileIs();
    void sameGames();
    void sameQuestionBeforeLoadingWhatIsNotInPlay();
};

// One row per case, each with all eight columns. Columns a case does not use hold 0, false or
// Damage::None. `field` is read only for ValueOutOfRange; `trouble` is read for CannotBackUp and
// Busy, and also to decide whether a backup folder is set.
void CommandWordingTest::sameReasonAndConsequence_data()
{
    QTest::addColumn<FileCommand>("command");
    QTest::addColumn<tovik::Problem>("problem");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("mayHaveChanged");
    QTest::addColumn<int>("field"); // for ValueOutOfRange: a text field's row, or -1 for a bottle
    QTest::addColumn<tovik::Damage>("damage");
    QTest::addColumn<int>("trouble"); // a BackupTrouble, for CannotBackUp; a WaitedFor, for Busy

    // Every problem, on a load and a save, whether or not the core could
    // report it there: the two must not drift apart anywhere.
    const QByteArray path = "/saves/Link 100%1/link.srm";
    const QByteArray notUtf8 = "/saves/caf\xe9/z\xc3\xa9lda.srm"; // a Latin-1 byte, then UTF-8
    const QByteArray controls = "/saves/a\nb\x1b[0m\a\xc2\x9b\x7f.srm"; // C0, C1 and DEL
    // Restore gets the same rows as Load and Save; `step` only prefixes the row's name.
    for (const FileCommand command : {FileCommand::Load, FileCommand::Save, FileCommand::Restore}) {
        const char* const step = command == FileCommand::Load ? "load" : command == FileCommand::Save ? "save" : "restore";
        // Steps through Problem by integer value, from the one after None up to ValueOutOfRange.
        // Each value gets errno EIO and both settings of mayHaveChanged, giving names such as
        // "save: problem 3, the file may have changed".
        for (int value = int(tovik::Problem::None) + 1; value <= int(tovik::Problem::ValueOutOfRange); ++value) {
            const auto problem = tovik::Problem(value);
            for (const bool mayHaveChanged : {false, true}) {
                QTest::addRow("%s: problem %d%s", step, value, mayHaveChanged ? ", the file may have changed" : "")
                    << command << problem << path << EIO << mayHaveChanged << 0 << tovik::Damage::None << 0;
            }
        }
        // CannotOpen once per errno value, so that the reason built from each error is compared on
        // both sides.
        for (const int error : {ENOENT, EACCES, EMFILE, ENOSPC, EROFS, EISDIR}) {
            QTest::addRow("%s: cannot open, errno %d", step, error)
                << command << tovik::Problem::CannotOpen << path << error << false << 0 << tovik::Damage::None << 0;
        }
        // The backups' own reasons, and what a wait was for.
        for (int trouble = int(tovik::BackupTrouble::None) + 1; trouble <= int(tovik::BackupTrouble::TooLargeToKeep);
             ++trouble) {
            // `trouble` becomes outcome.backupTrouble, and because it is nonzero it also gives the
            // outcome a backup folder.
            QTest::addRow("%s: backups refused, trouble %d", step, trouble)
                << command << tovik::Problem::CannotBackUp << path << 0 << false << 0 << tovik::Damage::None << trouble;
        }
        // Unlike the backup loop, this one starts at WaitedFor::None. That row gets a one-second
        // wait and no backup folder; every later value waits 30 seconds.
        for (int waited = int(tovik::WaitedFor::None); waited <= int(tovik::WaitedFor::Lease); ++waited) {
            QTest::addRow("%s: busy, waited for %d", step, waited)
                << command << tovik::Problem::Busy << path << 0 << false << 0 << tovik::Damage::None << waited;
        }
        // Without a reason, no folder: neither XDG_DATA_HOME nor HOME was set.
        QTest::addRow("%s: no backups folder", step)
            << command << tovik::Problem::CannotBackUp << path << 0 << false << 0 << tovik::Damage::None << 0;
        // UnknownKind with raw path bytes that are not valid UTF-8, so both sides must show the
        // same text for the same undecodable name.
        QTest::addRow("%s: a name that is not UTF-8", step)
            << command << tovik::Problem::UnknownKind << notUtf8 << 0 << false << 0 << tovik::Damage::None << 0;
        // The same check for a name holding control bytes, which neither side may pass through as
        // they are.
        QTest::addRow("%s: a name with control characters", step)
            << command << tovik::Problem::UnknownKind << controls << 0 << false << 0 << tovik::Damage::None << 0;
        // Includes Damage::None, so a Damaged outcome without a specific damage is worded too.
        for (int damage = int(tovik::Damage::None); damage <= int(tovik::Damage::NoWorkMemory); ++damage) {
            QTest::addRow("%s: damaged, damage %d", step, damage)
                << command << tovik::Problem::Damaged << path << 0 << false << 0 << tovik::Damage(damage) << 0;
        }
    }
    // ValueOutOfRange on save only: one row for each index into kNumberFields, then one for a
    // bottle, marked by field -1.
    for (int field = 0; field < int(tovik::kNumberFields.size()); ++field) {
        QTest::addRow("save: text field %d refused", field)
            << FileCommand::Save << tovik::Problem::ValueOutOfRange << path << 0 << false << field << tovik::Damage::None << 0;
    }
    QTest::newRow("save: a bottle refused")
        << FileCommand::Save << tovik::Problem::ValueOutOfRange << path << 0 << false << -1 << tovik::Damage::None << 0;
}

// Builds an Outcome from the row and renders it with describeFailure. The second paragraph must
// equal the command line's problem text, and the third must begin with the command line's
// consequence.
void CommandWordingTest::sameReasonAndConsequence()
{
    QFETCH(FileCommand, command);
    QFETCH(tovik::Problem, problem);
    QFETCH(QByteArray, path);
    QFETCH(int, error);
    QFETCH(bool, mayHaveChanged);
    QFETCH(int, field);
    QFETCH(tovik::Damage, damage);
    QFETCH(int, trouble);

    tovik::Outcome outcome;
    outcome.problem = problem;
    outcome.path = path.toStdString();
    outcome.error = error;
    outcome.fileMayHaveChanged = mayHaveChanged;
    outcome.kind = "ZSNES savestate";
    // The size is one byte short of the minimum, as a TooShort outcome reports it. Every row
    // carries these values, whether or not its problem uses them.
    outcome.fileSize = 65422;
    outcome.minimumSize = 65423;
    outcome.damage = damage;
    if (problem == tovik::Problem::CannotBackUp) {
        outcome.backupTrouble = tovik::BackupTrouble(trouble);
        // A fixed limit, so that both sides quote the same number wherever they quote one.
        outcome.backupLimit = 209715200;
    }
    if (problem == tovik::Problem::Busy) {
        outcome.waitedFor = tovik::WaitedFor(trouble);
        // Example: waited value 0 gives a 1-second wait; any other value gives 30 seconds.
        outcome.waitedSeconds = trouble == 0 ? 1 : 30;
    }
    // The problem loop's EIO rows and every nonzero trouble get a folder. The "no backups folder"
    // row (error 0, trouble 0) is left without one, and so is the Busy row for WaitedFor::None.
    if (error != 0 || trouble != 0)
        outcome.backupFolder = "/home/player/.local/share/tovik/backups";
    if (problem == tovik::Problem::ValueOutOfRange) {
        // Field -1 becomes bottle 2; any other value becomes the Number field at that row.
        outcome.field = field < 0 ? tovik::FieldRef{tovik::FieldRef::Kind::Bottle, 2}
                                  : tovik::FieldRef{tovik::FieldRef::Kind::Number, std::size_t(field)};
    }
    // The window names a field by its label, the command line by its own
    // name: the same name here for both.
    const ShownField shown{QStringLiteral("Label %1"), QStringLiteral("1e%2")};

    // The window's text must split at blank lines into exactly three paragraphs. Only the second
    // and third are compared.
    const QStringList window = paragraphs(describeFailure(command, outcome, shown));
    QCOMPARE(window.size(), 3);
    // Maps the command to the wording's step; Restore has a step of its own.
    const tovik::wording::Step step = command == FileCommand::Load ? tovik::wording::Step::Load
                                : command == FileCommand::Save ? tovik::wording::Step::Save
                                                               : tovik::wording::Step::Restore;
    QCOMPARE(fromStd(tovik::wording::describeProblem(step, outcome, shown.label.toStdString(), shown.text.toStdString())),
             window[1]);
    // The window adds what it still shows.
    const QString consequence = fromStd(tovik::wording::describeConsequence(step, outcome));
    // chopped(1) drops the consequence's last character. A command-line sentence "X." then matches
    // a window paragraph "X; …" that goes on about what the window still shows. On failure, both
    // texts are printed.
    QVERIFY2(window[2] == consequence || window[2].startsWith(consequence.chopped(1) + QLatin1Char(';')),
             qPrintable(window[2] + QStringLiteral(" / ") + consequence));
}

// Rows give the file's kind, what the state says it is (if anything), and the exact reason
// paragraph expected from both sides.
void CommandWordingTest::sameWhatTheFileIs_data()
{
    QTest::addColumn<tovik::Problem>("problem");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("emulator"); // empty: the state does not say what it is
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QString>("reason");

    // Both sides quote the file's name as it is given.
    const QString file = QStringLiteral("\"zelda.bs1\"");
    // The article follows the kind's first letter: "an" before a vowel.
    QTest::newRow("a kind whose name starts with a vowel")
        << tovik::Problem::Damaged << QByteArray("ares savestate") << QByteArray() << QByteArray()
        << file + QStringLiteral(" is an ares savestate that Tovik cannot read: a part of it runs past its end.");
    QTest::newRow("too short, a vowel")
        << tovik::Problem::TooShort << QByteArray("ares savestate") << QByteArray() << QByteArray()
        << file + QStringLiteral(" is an ares savestate too short to hold a game: it holds 65422 bytes, but an ares "
                                 "savestate holds at least 65423.");
    QTest::newRow("several names, a vowel")
        << tovik::Problem::SeveralNames << QByteArray("ares savestate") << QByteArray() << QByteArray()
        << QStringLiteral("Cannot save ") + file
            + QStringLiteral(": it has other names (hard links), and a save of an ares savestate writes a new file, "
                             "which would leave those names with the old game.");
    QTest::newRow("what the state says it is")
        << tovik::Problem::Damaged << QByteArray("ares savestate") << QByteArray("ares") << QByteArray("126")
        << file + QStringLiteral(" is a savestate of ares, version 126, that Tovik cannot read: it was written by a "
                                 "version of the emulator whose layout Tovik does not know.");
    // When the state names its emulator, the reason names that emulator and its version instead of
    // the kind.
    QTest::newRow("a state of another emulator than the kind's name")
        << tovik::Problem::Damaged << QByteArray("RetroArch savestate") << QByteArray("bsnes") << QByteArray("116")
        << file + QStringLiteral(" is a savestate of bsnes, version 116, that Tovik cannot read: it was written by a "
                                 "version of the emulator whose layout Tovik does not know.");
    // A control character in the version must show escaped as backslash and n, not as a real line
    // break.
    QTest::newRow("a version with a control character")
        << tovik::Problem::Damaged << QByteArray("bsnes savestate") << QByteArray("bsnes") << QByteArray("1\n2")
        << file + QStringLiteral(" is a savestate of bsnes, version 1\\n2, that Tovik cannot read: it was written by "
                                 "a version of the emulator whose layout Tovik does not know.");
}

// Both sides must give exactly the row's reason, with no field involved.
void CommandWordingTest::sameWhatTheFileIs()
{
    QFETCH(tovik::Problem, problem);
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, emulator);
    QFETCH(QByteArray, version);
    QFETCH(QString, reason);

    tovik::Outcome outcome;
    outcome.problem = problem;
    outcome.path = "zelda.bs1";
    outcome.kind = std::string_view(kind.constData(), std::size_t(kind.size()));
    outcome.fileSize = 65422;
    outcome.minimumSize = 65423;
    // A state that names no emulator is reported as LengthPastEnd. One that names an emulator is
    // reported as OtherVersion, and carries that name and version as its origin.
    outcome.damage = emulator.isEmpty() ? tovik::Damage::LengthPastEnd : tovik::Damage::OtherVersion;
    if (!emulator.isEmpty())
        outcome.origin = tovik::StateOrigin{std::string_view(emulator.constData(), std::size_t(emulator.size())),
                                            version.toStdString()};
    // The expected SeveralNames text begins "Cannot save", so that row goes through Save; every
    // other row goes through Load.
    const FileCommand command = problem == tovik::Problem::SeveralNames ? FileCommand::Save : FileCommand::Load;
    // An empty ShownField, since no row refers to a field.
    const QStringList window = paragraphs(describeFailure(command, outcome, ShownField{}));
    QCOMPARE(window.size(), 3);
    QCOMPARE(window[1], reason);
    const auto step = command == FileCommand::Save ? tovik::wording::Step::Save : tovik::wording::Step::Load;
    // The overload without a field label or name, since no field is involved.
    QCOMPARE(fromStd(tovik::wording::describeProblem(step, outcome)), reason);
}

// Every game must be worded alike on both sides, alone and in the list of several.
void CommandWordingTest::sameGames()
{
    std::vector<tovik::GameSummary> games;
    // Seven games with repeated numbers, money of 0, 1, negative and 32767, and maximum life from
    // 7 to 255.
    for (const auto& [number, money, maxLife] :
         {std::tuple{1, 999, 160}, {2, 1, 84}, {3, 0, 24}, {1, 1, 8}, {2, -5, 9}, {3, 32767, 255}, {1, 2, 7}})
        games.push_back({tovik::GameNumber{number}, money, std::uint8_t(maxLife)});
    // One Japanese release with an empty name, and one game with a name, so that both cases are
    // covered.
    games[1].release = tovik::Release::Japanese;
    games[1].name = "";
    games[2].name = "LINK";
    QStringList listed;
    for (const tovik::GameSummary& game : games) {
        QCOMPARE(fromStd(tovik::wording::describeGame(game)), describeGame(game));
        listed << describeGame(game);
    }
    // The list gives the count, then each game in the window's own wording, joined by "; ".
    QCOMPARE(fromStd(tovik::wording::describeSeveralGames("zelda.srm", games)),
             QStringLiteral("\"zelda.srm\" holds 7 saved games; pick one with --game N: %1.")
                 .arg(listed.join(QStringLiteral("; "))));
}

// Before loading a savestate that is not in play, the window asks a question and the command line
// refuses. The refusal must be the question's first paragraph plus the flag that answers it.
void CommandWordingTest::sameQuestionBeforeLoadingWhatIsNotInPlay()
{
    // One plain name with a space, and one with a byte that is not UTF-8. The window gets the name
    // through QFile::decodeName; the command line gets the raw bytes.
    for (const QByteArray& path : {QByteArray("other game.zst"), QByteArray("/saves/caf\xe9.zs1")}) {
        ModalAnswerer answerer;
        // Escape declines the question, so askLoadNotInPlay must return false after showing
        // exactly one message.
        answerer.then(ModalAnswerer::pressKey(Qt::Key_Escape));
        QVERIFY(!askLoadNotInPlay(nullptr, QFile::decodeName(path)));
        QCOMPARE(answerer.messages().size(), 1);
        const QStringList question = paragraphs(answerer.messages().first().text);
        QCOMPARE(question.size(), 2);
        QCOMPARE(question[1], QStringLiteral("Load it anyway?"));
        QCOMPARE(fromStd(tovik::wording::describeNotInPlay(path.toStdString())),
                 question[0] + QStringLiteral(" Give --yes to load it anyway."));
    }
}

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(CommandWordingTest)
#include "CommandWordingTest.moc"
