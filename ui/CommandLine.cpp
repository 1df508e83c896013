#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

namespace {

// Wrong use ends with status 2, as with most command-line programs.
constexpr int kUsageError = 2;

CommandLine usageError(const QString& problem)
{
    const QString program = QCoreApplication::applicationName();
    return {QString(), kUsageError,
            QObject::tr("%1: %2 See %1 --help.").arg(program, problem) + QLatin1Char('\n')};
}

} // namespace

CommandLine readCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions); // "-bogus" is one unknown option
    parser.setApplicationDescription(
        QObject::tr("Shows and changes the hero's progress in ZSNES savestates and battery saves (.srm) of A Link to the Past."));
    // Not addHelpOption(): its --help-all lists Qt's own options, which Tovik does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QObject::tr("Shows this help and ends."));
    parser.addOption(help);
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QObject::tr("Shows the program's version and ends."));
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QObject::tr("A savestate or battery save to load at start, as File > Load would."),
                                 QStringLiteral("[file]"));

    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help))
        return {QString(), 0, parser.helpText()};
    if (parser.isSet(version))
        return {QString(), 0,
                QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
                    + QLatin1Char('\n')};
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return usageError(QObject::tr("Only one file can be loaded; %1 were given.").arg(files.size()));
    if (files.isEmpty())
        return {};
    // A full path, as File > Load's dialog gives, joined as it is: ".." and
    // links are left for the file system to follow.
    return {QDir::current().absoluteFilePath(files.constFirst()), std::nullopt, QString()};
}
