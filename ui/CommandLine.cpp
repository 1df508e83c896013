#include "CommandLine.h"

#include "wording/Help.h"
#include "wording/Wording.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace {

// Wrong use ends with status 2, as with most command-line programs.
constexpr int kUsageError = 2;

CommandLine usageError(const QString& problem)
{
    const QString program = QCoreApplication::applicationName();
    return {{}, kUsageError,
            QObject::tr("%1: %2 See %1 --help.").arg(program, problem) + QLatin1Char('\n')};
}

// `name` from the working folder, joined as it is: ".." and links are left
// for the file system to follow, as for a full path from File > Load.
std::string absolute(const QByteArray& name)
{
    if (name.startsWith('/'))
        return name.toStdString();
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).native();
    if (error)
        return name.toStdString(); // still found from the working folder
    if (!folder.ends_with('/'))
        folder += '/';
    return folder + name.toStdString();
}

} // namespace

CommandLine readCommandLine(const QByteArrayList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions); // "-bogus" is one unknown option
    parser.setApplicationDescription(
        QObject::tr("Shows and changes the hero's progress in savestates of ZSNES, Snes9x, RetroArch, Mesen, "
                    "mednafen and bsnes and in battery saves (.srm) of A Link to the Past."));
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

    QStringList decoded; // as QCoreApplication::arguments() would give them
    for (const QByteArray& argument : arguments)
        decoded.append(QString::fromLocal8Bit(argument));
    if (!parser.parse(decoded)) // the error names the option as given
        return usageError(QString::fromStdString(tovik::wording::printable(parser.errorText().toStdString())));
    if (parser.isSet(help))
        return {{}, 0, parser.helpText() + QLatin1Char('\n') + QString::fromStdString(tovik::wording::commandsHelp())};
    if (parser.isSet(version))
        return {{}, 0,
                QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
                    + QLatin1Char('\n')};
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return usageError(QObject::tr("Only one file can be loaded; %1 were given.").arg(files.size()));
    if (files.isEmpty())
        return {};
    // The file's own bytes: the last argument that reads as its name (only a
    // "--" before it can read the same).
    return {absolute(arguments[decoded.lastIndexOf(files.constFirst())]), std::nullopt, QString()};
}
