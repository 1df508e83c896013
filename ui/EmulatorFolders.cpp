#include "EmulatorFolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

// $XDG_CONFIG_HOME, or ~/.config when it is not set.
QString configHome()
{
    const QString set = qEnvironmentVariable("XDG_CONFIG_HOME");
    return set.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : set;
}

} // namespace

QStringList emulatorFolders()
{
    const QString config = configHome();
    const QString home = QDir::homePath();
    const QStringList candidates{
        config + QStringLiteral("/snes9x"),           // Snes9x's own folder
        home + QStringLiteral("/.snes9x"),            // and that of its older builds
        config + QStringLiteral("/retroarch/states"),
        config + QStringLiteral("/retroarch/saves"),
        config + QStringLiteral("/Mesen2/SaveStates"),
        config + QStringLiteral("/Mesen2/Saves"),
        home + QStringLiteral("/.mednafen/mcs"),
        home + QStringLiteral("/.mednafen/sav"),
    };
    QStringList existing;
    for (const QString& folder : candidates) {
        if (QFileInfo(folder).isDir())
            existing.append(folder);
    }
    return existing;
}
