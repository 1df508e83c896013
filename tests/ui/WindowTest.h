// What the tests of the windows opened from the main one share: a file of
// their own in a temporary folder, the main window shown, modal boxes
// answered as each test says, and File > Load and Save driven as a user
// would. Each test's init() and cleanup() call start() and finish().
#pragma once

#include "Form1.h"
#include "ModalAnswerer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

class QWidget;

class WindowTest : public QObject {
protected:
    // `file` written as link.zst in a new temporary folder, and the main window shown.
    void start(const QByteArray& file);
    // Every modal box answered as planned, and the window and folder gone.
    void finish();

    // A window manager gives a window the keyboard back when a modal box
    // closes; the offscreen platform leaves that to the program.
    void backToWindow(QWidget* window);
    // File > Load, choosing `path` and taking the message that follows.
    void loadThroughMenu(const QString& path);
    // Ctrl+`key` in the main window, and the window it opens once it has
    // the keyboard; null when it never does.
    template <typename Window>
    Window* openWith(Qt::Key key, Window* (Form1::*window)() const)
    {
        backToWindow(m_form.get());
        QTest::keyClick(m_form.get(), key, Qt::ControlModifier);
        Window* opened = (m_form.get()->*window)();
        return opened && QTest::qWaitForWindowActive(opened) ? opened : nullptr;
    }
    // The main window's Save button clicked.
    void clickSave();

    // With a dark palette set for the desktop, every widget of the window
    // that `open` opens takes it: none sets colours of its own.
    void checkFollowsADarkPalette(const std::function<QWidget*()>& open);
    // The access keys of `window`'s labels, buttons and groups, each held by
    // one text alone; how many there are.
    int checkAccessKeysUsedOnce(QWidget* window);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ModalAnswerer> m_answerer;
    std::unique_ptr<Form1> m_form;
    QString m_path;
};
