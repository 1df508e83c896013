// A single-line text field whose typing limit binds the user's typing only.
//
// QLineEdit::maxLength would also cut text set by the program, so a loaded
// value longer than the limit (money -999, arrows 255) would be shortened and
// then saved back changed. Here the program's text is always shown whole; the
// user cannot make the text longer than the limit, but may shorten it.
#pragma once

#include <QLineEdit>

class TextField final : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int typingLimit READ typingLimit WRITE setTypingLimit)

public:
    explicit TextField(QWidget* parent = nullptr);

    // The most characters the user can type; 0 for no limit.
    int typingLimit() const { return m_typingLimit; }
    void setTypingLimit(int limit) { m_typingLimit = limit; }

private:
    friend class TypingLimitValidator;

    int m_typingLimit = 0;
    int m_lengthBeforeEdit = 0;
};
