#include "TextField.h"

#include <QValidator>

// Refuses an edit by the user that leaves the text longer than both the limit
// and the text before the edit.
class TypingLimitValidator final : public QValidator {
public:
    explicit TypingLimitValidator(TextField* field)
        : QValidator(field)
        , m_field(field)
    {
    }

    State validate(QString& input, int&) const override
    {
        // setText() clears the undo history before it validates: text set by
        // the program is never refused.
        if (!m_field->isUndoAvailable())
            return Acceptable;
        const int limit = m_field->m_typingLimit;
        if (limit <= 0 || input.size() <= limit || input.size() <= m_field->m_lengthBeforeEdit)
            return Acceptable;
        return Invalid;
    }

private:
    TextField* m_field;
};

TextField::TextField(QWidget* parent)
    : QLineEdit(parent)
{
    setValidator(new TypingLimitValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { m_lengthBeforeEdit = text.size(); });
}
