#pragma once

#include "sheetlook.h"
#include "sheetnavigation.h"
#include "sheetpainter.h"
#include "sheetplaces.h"

#include <QTableView>

namespace wifv {

// A grid drawn as a spreadsheet program draws a sheet: each cell with its
// fill, borders, font and alignment, texts running over empty neighbours,
// merged areas as one cell, the grid lines when the sheet shows them, the
// selection over it all. Only the cells in the area to paint are looked at.
class SheetGrid : public QTableView {
    Q_OBJECT
public:
    // The marks of what Importa reads: a corner of the cells it checks and a
    // frame round the invoice lines, and a frame round the "Grand TOTAL" row.
    static constexpr Argb kMarkRead = SheetPainter::kMarkRead;
    static constexpr Argb kMarkTotal = SheetPainter::kMarkTotal;

    SheetGrid(const SheetLook &look, QWidget *parent);
    using QTableView::edit;

    // Qt's item views make a new selection model at every setModel, one for
    // the view and one for each header, all children of theirs, and delete
    // none they stop using; a grid given its model again at every load
    // would gather them for as long as the program runs. The grid deletes
    // each of its own that no view of the window uses any more.
    void setModel(QAbstractItemModel *model) override;
    void setSelectionModel(QItemSelectionModel *selectionModel) override;

    // Stores the text of a cell editor still open.
    void commitOpenEdit();
    // The text the grid draws for a cell in its column as it is now: a
    // number or date too wide shows # signs, a General number fewer
    // decimals; a fill shows as nothing.
    QString fittedText(int row, int column) const;
    // Puts the selected cells on the clipboard: their shown texts separated
    // by tabs, rows by line breaks, and the same as an HTML table.
    void copySelection() const;
    // How many rows and columns of the sheet's default sizes a screen of
    // the grid shows (width: columns, height: rows), one partly shown
    // counted in.
    QSize screenCells() const;
    // Grows the grid so that it holds the cell at `row`, `column` and a
    // screen of rows and columns past it: the grid reaches as far as the
    // operator goes, and no further.
    void makeRoomFor(int row, int column);
    // The grid the wheel scrolls: a frozen pane's grid scrolls the main one.
    void setWheelTarget(SheetGrid *grid) { m_wheelTarget = grid; }
    // Where the operator is on the sheet shown: the current cell, the
    // selection and the first row and column scrolled to past the frozen
    // ones, with the zoom the grid is drawn at (sheetgridplace.cpp).
    ViewPlace place() const;
    // Brings the grid to `place` (the zoom aside, which is the looks'): the
    // grid reaches that far, the selected areas are cut to it.
    void setPlace(const ViewPlace &place);
    // Makes `current` the current cell and selects `areas` (cut to the
    // grid), or the current cell when there are none; the grid does not
    // scroll.
    void select(CellPlace current, const std::vector<CellRange> &areas);

signals:
    // The headers and the viewport have been placed anew.
    void geometriesUpdated();
    // Ctrl+PgUp (-1) or Ctrl+PgDn (+1): the operator asks for the sheet
    // before or after the one shown.
    void sheetStepRequested(int step);
    // Ctrl with the wheel, or Ctrl with plus, minus or 0: the operator asks
    // for this zoom, in per cent (sheetzoom.cpp).
    void zoomRequested(int percent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // The rows and columns shown in a rectangle of the viewport.
    SheetArea areaIn(const QRect &rect) const;
    WorkbookModel *sheetModel() const;
    // Carries out a key of the sheet's own outside editing (undo, redo,
    // copy, delete); false for any other key.
    bool sheetKey(QKeyCombination key);
    // The keys that move the current cell and select, as in a spreadsheet
    // program: false for any other key.
    // `endMode`: End was the key before.
    bool moveKey(QKeyCombination key, bool endMode);
    bool arrowKey(QKeyCombination key, bool endMode);
    bool pageKey(QKeyCombination key);
    bool selectKey(QKeyCombination key);
    bool enterKey(QKeyCombination key);

    SheetNavigation navigation() const { return {*m_look.sheet(), m_look.geometry()}; }
    CellPlace currentPlace() const;
    // Makes `target` the current cell (the first cell of a merged area),
    // the grid reaching that far first; the selection becomes the cell, or
    // with `extend` the span from the selection's anchor to it.
    void goTo(CellPlace target, bool extend);
    std::vector<CellRange> selectedRanges() const;
    // The corner the selection grows from with Shift.
    CellPlace selectionAnchor() const;
    // Selects `range` (within the grid), the current cell staying where it is.
    void selectRange(const CellRange &range);
    // PgUp and PgDn (Qt::Vertical) or Alt with them (Qt::Horizontal): a
    // screen of rows or columns, the sheet scrolling by as much.
    void page(Qt::Orientation orientation, int direction, bool extend);
    // Ctrl+PgUp and Ctrl+PgDn: asks for the sheet before or after.
    void stepSheet(int step);
    // Ctrl+A: the data block round the current cell, then the whole sheet.
    void selectBlock();
    // Ctrl+Space (Qt::Vertical: whole columns) and Shift+Space (rows) of
    // the selection.
    void selectWhole(Qt::Orientation orientation);
    // Enter and Tab: on within a selection of more than one cell, keeping
    // it; otherwise a step.
    void moveOn(Heading heading);
    // Pixels the frozen rows (Qt::Vertical) or columns take from the top
    // or left of the viewport.
    int frozenPixels(Qt::Orientation orientation) const;
    // Scrolls a current cell hidden under the frozen panes out from under them.
    void revealCurrent();
    void deleteUnusedSelectionModels();
    // Ctrl with the wheel: a step of zoom a notch; false for any other wheel.
    bool zoomWheel(QWheelEvent *event);
    // Ctrl+plus (or =), Ctrl+minus, Ctrl+0; false for any other key.
    bool zoomKey(QKeyCombination key);
    // Asks for the zoom `steps` steps from the one drawn (0: 100 %).
    void stepZoom(int steps);
    // Scrolls so that `index` is the first row (Qt::Vertical) or column
    // shown past the frozen ones.
    void scrollToFirst(Qt::Orientation orientation, int index);
    const SheetLook &m_look;
    SheetGrid *m_wheelTarget = this;
    QPoint m_wheelRest;          // eighths of a degree turned but not yet scrolled
    int m_zoomRest = 0;          // the same, with Ctrl held, not yet zoomed
    bool m_settingModel = false; // inside setModel, which sets a selection model too
    CellPlace m_anchor;          // where the last move without Shift left the current cell
    bool m_endMode = false;      // End pressed: the next arrow jumps as with Ctrl
};

} // namespace wifv
