/*
 * Shows every place row of the game's value table as a check box, grouped by region, with a kind
 * label and, for a fixed place, a disabled box with its reason beneath. The region list or a word
 * search picks which boxes are visible (showPlaces), and every toggle runs update(), which merges
 * the boxes into current() and rewrites the totals, each region's count and the hearts notice.
 * showGame() records the file's values in m_shown, and placesInto() writes the boxes back over a
 * game. m_opened is taken at each open by the program and at showGame(), and reject() puts the
 * boxes back to it.
 */
#include "PlacesWindow.h"

#include "game/Places.h"
#include "wording/Wording.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <string_view>

namespace {

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Only for a place row: the row's place pointer is dereferenced without a check, so callers pass
// rows from placeRows() or placeRowsOf().
const tovik::WorldPlace& placeOf(std::size_t row) { return *tovik::kGameValueRows[row].place; }

QString kindText(const tovik::WorldPlace& place)
{
    switch (place.kind) {
    case tovik::PlaceKind::Chest:
        return QObject::tr("chest");
    case tovik::PlaceKind::BigChest:
        return QObject::tr("big chest");
    case tovik::PlaceKind::HeartPiece:
        return place.chest ? QObject::tr("heart piece, in a chest") : QObject::tr("heart piece");
    case tovik::PlaceKind::HeartContainer:
        return QObject::tr("heart container, in a chest");
    case tovik::PlaceKind::Boss:
        // A fixed boss reads as such whatever its container, since this test comes first.
        if (place.fixed != tovik::Fixed::No)
            return QObject::tr("boss, shown and never changed");
        return place.container ? QObject::tr("boss and heart container") : QObject::tr("boss");
    }
    return {};
}

// The words of a name as a search matches them: lower case, apostrophes
// dropped ("Link's House": "links", "house").
QStringList wordsOf(const QString& text)
{
    QString plain = text.toLower();
    plain.remove(QLatin1Char('\''));
    // Anything but ASCII letters and digits splits words, so a letter such as é acts as a
    // separator and is never matched.
    return plain.split(QRegularExpression(QStringLiteral("[^a-z0-9]+")), Qt::SkipEmptyParts);
}

// Whether every word typed begins a word of the name.
bool finds(const QStringList& typed, const QStringList& name)
{
    // Typed words may match the same word of the name: "ho ho" finds "house". An empty list of
    // typed words finds every name, though showPlaces() never asks with one.
    for (const QString& word : typed) {
        if (std::none_of(name.begin(), name.end(), [&](const QString& of) { return of.startsWith(word); }))
            return false;
    }
    return true;
}

QString count(const tovik::PlaceCount& count)
{
    // For example, 3 taken of 24 reads "3 of 24".
    return QObject::tr("%1 of %2").arg(count.taken).arg(count.of);
}

} // namespace

PlacesWindow::PlacesWindow(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Tovik: Places"));
    build();
}

void PlacesWindow::build()
{
    m_totals = new QLabel;
    m_totals->setAccessibleName(tr("Totals"));
    m_totals->setWordWrap(true); // on a small screen at a large scale, two lines
    m_notice = new QLabel;
    m_notice->setWordWrap(true);
    m_agree = new QPushButton(tr("Make the &hearts agree"));
    connect(m_agree, &QPushButton::clicked, this, &PlacesWindow::heartsToAgree);
    auto* noticeLine = new QHBoxLayout;
    noticeLine->addWidget(m_notice, 1);
    noticeLine->addWidget(m_agree, 0, Qt::AlignTop);

    m_search = new QLineEdit;
    m_search->setPlaceholderText(tr("a word of a place's name, in every region"));
    m_search->setClearButtonEnabled(true);
    auto* searchLabel = new QLabel(tr("&Search:"));
    searchLabel->setBuddy(m_search);
    // Each edit refilters; clearing the search brings back the chosen region.
    connect(m_search, &QLineEdit::textChanged, this, &PlacesWindow::showPlaces);

    m_regions = new QListWidget;
    m_regions->setAccessibleName(tr("Regions"));
    for (const std::string_view label : tovik::kRegionLabels)
        m_regions->addItem(fromView(label));
    // Set before the connection below, so it does not refilter; build() ends with one
    // showPlaces().
    m_regions->setCurrentRow(0);
    auto* regionsLabel = new QLabel(tr("&Regions:"));
    regionsLabel->setBuddy(m_regions);
    // Choosing a region leaves a search: clearing the text fires textChanged, whose showPlaces()
    // already uses the new row, so the places are refiltered once either way.
    connect(m_regions, &QListWidget::currentRowChanged, this, [this] {
        if (!m_search->text().isEmpty())
            m_search->clear(); // which shows the region
        else
            showPlaces();
    });

    // The places of every region, by region: each region's by name, then
    // its bosses; only those of the region chosen, or found, are shown.
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setAlignment(Qt::AlignTop);
    grid->setColumnStretch(1, 1);
    QList<QWidget*> tabOrder{m_search, m_regions};
    int line = 0;
    // Region values are taken as 0 up to the label count, the same indices as the list's rows.
    for (std::size_t r = 0; r < tovik::kRegionLabels.size(); ++r) {
        for (const std::size_t row : tovik::placeRowsOf(static_cast<tovik::Region>(r))) {
            const tovik::WorldPlace& place = placeOf(row);
            auto* box = new QCheckBox(fromView(place.name));
            box->setAccessibleName(fromView(place.name));
            auto* kind = new QLabel(kindText(place));
            grid->addWidget(box, line, 0);
            grid->addWidget(kind, line++, 1);
            // Indexed by the game's row, so entries for rows that are not places stay null; every
            // loop over them walks placeRows() only.
            m_boxes[row] = box;
            m_kinds[row] = kind;
            tabOrder << box;
            if (place.fixed != tovik::Fixed::No) {
                // Shown, and why it is never changed.
                box->setEnabled(false);
                auto* why = new QLabel(fromView(tovik::wording::describeFixed(place.fixed)));
                why->setWordWrap(true);
                // Indented by two indicator widths so the reason sits under the name rather than
                // under the box; it spans both columns on a line of its own.
                why->setIndent(box->style()->pixelMetric(QStyle::PM_IndicatorWidth) * 2);
                grid->addWidget(why, line++, 0, 1, 2);
                m_reasons[row] = why;
                box->setToolTip(why->text());
            }
            // Every toggle by the user recomputes all figures; code that ticks many boxes blocks
            // these signals and calls update() once.
            connect(box, &QCheckBox::toggled, this, &PlacesWindow::update);
        }
    }
    auto* scroll = m_scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);

    auto* all = new QPushButton(tr("&All"));
    auto* none = new QPushButton(tr("&None"));
    all->setToolTip(tr("Ticks every place shown"));
    none->setToolTip(tr("Clears every place shown"));
    connect(all, &QPushButton::clicked, this, [this] { setShown(true); });
    connect(none, &QPushButton::clicked, this, [this] { setShown(false); });
    tabOrder << all << none << m_agree;

    auto* left = new QVBoxLayout;
    left->addWidget(regionsLabel);
    left->addWidget(m_regions, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(scroll, 1);
    auto* allOrNone = new QHBoxLayout;
    allOrNone->addWidget(all);
    allOrNone->addWidget(none);
    allOrNone->addStretch(1);
    right->addLayout(allOrNone);
    auto* middle = new QHBoxLayout;
    middle->addLayout(left);
    middle->addLayout(right, 1);
    auto* searchLine = new QHBoxLayout;
    searchLine->addWidget(searchLabel);
    searchLine->addWidget(m_search, 1);

    // Enter anywhere presses OK; neither button takes an access key.
    auto* buttons = m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    tabOrder << buttons->button(QDialogButtonBox::Ok) << buttons->button(QDialogButtonBox::Cancel);
    // Not auto-default, so Enter in the dialog presses OK rather than whichever of these last had
    // focus.
    for (QPushButton* button : {all, none, m_agree})
        button->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_totals);
    layout->addLayout(noticeLine);
    layout->addLayout(searchLine);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);
    // Chains the list pairwise: search, regions, each place in region order, All, None, the hearts
    // action, OK, Cancel.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    m_search->setFocus();
    showPlaces();
}

void PlacesWindow::showEvent(QShowEvent* event)
{
    // Spontaneous shows come from the window system, such as restoring from minimized; only an
    // open by the program takes a new snapshot for Cancel.
    if (!event->spontaneous()) {
        for (const std::size_t row : tovik::placeRows())
            m_opened[row] = m_boxes[row]->isChecked();
    }
    if (!m_sized) {
        m_sized = true;
        // Delivers pending layout requests so the size hints below count every row.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Wide enough for the longest name and its kind, as tall as the screen allows.
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // The regions as wide as their names and counts (and a count's
        // second digit); the places take the rest.
        m_regions->setFixedWidth(m_regions->sizeHintForColumn(0) + 2 * m_regions->frameWidth()
                                 + m_regions->fontMetrics().horizontalAdvance(QStringLiteral("00")));
        const QMargins margins = layout()->contentsMargins();
        QSize wanted = sizeHint();
        // At least wide enough that the places never scroll sideways: margins, the regions list,
        // two spacings, the content, a vertical scroll bar and the scroll area's frames.
        wanted.rwidth() = std::max(wanted.width(), margins.left() + margins.right() + m_regions->width()
                                                       + 2 * layout()->spacing()
                                                       + m_scroll->widget()->sizeHint().width() + scrollBar
                                                       + 2 * m_scroll->frameWidth());
        // At least a third of the content's height, then at most nine tenths of the screen's
        // available area below.
        wanted.rheight() = std::max(wanted.height(), m_scroll->widget()->sizeHint().height() / 3);
        // The parent's screen when there is a parent, the window's own otherwise; with no screen
        // the size is left unbounded.
        if (const QScreen* shownOn = parentWidget() ? parentWidget()->screen() : screen())
            wanted = wanted.boundedTo(shownOn->availableGeometry().size() * 9 / 10);
        resize(wanted);
    }
    // Each show recounts, since m_source may give other hearts than last time.
    refresh();
    QDialog::showEvent(event);
}

void PlacesWindow::changeEvent(QEvent* event)
{
    // The hearts may have changed in the second window meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        refresh();
    QDialog::changeEvent(event);
}

void PlacesWindow::showGame(const tovik::WholeGame& game)
{
    m_shown = game;
    for (const std::size_t row : tovik::placeRows()) {
        // Blocked so update() runs once after the loop instead of once a box.
        const QSignalBlocker quiet(m_boxes[row]);
        m_boxes[row]->setChecked(game[row].number != 0);
        m_opened[row] = game[row].number != 0; // a load or save while open: Cancel comes back to the file
    }
    update();
}

void PlacesWindow::placesInto(tovik::WholeGame& game) const
{
    for (const std::size_t row : tovik::placeRows()) {
        const bool ticked = m_boxes[row]->isChecked();
        // An unchanged box gives the file's value exactly.
        game[row] = ticked == (m_shown[row].number != 0) ? m_shown[row] : tovik::GameValue{ticked ? 1 : 0, {}};
    }
}

tovik::WholeGame PlacesWindow::current() const
{
    // Without a source, the other values are those given to showGame().
    tovik::WholeGame game = m_source ? m_source() : m_shown;
    placesInto(game);
    return game;
}

void PlacesWindow::refresh() { update(); }

void PlacesWindow::update()
{
    const tovik::WholeGame game = current();
    const tovik::PlaceTotals totals = tovik::placeTotals(game);
    m_totals->setText(tr("Heart pieces %1, heart containers %2, chests %3, bosses %4")
                          .arg(count(totals.heartPieces), count(totals.heartContainers), count(totals.chests),
                               count(totals.bosses)));
    for (int r = 0; r < m_regions->count(); ++r) {
        m_regions->item(r)->setText(tr("%1: %2").arg(fromView(tovik::kRegionLabels[std::size_t(r)]),
                                                     count(tovik::regionCount(game, static_cast<tovik::Region>(r)))));
    }
    const bool agree = tovik::heartsAgree(game);
    if (!agree) {
        const tovik::Hearts taken = tovik::heartsOfPlaces(game);
        // Found by key; both container figures are divided by 8 in integers, so 27 reads 3.
        const std::size_t containers = tovik::gameValueRowNamed({}, "heart_containers");
        const std::size_t pieces = tovik::gameValueRowNamed({}, "heart_pieces");
        m_notice->setText(tr("The hearts disagree with what is taken: the game has %1 heart containers and %2 heart "
                             "pieces, where the places taken make %3 and %4.")
                              .arg(game[containers].number / 8)
                              .arg(game[pieces].number)
                              .arg(taken.containers / 8)
                              .arg(taken.pieces));
    }
    // When they agree the old text stays but is hidden; heartsNotice() then returns empty.
    m_notice->setVisible(!agree);
    m_agree->setVisible(!agree);
}

void PlacesWindow::showPlaces()
{
    const QStringList typed = wordsOf(m_search->text());
    // With no current row (-1) the first region is used.
    const auto region = static_cast<tovik::Region>(std::max(0, m_regions->currentRow()));
    for (const std::size_t row : tovik::placeRows()) {
        const tovik::WorldPlace& place = placeOf(row);
        // An empty search shows the chosen region; any word typed searches every region's names
        // instead.
        const bool shown = typed.isEmpty() ? place.region == region : finds(typed, wordsOf(fromView(place.name)));
        m_boxes[row]->setVisible(shown);
        m_kinds[row]->setVisible(shown);
        if (m_reasons[row])
            m_reasons[row]->setVisible(shown);
    }
}

void PlacesWindow::setShown(bool ticked)
{
    for (const std::size_t row : tovik::placeRows()) {
        QCheckBox* box = m_boxes[row];
        // isHidden() reflects only showPlaces()' own hiding, so this works while the dialog itself
        // is not shown, where isVisible() would be false for every box. Fixed places, being
        // disabled, are left as they are.
        if (!box->isHidden() && box->isEnabled()) {
            const QSignalBlocker quiet(box);
            box->setChecked(ticked);
        }
    }
    update();
}

QCheckBox* PlacesWindow::box(std::size_t row) const { return m_boxes[row]; }

void PlacesWindow::reveal(std::size_t row)
{
    // Clearing refilters with the old region, and setCurrentRow() refilters again only when the
    // row changes; the explicit call covers a row already current.
    m_search->clear();
    m_regions->setCurrentRow(int(placeOf(row).region));
    showPlaces();
    m_scroll->ensureWidgetVisible(m_boxes[row]);
}

QString PlacesWindow::totalsText() const { return m_totals->text(); }

QString PlacesWindow::heartsNotice() const { return m_notice->isHidden() ? QString() : m_notice->text(); }

QString PlacesWindow::regionText(int region) const { return m_regions->item(region)->text(); }

void PlacesWindow::reject()
{
    for (const std::size_t row : tovik::placeRows()) {
        const QSignalBlocker quiet(m_boxes[row]);
        // Blocked, then one update(), before QDialog::reject() closes the dialog.
        m_boxes[row]->setChecked(m_opened[row]);
    }
    update();
    QDialog::reject();
}
