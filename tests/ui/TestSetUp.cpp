#include "TestSetUp.h"

#include "Application.h"

#include <QApplication>

namespace {

QtMessageHandler g_previousHandler = nullptr;

void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support ")))
        return;
    g_previousHandler(type, context, message);
}

} // namespace

void setUpTestApplication()
{
    setUpApplication(*qApp);
    if (!g_previousHandler)
        g_previousHandler = qInstallMessageHandler(filterMessages);
}
