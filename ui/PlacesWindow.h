// The window of places, Game > Places: every chest, heart piece, heart
// container and boss of the world (the place rows of the whole game's table,
// PlaceTable.h), by region, as boxes. At the top the totals a player counts;
// beside them, when the file's hearts disagree with what is taken, a notice
// with one action to make them agree. It edits the game that the main window
// loaded; its changes wait for the main window's Save, with the second
// window's. OK (Enter) closes it keeping its changes, Cancel (Escape, the
// close box) drops those made since it was opened. Built only when
// first opened.
#pragma once

#include "game/GameValues.h"

#include <QDialog>

#include <array>
#include <cstddef>
#include <functional>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;

class PlacesWindow final : public QDialog {
    Q_OBJECT

public:
    explicit PlacesWindow(QWidget* parent);

    // Shows the places as the file holds them after a load or a save.
    void showGame(const tovik::WholeGame& game);
    // `game` with the places as the boxes hold them.
    void placesInto(tovik::WholeGame& game) const;
    // Where the window finds the game's other values as they stand (the
    // hearts, perhaps changed in the second window), for its notice.
    void setGameSource(std::function<tovik::WholeGame()> source) { m_source = std::move(source); }
    // Says again whether the hearts agree, after they changed elsewhere.
    void refresh();

    // A row's box, as the tests and a refusal find it; shows it, leaving the
    // search and choosing its region.
    QCheckBox* box(std::size_t row) const;
    void reveal(std::size_t row);
    // What the window shows, as the tests read it.
    QString totalsText() const;
    QString heartsNotice() const; // empty while the hearts agree
    QString regionText(int region) const;

signals:
    // The notice's action: the hearts as the places taken make them.
    void heartsToAgree();

public:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void showPlaces(); // those of the chosen region, or those the search finds
    void setShown(bool ticked);
    void update();
    tovik::WholeGame current() const;

    std::array<QCheckBox*, tovik::kGameValueCount> m_boxes{};
    std::array<QWidget*, tovik::kGameValueCount> m_kinds{};
    std::array<QWidget*, tovik::kGameValueCount> m_reasons{}; // why a flag is never changed
    tovik::WholeGame m_shown{};
    std::array<bool, tovik::kGameValueCount> m_opened{}; // each box as it was opened: what Cancel comes back to
    std::function<tovik::WholeGame()> m_source;
    QLabel* m_totals = nullptr;
    QLabel* m_notice = nullptr;
    QPushButton* m_agree = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_regions = nullptr;
    QScrollArea* m_scroll = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    bool m_sized = false;
};
