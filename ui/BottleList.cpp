#include "BottleList.h"

#include "FieldTable.h"

#include <QLineEdit>

BottleList::BottleList(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert); // typed text never becomes an entry
    for (std::string_view entry : tovik::kBottleEntries)
        addItem(QString::fromUtf8(entry.data(), qsizetype(entry.size())));
    setChoice(std::nullopt);

    connect(this, &QComboBox::activated, this, [this](int index) { m_choice = index; });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_choice.reset(); });
}

void BottleList::setChoice(tovik::BottleChoice choice)
{
    m_choice = choice;
    setCurrentIndex(choice.value_or(-1));
    // The index may have been current already, under text the user typed since.
    setEditText(choice ? itemText(*choice) : QString());
}
