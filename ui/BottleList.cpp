#include "BottleList.h"

#include "game/FieldTable.h"

BottleList::BottleList(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert); // typed text never becomes an entry
    for (std::string_view entry : tovik::kBottleEntries)
        addItem(QString::fromUtf8(entry.data(), qsizetype(entry.size())));
    setChoice(std::nullopt);

    connect(this, &QComboBox::activated, this, [this](int index) { m_picked = index; });
}

tovik::BottleChoice BottleList::choice() const
{
    if (m_picked < 0 || currentText() != itemText(m_picked))
        return std::nullopt;
    return m_picked;
}

void BottleList::setChoice(tovik::BottleChoice choice)
{
    m_picked = choice.value_or(-1);
    setCurrentIndex(m_picked);
    // The index may have been current already, under text the user typed since.
    setEditText(choice ? itemText(*choice) : QString());
}
