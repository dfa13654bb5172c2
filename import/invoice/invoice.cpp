#include "invoice.h"

#include "celltext.h"
#include "errors.h"
#include "invoicejson.h"
#include "invoicelayout.h"

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wifv {

using namespace invoicelayout;

namespace {

class SheetText {
public:
    SheetText(const Workbook &book, const RegionalSettings &regional) : m_book(book), m_regional(regional)
    {
        if (book.activeSheet >= 0 && size_t(book.activeSheet) < book.sheets.size())
            m_sheet = &book.sheets[size_t(book.activeSheet)];
    }
    // The text of a cell of the layout, in the order of Sheet::cell.
    QString at(Position cell) const
    {
        if (!m_sheet)
            return {};
        return cellText(m_book, m_sheet->cell(cell.row, cell.column), m_regional);
    }
    // The rows from a 0-based row on, read top to bottom.
    Sheet::RowCursor rows(std::uint32_t from) const { return m_sheet->rows(from); }
    // One past the last row (0-based) that holds a cell.
    std::uint32_t endRow() const { return m_sheet ? m_sheet->rowCount() : 0; }

private:
    const Workbook &m_book;
    const RegionalSettings &m_regional;
    const Sheet *m_sheet = nullptr;
};

QString toQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

} // namespace

QString removeFiscalPrefix(const QString &text)
{
    const QString prefix = toQString(kFiscalPrefix);
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (QStringView(text).mid(i, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0) {
            i += prefix.size();
            continue;
        }
        out += text.at(i++);
    }
    return out;
}

namespace {

// Whether a cell's text holds `needle` (ASCII). Texts are searched as the
// pool keeps them, without making a QString of each; a number's text holds
// only digits, signs, 'E' and the separator.
bool cellContains(const Workbook &book, const std::optional<Cell> &cell, const RegionalSettings &regional,
                  std::string_view needle)
{
    if (!cell || cell->kind == CellKind::Empty)
        return false;
    const CellKind kind = valueKind(*cell);
    if (kind == CellKind::Text || kind == CellKind::Error) {
        const std::string_view utf8 = book.strings.utf8(cell->text);
        if (isValidUtf8(utf8))
            return utf8.find(needle) != std::string_view::npos;
    }
    return cellText(book, cell, regional).contains(QLatin1StringView(needle.data(), qsizetype(needle.size())));
}

} // namespace

std::optional<int> grandTotalRow(const Workbook &book, const RegionalSettings &regional)
{
    const SheetText sheet(book, regional);
    // Rows past the last one holding a cell are all empty: the marker
    // cannot come.
    const std::uint32_t end = sheet.endRow();
    if (end <= kFirstLineRow)
        return std::nullopt;
    Sheet::RowCursor rows = sheet.rows(kFirstLineRow);
    for (std::uint32_t row = kFirstLineRow; row < end; ++row)
        if (cellContains(book, rows.at(row).cell(kMarkerColumn), regional, kEndMarker))
            return int(row) + 1;
    return std::nullopt;
}

namespace {

// The header texts and the row of the "Grand TOTAL" marker (0-based),
// found with the reading's checks in their order.
struct Header {
    QString supplierCode, companyCode, number, date;
    std::uint32_t marker = kFirstLineRow;

    // The text of a header cell of the layout.
    const QString &of(Position cell) const
    {
        auto is = [&](Position p) { return p.row == cell.row && p.column == cell.column; };
        if (is(kSupplierCode))
            return supplierCode;
        if (is(kCompanyCode))
            return companyCode;
        return is(kNumber) ? number : date;
    }
};

Header readHeader(const SheetText &sheet, const Workbook &book, const RegionalSettings &regional)
{
    Header header;
    header.supplierCode = removeFiscalPrefix(sheet.at(kSupplierCode));
    if (header.supplierCode != toQString(kSupplierCodeText))
        throw Error(QStringLiteral("factura nu contine codul fiscal \"Vintra\"=4417209583"));
    header.companyCode = removeFiscalPrefix(sheet.at(kCompanyCode));
    if (!sheet.at(kLinesHeading).contains(toQString(kHeadingMarker)))
        throw Error(QStringLiteral("Fiserul nu contine \"Reservation №\" in coloana A randul 25"));
    header.number = sheet.at(kNumber);
    header.date = sheet.at(kDate);
    if (header.number.isEmpty())
        throw Error(QStringLiteral("Numarul facturii nu este completat."));
    if (header.date.isEmpty())
        throw Error(QStringLiteral("Data facturii nu este completata."));

    // The marker row is found first, so a sheet without one is refused
    // before any line is collected.
    const auto marker = grandTotalRow(book, regional);
    if (!marker)
        throw Error(QStringLiteral("Fisierul nu contine randul \"Grand TOTAL\" in coloana A"));
    header.marker = std::uint32_t(*marker - 1);
    return header;
}

// A member's key as written before its value: `"key":`, after `opening`.
std::string memberKey(std::string_view opening, std::string_view key)
{
    std::string text(opening);
    text += '"';
    text += key;
    text += "\":";
    return text;
}

// The JSON strings of date and time cells, kept by serial number: the lines
// of an invoice repeat their dates (a few hundred at most in a year's
// tours), and working one out takes a pattern's rendering into a QString.
class DateTexts {
public:
    explicit DateTexts(const RegionalSettings &regional) : m_regional(regional), m_entries(size_t(1) << kIndexBits) {}

    // The workbook's date system is the same for every cell it is asked for.
    std::string_view json(double serial, bool timeOnly, bool date1904)
    {
        const auto bits = std::bit_cast<std::uint64_t>(serial);
        Entry &e = m_entries[size_t((bits * 0x9E3779B97F4A7C15u) >> (64 - kIndexBits)) ^ (timeOnly ? 1 : 0)];
        if (!e.used || e.bits != bits || e.timeOnly != timeOnly) {
            e.json = jsonString(timeOnly ? timeText(serial, m_regional) : dateText(serial, date1904, m_regional));
            e.bits = bits;
            e.timeOnly = timeOnly;
            e.used = true;
        }
        return e.json;
    }

private:
    struct Entry {
        std::uint64_t bits = 0;
        bool timeOnly = false;
        bool used = false;
        std::string json;
    };
    static constexpr unsigned kIndexBits = 10;
    const RegionalSettings &m_regional;
    std::vector<Entry> m_entries;
};

// Writes the texts of cells as JSON strings, by the cell text rules.
class CellWriter final : public CellTextSink {
public:
    CellWriter(JsonWriter &out, const RegionalSettings &regional) : m_out(out), m_regional(regional), m_dates(regional)
    {}

    void utf8(std::string_view text) override { m_out.string(text); }
    // Words need no escaping: "", "0", "TRUE", "FALSE".
    void word(std::string_view ascii) override
    {
        m_out.raw("\"");
        m_out.raw(ascii);
        m_out.raw("\"");
    }
    void number(double value) override
    {
        char16_t chars[kNumberCharsMax];
        const int n = numberChars(value, m_regional.decimalSeparator, chars);
        m_out.string(QStringView(chars, n));
    }
    void date(double serial, bool date1904) override { m_out.raw(m_dates.json(serial, false, date1904)); }
    void time(double serial) override { m_out.raw(m_dates.json(serial, true, false)); }

private:
    JsonWriter &m_out;
    const RegionalSettings &m_regional;
    DateTexts m_dates;
};

// The header members in their order, the document opened.
void writeHeader(JsonWriter &out, const Header &header)
{
    std::string_view opening = "{";
    for (const HeaderMember &member : kHeaderMembers) {
        out.raw(memberKey(opening, member.key));
        out.string(header.of(member.cell));
        opening = ",";
    }
}

// The lines from the first line row up to the marker row, as the array's
// elements.
void writeLines(JsonWriter &out, const Workbook &book, const SheetText &sheet, const RegionalSettings &regional,
                std::uint32_t marker)
{
    std::string keys[kLineColumns];
    for (std::uint32_t k = 0; k < kLineColumns; ++k)
        keys[k] = memberKey(k == 0 ? "{" : ",", kLineKeys[k]);
    // The room for the lines is estimated from the first few, so the text
    // grows at most once or twice, whatever sizes the file declares.
    constexpr qsizetype kSampleLines = 256, kDocumentEnd = 2;
    const qsizetype lines = qsizetype(marker - kFirstLineRow);
    const qsizetype linesStart = out.size();
    CellWriter cells(out, regional);
    Sheet::RowCursor rows = sheet.rows(kFirstLineRow);
    for (qsizetype i = 0; i < lines; ++i) {
        if (i == kSampleLines) {
            const qsizetype perLine = (out.size() - linesStart) / i + 1;
            out.reserve(out.size() + (lines - i) * perLine / 16 * 17 + kDocumentEnd);
        }
        if (i > 0)
            out.raw(",");
        const Sheet::Row row = rows.at(kFirstLineRow + std::uint32_t(i));
        for (std::uint32_t k = 0; k < kLineColumns; ++k) {
            out.raw(keys[k]);
            writeCellText(book, row.cell(k), cells);
        }
        out.raw("}");
    }
}

} // namespace

QByteArray invoiceDocument(const Workbook &book, const RegionalSettings &regional)
{
    const SheetText sheet(book, regional);
    const Header header = readHeader(sheet, book, regional);
    JsonWriter out;
    writeHeader(out, header);
    out.raw(memberKey(",", kLinesKey));
    out.raw("[");
    writeLines(out, book, sheet, regional, header.marker);
    out.raw("]}");
    return out.take();
}

} // namespace wifv
