#pragma once

#include "cellmarks.h"
#include "celltextlayout.h"
#include "richtextpainter.h"
#include "sheetlook.h"

#include <QColor>
#include <QRect>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QPainter;
class QTableView;

namespace wifv {

// The part of a grid to paint: the rows and columns shown in the rectangle,
// with their places in the viewport.
struct SheetArea {
    struct Line {
        std::uint32_t index;
        int position; // in the viewport
        int size;
    };
    QRect rect;
    std::vector<Line> rows, columns;
};

// Paints the cells of an area of a grid as a spreadsheet program draws a
// sheet, one layer over the other: the grid lines where the sheet shows
// them, the fills, the texts, the borders, the invoice marks, the
// selection, and the sheet's pictures over it all (picturepainter). Only
// the cells in the area are looked at, and the neighbours a text may run
// over.
class SheetPainter {
public:
    // The marks of what Importa reads: a corner of the cells it checks and a
    // frame round the invoice lines, and a frame round the "Grand TOTAL" row.
    static constexpr Argb kMarkRead = 0xFF2F6FDE;
    static constexpr Argb kMarkTotal = 0xFFE8871E;
    // What the cells are drawn on.
    static constexpr Argb kPaper = 0xFFFFFFFF;

    // The view gives the places of rows and columns, the selection and the
    // current cell; it paints on its viewport.
    SheetPainter(QPainter &painter, const SheetLook &look, const QTableView &view, const SheetArea &area);
    void paint();

private:
    using Position = std::pair<std::uint32_t, std::uint32_t>; // row, column
    class RowNeighbours;
    struct TextRun {
        CellTextLayout layout;
        std::uint16_t font = 0;
        QColor color;
        std::shared_ptr<const RichCellText> rich; // a text formatted in parts: drawn run by run
        std::optional<QFont> ownFont;             // a conditional format's font style: the cell's own font
    };

    void layOutTexts();
    void layOutRowTexts(const SheetArea::Line &row);
    void layOutMergedTexts();
    void layOutText(const Sheet::Row &cells, std::uint32_t row, std::uint32_t column, const Cell &cell, QRect rect,
                    bool merged);
    void paintGridLines();
    void paintFills();
    void paintTexts();
    void paintBorders();
    void paintCellBorders(const Sheet::Row &cells, const SheetArea::Line &row, const SheetArea::Line &column);
    void paintMarks();
    void paintMarkFrame(CellMarks::Mark mark, const QRect &cell, std::uint32_t row, std::uint32_t column);
    void paintSelection();
    void paintCurrentFrame();

    // The mark of a cell: the one place the invoice marks are read.
    CellMarks::Mark markAt(std::uint32_t row, std::uint32_t column) const;
    std::optional<Argb> fillOf(const CellStyle &style) const;
    bool paintGradientFill(const CellStyle &style, const QRect &rect);
    // What the conditional formats make of a cell; null when they change
    // nothing there. Worked out once per cell and paint.
    const ConditionalLook *conditionalAt(std::uint32_t row, std::uint32_t column, const std::optional<Cell> &cell);
    // The text a cell shows: a conditional number format replaces its own.
    DisplayText shownText(const Cell &cell, const ConditionalLook *conditional) const;
    void paintConditionalMarks(const QRect &rect, const ConditionalLook *conditional);
    QRect columnRect(std::uint32_t column, int top, int height) const;
    QRect mergeRect(const CellRange &merge) const;

    QPainter &m_painter;
    const SheetLook &m_look;
    const QTableView &m_view;
    const SheetArea &m_area;
    const Workbook &m_book;
    const Sheet &m_sheet;
    const SheetGeometry &m_geometry;
    std::uint32_t m_columns;   // in the grid
    std::uint32_t m_rowsShown; // in the grid
    int m_indentStep;
    std::set<Position> m_merges;    // in sight, by first row and column
    std::set<Position> m_openRight; // cells whose right grid line a text runs over
    std::vector<TextRun> m_texts;
    std::map<Position, std::optional<ConditionalLook>> m_conditional;
};

} // namespace wifv
