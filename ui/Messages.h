// Every message the editor shows goes through here, so all share the title,
// the single OK button and modality.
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

// What failed (`action`, e.g. "The savestate was not loaded."), which file or
// field and why, and whether the file was left as it was.
QString describeFailure(const QString& action, const tovik::SavestateResult& result);
void showFailure(QWidget* parent, const QString& action, const tovik::SavestateResult& result);
