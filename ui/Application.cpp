#include "Application.h"

#include "Config.h"
#include "Form1.h"
#include "Messages.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QList>
#include <QStyleFactory>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// What Qt logs while it opens the window system, held back until it is known
// whether a display opened: if none did, its notes would only hide the one
// line that says so.
struct HeldMessage {
    QtMsgType type;
    const char* file; // Qt's own string literals, which outlive the program's start
    int line;
    const char* function;
    const char* category;
    QString text;
};

QList<HeldMessage> g_heldMessages;
QByteArray g_noDisplayLine;

void holdWhileOpening(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) { // Qt found no platform it could open, and would abort
        std::fputs(g_noDisplayLine.constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    g_heldMessages.append({type, context.file, context.line, context.function, context.category, text});
}

// Loads a file into the form once the window system has shown the form: by
// its first expose the desktop has put the window where it stays, so the
// message box that the load shows, centred over the window, stands over it.
class LoadWhenExposed final : public QObject {
public:
    LoadWhenExposed(Form1& form, const std::string& file)
        : QObject(&form)
        , m_form(form)
        , m_file(file)
    {
        form.windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && m_form.windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            // After the expose has been handled, so the window is drawn first.
            QMetaObject::invokeMethod(&m_form, [form = &m_form, file = m_file] { form->loadFile(file); },
                                      Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    Form1& m_form;
    std::string m_file;
};

QStringList displaySettings()
{
    QStringList settings;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            settings.append(QString::fromLatin1(name) + QLatin1Char('=') + value);
    }
    return settings;
}

} // namespace

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("tovik"));
    QCoreApplication::setApplicationVersion(QLatin1String(tovik::kProgramVersion));
}

std::unique_ptr<QApplication> openWindowSystem(int& argc, char* argv[])
{
    const QString noDisplay = describeNoDisplay(QString::fromLocal8Bit(argv[0]), displaySettings());
    g_noDisplayLine = (noDisplay + QLatin1Char('\n')).toLocal8Bit();
    const QtMessageHandler previous = qInstallMessageHandler(holdWhileOpening);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const HeldMessage& held : std::exchange(g_heldMessages, {}))
        previous(held.type, QMessageLogContext(held.file, held.line, held.function, held.category), held.text);
    return application;
}

void setUpApplication(QApplication& application)
{
    nameApplication();
    QGuiApplication::setDesktopFileName(QLatin1String(tovik::kApplicationId));
    setUpStyleAndFont(application);
    QApplication::setWindowIcon(applicationIcon());
}

void setUpStyleAndFont(QApplication& application)
{
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Menus and message boxes are windows of their own, which would take the
    // desktop's font and so differ from the menu bar and the form they come
    // from. Every window gets the font that Tovik ships and the form is laid
    // out for, as Form1.ui sets it.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
}

QIcon applicationIcon()
{
    // Not QIcon::fromTheme, which is slow at start: it reads the icon themes'
    // indexes, and an SVG takes Qt's SVG icon engine to draw at each size.
    // Desktops show the installed icon through the desktop file anyway.
    const QDir folder(QStringLiteral(":/tovik/icon"));
    QIcon icon;
    for (const QString& png : folder.entryList(QDir::Files))
        icon.addFile(folder.filePath(png));
    return icon;
}

void loadAtStart(Form1& form, const std::string& file)
{
    if (file.empty())
        return;
    (void)form.winId(); // the window's handle, to watch it before it is shown
    QWindow* window = form.windowHandle();
    if (window->isExposed()) {
        QMetaObject::invokeMethod(&form, [&form, file] { form.loadFile(file); }, Qt::QueuedConnection);
        return;
    }
    new LoadWhenExposed(form, file);
}
