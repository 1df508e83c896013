#include "Messages.h"

#include "Savestate.h"

#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QPushButton>

void showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, kApplicationTitle, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText); // a file name is never markup
    // A box as narrow as "Loaded." needs is too narrow for a window manager to
    // show the title beside its buttons. Leave room for the title in a bold
    // title font and for an icon and three buttons, each twice that font's
    // height. QMessageBox sets its own size, so the room goes in as a spacer
    // across the text's row, where it leaves the height alone.
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(title.horizontalAdvance(kApplicationTitle) + 4 * 2 * title.height(), 0),
                      0, 0, 1, grid->columnCount());
    }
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
