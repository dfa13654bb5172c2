#pragma once

#include "workbook.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace wifv {

// A column width in characters as pixels, the way spreadsheet programs round
// it: mdw is the maximum digit width of the workbook's default font in pixels.
int columnWidthPixels(double characters, int mdw);
// The width of a column that no cols entry sets: defaultColWidth when the
// sheet has one, else baseColWidth digits and 5 pixels of margin and grid
// line, rounded up to a multiple of 8 pixels.
int defaultColumnWidthPixels(const SheetLayout &layout, int mdw);
// A row height in points as pixels at dpi dots per inch.
int rowHeightPixels(double points, double dpi);

// The format a cell shows with: a stored cell's own; for a position with no
// stored cell, its row's format when the row has one, else its column's.
std::uint16_t effectiveStyle(const SheetLayout &layout, const std::optional<Cell> &cell, std::uint32_t row,
                             std::uint32_t column);

// How one sheet is laid out in pixels, worked out once per sheet and screen:
// sizes of columns and rows (0 for hidden ones) and the merged areas. At a
// zoom other than 1 each size is the unzoomed one scaled and rounded, at
// least a pixel, so that all sizes scale together.
class SheetGeometry {
public:
    SheetGeometry() = default;
    SheetGeometry(const SheetLayout &layout, int mdw, double dpi, double zoom = 1);

    // The zoom the sizes are at (1: 100 %); what lies over the cells, given
    // in lengths of its own, scales by it too.
    double zoom() const { return m_zoom; }
    int defaultColumnWidth() const { return m_defaultWidth; }
    int defaultRowHeight() const { return m_defaultHeight; }
    int columnWidth(std::uint32_t column) const;
    int rowHeight(std::uint32_t row) const;

    // The columns and rows whose size differs from the default, in order:
    // a view needs to set only these.
    struct Size {
        std::uint32_t first, last; // inclusive
        int pixels;                // 0: hidden
    };
    const std::vector<Size> &columnSizes() const { return m_columns; }
    const std::vector<Size> &rowSizes() const { return m_rows; }

    // The merged area covering a cell; none when the cell is not merged.
    std::optional<CellRange> mergeAt(std::uint32_t row, std::uint32_t column) const;
    const std::vector<CellRange> &merges() const { return m_merges; }

private:
    static int sizeAt(const std::vector<Size> &sizes, std::uint32_t index, int otherwise);

    double m_zoom = 1;
    int m_defaultWidth = 64;
    int m_defaultHeight = 20;
    std::vector<Size> m_columns;
    std::vector<Size> m_rows;
    // Merges of fewer rows than this are looked up among those starting
    // close above a row; taller ones by how far down they reach.
    static constexpr std::uint32_t kShortMergeRows = 64;
    std::vector<CellRange> m_merges;        // the short ones, then the tall ones, each ordered by first row
    size_t m_tallBegin = 0;                 // where the tall ones start
    std::vector<std::uint32_t> m_tallReach; // per tall merge: the largest last row of it and those before it
};

} // namespace wifv
