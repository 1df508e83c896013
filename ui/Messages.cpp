#include "Messages.h"

#include "Savestate.h"

void showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, kApplicationTitle, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText); // a file name is never markup
    box.exec();
}

QString describeFailure(const QString& action, const tovik::SavestateResult& result)
{
    const QString consequence = result.fileMayHaveChanged
        ? QObject::tr("Part of the file may have been changed; the window still shows the values before the save.")
        : QObject::tr("Nothing was changed.");
    return action + QStringLiteral("\n\n") + QString::fromStdString(result.describe()) + QStringLiteral("\n\n")
        + consequence;
}

void showFailure(QWidget* parent, const QString& action, const tovik::SavestateResult& result)
{
    showMessage(parent, describeFailure(action, result),
                result.fileMayHaveChanged ? QMessageBox::Critical : QMessageBox::Warning);
}
