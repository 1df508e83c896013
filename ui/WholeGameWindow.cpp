#include "WholeGameWindow.h"

#include "Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

namespace {

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Takes only what the game's naming keyboard writes, at most as many
// characters as the name holds. A name that the file holds with other tiles
// is shown as it is and kept until the user replaces it.
class NameValidator final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        if (input.size() > tovik::kNameLength)
            return Invalid;
        for (const QChar c : input) {
            const bool onKeyboard = std::any_of(tovik::kNameCharacters.begin(), tovik::kNameCharacters.end(),
                                                [c](const tovik::NameCharacter& key) { return QChar(key.character) == c; });
            if (!onKeyboard)
                return Invalid;
        }
        return Acceptable;
    }
};

// The columns of the dungeons' table, by the key of their rows.
constexpr std::array<std::string_view, 5> kDungeonColumns{"map", "compass", "big_key", "keys", "deaths"};

// What a control holds, to tell whether the user has changed it.
QVariant stateOf(const QWidget* control)
{
    if (const auto* spin = qobject_cast<const QSpinBox*>(control))
        return spin->value();
    if (const auto* hearts = qobject_cast<const QDoubleSpinBox*>(control))
        return hearts->value();
    if (const auto* box = qobject_cast<const QCheckBox*>(control))
        return box->isChecked();
    if (const auto* list = qobject_cast<const QComboBox*>(control))
        return list->currentIndex();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    return {};
}

// Puts back what a control held (stateOf's), without touching what it
// remembers of the file.
void restoreState(QWidget* control, const QVariant& state)
{
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        spin->setValue(state.toInt());
    else if (auto* hearts = qobject_cast<QDoubleSpinBox*>(control))
        hearts->setValue(state.toDouble());
    else if (auto* box = qobject_cast<QCheckBox*>(control))
        box->setChecked(state.toBool());
    else if (auto* list = qobject_cast<QComboBox*>(control))
        list->setCurrentIndex(state.toInt());
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(state.toString());
}

} // namespace

WholeGameWindow::WholeGameWindow(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Tovik: The Whole Game"));
    build();
}

void WholeGameWindow::build()
{
    auto* content = new QWidget;
    auto* columns = new QHBoxLayout(content);
    std::array<QVBoxLayout*, 2> column{new QVBoxLayout, new QVBoxLayout};
    for (QVBoxLayout* each : column) {
        columns->addLayout(each);
        each->setAlignment(Qt::AlignTop);
    }

    // The groups in the table's order, which is also the Tab order: the
    // first column top to bottom, then the second.
    const std::array<QString, 4> titles{tr("Life and magic"), tr("D&ungeons"), tr("Progress"), tr("Name and counters")};
    std::array<QGroupBox*, 4> groups{};
    for (std::size_t g = 0; g < groups.size(); ++g) {
        groups[g] = new QGroupBox(titles[g], content);
        column[g / 2]->addWidget(groups[g]);
    }

    // The dungeons' table: a row a dungeon, its values as columns.
    auto* dungeons = new QGridLayout(groups[std::size_t(tovik::ValueGroup::Dungeons)]);
    const QStringList headings{tr("Dungeon"), tr("Map"), tr("Compass"), tr("Big key"), tr("Keys"), tr("Deaths")};
    for (int heading = 0; heading < headings.size(); ++heading)
        dungeons->addWidget(new QLabel(headings[heading]), 0, heading, heading == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
    for (std::size_t d = 0; d < tovik::kDungeons.size(); ++d)
        dungeons->addWidget(new QLabel(fromView(tovik::kDungeons[d].label)), int(d) + 1, 0);

    // Progress: boxes two a line, each part on lines of its own, and the
    // lists and numbers a line each, in the table's order, so that Tab
    // reads them as the eye does.
    auto* progress = new QGridLayout(groups[std::size_t(tovik::ValueGroup::Progress)]);
    int progressLine = -1;
    int progressColumn = 2;
    std::string_view lastPart = "-";

    std::array<QFormLayout*, 4> forms{};
    forms[std::size_t(tovik::ValueGroup::LifeAndMagic)] = new QFormLayout(groups[std::size_t(tovik::ValueGroup::LifeAndMagic)]);
    forms[std::size_t(tovik::ValueGroup::NameAndCounters)] =
        new QFormLayout(groups[std::size_t(tovik::ValueGroup::NameAndCounters)]);

    QList<QWidget*> tabOrder;
    for (std::size_t i = 0; i < tovik::kGameValueCount; ++i) {
        const tovik::GameValueRow& row = tovik::kGameValueRows[i];
        if (row.group == tovik::ValueGroup::Places)
            continue; // the window of places shows them
        const bool inTable = row.group == tovik::ValueGroup::Dungeons;
        QWidget* control = nullptr;
        switch (row.kind) {
        case tovik::ValueKind::Count: {
            auto* spin = new QSpinBox;
            if (row.noneCode >= 0) {
                spin->setMinimum(row.minimum - 1); // the step below the range reads "none"
                spin->setSpecialValueText(tr("none"));
            }
            control = spin;
            break;
        }
        case tovik::ValueKind::Hearts:
            control = new QDoubleSpinBox;
            break;
        case tovik::ValueKind::Flag:
            control = new QCheckBox(inTable ? QString() : fromView(row.label));
            break;
        case tovik::ValueKind::Choice:
            control = new QComboBox;
            break;
        case tovik::ValueKind::Name: {
            auto* edit = new QLineEdit;
            edit->setValidator(new NameValidator(edit));
            control = edit;
            break;
        }
        }
        control->setAccessibleName(gameValueLabel(i));
        m_controls[i] = control;
        tabOrder << control;
        if (auto* spin = qobject_cast<QSpinBox*>(control))
            connect(spin, &QSpinBox::valueChanged, this, &WholeGameWindow::showWaiting);
        else if (auto* hearts = qobject_cast<QDoubleSpinBox*>(control))
            connect(hearts, &QDoubleSpinBox::valueChanged, this, &WholeGameWindow::showWaiting);
        else if (auto* box = qobject_cast<QCheckBox*>(control))
            connect(box, &QCheckBox::toggled, this, &WholeGameWindow::showWaiting);
        else if (auto* list = qobject_cast<QComboBox*>(control))
            connect(list, &QComboBox::currentIndexChanged, this, &WholeGameWindow::showWaiting);
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            connect(edit, &QLineEdit::textChanged, this, &WholeGameWindow::showWaiting);

        if (inTable) {
            const auto column = std::find(kDungeonColumns.begin(), kDungeonColumns.end(), row.key) - kDungeonColumns.begin();
            dungeons->addWidget(control, row.dungeon + 1, int(column) + 1,
                                row.kind == tovik::ValueKind::Flag ? Qt::AlignHCenter : Qt::Alignment());
        } else if (row.group == tovik::ValueGroup::Progress) {
            const bool flag = row.kind == tovik::ValueKind::Flag;
            if (!flag || progressColumn == 2 || row.part != lastPart) {
                ++progressLine;
                progressColumn = 0;
            }
            lastPart = flag ? row.part : std::string_view("-");
            if (flag) {
                progress->addWidget(control, progressLine, progressColumn++);
            } else {
                auto* label = new QLabel(fromView(row.label) + QLatin1Char(':'));
                label->setBuddy(control);
                progress->addWidget(label, progressLine, 0);
                progress->addWidget(control, progressLine, 1);
                progressColumn = 2;
            }
        } else {
            auto* label = new QLabel(fromView(row.label) + QLatin1Char(':'));
            label->setBuddy(control);
            forms[std::size_t(row.group)]->addRow(label, control);
        }
    }

    // Enter anywhere presses OK; neither button takes an access key, which
    // the values' labels use.
    auto* buttons = m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    tabOrder << buttons->button(QDialogButtonBox::Ok) << buttons->button(QDialogButtonBox::Cancel);

    // On a small screen, or at a large scale, the values scroll and the
    // buttons stay in view.
    auto* scroll = m_scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from value to value, not to the area
    // Changes that OK keeps are not saved yet: a line says so until the
    // main window's Save or Load.
    m_waiting = new QLabel;
    m_waiting->setWordWrap(true);
    m_waiting->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(m_waiting);
    layout->addWidget(buttons);
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    m_controls[0]->setFocus();

}

// Sized when first shown, once the controls have their style and the
// game's values, which set how wide they are.
void WholeGameWindow::showEvent(QShowEvent* event)
{
    // Each time it is opened, what Cancel comes back to.
    if (!event->spontaneous()) {
        for (std::size_t i = 0; i < tovik::kGameValueCount; ++i)
            m_opened[i] = stateOf(m_controls[i]);
    }
    if (!m_sized) {
        m_sized = true;
        // As large as the values need, within the screen; where it must
        // scroll, with room for the scroll bar.
        // The lists' new entries ask their layouts to grow: let them first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QMargins margins = layout()->contentsMargins();
        QSize wanted = m_scroll->widget()->sizeHint()
            + QSize(margins.left() + margins.right(),
                    margins.top() + margins.bottom() + layout()->spacing() + m_buttons->sizeHint().height());
        if (const QScreen* shownOn = parentWidget() ? parentWidget()->screen() : screen()) {
            const QSize room = shownOn->availableGeometry().size() * 9 / 10;
            const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            if (wanted.height() > room.height())
                wanted.rwidth() += scrollBar;
            if (wanted.width() > room.width())
                wanted.rheight() += scrollBar;
            wanted = wanted.boundedTo(room);
        }
        resize(wanted);
    }
    QDialog::showEvent(event);
}

void WholeGameWindow::showGame(const tovik::WholeGame& game)
{
    m_shown = game;
    m_showing = true;
    for (std::size_t i = 0; i < tovik::kGameValueCount; ++i) {
        if (!m_controls[i])
            continue; // a place: the window of places shows it
        setValue(i, game[i]);
        m_opened[i] = stateOf(m_controls[i]);
    }
    m_showing = false;
    showWaiting();
}

void WholeGameWindow::showWaiting()
{
    if (m_showing)
        return;
    const auto waiting = int(tovik::differingGameValues(game(), m_shown).size());
    m_waiting->setText(waiting == 1 ? tr("1 change in this window waits for Save in the main window.")
                                    : tr("%1 changes in this window wait for Save in the main window.").arg(waiting));
    m_waiting->setVisible(waiting > 0);
}

void WholeGameWindow::change(std::size_t row, const tovik::GameValue& value)
{
    if (m_controls[row])
        setValue(row, value, false);
}

void WholeGameWindow::setValue(std::size_t i, const tovik::GameValue& value, bool asShown)
{
    const tovik::GameValueRow& row = tovik::kGameValueRows[i];
    QWidget* control = m_controls[i];
    switch (row.kind) {
    case tovik::ValueKind::Count: {
        // The range widens to a value that the file holds outside it, so
        // that it shows as it is.
        auto* spin = static_cast<QSpinBox*>(control);
        const int shown = row.noneCode >= 0 && value.number == row.noneCode ? row.minimum - 1 : value.number;
        const int lowest = row.noneCode >= 0 ? row.minimum - 1 : row.minimum;
        spin->setRange(std::min(lowest, shown), std::max(row.maximum, shown));
        spin->setValue(shown);
        break;
    }
    case tovik::ValueKind::Hearts: {
        // Whole hearts or halves as the row takes them; eighths only when the
        // file holds them.
        auto* hearts = static_cast<QDoubleSpinBox*>(control);
        hearts->setDecimals(value.number % row.step != 0 ? 3 : row.step % 8 == 0 ? 0 : 1);
        hearts->setSingleStep(row.step / 8.0);
        hearts->setRange(std::min(row.minimum, value.number) / 8.0, std::max(row.maximum, value.number) / 8.0);
        hearts->setValue(value.number / 8.0);
        break;
    }
    case tovik::ValueKind::Flag:
        static_cast<QCheckBox*>(control)->setChecked(value.number != 0);
        break;
    case tovik::ValueKind::Choice: {
        // The offered choices, and the file's own as it is.
        auto* list = static_cast<QComboBox*>(control);
        list->clear();
        for (const tovik::Choice& choice : row.choices) {
            if (choice.offered || choice.code == value.number)
                list->addItem(fromView(choice.label), int(choice.code));
        }
        if (list->findData(value.number) < 0)
            list->addItem(QString::number(value.number), value.number);
        list->setCurrentIndex(list->findData(value.number));
        break;
    }
    case tovik::ValueKind::Name: {
        // A Japanese game's name is shown by what it is, and cannot be changed.
        auto* edit = static_cast<QLineEdit*>(control);
        edit->setText(QString::fromStdString(value.text));
        edit->setReadOnly(value.text == tovik::kJapaneseNameText);
        break;
    }
    }
    if (asShown)
        control->setProperty("shownState", stateOf(control));
}

tovik::GameValue WholeGameWindow::valueOf(std::size_t i) const
{
    const tovik::GameValueRow& row = tovik::kGameValueRows[i];
    const QWidget* control = m_controls[i];
    // Unchanged controls give the file's value exactly, even where a spin
    // box rounds it; rows shown elsewhere, the file's.
    if (!control || stateOf(control) == control->property("shownState"))
        return m_shown[i];
    tovik::GameValue value;
    switch (row.kind) {
    case tovik::ValueKind::Count: {
        const int number = static_cast<const QSpinBox*>(control)->value();
        value.number = row.noneCode >= 0 && number == row.minimum - 1 ? row.noneCode : number;
        break;
    }
    case tovik::ValueKind::Hearts:
        value.number = qRound(static_cast<const QDoubleSpinBox*>(control)->value() * 8);
        break;
    case tovik::ValueKind::Flag:
        value.number = static_cast<const QCheckBox*>(control)->isChecked() ? 1 : 0;
        break;
    case tovik::ValueKind::Choice:
        value.number = static_cast<const QComboBox*>(control)->currentData().toInt();
        break;
    case tovik::ValueKind::Name:
        value.text = static_cast<const QLineEdit*>(control)->text().toStdString();
        break;
    }
    return value;
}

tovik::WholeGame WholeGameWindow::game() const
{
    tovik::WholeGame game;
    for (std::size_t i = 0; i < tovik::kGameValueCount; ++i)
        game[i] = valueOf(i);
    return game;
}

QString WholeGameWindow::shownText(std::size_t row) const
{
    const QWidget* control = m_controls[row];
    if (!control)
        return shownGameValue(row, m_shown[row]);
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(control))
        return spin->text();
    if (const auto* list = qobject_cast<const QComboBox*>(control))
        return list->currentText();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    return shownGameValue(row, valueOf(row));
}

void WholeGameWindow::reject()
{
    for (std::size_t i = 0; i < tovik::kGameValueCount; ++i)
        restoreState(m_controls[i], m_opened[i]);
    QDialog::reject();
}
