#include "sheetgeometry.h"

#include <algorithm>
#include <cmath>

namespace wifv {

int columnWidthPixels(double characters, int mdw)
{
    if (mdw <= 0 || !(characters > 0))
        return 0;
    const double units = std::trunc((256 * characters + std::trunc(128.0 / mdw)) / 256 * mdw);
    return int(std::min(units, 65535.0));
}

int defaultColumnWidthPixels(const SheetLayout &layout, int mdw)
{
    if (layout.defaultColumnWidth)
        return columnWidthPixels(*layout.defaultColumnWidth, mdw);
    const double pixels = std::max(0.0, layout.baseColumnWidth) * mdw + 5;
    return int(std::ceil(std::min(pixels, 65535.0) / 8)) * 8;
}

int rowHeightPixels(double points, double dpi)
{
    if (!(points > 0))
        return 0;
    return int(std::lround(std::min(points, 409.5) * dpi / 72));
}

std::uint16_t effectiveStyle(const SheetLayout &layout, const std::optional<Cell> &cell, std::uint32_t row,
                             std::uint32_t column)
{
    if (cell)
        return cell->style;
    const auto r = std::lower_bound(layout.rows.begin(), layout.rows.end(), row,
                                    [](const RowFormat &f, std::uint32_t at) { return f.row < at; });
    if (r != layout.rows.end() && r->row == row && r->style)
        return *r->style;
    const auto c = std::upper_bound(layout.columns.begin(), layout.columns.end(), column,
                                    [](std::uint32_t at, const ColumnSpan &s) { return at < s.first; });
    if (c != layout.columns.begin() && std::prev(c)->last >= column)
        return std::prev(c)->style;
    return layout.defaultStyle;
}

namespace {

int zoomed(int pixels, double zoom)
{
    if (pixels <= 0 || zoom == 1)
        return pixels;
    return int(std::clamp(std::lround(pixels * zoom), 1L, 65535L * 4));
}

} // namespace

SheetGeometry::SheetGeometry(const SheetLayout &layout, int mdw, double dpi, double zoom)
    : m_zoom(zoom > 0 ? zoom : 1),
      m_defaultWidth(defaultColumnWidthPixels(layout, mdw)),
      m_defaultHeight(rowHeightPixels(layout.defaultRowHeight, dpi)),
      m_merges(layout.merges)
{
    // The sizes that differ from the default unzoomed, so that a zoom never
    // makes a column or row of its own size follow the default.
    for (const ColumnSpan &span : layout.columns) {
        const int pixels = span.hidden ? 0 : span.width ? columnWidthPixels(*span.width, mdw) : m_defaultWidth;
        if (pixels != m_defaultWidth)
            m_columns.push_back({span.first, std::max(span.first, span.last), zoomed(pixels, m_zoom)});
    }
    for (const RowFormat &format : layout.rows) {
        const int pixels = format.hidden ? 0 : format.height ? rowHeightPixels(*format.height, dpi) : m_defaultHeight;
        if (pixels != m_defaultHeight)
            m_rows.push_back({format.row, format.row, zoomed(pixels, m_zoom)});
    }
    m_defaultWidth = zoomed(m_defaultWidth, m_zoom);
    m_defaultHeight = zoomed(m_defaultHeight, m_zoom);
    // Short merges first, then tall ones, each part ordered by first row.
    const auto tall = [](const CellRange &m) { return m.lastRow - m.firstRow >= kShortMergeRows; };
    const auto byFirstRow = [](const CellRange &a, const CellRange &b) { return a.firstRow < b.firstRow; };
    const auto tallBegin =
        std::stable_partition(m_merges.begin(), m_merges.end(), [&](const CellRange &m) { return !tall(m); });
    std::sort(m_merges.begin(), tallBegin, byFirstRow);
    std::sort(tallBegin, m_merges.end(), byFirstRow);
    m_tallBegin = size_t(tallBegin - m_merges.begin());
    std::uint32_t reach = 0;
    for (auto it = tallBegin; it != m_merges.end(); ++it) {
        reach = std::max(reach, it->lastRow);
        m_tallReach.push_back(reach);
    }
}

int SheetGeometry::sizeAt(const std::vector<Size> &sizes, std::uint32_t index, int otherwise)
{
    const auto it = std::upper_bound(sizes.begin(), sizes.end(), index,
                                     [](std::uint32_t at, const Size &s) { return at < s.first; });
    if (it != sizes.begin() && std::prev(it)->last >= index)
        return std::prev(it)->pixels;
    return otherwise;
}

int SheetGeometry::columnWidth(std::uint32_t column) const
{
    return sizeAt(m_columns, column, m_defaultWidth);
}

int SheetGeometry::rowHeight(std::uint32_t row) const
{
    return sizeAt(m_rows, row, m_defaultHeight);
}

std::optional<CellRange> SheetGeometry::mergeAt(std::uint32_t row, std::uint32_t column) const
{
    const auto startsAfter = [](std::uint32_t at, const CellRange &m) { return at < m.firstRow; };
    const auto shortEnd = m_merges.begin() + std::ptrdiff_t(m_tallBegin);
    // A short merge holding the row starts at most kShortMergeRows - 1 rows
    // above it: only those are looked at, however many merges come before.
    for (auto it = std::upper_bound(m_merges.begin(), shortEnd, row, startsAfter);
         it != m_merges.begin() && std::prev(it)->firstRow + kShortMergeRows > row;) {
        --it;
        if (it->contains(row, column))
            return *it;
    }
    // Tall merges starting at or above the row, walked upwards while one of
    // them can still reach down to it.
    auto i = size_t(std::upper_bound(shortEnd, m_merges.end(), row, startsAfter) - shortEnd);
    while (i > 0 && m_tallReach[i - 1] >= row) {
        --i;
        if (shortEnd[std::ptrdiff_t(i)].contains(row, column))
            return shortEnd[std::ptrdiff_t(i)];
    }
    return std::nullopt;
}

} // namespace wifv
