#include "selectionfigures.h"

#include "workbookmodel.h"

#include <QItemSelectionModel>

#include <algorithm>
#include <cmath>

namespace wifv {

namespace {

// Neumaier's compensated sum: the low digits each addition loses are kept
// apart and added back at the end, so a column of cents sums to what its
// decimal digits say and large numbers that cancel leave the small ones.
class CompensatedSum {
public:
    void add(double x)
    {
        const double t = m_sum + x;
        if (std::fabs(m_sum) >= std::fabs(x))
            m_lost += (m_sum - t) + x;
        else
            m_lost += (x - t) + m_sum;
        m_sum = t;
    }
    double value() const { return m_sum + m_lost; }

private:
    double m_sum = 0;
    double m_lost = 0;
};

// The values of the cells visited, one cell at a time.
class Tally {
public:
    explicit Tally(const Workbook &book) : m_book(book) {}

    void add(const Cell &cell)
    {
        const CellKind kind = valueKind(cell);
        if (kind == CellKind::Empty)
            return;
        ++m_figures.values;
        if (kind == CellKind::Error)
            m_figures.error = true;
        if (kind != CellKind::Number)
            return;
        ++m_figures.numbers;
        m_sum.add(cell.number);
        const std::uint16_t format = m_book.style(cell).numberFormat;
        if (m_figures.numbers == 1) {
            m_format = format;
            m_figures.format = m_book.format(cell);
        } else if (m_figures.format && format != m_format) {
            m_figures.format.reset();
        }
    }

    SelectionFigures result()
    {
        m_figures.sum = m_sum.value();
        m_figures.shown = m_figures.values > 0;
        return m_figures;
    }

private:
    const Workbook &m_book;
    SelectionFigures m_figures;
    CompensatedSum m_sum;
    std::uint16_t m_format = 0; // the numbers' format index while they share one
};

// Whether rows are hidden, asked for in rising order: the rows of other
// sizes are walked once, however many rows are asked for.
class HiddenRows {
public:
    explicit HiddenRows(const std::vector<SheetGeometry::Size> &sizes) : m_at(sizes.begin()), m_end(sizes.end()) {}
    bool operator()(std::uint32_t row)
    {
        while (m_at != m_end && m_at->last < row)
            ++m_at;
        return m_at != m_end && m_at->first <= row && m_at->pixels == 0;
    }

private:
    std::vector<SheetGeometry::Size>::const_iterator m_at, m_end;
};

// Per column up to the sheet's last stored one: whether it is hidden.
std::vector<bool> hiddenColumns(const SheetGeometry &geometry, std::uint32_t columns)
{
    std::vector<bool> hidden(columns, false);
    for (const SheetGeometry::Size &size : geometry.columnSizes())
        if (size.pixels == 0)
            for (std::uint32_t c = size.first; c <= size.last && c < columns; ++c)
                hidden[c] = true;
    return hidden;
}

bool within(const CellRange &inner, const CellRange &outer)
{
    return inner.firstRow >= outer.firstRow && inner.lastRow <= outer.lastRow &&
           inner.firstColumn >= outer.firstColumn && inner.lastColumn <= outer.lastColumn;
}

// Whether the areas make one cell, or lie within one merged area.
bool oneCellOrMerge(const SheetGeometry &geometry, const std::vector<CellRange> &areas)
{
    if (areas.empty())
        return true;
    const CellRange &first = areas.front();
    const CellRange cell{first.firstRow, first.firstColumn, first.firstRow, first.firstColumn};
    const CellRange one = geometry.mergeAt(first.firstRow, first.firstColumn).value_or(cell);
    return std::all_of(areas.begin(), areas.end(), [&](const CellRange &area) { return within(area, one); });
}

// Calls visit(row, column, cell) for the stored cells of `area` in rows
// and columns not hidden, rows in rising order. An area of fewer positions
// than the sheet has cells is looked up cell by cell, row after row; a
// larger one is found by walking every stored cell once.
template <class Visit>
void visitArea(const Sheet &sheet, const CellRange &area, const SheetGeometry &geometry,
               const std::vector<bool> &hiddenColumn, Visit &&visit)
{
    if (sheet.rowCount() == 0 || sheet.columnCount() == 0)
        return;
    const std::uint32_t lastRow = std::min(area.lastRow, sheet.rowCount() - 1);
    const std::uint32_t lastColumn = std::min(area.lastColumn, sheet.columnCount() - 1);
    if (area.firstRow > lastRow || area.firstColumn > lastColumn)
        return;
    HiddenRows hiddenRow(geometry.rowSizes());
    const std::uint64_t positions =
        std::uint64_t(lastRow - area.firstRow + 1) * std::uint64_t(lastColumn - area.firstColumn + 1);
    if (positions > sheet.cellCount()) {
        sheet.forEachCell([&](std::uint32_t row, std::uint32_t column, const Cell &cell) {
            if (row >= area.firstRow && row <= lastRow && column >= area.firstColumn && column <= lastColumn &&
                !hiddenColumn[column] && !hiddenRow(row))
                visit(row, column, cell);
        });
        return;
    }
    Sheet::RowCursor rows = sheet.rows(area.firstRow);
    for (std::uint32_t row = area.firstRow; row <= lastRow; ++row) {
        if (hiddenRow(row))
            continue;
        const Sheet::Row cells = rows.at(row);
        for (std::uint32_t column = area.firstColumn; column <= lastColumn; ++column)
            if (!hiddenColumn[column])
                if (const std::optional<Cell> cell = cells.cell(column))
                    visit(row, column, *cell);
    }
}

} // namespace

SelectionFigures selectionFigures(const Workbook &book, const Sheet &sheet, const SheetGeometry &geometry,
                                  const std::vector<CellRange> &areas)
{
    if (oneCellOrMerge(geometry, areas))
        return {};
    const std::vector<bool> hiddenColumn = hiddenColumns(geometry, sheet.columnCount());
    Tally tally(book);
    for (size_t i = 0; i < areas.size(); ++i) {
        // A cell an earlier area holds was counted there.
        const auto earlier = areas.begin() + std::ptrdiff_t(i);
        visitArea(
            sheet, areas[i], geometry, hiddenColumn, [&](std::uint32_t row, std::uint32_t column, const Cell &cell) {
                if (std::none_of(areas.begin(), earlier, [&](const CellRange &a) { return a.contains(row, column); }))
                    tally.add(cell);
            });
    }
    return tally.result();
}

namespace {

// A figure in the numbers' shared format; as General when they share none
// or when the format leaves it nothing to show (a date out of the
// calendar's range). A status bar has no room for a format's padding.
QString figureText(double value, const SelectionFigures &figures, const DisplayFormatter &formatter, bool date1904)
{
    static const QString general = QStringLiteral("General");
    if (figures.format) {
        const DisplayText shown = formatter.format(DisplayValue::ofNumber(value), *figures.format, date1904);
        QString text = shown.text.trimmed();
        if (!shown.overflow && !text.isEmpty())
            return text;
    }
    return formatter.format(DisplayValue::ofNumber(value), general, date1904).text;
}

} // namespace

QString figuresText(const SelectionFigures &figures, const DisplayFormatter &formatter, bool date1904)
{
    if (!figures.shown)
        return {};
    static const QString gap = QStringLiteral("    ");
    QString count = QStringLiteral("Count: %1").arg(qulonglong(figures.count()));
    if (!figures.hasSum())
        return count;
    return QStringLiteral("Sum: ") + figureText(figures.sum, figures, formatter, date1904) + gap + count + gap +
           QStringLiteral("Average: ") + figureText(figures.average(), figures, formatter, date1904);
}

SelectionFiguresTracker::SelectionFiguresTracker(const WorkbookModel &model, const QItemSelectionModel &selection,
                                                 GeometryOf geometry, QObject *parent)
    : QObject(parent), m_model(model), m_selection(selection), m_geometry(std::move(geometry))
{
    connect(&selection, &QItemSelectionModel::selectionChanged, this, &SelectionFiguresTracker::schedule);
    connect(&model, &QAbstractItemModel::dataChanged, this, &SelectionFiguresTracker::schedule);
    connect(&model, &QAbstractItemModel::modelReset, this, &SelectionFiguresTracker::schedule);
}

void SelectionFiguresTracker::schedule()
{
    // Edits and recalculations tell of their cells one range at a time: the
    // figures are worked out once, when the event loop comes back.
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &SelectionFiguresTracker::refresh, Qt::QueuedConnection);
}

void SelectionFiguresTracker::refresh()
{
    m_pending = false;
    QString text;
    if (const Sheet *sheet = m_model.activeSheet()) {
        std::vector<CellRange> areas;
        for (const QItemSelectionRange &range : m_selection.selection())
            if (range.model() == &m_model && range.isValid())
                areas.push_back({std::uint32_t(range.top()), std::uint32_t(range.left()), std::uint32_t(range.bottom()),
                                 std::uint32_t(range.right())});
        const Workbook &book = m_model.workbook();
        text = figuresText(selectionFigures(book, *sheet, m_geometry(), areas), m_model.formatter(), book.date1904);
    }
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(m_text);
}

} // namespace wifv
