#include "workbookmodel.h"

#include "celltext.h"
#include "editortext.h"
#include "formulalocale.h"
#include "sheetgeometry.h"
#include "typedentry.h"

#include <QRect>

#include <algorithm>
#include <charconv>

namespace wifv {

namespace {
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
// An empty sheet still shows a grid to type into.
constexpr int kMinRows = 100;
constexpr int kMinColumns = 26;

bool sameCell(const std::optional<Cell> &a, const std::optional<Cell> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->kind == b->kind && a->result == b->result && a->style == b->style && a->text == b->text &&
           (a->number == b->number || (a->number != a->number && b->number != b->number));
}

// Formulas are the same when their texts are: the same text added twice has
// two indexes.
bool sameFormula(const Workbook &book, const std::optional<Formula> &a, const std::optional<Formula> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->originRow == b->originRow && a->originColumn == b->originColumn && a->array == b->array &&
           book.strings.utf8(a->text) == book.strings.utf8(b->text);
}

// The shortest text that reads back as the same double.
QString exactNumber(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// What the model shows with no marks installed.
class NoMarks final : public CellMarks {
public:
    Mark at(std::uint32_t, std::uint32_t) const override { return Mark::None; }
};

// What a link's tip tells: the file's own tip for it, the address or place
// it leads to, and what Ctrl + click does with it.
QString linkTip(const Hyperlink &link)
{
    QString tip = link.tooltip.isEmpty() ? QString() : link.tooltip + u'\n';
    tip += QStringLiteral("Legatura: ") + linkAddress(link) + u'\n';
    switch (linkKind(link)) {
    case LinkKind::Web:
    case LinkKind::Mail: return tip + QStringLiteral("Ctrl + clic o deschide");
    case LinkKind::Place: return tip + QStringLiteral("Ctrl + clic duce acolo");
    case LinkKind::Unsafe: break;
    }
    return tip + QStringLiteral("Nu se deschide din program");
}

} // namespace

// A step of the history on the undo stack: pushing it makes the edit.
class WorkbookModel::Edit final : public QUndoCommand {
public:
    Edit(WorkbookModel &model, Step step) : m_model(model), m_step(std::move(step)) {}
    void redo() override { m_model.apply(m_step, true); }
    void undo() override { m_model.apply(m_step, false); }

private:
    WorkbookModel &m_model;
    Step m_step;
};

WorkbookModel::WorkbookModel(QObject *parent)
    : QAbstractTableModel(parent),
      m_book(Workbook::initial()),
      m_context{RegionalSettings::fromSystem(), {}},
      m_formatter(std::make_unique<DisplayFormatter>(m_context.regional)),
      m_calc(std::make_unique<calc::Recalculator>(m_book, m_context))
{
    measure();
}

WorkbookModel::~WorkbookModel() = default;

void WorkbookModel::measure()
{
    const Sheet *s = activeSheet();
    m_rows = s ? int(std::min<qint64>(kMaxRows, std::max<qint64>(kMinRows, qint64(s->rowCount()) + 1))) : 0;
    m_columns = s ? int(std::min<qint64>(kMaxColumns, std::max<qint64>(kMinColumns, qint64(s->columnCount()) + 1))) : 0;
}

void WorkbookModel::setRegionalSettings(const RegionalSettings &regional)
{
    beginResetModel();
    m_context.regional = regional;
    m_formatter = std::make_unique<DisplayFormatter>(m_context.regional);
    m_calc->setContext(m_context);
    endResetModel();
}

void WorkbookModel::setClock(std::function<QDateTime()> now)
{
    m_context.now = std::move(now);
    m_calc->setContext(m_context);
}

void WorkbookModel::setWorkbook(Workbook book)
{
    emit workbookAboutToChange();
    beginResetModel();
    m_book = std::move(book);
    // The results the file stores stand; formulas stored without one, or all
    // when the file asks for it, are calculated now.
    m_calc = std::make_unique<calc::Recalculator>(m_book, m_context);
    m_calc->calculateOnLoad();
    measure();
    resetHistory();
    endResetModel();
    emit workbookChanged();
}

void WorkbookModel::clear()
{
    setWorkbook(Workbook{});
}

void WorkbookModel::setActiveSheet(int index)
{
    if (index < 0 || size_t(index) >= m_book.sheets.size() || index == m_book.activeSheet)
        return;
    beginResetModel();
    m_book.activeSheet = index;
    measure();
    endResetModel();
    emit activeSheetChanged(index);
}

void WorkbookModel::reach(int rows, int columns)
{
    if (!activeSheet())
        return;
    rows = std::min(kMaxRows, rows);
    columns = std::min(kMaxColumns, columns);
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    if (columns > m_columns) {
        beginInsertColumns({}, m_columns, columns - 1);
        m_columns = columns;
        endInsertColumns();
    }
}

const Sheet *WorkbookModel::activeSheet() const
{
    if (m_book.activeSheet < 0 || size_t(m_book.activeSheet) >= m_book.sheets.size())
        return nullptr;
    return &m_book.sheets[size_t(m_book.activeSheet)];
}

DisplayText WorkbookModel::shownText(std::uint32_t row, std::uint32_t column) const
{
    const Sheet *s = activeSheet();
    if (!s)
        return {};
    return m_formatter->format(m_book, s->cell(row, column));
}

const CellMarks &WorkbookModel::marks() const
{
    static const NoMarks none;
    if (m_marks)
        return *m_marks;
    return none;
}

void WorkbookModel::setCellMarks(std::unique_ptr<CellMarks> marks)
{
    m_marks = std::move(marks);
    // The marks are asked for at each paint: every cell in sight is repainted.
    if (m_rows > 0 && m_columns > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1), {MarkRole});
}

int WorkbookModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int WorkbookModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QString WorkbookModel::toolTip(std::uint32_t row, std::uint32_t column) const
{
    QString value = valueTip(row, column);
    // A link's tip follows the value's.
    if (const Hyperlink *link = activeSheet()->hyperlinks.at(row, column))
        value = value.isEmpty() ? linkTip(*link) : value + QStringLiteral("\n\n") + linkTip(*link);
    const Note *note = activeSheet()->notes.at(row, column);
    if (!note)
        return value;
    // The note as its box shows it, its writer first unless the text
    // starts with the name already.
    QString text = note->text;
    if (!note->author.isEmpty() && !text.startsWith(note->author + u':'))
        text = note->author + QStringLiteral(":\n") + text;
    return value.isEmpty() ? text : value + QStringLiteral("\n\n") + text;
}

QString WorkbookModel::valueTip(std::uint32_t row, std::uint32_t column) const
{
    const auto cell = activeSheet()->cell(row, column);
    if (!cell)
        return {};
    auto kindName = [](CellKind kind) {
        switch (kind) {
        case CellKind::Empty: return QStringLiteral("gol");
        case CellKind::Text: return QStringLiteral("text");
        case CellKind::Number: return QStringLiteral("numar");
        case CellKind::Logical: return QStringLiteral("logic");
        case CellKind::Error: return QStringLiteral("eroare");
        case CellKind::Formula: break;
        }
        return QStringLiteral("formula");
    };
    // A formula is known by its result.
    const CellKind holds = valueKind(*cell);
    QString kind = kindName(cell->kind);
    if (cell->kind == CellKind::Formula)
        kind += holds == CellKind::Empty ? QStringLiteral(" fara rezultat")
                                         : QStringLiteral(", rezultat ") + kindName(holds);
    QString value;
    switch (holds) {
    case CellKind::Text:
    case CellKind::Error: value = quoted(m_book.text(*cell)); break;
    case CellKind::Number: value = exactNumber(cell->number); break;
    case CellKind::Logical: value = cell->number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); break;
    case CellKind::Empty:
    case CellKind::Formula: break;
    }
    QString tip = QStringLiteral("Tip: ") + kind;
    if (!value.isEmpty())
        tip += QStringLiteral("\nValoare: ") + value;
    tip += QStringLiteral("\nFormat: ") + m_book.format(*cell);
    tip += QStringLiteral("\nImporta trimite: ") + quoted(cellText(m_book, cell, m_context.regional));
    return tip;
}

QVariant WorkbookModel::data(const QModelIndex &index, int role) const
{
    const Sheet *s = activeSheet();
    if (!s || !index.isValid())
        return {};
    const auto row = std::uint32_t(index.row()), column = std::uint32_t(index.column());
    switch (role) {
    case Qt::DisplayRole: return shownText(row, column).text;
    // The editor starts with the whole value, as it would be typed.
    case Qt::EditRole: return editorText(m_book, *s, row, column, m_context.regional);
    case Qt::ToolTipRole: return toolTip(row, column);
    case MarkRole: return int(marks().at(row, column));
    default: return {};
    }
}

void WorkbookModel::write(std::uint32_t row, std::uint32_t column, const std::optional<Cell> &cell,
                          const std::optional<Formula> &formula)
{
    Sheet &s = m_book.sheets[size_t(m_book.activeSheet)];
    if (cell)
        s.set(row, column, *cell);
    else
        s.remove(row, column);
    if (formula)
        s.formulas.set(row, column, *formula);
    else
        s.formulas.remove(row, column);
}

void WorkbookModel::cellsChanged(const Step &step)
{
    // The formulas reading the changed cells are calculated before the view
    // is told; their cells on the sheet on display are shown anew at once.
    std::vector<calc::CellAddress> changed;
    changed.reserve(step.size());
    for (const Change &change : step)
        changed.push_back({change.sheet, change.row, change.column});
    showResults(m_calc->recalculate(changed));
    for (const Change &change : step) {
        if (change.sheet != m_book.activeSheet)
            continue;
        const QModelIndex index = this->index(int(change.row), int(change.column));
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
        // Typing into the last row or column grows the grid by one.
        reach(int(change.row) + 2, int(change.column) + 2);
    }
}

void WorkbookModel::showResults(const std::vector<calc::CellAddress> &cells)
{
    // One signal over the rectangle holding them: a total far below its
    // lines repaints only what the view shows of the rectangle.
    std::optional<QRect> area;
    for (const calc::CellAddress &cell : cells) {
        if (cell.sheet != m_book.activeSheet || int(cell.row) >= m_rows || int(cell.column) >= m_columns)
            continue;
        const QRect one(int(cell.column), int(cell.row), 1, 1);
        area = area ? area->united(one) : one;
    }
    if (area)
        emit dataChanged(index(area->top(), area->left()), index(area->bottom(), area->right()),
                         {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
}

WorkbookModel::Change WorkbookModel::typedChange(std::uint32_t row, std::uint32_t column, const QString &text)
{
    const Sheet &s = *activeSheet();
    Change change{m_book.activeSheet, row, column, s.cell(row, column), {}, s.formulas.find(row, column), {}};
    // The typed value takes the format the position shows: the cell's own,
    // or its row's or column's when nothing was stored there. An emptied
    // cell keeps its format.
    Cell cell;
    cell.style = effectiveStyle(s.layout, change.before, row, column);
    const QDate today = m_context.currentDateTime().date();
    const TypedEntry typed = readTypedEntry(text, m_context.regional, m_book.format(cell), today);
    cell.kind = typed.kind;
    switch (typed.kind) {
    case CellKind::Empty:
        if (change.before)
            change.after = cell;
        return change;
    case CellKind::Text: cell.text = m_book.addString(typed.text); break;
    case CellKind::Number:
    case CellKind::Logical: cell.number = typed.number; break;
    case CellKind::Formula: {
        // Stored as files store it; no result until it is calculated.
        cell.result = ResultKind::None;
        Formula formula;
        formula.text = m_book.addString(calc::fileFormula(typed.text, m_context.regional));
        formula.originRow = formula.lastRow = row;
        formula.originColumn = formula.lastColumn = column;
        change.formulaAfter = formula;
        break;
    }
    case CellKind::Error: break;
    }
    // A General cell takes the format of a date, time, percentage or amount.
    if (!typed.format.isEmpty())
        cell.style = m_book.styleWithFormat(cell.style, typed.format);
    change.after = cell;
    return change;
}

bool WorkbookModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !activeSheet())
        return false;
    const QString text = value.toString();
    const auto row = std::uint32_t(index.row()), column = std::uint32_t(index.column());
    // An editor closed on the text it started with changes nothing: a
    // number stays the number it was, to its last digit.
    if (text == editorText(m_book, *activeSheet(), row, column, m_context.regional))
        return true;
    const Change change = typedChange(row, column, text);
    if (sameCell(change.before, change.after) && sameFormula(m_book, change.formulaBefore, change.formulaAfter))
        return true;
    record({change});
    return true;
}

bool WorkbookModel::clearCells(const QItemSelection &selection)
{
    const Sheet *s = activeSheet();
    if (!s)
        return false;
    Step step;
    s->forEachCell([&](std::uint32_t row, std::uint32_t column, const Cell &cell) {
        if (cell.kind == CellKind::Empty)
            return;
        const bool selected = std::any_of(selection.begin(), selection.end(), [&](const QItemSelectionRange &r) {
            return r.model() == this && int(row) >= r.top() && int(row) <= r.bottom() && int(column) >= r.left() &&
                   int(column) <= r.right();
        });
        if (!selected)
            return;
        Cell empty;
        empty.style = cell.style;
        step.push_back({m_book.activeSheet, row, column, cell, empty, s->formulas.find(row, column), {}});
    });
    if (step.empty())
        return false;
    record(std::move(step));
    return true;
}

void WorkbookModel::record(Step step)
{
    // The stack makes the edit as it takes it, and drops what could be redone.
    m_history.push(new Edit(*this, std::move(step)));
    emit undoStateChanged();
}

void WorkbookModel::apply(const Step &step, bool after)
{
    for (size_t i = 0; i < step.size(); ++i) {
        const Change &change = step[after ? i : step.size() - 1 - i];
        // An edit is undone where it was made: its sheet comes on display.
        if (change.sheet != m_book.activeSheet)
            setActiveSheet(change.sheet);
        if (change.sheet != m_book.activeSheet)
            continue;
        if (after)
            write(change.row, change.column, change.after, change.formulaAfter);
        else
            write(change.row, change.column, change.before, change.formulaBefore);
    }
    cellsChanged(step);
}

void WorkbookModel::undo()
{
    if (!m_history.canUndo())
        return;
    m_history.undo();
    emit undoStateChanged();
}

void WorkbookModel::redo()
{
    if (!m_history.canRedo())
        return;
    m_history.redo();
    emit undoStateChanged();
}

void WorkbookModel::resetHistory()
{
    const bool had = m_history.count() > 0;
    m_history.clear();
    if (had)
        emit undoStateChanged();
}

Qt::ItemFlags WorkbookModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant WorkbookModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return orientation == Qt::Horizontal ? QVariant(columnLetters(std::uint32_t(section))) : QVariant(section + 1);
}

} // namespace wifv
