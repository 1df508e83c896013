// A bottle list: an editable drop-down list of the seven bottle entries.
//
// An entry counts as chosen only when the user picks it from the list (or
// completes its text and presses Enter, which QComboBox treats as picking it),
// or when the program sets it. Typing any other text leaves no choice, even
// though QComboBox keeps its current index while the user types.
#pragma once

#include "FormValues.h"

#include <QComboBox>

class BottleList final : public QComboBox {
    Q_OBJECT

public:
    explicit BottleList(QWidget* parent = nullptr);

    tovik::BottleChoice choice() const { return m_choice; }
    void setChoice(tovik::BottleChoice choice);

private:
    tovik::BottleChoice m_choice;
};
