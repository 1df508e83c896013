// A bottle list: an editable drop-down list of the seven bottle entries.
//
// An entry counts as chosen only when the user picked it from the list (or
// completed its text and pressed Enter or left the list, which QComboBox
// treats as picking it), or the program set it, and only while the text still
// shows that entry. Other typed text leaves no choice, though QComboBox keeps
// its current index while the user types.
#pragma once

#include "game/FormValues.h"

#include <QComboBox>

class BottleList final : public QComboBox {
    Q_OBJECT

public:
    explicit BottleList(QWidget* parent = nullptr);

    tovik::BottleChoice choice() const;
    void setChoice(tovik::BottleChoice choice);

private:
    int m_picked = -1; // the entry last picked or set; -1 for none
};
