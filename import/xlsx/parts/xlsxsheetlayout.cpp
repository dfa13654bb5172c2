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

// A merged area's reference "A1:C2" (dollar signs allowed); none when it
// is malformed or names a single cell, which merges nothing.
std::optional<CellRange> parseMerge(std::string_view ref)
{
    std::string text;
    for (char c : ref)
        if (c != '$')
            text += c;
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    text[colon] = '\0';
    std::uint32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!parseReference(text.c_str(), r1, c1) || !parseReference(text.c_str() + colon + 1, r2, c2))
        return std::nullopt;
    const CellRange range{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    if (range.firstRow == range.lastRow && range.firstColumn == range.lastColumn)
        return std::nullopt;
    return range;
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
    } else if (name == "tabColor") {
        m_layout.tabColor = m_palette.resolve(parseColor(a));
    }
}

void SheetLayoutReader::end(std::string_view name)
{
    if (name == "sheetView")
        m_inFirstView = false; // a pane of a custom view is not the sheet's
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
    }
}

void SheetLayoutReader::pane(Attributes a)
{
    const char *state = attribute(a, "state");
    if (state && (std::string_view(state) == "frozen" || std::string_view(state) == "frozenSplit")) {
        const auto x = measure(attribute(a, "xSplit"), kSheetColumns - 1);
        const auto y = measure(attribute(a, "ySplit"), kSheetRows - 1);
        m_layout.frozenColumns = std::uint32_t(x.value_or(0));
        m_layout.frozenRows = std::uint32_t(y.value_or(0));
    }
    m_inFirstView = false;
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
