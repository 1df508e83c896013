#include "Application.h"

#include "Config.h"

#include <QApplication>
#include <QStyleFactory>

void setUpApplication(QApplication& application)
{
    QApplication::setApplicationName(QStringLiteral("tovik"));
    QApplication::setApplicationVersion(QLatin1String(tovik::kProgramVersion));
    QGuiApplication::setDesktopFileName(QLatin1String(tovik::kApplicationId));
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}
