#include "xlsxsheet.h"

#include "workbook.h"
#include "xlsxstyles.h"
#include "xlsxvalues.h"
#include "xlsxxml.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace wifv::xlsx {

namespace {

// The texts a sheet holds in its cells (inline strings, formula results),
// stored once where they repeat: writers that put texts inline repeat the
// same names on line after line. A small table remembers the last text of
// each hash bucket; it stays in the processor's cache, where a table of every
// text would cost a cache miss per cell, and a miss only means a text is
// stored again.
class TextTable {
public:
    explicit TextTable(StringPool &pool) : m_pool(pool), m_slots(kSlots) {}

    std::uint32_t add(std::string_view text)
    {
        if (text.size() > kLongest)
            return m_pool.add(text); // long texts seldom repeat
        const size_t hash = std::hash<std::string_view>{}(text);
        Slot &slot = m_slots[hash & (kSlots - 1)];
        if (slot.index != kFree && slot.hash == std::uint32_t(hash) && m_pool.utf8(slot.index) == text)
            return slot.index;
        slot = {std::uint32_t(hash), m_pool.add(text)};
        return slot.index;
    }

private:
    static constexpr size_t kLongest = 256;
    static constexpr size_t kSlots = 4096;
    static constexpr std::uint32_t kFree = 0xFFFFFFFF;
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t index = kFree;
    };

    StringPool &m_pool;
    std::vector<Slot> m_slots;
};

// The value type a cell declares with its t attribute.
enum class ValueType { Number, Shared, Inline, Text, Logical, Error, Date };

ValueType valueType(const char *t)
{
    const std::string_view v = t ? t : "n";
    if (v == "s")
        return ValueType::Shared;
    if (v == "inlineStr")
        return ValueType::Inline;
    if (v == "str")
        return ValueType::Text;
    if (v == "b")
        return ValueType::Logical;
    if (v == "e")
        return ValueType::Error;
    if (v == "d")
        return ValueType::Date;
    return ValueType::Number;
}

bool isTrue(const char *v)
{
    return v && (std::string_view(v) == "1" || std::string_view(v) == "true");
}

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

bool blank(std::string_view s)
{
    return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The kind of a cell that holds a value of `kind` without a formula.
constexpr CellKind plainKind(ResultKind kind)
{
    switch (kind) {
    case ResultKind::Text: return CellKind::Text;
    case ResultKind::Logical: return CellKind::Logical;
    case ResultKind::Error: return CellKind::Error;
    default: return CellKind::Number;
    }
}

class SheetReader {
public:
    SheetReader(Workbook &book, Sheet &sheet, const Styles &styles, size_t sharedCount, const QString &part,
                ReadBudget &budget)
        : m_book(book),
          m_sheet(sheet),
          m_sharedCount(sharedCount),
          m_budget(budget),
          m_cellLimit(budget.cellsLeft()),
          m_styles(styles.cellFormats),
          m_palette(styles.palette),
          m_defaultFormat(styles.defaultFormat()),
          m_part(part)
    {}

    void parse(const Package &package)
    {
        XmlParse<SheetReader>(*this).run(package, m_part);
        m_sheet.finish();
        finishLayout();
        m_budget.cellsRead(m_sheet.cellCount());
    }

    // The parse's handlers.
    void text(std::string_view text)
    {
        if (!m_collect)
            return;
        if (m_text.size() + text.size() > kLongestText)
            tooLong();
        m_text.append(text);
    }
    void start(std::string_view name, Attributes a)
    {
        // The names of the elements met once per cell are tried first.
        if (name.size() == 1 && name[0] == 'c') {
            startCell(a);
        } else if ((name.size() == 1 && name[0] == 'v') || (name == "t" && m_inInline && m_phonetic == 0)) {
            m_collect = true; // a value, or a text run of an inline string
            m_text.clear();
        } else if (name == "row") {
            startRow(a);
        } else if (name == "f") {
            m_hasFormula = true;
        } else if (name == "is") {
            m_hasInline = true;
            m_value.clear();
            m_inInline = true;
        } else if (name == "rPh") {
            ++m_phonetic;
        } else {
            layoutElement(name, a);
        }
    }
    void end(std::string_view name)
    {
        if (name.size() == 1 && name[0] == 'v') {
            m_collect = false;
            m_hasValue = true;
            m_value.swap(m_text);
        } else if (name.size() == 1 && name[0] == 'c') {
            storeCell();
        } else if (name == "t" && m_inInline && m_collect) {
            m_collect = false;
            if (m_value.size() + m_text.size() > kLongestText)
                tooLong();
            m_value += m_text;
        } else if (name == "is") {
            m_inInline = false;
        } else if (name == "rPh") {
            --m_phonetic;
        } else if (name == "sheetView") {
            m_inFirstView = false; // a pane of a custom view is not the sheet's
        }
    }

private:
    [[noreturn]] void tooLong() const
    {
        tooLarge(QStringLiteral("cell %1 holds more than %2 MiB (part %3)")
                     .arg(reference())
                     .arg(kLongestText >> 20)
                     .arg(m_part));
    }
    [[noreturn]] void notA(const char *what) const
    {
        damaged(m_part, QStringLiteral("cell %1 holds \"%2\", which is not a %3")
                            .arg(reference(), excerpt(m_value), QLatin1String(what)));
    }

    void startRow(Attributes a)
    {
        if (const char *r = attribute(a, "r")) {
            const auto n = parseIndex(r);
            if (!n || *n < 1 || *n > kSheetRows)
                damaged(m_part, QStringLiteral("invalid row number \"%1\"").arg(excerpt(r)));
            m_row = *n - 1;
        } else {
            m_row = m_rowSeen ? m_row + 1 : 0;
            if (m_row >= kSheetRows)
                damaged(m_part, QStringLiteral("more than %1 rows").arg(kSheetRows));
        }
        m_nextColumn = 0;
        m_rowSeen = true;
        rowFormat(a);
    }

    // --- the sheet's layout ------------------------------------------------

    void layoutElement(std::string_view name, Attributes a)
    {
        SheetLayout &layout = m_sheet.layout;
        if (name == "mergeCell") {
            if (const char *ref = attribute(a, "ref"))
                if (const auto range = parseMerge(ref)) // a malformed area is passed over
                    layout.merges.push_back(*range);
        } else if (name == "col") {
            column(a);
        } else if (name == "sheetFormatPr") {
            if (const auto w = measure(attribute(a, "defaultColWidth"), kWidestColumn))
                layout.defaultColumnWidth = *w;
            if (const auto w = measure(attribute(a, "baseColWidth"), kWidestColumn))
                layout.baseColumnWidth = *w;
            if (const auto h = measure(attribute(a, "defaultRowHeight"), kTallestRow))
                layout.defaultRowHeight = *h;
        } else if (name == "sheetView") {
            m_inFirstView = !m_viewSeen; // the first view is the one shown
            m_viewSeen = true;
            if (m_inFirstView) {
                const char *grid = attribute(a, "showGridLines");
                layout.showGridLines = !grid || isTrue(grid);
            }
        } else if (name == "pane" && m_inFirstView) {
            const char *state = attribute(a, "state");
            if (state && (std::string_view(state) == "frozen" || std::string_view(state) == "frozenSplit")) {
                const auto x = measure(attribute(a, "xSplit"), kSheetColumns - 1);
                const auto y = measure(attribute(a, "ySplit"), kSheetRows - 1);
                layout.frozenColumns = std::uint32_t(x.value_or(0));
                layout.frozenRows = std::uint32_t(y.value_or(0));
            }
            m_inFirstView = false;
        } else if (name == "tabColor") {
            layout.tabColor = m_palette.resolve(parseColor(a));
        }
    }

    // The workbook style an s attribute names; none when it names no format.
    std::optional<std::uint16_t> styleOf(const char *s) const
    {
        const auto index = s ? parseIndex(s) : std::nullopt;
        if (!index)
            return std::nullopt;
        if (*index < m_styles.size())
            return m_styles[*index];
        return std::nullopt;
    }

    void column(Attributes a)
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
        std::vector<ColumnSpan> &columns = m_sheet.layout.columns;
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

    // A row's height, visibility and format, kept when one differs from the default.
    void rowFormat(Attributes a)
    {
        const SheetLayout &layout = m_sheet.layout;
        RowFormat format;
        format.row = m_row;
        if (const auto ht = measure(attribute(a, "ht"), kTallestRow); ht && *ht != layout.defaultRowHeight)
            format.height = ht;
        format.hidden = isTrue(attribute(a, "hidden"));
        if (isTrue(attribute(a, "customFormat")))
            format.style = styleOf(attribute(a, "s"));
        m_rowStyle = format.style;
        if (!format.height && !format.hidden && !format.style)
            return;
        std::vector<RowFormat> &rows = m_sheet.layout.rows;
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

    // The style an empty cell shows without one of its own: its row's, its
    // column's (the spans ordered first, as the view takes them), or the
    // default.
    std::uint16_t inheritedStyle(std::uint32_t row, std::uint32_t column)
    {
        if (m_rowStyle && row == m_row)
            return *m_rowStyle;
        std::vector<ColumnSpan> &columns = m_sheet.layout.columns;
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

    void finishLayout()
    {
        SheetLayout &layout = m_sheet.layout;
        layout.defaultStyle = m_defaultFormat;
        if (!m_columnsOrdered)
            orderColumns(layout.columns);
        if (!m_rowsOrdered)
            orderRows(layout.rows);
        // Ordered, an area given twice kept once.
        const auto corners = [](const CellRange &m) {
            return std::tuple(m.firstRow, m.firstColumn, m.lastRow, m.lastColumn);
        };
        std::sort(layout.merges.begin(), layout.merges.end(),
                  [&](const CellRange &x, const CellRange &y) { return corners(x) < corners(y); });
        layout.merges.erase(
            std::unique(layout.merges.begin(), layout.merges.end(),
                        [&](const CellRange &x, const CellRange &y) { return corners(x) == corners(y); }),
            layout.merges.end());
    }

    void startCell(Attributes a)
    {
        const char *ref = nullptr, *type = nullptr, *style = nullptr;
        for (int i = 0; a[i]; i += 2) {
            const char *n = a[i];
            if (n[0] && !n[1]) {
                if (n[0] == 'r')
                    ref = a[i + 1];
                else if (n[0] == 't')
                    type = a[i + 1];
                else if (n[0] == 's')
                    style = a[i + 1];
            }
        }
        placeCell(ref);
        m_type = valueType(type);
        m_style = style ? cellFormat(style) : m_defaultFormat; // a cell without a style has the first cell format
        m_hasValue = m_hasFormula = m_hasInline = false;
        m_value.clear();
    }

    // The cell's position: its reference, or the one after the row's last.
    void placeCell(const char *ref)
    {
        if (ref) {
            if (!parseReference(ref, m_cellRow, m_cellColumn))
                damaged(m_part, QStringLiteral("invalid cell reference \"%1\"").arg(excerpt(ref)));
        } else {
            if (m_nextColumn >= kSheetColumns)
                damaged(m_part, QStringLiteral("more than %1 cells in row %2").arg(kSheetColumns).arg(m_row + 1));
            m_cellRow = m_rowSeen ? m_row : 0;
            m_cellColumn = m_nextColumn;
        }
        m_nextColumn = m_cellColumn + 1;
    }

    // The number format of cell style `style`; style 0 of a workbook without
    // cell formats is the default.
    std::uint16_t cellFormat(const char *style) const
    {
        const auto s = parseIndex(style);
        if (!s)
            damaged(m_part, QStringLiteral("cell style \"%1\" is not an index").arg(excerpt(style)));
        if (*s < m_styles.size())
            return m_styles[size_t(*s)];
        if (*s != 0)
            damaged(m_part, QStringLiteral("cell style %1 does not exist").arg(excerpt(style)));
        return m_defaultFormat;
    }

    std::uint32_t addText()
    {
        unescape(m_value);
        return m_texts.add(m_value);
    }

    // --- one function per value kind ---------------------------------------

    // A shared string: its index into the pool, which the shared strings open.
    bool sharedString(Cell &cell)
    {
        if (!m_hasValue)
            return false;
        const auto index = parseIndex(m_value);
        if (!index || *index >= m_sharedCount)
            damaged(m_part, QStringLiteral("cell %1 refers to shared string %2, which does not exist")
                                .arg(reference(), excerpt(m_value)));
        cell.kind = CellKind::Text;
        cell.text = *index;
        return true;
    }

    bool inlineString(Cell &cell)
    {
        if (!m_hasInline && !m_hasValue)
            return false;
        cell.kind = CellKind::Text;
        cell.text = addText();
        return true;
    }

    ResultKind number(Cell &cell)
    {
        const auto v = parseNumber(m_value);
        if (!v)
            notA("number");
        cell.number = *v;
        return ResultKind::Number;
    }

    ResultKind logical(Cell &cell)
    {
        number(cell);
        cell.number = cell.number != 0 ? 1 : 0;
        return ResultKind::Logical;
    }

    ResultKind error(Cell &cell)
    {
        cell.text = addText();
        return ResultKind::Error;
    }

    ResultKind textResult(Cell &cell)
    {
        cell.text = addText();
        return ResultKind::Text;
    }

    ResultKind isoDate(Cell &cell)
    {
        const auto serial = isoToSerial(QString::fromUtf8(m_value), m_book.date1904);
        if (!serial)
            notA("date");
        cell.number = *serial;
        return ResultKind::Number;
    }

    // The value the cell's text stands for, by its declared type.
    ResultKind value(Cell &cell)
    {
        switch (m_type) {
        case ValueType::Text: return textResult(cell);
        case ValueType::Logical: return logical(cell);
        case ValueType::Error: return error(cell);
        case ValueType::Date: return isoDate(cell);
        default: return number(cell);
        }
    }

    // A formula cell, with its result if it has one; a text formula with no
    // value has the empty text as its result.
    bool formulaResult(Cell &cell)
    {
        cell.kind = CellKind::Formula;
        cell.result = m_hasValue || m_type == ValueType::Text ? value(cell) : ResultKind::None;
        return true;
    }

    // A cell without a formula.
    bool plainValue(Cell &cell)
    {
        if (!m_hasValue)
            return false;
        cell.kind = plainKind(value(cell));
        return true;
    }

    void storeCell()
    {
        // An empty <v/> (as some writers leave for a formula never calculated)
        // holds no value, except as the empty text result of a text formula.
        if (m_hasValue && m_type != ValueType::Text && m_type != ValueType::Inline && blank(m_value))
            m_hasValue = false;
        Cell cell;
        cell.style = m_style;
        const bool valued = m_type == ValueType::Inline || m_hasInline ? inlineString(cell)
                            : m_type == ValueType::Shared              ? sharedString(cell)
                            : m_hasFormula                             ? formulaResult(cell)
                                                                       : plainValue(cell);
        // A cell without a value is kept, empty, only for a style other than
        // what its row or column gives it: its fill and borders show.
        if (!valued && cell.style == inheritedStyle(m_cellRow, m_cellColumn))
            return;
        if (m_sheet.cellCount() >= m_cellLimit)
            m_budget.tooManyCells();
        m_sheet.append(m_cellRow, m_cellColumn, cell);
    }

    QString reference() const { return columnLetters(m_cellColumn) + QString::number(m_cellRow + 1); }

    Workbook &m_book;
    Sheet &m_sheet;
    size_t m_sharedCount;
    ReadBudget &m_budget;
    size_t m_cellLimit; // what this sheet may still hold
    TextTable m_texts{m_book.strings};
    const std::vector<std::uint16_t> &m_styles;
    const Palette &m_palette;
    std::uint16_t m_defaultFormat;
    QString m_part;

    std::uint32_t m_row = 0;
    bool m_rowSeen = false;
    std::uint32_t m_nextColumn = 0;
    std::uint32_t m_cellRow = 0, m_cellColumn = 0;
    ValueType m_type = ValueType::Number;
    std::uint16_t m_style = 0;
    bool m_hasValue = false, m_hasFormula = false, m_hasInline = false, m_inInline = false, m_collect = false;
    int m_phonetic = 0;
    std::string m_text, m_value;

    std::optional<std::uint16_t> m_rowStyle; // the current row's format (customFormat)
    bool m_columnsOrdered = true, m_rowsOrdered = true;
    bool m_viewSeen = false, m_inFirstView = false;
};

} // namespace

void readSheet(const Package &package, const QString &part, Workbook &book, Sheet &sheet, const Styles &styles,
               size_t sharedCount, ReadBudget &budget)
{
    SheetReader(book, sheet, styles, sharedCount, part, budget).parse(package);
}

} // namespace wifv::xlsx
