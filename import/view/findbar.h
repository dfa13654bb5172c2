#pragma once

#include "sheetsearch.h"

#include <QColor>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QShortcut;
class QToolButton;

namespace wifv {

class SpreadsheetView;

// The view's find bar: a row with the text to find, "Match case" and
// "Whole cell", buttons for the next and the previous cell, and a label
// saying when nothing matches. Hidden until Ctrl+F, in the grid or in the
// bar, opens it with its text selected. In the bar, Enter and F3 find the
// next cell, Shift+Enter and Shift+F3 the previous one; F3 and Shift+F3 do
// so from the grid too while the bar is open; Escape closes it and gives
// the focus back to the grid. A cell found becomes the current and only
// selected cell, its sheet's tab chosen and the grid scrolled to it.
class FindBar : public QWidget {
    Q_OBJECT
public:
    // The text field's background while nothing matches its text.
    static constexpr QRgb kNoMatchColor = 0xFFFFD8D8;

    // A child of `view`, which places it.
    explicit FindBar(SpreadsheetView &view);

    // Shows the bar with its text field focused and its text selected.
    void open();
    // Hides the bar; the grid takes the focus.
    void dismiss();
    // Goes to the next (previous) cell whose shown text matches, from the
    // grid's current cell; false, saying so in the bar, when none does.
    bool find(SheetSearch::Direction direction);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void goTo(const SheetPlace &place);
    void showNoMatch(bool noMatch);

    SpreadsheetView &m_view;
    QLineEdit *m_text;
    QCheckBox *m_matchCase;
    QCheckBox *m_wholeCell;
    QLabel *m_status;
    QShortcut *m_next;     // F3, from the grid as well
    QShortcut *m_previous; // Shift+F3
};

} // namespace wifv
