#include "ShownSignal.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

class ExposeWatcher final : public QObject {
public:
    explicit ExposeWatcher(QWidget& window)
        : QObject(&window)
        , m_window(window)
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !m_reported && m_window.windowHandle()->isExposed()) {
            m_reported = true;
            // Queued, so it runs after the expose has been painted.
            QMetaObject::invokeMethod(this, [this] { report(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void report()
    {
        std::printf("shown %dx%d\n", m_window.width(), m_window.height());
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    QWidget& m_window;
    bool m_reported = false;
};

} // namespace

void reportWhenShown(QWidget& window)
{
    window.winId(); // makes the native window, so its expose can be watched
    window.windowHandle()->installEventFilter(new ExposeWatcher(window));
}
