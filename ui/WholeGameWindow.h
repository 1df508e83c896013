// The second window: every value of the whole game (the rows of
// GameTable.h) beside the main window's, in the table's groups. It edits the
// game that the main window loaded; its changes wait for the main window's
// Save, which writes both, and a line says how many wait. OK (Enter) closes
// it keeping its changes, Cancel (Escape, the close box) drops those made
// since it was opened, and keeps those kept with OK before. Built only when
// first opened.
#pragma once

#include "game/GameValues.h"

#include <QDialog>
#include <QVariant>

#include <array>
#include <cstddef>

class QDialogButtonBox;
class QLabel;
class QScrollArea;
class QWidget;

class WholeGameWindow final : public QDialog {
    Q_OBJECT

public:
    explicit WholeGameWindow(QWidget* parent);

    // Shows the game as the file holds it after a load or a save: no change
    // waits any more.
    void showGame(const tovik::WholeGame& game);
    // The values the controls hold: the shown game with the user's changes.
    tovik::WholeGame game() const;
    // Changes a row's control to `value`, as the user would.
    void change(std::size_t row, const tovik::GameValue& value);

    // The control of a row, as the tests and a refusal find it; none for
    // the places, which the window of places shows.
    QWidget* control(std::size_t row) const { return m_controls[row]; }
    // The text of a row's control, as a message quotes it.
    QString shownText(std::size_t row) const;
    // The line that says how many changes wait for the main window's Save;
    // hidden while none does.
    const QLabel* waitingLine() const { return m_waiting; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void setValue(std::size_t row, const tovik::GameValue& value, bool asShown = true);
    tovik::GameValue valueOf(std::size_t row) const;
    void showWaiting();

    std::array<QWidget*, tovik::kGameValueCount> m_controls{};
    tovik::WholeGame m_shown{};
    // What each control held when the window was last opened, which Cancel
    // puts back.
    std::array<QVariant, tovik::kGameValueCount> m_opened{};
    QLabel* m_waiting = nullptr;
    bool m_showing = false; // showGame is setting the controls
    QScrollArea* m_scroll = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    bool m_sized = false;
};
