#include "xlsxsheetlayout.h"

#include "workbook.h"
#include "xlsxstyles.h"
#include "xlsxvalues.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

namespace wifv::xlsx {

namespace {

// A measure such as a width or a height: none when it is no number or
// negative; clamped to `most`.
std::optional<double> measure(const char *v, double most)
{
    const auto n = v ? parseNumber(v) : std::nullopt;
    if (!n || !std::isfinite(*n) || *n < 0)
        return std::nullopt;
    return std::min(*n, most);
}

// The widest column the programs allow, in characters, and the tallest row, in points.
constexpr double kWidestColumn = 255;
constexpr double kTallestRow = 409;

// An area's reference "A1:C2" or a cell's "B3" (dollar signs allowed), the
// corners in any order; none when it is malformed.
std::optional<CellRange> parseRange(std::string_view ref)
{
    std::string text;
    for (char c : ref)
        if (c != '$')
            text += c;
    const size_t colon = text.find(':');
    if (colon != std::string::npos)
        text[colon] = '\0';
    std::uint32_t r1 = 0, c1 = 0;
    if (!parseReference(text.c_str(), r1, c1))
        return std::nullopt;
    std::uint32_t r2 = r1, c2 = c1;
    if (colon != std::string::npos && !parseReference(text.c_str() + colon + 1, r2, c2))
        return std::nullopt;
    return CellRange{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
}

// A merged area's reference; none when it is malformed or names a single
// cell, which merges nothing.
std::optional<CellRange> parseMerge(std::string_view ref)
{
    if (ref.find(':') == std::string_view::npos)
        return std::nullopt;
    const auto range = parseRange(ref);
    if (!range || (range->firstRow == range->lastRow && range->firstColumn == range->lastColumn))
        return std::nullopt;
    return range;
}

// The areas of a selection's sqref, "A1:B2 D4", malformed ones passed over;
// at most kSelectedAreas of them, which is more than an operator selects.
constexpr size_t kSelectedAreas = 1024;
std::vector<CellRange> parseAreas(std::string_view refs)
{
    std::vector<CellRange> areas;
    while (!refs.empty() && areas.size() < kSelectedAreas) {
        const size_t space = refs.find(' ');
        if (const auto range = parseRange(refs.substr(0, space)))
            areas.push_back(*range);
        refs = space == std::string_view::npos ? std::string_view() : refs.substr(space + 1);
    }
    return areas;
}

// The zoom a sheetView's zoomScale gives, in per cent: 10 to 400, 100 when
// it is missing or no number.
int zoomOf(const char *v)
{
    const auto n = v ? parseNumber(v) : std::nullopt;
    if (!n || !std::isfinite(*n))
        return 100;
    return int(std::lround(std::clamp(*n, 10.0, 400.0)));
}

// Orders column spans by their first column and cuts what a later span
// repeats of an earlier one, so the spans never overlap.
void orderColumns(std::vector<ColumnSpan> &columns)
{
    std::stable_sort(columns.begin(), columns.end(),
                     [](const ColumnSpan &a, const ColumnSpan &b) { return a.first < b.first; });
    std::vector<ColumnSpan> out;
    out.reserve(columns.size());
    for (ColumnSpan span : columns) {
        if (!out.empty() && span.first <= out.back().last) {
            if (span.last <= out.back().last)
                continue;
            span.first = out.back().last + 1;
        }
        out.push_back(span);
    }
    columns.swap(out);
}

// Orders row entries by row, the last entry of a row given twice winning.
void orderRows(std::vector<RowFormat> &rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const RowFormat &x, const RowFormat &y) { return x.row < y.row; });
    std::vector<RowFormat> out;
    out.reserve(rows.size());
    for (const RowFormat &r : rows) {
        if (!out.empty() && out.back().row == r.row)
            out.back() = r;
        else
            out.push_back(r);
    }
    rows.swap(out);
}

} // namespace

SheetLayoutReader::SheetLayoutReader(SheetLayout &layout, const Styles &styles)
    : m_layout(layout), m_styles(styles.cellFormats), m_palette(styles.palette), m_defaultFormat(styles.defaultFormat())
{}

void SheetLayoutReader::start(std::string_view name, Attributes a)
{
    if (name == "mergeCell") {
        if (const char *ref = attribute(a, "ref"))
            if (const auto range = parseMerge(ref)) // a malformed area is passed over
                m_layout.merges.push_back(*range);
    } else if (name == "col") {
        column(a);
    } else if (name == "sheetFormatPr") {
        sheetFormat(a);
    } else if (name == "sheetView") {
        sheetView(a);
    } else if (name == "pane" && m_inFirstView) {
        pane(a);
    } else if (name == "selection" && m_inFirstView) {
        selection(a);
    } else if (name == "tabColor") {
        m_layout.tabColor = m_palette.resolve(parseColor(a));
    }
}

void SheetLayoutReader::end(std::string_view name)
{
    if (name == "sheetView")
        m_inFirstView = false; // a pane or selection of a custom view is not the sheet's
}

void SheetLayoutReader::sheetFormat(Attributes a)
{
    if (const auto w = measure(attribute(a, "defaultColWidth"), kWidestColumn))
        m_layout.defaultColumnWidth = *w;
    if (const auto w = measure(attribute(a, "baseColWidth"), kWidestColumn))
        m_layout.baseColumnWidth = *w;
    if (const auto h = measure(attribute(a, "defaultRowHeight"), kTallestRow))
        m_layout.defaultRowHeight = *h;
}

void SheetLayoutReader::sheetView(Attributes a)
{
    m_inFirstView = !m_viewSeen; // the first view is the one shown
    m_viewSeen = true;
    if (m_inFirstView) {
        const char *grid = attribute(a, "showGridLines");
        m_layout.showGridLines = !grid || isTrue(grid);
        m_layout.zoom = zoomOf(attribute(a, "zoomScale"));
        topLeft(attribute(a, "topLeftCell"));
    }
}

void SheetLayoutReader::topLeft(const char *ref)
{
    std::uint32_t row = 0, column = 0;
    if (ref && parseReference(ref, row, column)) {
        m_layout.topRow = row;
        m_layout.leftColumn = column;
    }
}

void SheetLayoutReader::selection(Attributes a)
{
    // With panes, the selection of the active pane is the one the operator
    // works in; without, there is one, of the top left pane.
    const char *pane = attribute(a, "pane");
    const bool ofActivePane = std::string_view(pane ? pane : "topLeft") == m_activePane;
    if (m_selectionSeen && !ofActivePane)
        return;
    m_selectionSeen = true;
    const char *cell = attribute(a, "activeCell");
    const auto active = cell ? parseRange(cell) : std::nullopt;
    m_layout.activeRow = active ? active->firstRow : 0;
    m_layout.activeColumn = active ? active->firstColumn : 0;
    // Without its areas, a selection is of its active cell.
    const char *sqref = attribute(a, "sqref");
    m_layout.selection = sqref ? parseAreas(sqref) : std::vector<CellRange>{};
    if (m_layout.selection.empty())
        m_layout.selection.push_back(
            {m_layout.activeRow, m_layout.activeColumn, m_layout.activeRow, m_layout.activeColumn});
}

void SheetLayoutReader::pane(Attributes a)
{
    const char *state = attribute(a, "state");
    if (state && (std::string_view(state) == "frozen" || std::string_view(state) == "frozenSplit")) {
        const auto x = measure(attribute(a, "xSplit"), kSheetColumns - 1);
        const auto y = measure(attribute(a, "ySplit"), kSheetRows - 1);
        m_layout.frozenColumns = std::uint32_t(x.value_or(0));
        m_layout.frozenRows = std::uint32_t(y.value_or(0));
        // The cell the scrolled pane shows at its top left.
        topLeft(attribute(a, "topLeftCell"));
    }
    const char *active = attribute(a, "activePane");
    m_activePane = active ? active : "topLeft";
}

// The workbook style an s attribute names; none when it names no format.
std::optional<std::uint16_t> SheetLayoutReader::styleOf(const char *s) const
{
    const auto index = s ? parseIndex(s) : std::nullopt;
    if (!index)
        return std::nullopt;
    if (*index < m_styles.size())
        return m_styles[*index];
    return std::nullopt;
}

void SheetLayoutReader::column(Attributes a)
{
    const char *min = attribute(a, "min");
    const char *max = attribute(a, "max");
    const auto first = min ? parseIndex(min) : std::nullopt;
    auto last = max ? parseIndex(max) : std::nullopt;
    if (!first || !last || *first < 1 || *first > kSheetColumns || *last < *first)
        return; // names no column: passed over
    ColumnSpan span;
    span.first = *first - 1;
    span.last = std::min(*last, kSheetColumns) - 1;
    span.width = measure(attribute(a, "width"), kWidestColumn);
    span.hidden = isTrue(attribute(a, "hidden"));
    span.style = styleOf(attribute(a, "style")).value_or(m_defaultFormat);
    std::vector<ColumnSpan> &columns = m_layout.columns;
    if (!columns.empty() && span.first <= columns.back().last)
        m_columnsOrdered = false;
    columns.push_back(span);
    // Spans that do not overlap are at most one per column: a part that
    // repeats them is cut down as it goes, to keep memory bounded.
    if (columns.size() >= 2 * size_t(kSheetColumns)) {
        orderColumns(columns);
        m_columnsOrdered = true;
    }
}

void SheetLayoutReader::row(std::uint32_t row, Attributes a)
{
    m_row = row;
    RowFormat format;
    format.row = row;
    if (const auto ht = measure(attribute(a, "ht"), kTallestRow); ht && *ht != m_layout.defaultRowHeight)
        format.height = ht;
    format.hidden = isTrue(attribute(a, "hidden"));
    if (isTrue(attribute(a, "customFormat")))
        format.style = styleOf(attribute(a, "s"));
    m_rowStyle = format.style;
    if (!format.height && !format.hidden && !format.style)
        return;
    std::vector<RowFormat> &rows = m_layout.rows;
    if (!rows.empty() && rows.back().row >= format.row)
        m_rowsOrdered = false;
    rows.push_back(format);
    // Rows given again and again are cut down as they come, as column
    // spans are: at most one entry per row is kept.
    if (!m_rowsOrdered && rows.size() >= 2 * size_t(kSheetRows)) {
        orderRows(rows);
        m_rowsOrdered = true;
    }
}

std::uint16_t SheetLayoutReader::inheritedStyle(std::uint32_t row, std::uint32_t column)
{
    if (m_rowStyle && row == m_row)
        return *m_rowStyle;
    std::vector<ColumnSpan> &columns = m_layout.columns;
    if (!m_columnsOrdered) {
        orderColumns(columns);
        m_columnsOrdered = true;
    }
    auto it = std::upper_bound(columns.begin(), columns.end(), column,
                               [](std::uint32_t c, const ColumnSpan &s) { return c < s.first; });
    if (it != columns.begin() && column <= std::prev(it)->last)
        return std::prev(it)->style;
    return m_defaultFormat;
}

void SheetLayoutReader::finish()
{
    m_layout.defaultStyle = m_defaultFormat;
    if (!m_columnsOrdered)
        orderColumns(m_layout.columns);
    if (!m_rowsOrdered)
        orderRows(m_layout.rows);
    // Ordered, an area given twice kept once.
    const auto corners = [](const CellRange &m) {
        return std::tuple(m.firstRow, m.firstColumn, m.lastRow, m.lastColumn);
    };
    std::sort(m_layout.merges.begin(), m_layout.merges.end(),
              [&](const CellRange &x, const CellRange &y) { return corners(x) < corners(y); });
    m_layout.merges.erase(std::unique(m_layout.merges.begin(), m_layout.merges.end(),
                                      [&](const CellRange &x, const CellRange &y) { return corners(x) == corners(y); }),
                          m_layout.merges.end());
}

} // namespace wifv::xlsx
