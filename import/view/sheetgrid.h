#pragma once

#include "sheetgeometry.h"
#include "workbookmodel.h"

#include <QFont>
#include <QFontMetrics>
#include <QTableView>

#include <optional>
#include <vector>

class QPainter;

namespace wifv {

// The font a workbook font is drawn with. A family the machine lacks falls
// back to one with the same metrics (Calibri to Carlito, Arial to Liberation
// Sans, and so on).
QFont sheetFont(const FontStyle &style);
// The widest of the digits 0 to 9 in whole pixels (cut, not rounded), on the
// given device: the unit of column widths.
int maximumDigitWidth(const QFont &font, const QPaintDevice *device);

// What the grids of one view draw from: the model, the active sheet's sizes
// in pixels, and the workbook's fonts, worked out once per sheet.
class SheetLook {
public:
    explicit SheetLook(const WorkbookModel &model) : m_model(model) {}
    // Works the sizes and fonts out anew for the active sheet, at the DPI of
    // the device the grid paints on.
    void update(const QPaintDevice *device);

    const WorkbookModel &model() const { return m_model; }
    const Sheet *sheet() const { return m_model.activeSheet(); }
    const SheetGeometry &geometry() const { return m_geometry; }
    int maximumDigitWidth() const { return m_mdw; }
    const QFont &font(std::uint16_t index) const;
    // The format a position shows with, from the cell found there (if any).
    const CellStyle &style(const std::optional<Cell> &cell, std::uint32_t row, std::uint32_t column) const;

private:
    const WorkbookModel &m_model;
    SheetGeometry m_geometry;
    std::vector<QFont> m_fonts;
    int m_mdw = 7;
};

// A grid drawn as a spreadsheet program draws a sheet: each cell with its
// fill, borders, font and alignment, texts running over empty neighbours,
// merged areas as one cell, the grid lines when the sheet shows them, the
// selection over it all. Only the cells in the area to paint are looked at.
class SheetGrid : public QTableView {
    Q_OBJECT
public:
    // The marks of what Importa reads: a corner of the cells it checks and a
    // frame round the invoice lines, and a frame round the "Grand TOTAL" row.
    static constexpr Argb kMarkRead = 0xFF2F6FDE;
    static constexpr Argb kMarkTotal = 0xFFE8871E;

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

signals:
    // The headers and the viewport have been placed anew.
    void geometriesUpdated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    struct Area;
    struct TextRun;
    void paintCells(QPainter &painter, const Area &area);
    void paintMarks(QPainter &painter, const Area &area);
    // What replaces a number's or date's text that does not fit `width`
    // pixels; none when it fits.
    std::optional<QString> fit(const Cell &cell, const DisplayText &shown, int width,
                               const QFontMetrics &metrics) const;
    WorkbookModel *sheetModel() const;
    void moveCurrent(int rows, int columns);
    void deleteUnusedSelectionModels();
    const SheetLook &m_look;
    bool m_settingModel = false; // inside setModel, which sets a selection model too
};

} // namespace wifv
