#include "EmulatorFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// $XDG_CONFIG_HOME, or ~/.config when it is not set.
QString configHome()
{
    const QString set = qEnvironmentVariable("XDG_CONFIG_HOME");
    return set.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : set;
}

// $XDG_DATA_HOME, or ~/.local/share when it is not set: where ares keeps its
// settings.
QString dataHome()
{
    const QString set = qEnvironmentVariable("XDG_DATA_HOME");
    return set.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : set;
}

// The folder where ares keeps the states and battery saves of Super Famicom
// games when its settings set one (Paths > Saves), or none: without it,
// ares keeps them beside each game. Its settings are BML, a node a line,
// each child indented by two more spaces than its parent: "Paths", then
// "  Saves: /home/player/saves/".
QString aresSaveFolder()
{
    QFile settings(dataHome() + QStringLiteral("/ares/settings.bml"));
    if (!settings.open(QIODevice::ReadOnly))
        return {};
    const QString saves = QStringLiteral("  Saves:");
    bool inPaths = false;
    while (!settings.atEnd()) {
        QString line = QString::fromUtf8(settings.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.startsWith(QLatin1Char(' '))) {
            inPaths = line == QStringLiteral("Paths");
            continue;
        }
        if (!inPaths || !line.startsWith(saves))
            continue;
        QString folder = line.mid(saves.size()).trimmed();
        if (folder.size() >= 2 && folder.startsWith(QLatin1Char('"')) && folder.endsWith(QLatin1Char('"')))
            folder = folder.mid(1, folder.size() - 2);
        if (folder.isEmpty())
            return {};
        return QDir::cleanPath(folder + QStringLiteral("/Super Famicom"));
    }
    return {};
}

} // namespace

QStringList emulatorFolders()
{
    const QString config = configHome();
    const QString home = QDir::homePath();
    QStringList candidates{
        config + QStringLiteral("/snes9x"),           // Snes9x's own folder
        home + QStringLiteral("/.snes9x"),            // and that of its older builds
        config + QStringLiteral("/retroarch/states"),
        config + QStringLiteral("/retroarch/saves"),
        config + QStringLiteral("/Mesen2/SaveStates"),
        config + QStringLiteral("/Mesen2/Saves"),
        home + QStringLiteral("/.mednafen/mcs"),
        home + QStringLiteral("/.mednafen/sav"),
    };
    if (const QString ares = aresSaveFolder(); !ares.isEmpty())
        candidates.append(ares);
    QStringList existing;
    for (const QString& folder : candidates) {
        if (QFileInfo(folder).isDir())
            existing.append(folder);
    }
    return existing;
}
