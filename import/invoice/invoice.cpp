#include "invoice.h"

#include "celltext.h"
#include "errors.h"
#include "unicodetext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace wifv {

namespace {

const QString kSupplierCode = QStringLiteral("4417209583");
constexpr int kFirstLineRow = 26;

enum Column { A, B, C, D, E };

class SheetText {
public:
    SheetText(const Workbook &book, const RegionalSettings &regional) : m_book(book), m_regional(regional)
    {
        if (book.activeSheet >= 0 && size_t(book.activeSheet) < book.sheets.size())
            m_sheet = &book.sheets[size_t(book.activeSheet)];
    }
    // The text of a cell by its 1-based row and its column (0 = A), in the
    // order of Sheet::cell.
    QString at(int row, Column column) const
    {
        if (!m_sheet)
            return {};
        return cellText(m_book, m_sheet->cell(std::uint32_t(row - 1), std::uint32_t(column)), m_regional);
    }
    // The text of a cell of a row found before, by its column.
    QString at(const Sheet::Row &row, Column column) const
    {
        return cellText(m_book, row.cell(std::uint32_t(column)), m_regional);
    }
    // The rows from a 1-based row on, read top to bottom.
    Sheet::RowCursor rows(int from) const { return m_sheet->rows(std::uint32_t(from - 1)); }
    static Sheet::Row row(Sheet::RowCursor &rows, int row) { return rows.at(std::uint32_t(row - 1)); }
    // One past the last row (1-based) that holds a cell.
    int endRow() const { return m_sheet ? int(m_sheet->rowCount()) + 1 : 1; }

private:
    const Workbook &m_book;
    const RegionalSettings &m_regional;
    const Sheet *m_sheet = nullptr;
};

// --- JSON text as UTF-8 -----------------------------------------------------------

constexpr char kHex[] = "0123456789ABCDEF";

// The escape's letter for the characters with a short escape, 'u' for the
// other control characters, 0 for the ASCII characters that stand as
// themselves. The document has no whitespace, so raw control characters
// would make it invalid JSON; '/' is escaped as the readers of the document
// have always received it.
constexpr std::array<char, 128> kAsciiEscapes = [] {
    std::array<char, 128> table{};
    for (int c = 0; c < 0x20; ++c)
        table[size_t(c)] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    table['/'] = '/';
    return table;
}();

char *writeAsciiEscape(char *out, unsigned char c)
{
    const char e = kAsciiEscapes[c];
    *out++ = '\\';
    if (e != 'u') {
        *out++ = e;
        return out;
    }
    for (char x : {'u', '0', '0', kHex[c >> 4], kHex[c & 15]})
        *out++ = x;
    return out;
}

// The length of the well-formed UTF-8 sequence of a non-ASCII character at
// `p`, or 0 when the bytes there are not one (overlong forms, surrogates,
// past U+10FFFF, cut short).
int sequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char b = p[0];
    auto continuation = [&](int k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return end - p > k && p[k] >= lo && p[k] <= hi;
    };
    if (b >= 0xC2 && b <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        return continuation(1, lo, hi) && continuation(2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, lo, hi) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

// The units a JSON string may take at most, quotes included: an escaped
// control character takes 6 bytes for one byte or one UTF-16 unit.
qsizetype jsonRoom(qsizetype units)
{
    return 2 + 6 * units;
}

// Writes UTF-8 text as a JSON string at `out`; returns where it ends, or
// nullptr when the text is not well-formed UTF-8 (then nothing is meant to
// be kept). Runs of characters that stand as themselves are copied whole.
char *writeJsonUtf8(char *out, std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *const end = p + text.size();
    const unsigned char *plain = p;
    *out++ = '"';
    while (p < end) {
        const unsigned char c = *p;
        if (c >= 0x80) {
            const int n = sequenceLength(p, end);
            if (n == 0)
                return nullptr;
            p += n;
            continue;
        }
        if (!kAsciiEscapes[c]) {
            ++p;
            continue;
        }
        std::memcpy(out, plain, size_t(p - plain));
        out = writeAsciiEscape(out + (p - plain), c);
        plain = ++p;
    }
    std::memcpy(out, plain, size_t(p - plain));
    out += p - plain;
    *out++ = '"';
    return out;
}

char *writeUtf8(char *out, char32_t c)
{
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | c >> 6);
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | c >> 12);
        *out++ = char(0x80 | (c >> 6 & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | c >> 18);
        *out++ = char(0x80 | (c >> 12 & 0x3F));
        *out++ = char(0x80 | (c >> 6 & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

// Writes UTF-16 text as a JSON string in UTF-8 at `out`; returns where it
// ends. A lone surrogate, having no UTF-8 form, is written as U+FFFD.
char *writeJsonUtf16(char *out, const char16_t *p, qsizetype n)
{
    *out++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            if (kAsciiEscapes[c])
                out = writeAsciiEscape(out, static_cast<unsigned char>(c));
            else
                *out++ = char(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            out = writeUtf8(out, QChar::surrogateToUcs4(c, p[i + 1]));
            ++i;
        } else {
            out = writeUtf8(out, QChar::isSurrogate(c) ? char32_t(0xFFFD) : char32_t(c));
        }
    }
    *out++ = '"';
    return out;
}

// The document's text, grown in place: room() makes sure of the bytes the
// next piece may take, which is then written at the returned pointer and
// committed with advance().
class JsonWriter {
public:
    JsonWriter()
    {
        m_buffer.resize(kStartBytes);
        m_at = m_buffer.data();
        m_end = m_at + m_buffer.size();
    }
    char *room(qsizetype bytes)
    {
        if (m_end - m_at < bytes)
            grow(bytes);
        return m_at;
    }
    void advance(char *to) { m_at = to; }
    qsizetype size() const { return m_at - m_buffer.constData(); }
    // Makes room for `total` bytes in all, when more than there is.
    void reserve(qsizetype total)
    {
        if (total > m_end - m_buffer.constData())
            grow(total - size());
    }
    void raw(std::string_view text)
    {
        char *at = room(qsizetype(text.size()));
        std::memcpy(at, text.data(), text.size());
        m_at = at + text.size();
    }
    void string(const QString &text)
    {
        const auto *units = reinterpret_cast<const char16_t *>(text.constData());
        m_at = writeJsonUtf16(room(jsonRoom(text.size())), units, text.size());
    }
    void string(std::string_view utf8)
    {
        char *written = writeJsonUtf8(room(jsonRoom(qsizetype(utf8.size()))), utf8);
        // Bytes that are not UTF-8 are read as the cell texts read them.
        if (!written)
            return string(textFromUtf8(utf8.data(), qsizetype(utf8.size())));
        m_at = written;
    }
    QByteArray take()
    {
        m_buffer.resize(size());
        // The estimate may have left much unused: hand it back.
        if (m_buffer.capacity() - m_buffer.size() > m_buffer.size() / 16)
            m_buffer.squeeze();
        m_at = m_end = nullptr;
        return std::move(m_buffer);
    }

private:
    void grow(qsizetype bytes)
    {
        const qsizetype used = size();
        const qsizetype capacity = m_end - m_buffer.constData();
        // Growing by half again keeps the copies few; a large buffer grows
        // by remapping its pages, without a copy.
        m_buffer.resize(std::max(used + bytes, capacity + capacity / 2));
        m_at = m_buffer.data() + used;
        m_end = m_buffer.data() + m_buffer.size();
    }

    static constexpr qsizetype kStartBytes = 4096;
    QByteArray m_buffer;
    char *m_at = nullptr;
    char *m_end = nullptr;
};

bool isValidUtf8(std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *const end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = sequenceLength(p, end);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

} // namespace

QString removeFiscalPrefix(const QString &text)
{
    static const QString prefix = QStringLiteral("VKN: ");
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

// The header values and the row of the "Grand TOTAL" marker, found with the
// reading checks in their order.
struct Layout {
    QString cuiVintra, cuiEu, dataFact, nrFact;
    int marker = kFirstLineRow;
};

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
    const int end = sheet.endRow();
    if (end <= kFirstLineRow)
        return std::nullopt;
    Sheet::RowCursor rows = sheet.rows(kFirstLineRow);
    for (int row = kFirstLineRow; row < end; ++row)
        if (cellContains(book, SheetText::row(rows, row).cell(A), regional, "Grand TOTAL"))
            return row;
    return std::nullopt;
}

namespace {

Layout readLayout(const SheetText &sheet, const Workbook &book, const RegionalSettings &regional)
{
    Layout layout;
    layout.cuiVintra = removeFiscalPrefix(sheet.at(8, A));
    if (layout.cuiVintra != kSupplierCode)
        throw Error(QStringLiteral("factura nu contine codul fiscal \"Vintra\"=4417209583"));
    layout.cuiEu = removeFiscalPrefix(sheet.at(17, A));
    if (!sheet.at(25, A).contains(QStringLiteral("Reservation ")))
        throw Error(QStringLiteral("Fiserul nu contine \"Reservation №\" in coloana A randul 25"));
    layout.nrFact = sheet.at(22, B);
    layout.dataFact = sheet.at(23, B);
    if (layout.nrFact.isEmpty())
        throw Error(QStringLiteral("Numarul facturii nu este completat."));
    if (layout.dataFact.isEmpty())
        throw Error(QStringLiteral("Data facturii nu este completata."));

    // The marker row is found first, so a sheet without one is refused
    // before any line is collected.
    const auto marker = grandTotalRow(book, regional);
    if (!marker)
        throw Error(QStringLiteral("Fisierul nu contine randul \"Grand TOTAL\" in coloana A"));
    layout.marker = *marker;
    return layout;
}

} // namespace

Invoice readInvoice(const Workbook &book, const RegionalSettings &regional)
{
    const SheetText sheet(book, regional);
    Layout layout = readLayout(sheet, book, regional);
    Invoice invoice{
        std::move(layout.cuiVintra), std::move(layout.cuiEu), std::move(layout.dataFact), std::move(layout.nrFact), {}};
    invoice.poz.reserve(size_t(layout.marker - kFirstLineRow));
    Sheet::RowCursor rows = sheet.rows(kFirstLineRow);
    for (int row = kFirstLineRow; row < layout.marker; ++row) {
        const Sheet::Row cells = SheetText::row(rows, row);
        invoice.poz.push_back(
            {sheet.at(cells, A), sheet.at(cells, B), sheet.at(cells, C), sheet.at(cells, D), sheet.at(cells, E)});
    }
    return invoice;
}

namespace {

constexpr std::string_view kHeaderKeys[] = {"{\"cuiVintra\":", ",\"cuiEu\":", ",\"dataFact\":", ",\"nrFact\":"};
constexpr std::string_view kLineKeys[] = {
    "{\"com_int\":", ",\"client\":", ",\"tour\":", ",\"data_sf_tour\":", ",\"pret\":"};
constexpr std::string_view kPozKey = ",\"poz\":[", kDocumentEnd = "]}";

// The four header members, in their order.
void writeHeader(JsonWriter &out, const std::array<const QString *, 4> &values)
{
    for (size_t k = 0; k < values.size(); ++k) {
        out.raw(kHeaderKeys[k]);
        out.string(*values[k]);
    }
}

// The JSON strings of date and time cells, kept by serial number: the lines
// of an invoice repeat their dates (a few hundred at most in a year's
// tours), and working one out takes a pattern's rendering into a QString.
class DateTexts {
public:
    DateTexts(const Workbook &book, const RegionalSettings &regional)
        : m_book(book), m_regional(regional), m_entries(size_t(1) << kIndexBits)
    {}

    std::string_view json(double serial, bool timeOnly)
    {
        const auto bits = std::bit_cast<std::uint64_t>(serial);
        Entry &e = m_entries[size_t((bits * 0x9E3779B97F4A7C15u) >> (64 - kIndexBits)) ^ (timeOnly ? 1 : 0)];
        if (!e.used || e.bits != bits || e.timeOnly != timeOnly) {
            const QString text =
                timeOnly ? timeText(serial, m_regional) : dateText(serial, m_book.date1904, m_regional);
            e.json.resize(size_t(jsonRoom(text.size())));
            const char *end =
                writeJsonUtf16(e.json.data(), reinterpret_cast<const char16_t *>(text.constData()), text.size());
            e.json.resize(size_t(end - e.json.data()));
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
    const Workbook &m_book;
    const RegionalSettings &m_regional;
    std::vector<Entry> m_entries;
};

// Writes cells as JSON strings of their texts, by the rules of cellText.
class CellWriter {
public:
    CellWriter(JsonWriter &out, const Workbook &book, const RegionalSettings &regional)
        : m_out(out), m_book(book), m_regional(regional), m_dates(book, regional)
    {}

    void write(const std::optional<Cell> &cell)
    {
        if (!cell)
            return m_out.raw("\"\"");
        switch (cell->kind) {
        case CellKind::Empty: return m_out.raw("\"\"");
        case CellKind::Text:
        case CellKind::Error: return m_out.string(m_book.strings.utf8(cell->text));
        case CellKind::Logical: return logical(cell->number);
        case CellKind::Number:
            switch (m_book.formatClass(*cell)) {
            case FormatClass::TimeOnly: return m_out.raw(m_dates.json(cell->number, true));
            case FormatClass::DateTime:
                if (cell->number >= 0 && cell->number <= kLastDate)
                    return m_out.raw(m_dates.json(cell->number, false));
                break;
            case FormatClass::Other: break;
            }
            return number(cell->number);
        case CellKind::Formula:
            switch (cell->result) {
            case ResultKind::None: return m_out.raw("\"0\"");
            case ResultKind::Text:
            case ResultKind::Error: return m_out.string(m_book.strings.utf8(cell->text));
            case ResultKind::Logical: return logical(cell->number);
            case ResultKind::Number: return number(cell->number);
            }
        }
        m_out.raw("\"\"");
    }

private:
    void logical(double value) { m_out.raw(value != 0 ? "\"TRUE\"" : "\"FALSE\""); }
    void number(double value)
    {
        char16_t chars[kNumberCharsMax];
        const int n = numberChars(value, m_regional.decimalSeparator, chars);
        m_out.advance(writeJsonUtf16(m_out.room(jsonRoom(n)), chars, n));
    }

    JsonWriter &m_out;
    const Workbook &m_book;
    const RegionalSettings &m_regional;
    DateTexts m_dates;
};

} // namespace

QByteArray invoiceDocument(const Workbook &book, const RegionalSettings &regional)
{
    const SheetText sheet(book, regional);
    const Layout layout = readLayout(sheet, book, regional);
    JsonWriter out;
    writeHeader(out, {&layout.cuiVintra, &layout.cuiEu, &layout.dataFact, &layout.nrFact});
    out.raw(kPozKey);
    // The room for the lines is estimated from the first few, so the text
    // grows at most once or twice, whatever sizes the file declares.
    constexpr int kSampleLines = 256;
    const int lines = layout.marker - kFirstLineRow;
    const qsizetype linesStart = out.size();
    CellWriter cells(out, book, regional);
    Sheet::RowCursor rows = sheet.rows(kFirstLineRow);
    for (int i = 0; i < lines; ++i) {
        if (i == kSampleLines) {
            const qsizetype perLine = (out.size() - linesStart) / i + 1;
            out.reserve(out.size() + (lines - i) * perLine / 16 * 17 + qsizetype(kDocumentEnd.size()));
        }
        if (i > 0)
            out.raw(",");
        const Sheet::Row row = SheetText::row(rows, kFirstLineRow + i);
        for (size_t k = 0; k < std::size(kLineKeys); ++k) {
            out.raw(kLineKeys[k]);
            cells.write(row.cell(std::uint32_t(k)));
        }
        out.raw("}");
    }
    out.raw(kDocumentEnd);
    return out.take();
}

QString invoiceJson(const Invoice &invoice)
{
    JsonWriter out;
    writeHeader(out, {&invoice.cuiVintra, &invoice.cuiEu, &invoice.dataFact, &invoice.nrFact});
    out.raw(kPozKey);
    bool first = true;
    for (const InvoiceLine &l : invoice.poz) {
        if (!first)
            out.raw(",");
        first = false;
        const QString *values[] = {&l.com_int, &l.client, &l.tour, &l.data_sf_tour, &l.pret};
        for (size_t k = 0; k < std::size(values); ++k) {
            out.raw(kLineKeys[k]);
            out.string(*values[k]);
        }
        out.raw("}");
    }
    out.raw(kDocumentEnd);
    return QString::fromUtf8(out.take());
}

void appendJsonString(QString &out, const QString &text)
{
    JsonWriter json;
    json.string(text);
    out += QString::fromUtf8(json.take());
}

} // namespace wifv
