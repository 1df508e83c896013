#include "TestSetUp.h"

#include "Application.h"
#include "Form1.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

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
    // Tovik's own settings (its recent files) in a folder of this run's, so
    // that no test sees another's files, nor the user's.
    static const QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    // And the backups that saves keep: never in the user's data folder.
    static const QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    setUpApplication(*qApp);
    if (!g_previousHandler)
        g_previousHandler = qInstallMessageHandler(filterMessages);
}

std::unique_ptr<Form1> showForm()
{
    auto form = std::make_unique<Form1>();
    form->show();
    if (!QTest::qWaitForWindowActive(form.get()))
        return nullptr;
    return form;
}
