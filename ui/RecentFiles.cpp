/*
 * Keeps the recent paths as one percent-encoded string list under a single settings key; every
 * call opens the settings afresh, and add() and remove() read the list through list() before
 * storing it whole.
 */
#include "RecentFiles.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace recentFiles {

namespace {

const QString kKey = QStringLiteral("recentFiles");

QSettings settings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tovik"), QStringLiteral("tovik")); }

// A path is kept percent-encoded, so that a name that is not UTF-8 comes
// back byte for byte.
QString encoded(const std::string& path)
{
    // Only '/' stays unencoded; the result is plain ASCII, so the Latin-1 round trip in decoded()
    // gives back the same bytes.
    return QString::fromLatin1(QByteArray::fromStdString(path).toPercentEncoding("/"));
}

std::string decoded(const QString& text) { return QByteArray::fromPercentEncoding(text.toLatin1()).toStdString(); }

void store(const std::vector<std::string>& paths)
{
    QStringList texts;
    for (const std::string& path : paths)
        texts.append(encoded(path));
    settings().setValue(kKey, texts);
}

} // namespace

std::vector<std::string> list()
{
    std::vector<std::string> paths;
    for (const QString& text : settings().value(kKey).toStringList()) {
        const std::string path = decoded(text);
        // Empty, repeated and surplus entries from the stored list are dropped.
        if (!path.empty() && paths.size() < kMostFiles && std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    return paths;
}

void add(const std::string& path)
{
    std::vector<std::string> paths = list();
    // Dropping an earlier copy first moves a repeat to the front.
    std::erase(paths, path);
    paths.insert(paths.begin(), path);
    if (paths.size() > kMostFiles)
        paths.resize(kMostFiles);
    store(paths);
}

void remove(const std::string& path)
{
    std::vector<std::string> paths = list();
    std::erase(paths, path);
    store(paths);
}

} // namespace recentFiles
