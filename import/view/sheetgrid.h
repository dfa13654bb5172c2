#pragma once

#include "sheetlook.h"
#include "sheetpainter.h"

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

signals:
    // The headers and the viewport have been placed anew.
    void geometriesUpdated();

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
    // copy, delete, Enter and Tab moving on); false for any other key.
    bool sheetKey(QKeyCombination key);
    void moveCurrent(int rows, int columns);
    void deleteUnusedSelectionModels();
    const SheetLook &m_look;
    SheetGrid *m_wheelTarget = this;
    QPoint m_wheelRest;          // eighths of a degree turned but not yet scrolled
    bool m_settingModel = false; // inside setModel, which sets a selection model too
};

} // namespace wifv
