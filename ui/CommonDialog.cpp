#include "CommonDialog.h"

#include "EmulatorFolders.h"
#include "RecentFiles.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include <vector>

bool CommonDialog::ShowOpen()
{
    QFileDialog dialog(m_owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The folder of the last file loaded, where the next one most likely is.
    const std::vector<std::string> recent = recentFiles::list();
    if (!recent.empty()) {
        const QFileInfo last(QFile::decodeName(QByteArray::fromStdString(recent.front())));
        if (last.dir().exists())
            dialog.setDirectory(last.dir());
    }
    // Qt's own dialog keeps its sidebar in its history, so a folder already
    // there is not added twice.
    QList<QUrl> places = dialog.sidebarUrls();
    for (const QString& folder : emulatorFolders()) {
        const QUrl url = QUrl::fromLocalFile(folder);
        if (!places.contains(url))
            places.append(url);
    }
    dialog.setSidebarUrls(places);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    m_fileName = dialog.selectedFiles().constFirst();
    return true;
}
