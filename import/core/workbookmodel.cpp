/*
 * Presents the workbook's active sheet to Qt views as a flat table and writes edits back into it.
 * The grid size lives in m_rows and m_columns. measure sets them whenever the workbook or active
 * sheet is replaced, and setData grows them by one when the last row or column is edited. Cell
 * texts come from cellText with m_regional, so changing the settings resets the model.
 */
#include "workbookmodel.h"

#include "celltext.h"
#include "sheetgeometry.h"

namespace wifv {

namespace {
// The largest grid the model can reach, whatever the sheet holds.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
// An empty sheet still shows a grid to type into.
constexpr int kMinRows = 100;
constexpr int kMinColumns = 26;
} // namespace

WorkbookModel::WorkbookModel(QObject *parent)
    : QAbstractTableModel(parent), m_book(Workbook::initial()), m_regional(RegionalSettings::fromSystem())
{
    // Runs in the body, after m_book is built, because measure reads the active sheet.
    measure();
}

void WorkbookModel::measure()
{
    const Sheet *s = activeSheet();
    // Each count is the sheet's extent plus one spare row or column, clamped. 250 rows give 251,
    // an empty sheet gives 100, and no sheet gives 0. The sum is formed in 64 bits, so it cannot
    // overflow before the clamp.
    m_rows = s ? int(std::min<qint64>(kMaxRows, std::max<qint64>(kMinRows, qint64(s->rowCount()) + 1))) : 0;
    m_columns = s ? int(std::min<qint64>(kMaxColumns, std::max<qint64>(kMinColumns, qint64(s->columnCount()) + 1))) : 0;
}

void WorkbookModel::setRegionalSettings(const RegionalSettings &regional)
{
    // Every displayed text may change, so the model resets; the grid size does not, so measure is
    // not called.
    beginResetModel();
    m_regional = regional;
    endResetModel();
}

void WorkbookModel::setWorkbook(Workbook book)
{
    beginResetModel();
    m_book = std::move(book);
    // measure runs inside the reset, so views querying after endResetModel see the new counts.
    measure();
    endResetModel();
    // Emitted after the reset, when the model already answers for the new workbook.
    emit workbookChanged();
}

void WorkbookModel::clear()
{
    setWorkbook(Workbook{});
}

void WorkbookModel::setActiveSheet(int index)
{
    // Out-of-range indexes and the sheet already shown are ignored, sparing views a reset.
    if (index < 0 || size_t(index) >= m_book.sheets.size() || index == m_book.activeSheet)
        return;
    beginResetModel();
    m_book.activeSheet = index;
    measure();
    endResetModel();
}

const Sheet *WorkbookModel::activeSheet() const
{
    // The index is checked on every call, so one past the end gives null instead of a bad
    // reference.
    if (m_book.activeSheet < 0 || size_t(m_book.activeSheet) >= m_book.sheets.size())
        return nullptr;
    return &m_book.sheets[size_t(m_book.activeSheet)];
}

int WorkbookModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int WorkbookModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant WorkbookModel::data(const QModelIndex &index, int role) const
{
    const Sheet *s = activeSheet();
    // The tooltip shows a text too long for its column whole.
    if (!s || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
        return {};
    // Display, edit and tooltip roles give one text, so an editor opens on what the cell shows.
    return cellText(m_book, s->cell(std::uint32_t(index.row()), std::uint32_t(index.column())), m_regional);
}

bool WorkbookModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !activeSheet())
        return false;
    Sheet &s = m_book.sheets[size_t(m_book.activeSheet)];
    const QString text = value.toString();
    const auto row = std::uint32_t(index.row()), column = std::uint32_t(index.column());
    // Clearing the editor deletes the stored cell rather than storing an empty text.
    if (text.isEmpty()) {
        s.remove(row, column);
    } else {
        // The typed value takes the format the position shows: the cell's
        // own, or its row's or column's when nothing was stored there.
        Cell cell;
        cell.style = effectiveStyle(s.layout, s.cell(row, column), row, column);
        // Whatever is typed is stored as text, digits included, with its string added to the
        // workbook's pool.
        cell.kind = CellKind::Text;
        cell.text = m_book.addString(text);
        s.set(row, column, cell);
    }
    // dataChanged goes out before any row or column is inserted.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    // Typing into the last row or column grows the grid by one.
    if (index.row() == m_rows - 1 && m_rows < kMaxRows) {
        // With 100 rows, an edit in row index 99 inserts row 100 and m_rows becomes 101; at
        // kMaxRows nothing grows.
        beginInsertRows({}, m_rows, m_rows);
        ++m_rows;
        endInsertRows();
    }
    if (index.column() == m_columns - 1 && m_columns < kMaxColumns) {
        beginInsertColumns({}, m_columns, m_columns);
        ++m_columns;
        endInsertColumns();
    }
    return true;
}

Qt::ItemFlags WorkbookModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid position, stored or empty, can be edited.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant WorkbookModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1, so section 0 shows 1.
    return orientation == Qt::Horizontal ? QVariant(columnLetters(std::uint32_t(section))) : QVariant(section + 1);
}

} // namespace wifv
