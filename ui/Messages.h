// Every message the editor shows goes through here, so all share the title
// and modality, and all but the one question have a single OK button.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tovik {
struct SavestateResult;
}

inline const QString kApplicationTitle = QStringLiteral("Tovik");

// Shows a modal box titled "Tovik" with one OK button and waits until the
// user dismisses it.
void showMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon);

// Asks whether to save over a file that another program changed since it was
// loaded. Cancel is the default and Escape gives it; true means save anyway.
bool askSaveOverOtherChanges(QWidget* parent, const QString& path);

// What failed (`action`, e.g. "The savestate was not loaded."), which file or
// field and why, and whether the file was left as it was.
QString describeFailure(const QString& action, const tovik::SavestateResult& result);
void showFailure(QWidget* parent, const QString& action, const tovik::SavestateResult& result);
