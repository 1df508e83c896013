// The open-file dialog that File > Load shows.
//
// Built only when first shown: a file dialog reads folders, and start-up
// should not.
#pragma once

#include <QString>

class QWidget;

class CommonDialog final {
public:
    explicit CommonDialog(QWidget* owner)
        : m_owner(owner)
    {
    }

    // Shows the platform's usual open-file dialog and waits until it closes.
    // It opens in the folder of the last file loaded, and its sidebar lists
    // the emulators' folders that exist here. Returns false when the user
    // cancelled it; FileName() then stays as it was.
    bool ShowOpen();

    // The full path of the file last named in the dialog; empty until then.
    QString FileName() const { return m_fileName; }

private:
    QWidget* m_owner;
    QString m_fileName;
};
