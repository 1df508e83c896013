#include "Application.h"

#include "Config.h"
#include "Form1.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>
#include <QTimer>

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("tovik"));
    QCoreApplication::setApplicationVersion(QLatin1String(tovik::kProgramVersion));
}

void setUpApplication(QApplication& application)
{
    nameApplication();
    QGuiApplication::setDesktopFileName(QLatin1String(tovik::kApplicationId));
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Menus and message boxes are windows of their own, which would take the
    // desktop's font and so differ from the menu bar and the form they come
    // from. Every window gets the font that Tovik ships and the form is laid
    // out for, as Form1.ui sets it.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    QApplication::setWindowIcon(applicationIcon());
}

QIcon applicationIcon()
{
    const QString id = QLatin1String(tovik::kApplicationId);
    return QIcon::fromTheme(id, QIcon(QStringLiteral(":/tovik/%1.svg").arg(id)));
}

void loadAtStart(Form1& form, const QString& file)
{
    if (!file.isEmpty())
        QTimer::singleShot(0, &form, [&form, file] { form.loadFile(file); });
}
