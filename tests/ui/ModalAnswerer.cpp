/*
 * Answers the modal windows a test runs into by polling from a 10 ms timer that the constructor
 * starts and the destructor stops. Each poll takes the active modal widget once it is also the
 * active window and records a message box's title, text, icon and buttons. It then pops the front
 * queued Answer and runs it on the window, or, with none queued, dismisses the window and counts
 * it as unexpected. A window already answered gets no second answer; if it is still open after 500
 * more polls it is dismissed and counted as unexpected. The static factories return lambdas that
 * capture their arguments and act through QTest.
 */
#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Polls this many times before deciding that an answered window will not
// close, so a broken dialog fails the test instead of hanging it.
constexpr int kPollsBeforeGivingUp = 500;

// Drops every '&', so "&Yes" compares as "Yes"; a null button, as from a box with no default or
// escape button, gives an empty string.
QString withoutAccessKey(const QAbstractButton* button)
{
    return button ? QString(button->text()).remove(QLatin1Char('&')) : QString();
}

// A QDialog is rejected, so its exec() returns as it would after Cancel; any other window is just
// closed.
void dismiss(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

} // namespace

ModalAnswerer::ModalAnswerer()
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

ModalAnswerer::~ModalAnswerer() { m_timer.stop(); }

void ModalAnswerer::poll()
{
    // Answer only once the window has the keyboard, as a user would.
    QWidget* window = QApplication::activeModalWidget();
    // Waits while no modal is open or while the modal window does not yet have the keyboard.
    if (!window || window != QApplication::activeWindow())
        return;
    // m_lastAnswered is a QPointer, so it turns null once the answered window is destroyed, and a
    // later window at the same address is still answered.
    if (window == m_lastAnswered) {
        if (++m_pollsSinceAnswer > kPollsBeforeGivingUp) {
            ++m_unexpected;
            dismiss(window);
        }
        return;
    }
    m_lastAnswered = window;
    m_pollsSinceAnswer = 0;

    // Recorded before the queue is checked, so boxes that come unexpectedly also appear in
    // messages().
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        const auto buttons = box->buttons();
        QStringList texts;
        for (const QAbstractButton* button : buttons)
            texts.append(withoutAccessKey(button));
        // okOnly holds only for a box whose single button is the standard Ok.
        m_messages.append({box->windowTitle(), box->text(), box->icon(), texts, withoutAccessKey(box->defaultButton()),
                           withoutAccessKey(box->escapeButton()),
                           buttons.size() == 1 && box->standardButton(buttons.first()) == QMessageBox::Ok});
    }
    if (m_answers.empty()) {
        ++m_unexpected;
        dismiss(window);
        return;
    }
    // Popped before it runs: an answer that opens another modal runs poll again inside that
    // window's event loop, and that poll must take the next answer, not this one.
    Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    answer(window);
}

ModalAnswerer::Answer ModalAnswerer::pressKey(Qt::Key key)
{
    return [key](QWidget* window) { QTest::keyClick(window, key); };
}

ModalAnswerer::Answer ModalAnswerer::pressKeysInFocus(QList<Qt::Key> keys)
{
    return [keys](QWidget* window) {
        for (Qt::Key key : keys) {
            // The focus is read again for each key, since an earlier key may have moved it.
            QWidget* focus = QApplication::focusWidget();
            // On failure QVERIFY2 returns from the lambda, so the remaining keys are not pressed.
            QVERIFY2(focus && focus->window() == window, "a control of the window should have the focus");
            QTest::keyClick(focus, key);
        }
    };
}

ModalAnswerer::Answer ModalAnswerer::clickButton(const QString& text)
{
    return [text](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        QVERIFY2(box, "expected a message box");
        for (QAbstractButton* button : box->buttons()) {
            if (withoutAccessKey(button) == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("the message box has no button \"%1\"").arg(text)));
    };
}

ModalAnswerer::Answer ModalAnswerer::chooseFile(const QString& path)
{
    return [path](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        QVERIFY2(dialog, "expected the file dialog");
        // Typed key by key, the dialog would follow each folder of the path
        // as it appears; a name pasted whole is taken as it is.
        auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY2(name && name->window() == dialog, "the file name field should have the focus");
        // Any name the dialog already filled in is cleared before the path goes in.
        name->clear();
        name->insert(path);
        QTest::keyClick(name, Qt::Key_Return);
    };
}
