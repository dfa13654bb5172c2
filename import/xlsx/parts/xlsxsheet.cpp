#include "xlsxsheet.h"

#include "workbook.h"
#include "xlsxconditional.h"
#include "xlsxformulas.h"
#include "xlsxhyperlinks.h"
#include "xlsxrichtext.h"
#include "xlsxsheetlayout.h"
#include "xlsxstyles.h"
#include "xlsxvalues.h"
#include "xlsxxml.h"

#include <algorithm>
#include <functional>
#include <string>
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
          m_defaultFormat(styles.defaultFormat()),
          m_part(part),
          m_layout(sheet.layout, styles),
          m_runs(styles.palette),
          m_conditional(sheet.conditionalFormats, styles.palette)
    {}

    QString parse(const Package &package)
    {
        XmlParse<SheetReader>(*this).run(package, m_part);
        m_formulas.finish();
        m_sheet.finish();
        m_layout.finish();
        m_links.finish(package, m_part, m_sheet);
        m_conditional.finish();
        m_budget.cellsRead(m_sheet.cellCount());
        return m_drawing;
    }

    // The parse's handlers.
    void text(std::string_view text)
    {
        if (!m_collect) {
            m_conditional.text(text);
            return;
        }
        if (m_collect->size() + text.size() > kLongestText)
            tooLong();
        m_collect->append(text);
    }
    void start(std::string_view name, Attributes a)
    {
        // The names of the elements met once per cell are tried first.
        if (name.size() == 1 && name[0] == 'c') {
            startCell(a);
        } else if ((name.size() == 1 && name[0] == 'v') || (name == "t" && m_inInline && m_phonetic == 0)) {
            m_collect = &m_text; // a value, or a text run of an inline string
            m_text.clear();
        } else if (name == "row") {
            startRow(a);
        } else if (m_conditional.start(name, a)) {
        } else if (name == "f") {
            m_hasFormula = true;
            m_formulas.start(a, m_cellRow, m_cellColumn);
            m_collect = &m_formula;
            m_formula.clear();
        } else if (name == "is") {
            m_hasInline = true;
            m_value.clear();
            m_inInline = true;
            m_runs.begin();
        } else if (name == "rPh") {
            ++m_phonetic;
        } else if (m_inInline) {
            if (m_phonetic == 0)
                m_runs.start(name, a, m_value.size());
        } else if (name == "drawing") {
            const char *id = attribute(a, "id", true);
            m_drawing = QString::fromUtf8(id ? id : "");
        } else if (name == "hyperlink") {
            m_links.start(a);
        } else {
            m_layout.start(name, a);
        }
    }
    void end(std::string_view name)
    {
        if (name.size() == 1 && name[0] == 'v') {
            m_collect = nullptr;
            m_hasValue = true;
            m_value.swap(m_text);
        } else if (name.size() == 1 && name[0] == 'c') {
            storeCell();
        } else if (m_conditional.end(name)) {
        } else if (name == "t" && m_inInline && m_collect) {
            m_collect = nullptr;
            if (m_value.size() + m_text.size() > kLongestText)
                tooLong();
            m_value += m_text;
        } else if (name == "f") {
            m_collect = nullptr;
        } else if (name == "is") {
            m_inInline = false;
        } else if (name == "rPh") {
            --m_phonetic;
        } else if (m_inInline) {
            if (m_phonetic == 0)
                m_runs.end(name, m_value.size());
        } else {
            m_layout.end(name);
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
        m_layout.row(m_row, a);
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
        if (m_hasInline && m_runs.formatted())
            cell.text = addRichText();
        else
            cell.text = addText();
        return true;
    }

    // An inline string with runs: stored on its own, never shared with a
    // plain text of the same characters, which must not take its runs.
    std::uint32_t addRichText()
    {
        const std::vector<TextRun> runs = m_runs.runs(m_value, m_book.richTexts);
        if (runs.empty())
            return addText();
        unescape(m_value);
        const std::uint32_t index = m_book.strings.add(m_value);
        m_book.richTexts.set(index, runs);
        return index;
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

    // A formula cell, with its result if it has one: a text formula with an
    // empty <v/> has the empty text, one with no <v> at all none, like any
    // formula stored without a result, so that it is calculated on opening.
    // Its formula goes into the sheet's table.
    bool formulaResult(Cell &cell)
    {
        cell.kind = CellKind::Formula;
        cell.result = m_hasValue ? value(cell) : ResultKind::None;
        m_formulas.store(m_formula, [this](std::string &text) {
            unescape(text);
            return m_texts.add(text);
        });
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
        if (!valued && cell.style == m_layout.inheritedStyle(m_cellRow, m_cellColumn))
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
    std::uint16_t m_defaultFormat;
    QString m_part;
    SheetLayoutReader m_layout;
    RunReader m_runs; // of the inline string being read
    HyperlinkReader m_links;
    ConditionalReader m_conditional;

    std::uint32_t m_row = 0;
    bool m_rowSeen = false;
    std::uint32_t m_nextColumn = 0;
    std::uint32_t m_cellRow = 0, m_cellColumn = 0;
    ValueType m_type = ValueType::Number;
    std::uint16_t m_style = 0;
    bool m_hasValue = false, m_hasFormula = false, m_hasInline = false, m_inInline = false;
    std::string *m_collect = nullptr; // where the text read goes, if anywhere
    int m_phonetic = 0;
    std::string m_text, m_value, m_formula;
    QString m_drawing; // the relationship id of the sheet's drawing
    FormulaReader m_formulas{m_sheet.formulas};
};

} // namespace

QString readSheet(const Package &package, const QString &part, Workbook &book, Sheet &sheet, const Styles &styles,
                  size_t sharedCount, ReadBudget &budget)
{
    return SheetReader(book, sheet, styles, sharedCount, part, budget).parse(package);
}

} // namespace wifv::xlsx
