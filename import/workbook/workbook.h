#pragma once

#include "cellstyle.h"
#include "conditionalformat.h"
#include "drawing.h"
#include "formulatable.h"
#include "hyperlinks.h"
#include "notes.h"
#include "numberformat.h"
#include "richtext.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace wifv {

enum class CellKind : std::uint8_t { Empty, Text, Number, Logical, Error, Formula };
// The cached result of a formula cell; None when the file holds no result.
enum class ResultKind : std::uint8_t { None, Text, Number, Logical, Error };

// One cell: its value and its format. Texts live once in the workbook's
// string pool; formats in its style table. An Empty cell is stored only for
// its format.
struct Cell {
    CellKind kind = CellKind::Empty;
    ResultKind result = ResultKind::None; // formulas only
    std::uint16_t style = 0;              // index into Workbook::styles
    std::uint32_t text = 0;               // index into Workbook::strings (text, error)
    double number = 0;                    // number; logical as 0 or 1
};

// The kind of value a cell holds: a formula holds its cached result, and
// is Empty when the file keeps none.
constexpr CellKind valueKind(const Cell &cell)
{
    if (cell.kind != CellKind::Formula)
        return cell.kind;
    switch (cell.result) {
    case ResultKind::Text: return CellKind::Text;
    case ResultKind::Number: return CellKind::Number;
    case ResultKind::Logical: return CellKind::Logical;
    case ResultKind::Error: return CellKind::Error;
    case ResultKind::None: break;
    }
    return CellKind::Empty;
}

// The largest sheet a workbook can have.
constexpr std::uint32_t kSheetRows = 1048576;
constexpr std::uint32_t kSheetColumns = 16384;

// A sheet's cells, sparse: only cells present are stored, ordered by row
// then column, 16 bytes each.
class Sheet {
public:
    QString name;
    bool chart = false; // a chart sheet: never holds cells
    SheetLayout layout;
    // The formulas of the formula cells. set() and remove() of a cell drop
    // its formula unless it stays a formula cell; finish() keeps only those
    // of formula cells.
    FormulaTable formulas;
    // The notes on its cells; a cell's note stays when its value is cleared.
    Notes notes;
    // The pictures its drawing shows over the cells, in the file's order.
    std::vector<Picture> pictures;
    // The links on its cells.
    Hyperlinks hyperlinks;
    // Its shapes and charts; each object's order places it among all three.
    std::vector<Shape> shapes;
    std::vector<Chart> charts;
    // The conditional formats over its cells, in the file's order.
    std::vector<ConditionalFormat> conditionalFormats;

    // The cell at a 0-based row and column; none when nothing is stored there.
    std::optional<Cell> cell(std::uint32_t row, std::uint32_t column) const;

    class Row;
    class RowCursor;
    // The cells of one row, found once, to read the row column by column.
    Row row(std::uint32_t row) const;
    // Rows from `first` on, found by walking the cells rather than by a
    // search for each: for reading many rows top to bottom.
    RowCursor rows(std::uint32_t first) const;
    void set(std::uint32_t row, std::uint32_t column, const Cell &cell);
    void remove(std::uint32_t row, std::uint32_t column);
    // Appends while reading (row and column within the sheet limits); finish()
    // orders the cells, the last of a cell given twice winning.
    void append(std::uint32_t row, std::uint32_t column, const Cell &cell);
    void finish();
    // Calls visit(row, column, cell) for every stored cell, rows in order,
    // then columns (after finish()).
    template <class Visit>
    void forEachCell(Visit &&visit) const
    {
        for (const Slot &slot : m_slots)
            visit(std::uint32_t(slot.row), std::uint32_t(slot.column), unpack(slot));
    }

    // Calls visit(row, column, cell) for the stored cells of rows first to
    // last (inclusive), in the order of forEachCell; the first is found by a
    // binary search, so a few rows of a large sheet cost a few cells.
    template <class Visit>
    void forEachCellInRows(std::uint32_t first, std::uint32_t last, Visit &&visit) const
    {
        auto slot = std::lower_bound(m_slots.begin(), m_slots.end(), first,
                                     [](const Slot &s, std::uint32_t row) { return s.row < row; });
        for (; slot != m_slots.end() && slot->row <= last; ++slot)
            visit(std::uint32_t(slot->row), std::uint32_t(slot->column), unpack(*slot));
    }

    size_t cellCount() const { return m_slots.size(); }
    std::uint32_t rowCount() const;                         // one past the last row holding a cell
    std::uint32_t columnCount() const { return m_columns; } // one past the last column holding a cell

private:
    // A cell with its position: the text index or the number's bits share
    // the payload, as a cell holds one or the other.
    struct Slot {
        std::uint32_t row : 20;
        std::uint32_t kind : 4;
        std::uint32_t result : 4;
        std::uint16_t column;
        std::uint16_t style;
        std::uint64_t payload;

        std::uint64_t key() const { return std::uint64_t(row) << 16 | column; }
    };
    static_assert(sizeof(Slot) == 16);
    static Slot pack(std::uint32_t row, std::uint32_t column, const Cell &cell);
    static Cell unpack(const Slot &slot);
    std::vector<Slot>::const_iterator find(std::uint32_t row, std::uint32_t column) const;

    std::vector<Slot> m_slots;
    std::uint32_t m_columns = 0;
};

class Sheet::Row {
public:
    std::optional<Cell> cell(std::uint32_t column) const;

private:
    friend class Sheet;
    Row(const Slot *begin, const Slot *end) : m_begin(begin), m_end(end) {}
    const Slot *m_begin, *m_end;
};

class Sheet::RowCursor {
public:
    // The cells of a row; rows are asked for in order, a row may be asked
    // for again, and none before the first.
    Row at(std::uint32_t row);

private:
    friend class Sheet;
    RowCursor(const Slot *at, const Slot *end) : m_at(at), m_end(end) {}
    const Slot *m_at, *m_end; // m_at: the first cell of a row not before the last one asked for
};

// The letters of a 0-based column: 0 is "A", 26 is "AA".
QString columnLetters(std::uint32_t column);

// A workbook's texts, each kept as UTF-8 in large shared blocks, so storing
// one costs no allocation of its own. Indexes count up from 0 in the order
// texts are added.
class StringPool {
public:
    std::uint32_t add(std::string_view utf8);
    // A text typed in; a lone surrogate, having no UTF-8 form, is kept as U+FFFD.
    std::uint32_t add(const QString &text);
    std::string_view utf8(std::uint32_t index) const;
    QString text(std::uint32_t index) const;
    size_t size() const { return m_index.size(); }

private:
    static constexpr unsigned kOffsetBits = 20;
    static constexpr size_t kBlockSize = size_t(1) << kOffsetBits;
    static constexpr size_t kMaxBlocks = size_t(1) << (32 - kOffsetBits);
    char *room(size_t bytes, std::uint32_t &location);

    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_used = kBlockSize;         // bytes taken in the last shared block
    size_t m_shared = kMaxBlocks;       // index of the block being filled
    std::vector<std::uint32_t> m_index; // per text: block << kOffsetBits | offset
};

// A name defined in the workbook: for the whole workbook (sheet -1) or one
// sheet, standing for a formula as the file stores it.
struct DefinedName {
    QString name;
    int sheet = -1;
    QString formula;
};

struct Workbook {
    std::vector<Sheet> sheets;
    int activeSheet = -1; // none
    bool date1904 = false;
    // The file asks for every formula to be calculated when it is opened.
    bool fullCalcOnLoad = false;
    std::vector<DefinedName> names;
    StringPool strings;
    // The runs of the texts formatted in parts, by their index in `strings`.
    // Typing into a cell gives it a new text, without runs.
    RichTexts richTexts;

    // The looks: cell formats (a cell's style indexes them) and the tables
    // they index. Entry 0 of each is the default; the tables are never empty.
    std::vector<CellStyle> styles{CellStyle{}};
    std::vector<FontStyle> fonts{FontStyle{}};
    std::vector<FillStyle> fills{FillStyle{}};
    std::vector<BorderStyle> borders{BorderStyle{}};
    // The looks conditional formats give (their rules' dxf indexes).
    std::vector<DifferentialFormat> differentialFormats;
    std::uint16_t normalFont = 0; // the font of the Normal style, which sets the column width unit

    std::uint32_t addString(const QString &text) { return strings.add(text); }
    // The index of a number-format code, added when new.
    std::uint16_t addFormat(const QString &code);
    // The index of a cell format with number-format code `code` and default looks.
    std::uint16_t addStyle(const QString &code);
    // The index of a cell format like `style` in all but its number-format
    // code, which is `code`: `style` itself when it has that code already.
    std::uint16_t styleWithFormat(std::uint16_t style, const QString &code);
    QString text(const Cell &cell) const { return strings.text(cell.text); }
    const CellStyle &style(const Cell &cell) const { return styles[cell.style]; }
    const QString &format(const Cell &cell) const { return m_formats[style(cell).numberFormat]; }
    FormatClass formatClass(const Cell &cell) const { return m_classes[style(cell).numberFormat]; }

    // One empty active sheet named "Sheet1", as the view starts.
    static Workbook initial();

private:
    // The number-format codes (0: "General"), and the class of each, worked out once.
    std::vector<QString> m_formats{QStringLiteral("General")};
    std::vector<FormatClass> m_classes{FormatClass::Other};
    QHash<QString, std::uint16_t> m_formatIndex{{QStringLiteral("General"), 0}}; // code to index
};

} // namespace wifv
