#include "CommonDialog.h"

#include <QFileDialog>

bool CommonDialog::ShowOpen()
{
    const QString name = QFileDialog::getOpenFileName(m_owner);
    if (name.isEmpty())
        return false;
    m_fileName = name;
    return true;
}
