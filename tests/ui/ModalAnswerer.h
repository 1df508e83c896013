// Answers the modal windows that the editor opens while a test waits inside
// one of its commands, and records every message box it answered.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

struct SeenMessage {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;   // the buttons' texts, without access keys
    QString defaultButton; // the one Enter presses
    QString escapeButton;  // the one Escape presses
    bool okOnly = false;
};

class ModalAnswerer final : public QObject {
public:
    using Answer = std::function<void(QWidget*)>;

    ModalAnswerer();
    ~ModalAnswerer() override;

    // Queues the answer to the next modal window. A modal window that comes
    // when no answer is queued is dismissed and counted as unexpected.
    void then(Answer answer) { m_answers.push_back(std::move(answer)); }

    // Presses Enter in a message box (its only button, OK).
    static Answer pressOk() { return pressKey(Qt::Key_Return); }
    // Presses a key in the window: Escape cancels the file dialog or a
    // question, Enter presses a message box's default button.
    static Answer pressKey(Qt::Key key);
    // Presses keys one after another in the control that has the focus, as
    // a user would: arrow keys move in a list, and Enter or Escape, which a
    // list leaves alone, reach the window and press its default button or
    // cancel it.
    static Answer pressKeysInFocus(QList<Qt::Key> keys);
    // Clicks the message box's button whose text, without its access key, is `text`.
    static Answer clickButton(const QString& text);
    // Types a file name into the file dialog and presses Enter.
    static Answer chooseFile(const QString& path);

    const QList<SeenMessage>& messages() const { return m_messages; }
    int unexpected() const { return m_unexpected; }
    bool allAnswered() const { return m_answers.empty(); }

private:
    void poll();

    QTimer m_timer;
    std::deque<Answer> m_answers;
    QList<SeenMessage> m_messages;
    QPointer<QWidget> m_lastAnswered;
    int m_pollsSinceAnswer = 0;
    int m_unexpected = 0;
};
