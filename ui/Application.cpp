#include "Application.h"

#include "Config.h"

#include <QApplication>
#include <QStyleFactory>

void setUpApplication(QApplication& application)
{
    QApplication::setApplicationName(QStringLiteral("tovik"));
    QApplication::setApplicationVersion(QLatin1String(tovik::kProgramVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tovik.Tovik"));
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}
