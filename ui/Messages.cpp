#include "Messages.h"

#include "Savestate.h"

#include <QDir>
#include <QPushButton>

void showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, kApplicationTitle, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText); // a file name is never markup
    box.exec();
}

bool askSaveOverOtherChanges(QWidget* parent, const QString& path)
{
    QMessageBox box(QMessageBox::Warning, kApplicationTitle,
                    QObject::tr("\"%1\" has been changed by another program since it was loaded (the emulator "
                                "may have saved over it).\n\n"
                                "Save Anyway writes the values in this window over the file as it is now. "
                                "Cancel leaves the file as it is.")
                        .arg(QDir::toNativeSeparators(path)),
                    QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* saveAnyway = box.addButton(QObject::tr("Save &Anyway"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == saveAnyway;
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
