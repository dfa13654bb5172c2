/*
 * Reads the invoice from the active sheet's displayed texts, each built by cellText under the
 * given regional settings. The checks run in a fixed order, and the first one that fails throws
 * its Error message. oracleJson then writes the result with a fixed member order and no
 * whitespace, each value escaped by oracleJsonString. ActiveSheet hides the sheet lookup: a
 * missing active sheet yields empty texts and an end of 1.
 */
#include "invoiceoracle.h"

#include "celltext.h"
#include "errors.h"

#include <cstdint>

namespace wifv::test {

namespace {

// The text of a cell of the active sheet by its name's row (1-based) and
// column letter.
class ActiveSheet {
public:
    ActiveSheet(const Workbook &book, const RegionalSettings &regional) : m_book(book), m_regional(regional)
    {
        // A negative or out-of-range active index leaves m_sheet null, so every text is empty and
        // the A8 check fails.
        if (book.activeSheet >= 0 && size_t(book.activeSheet) < book.sheets.size())
            m_sheet = &book.sheets[size_t(book.activeSheet)];
    }
    QString text(char column, int row) const
    {
        if (!m_sheet)
            return {};
        // Turns the 1-based row and the column letter into zero-based indices: ('B', 22) reads row
        // 21, column 1. Only single letters are handled.
        return cellText(m_book, m_sheet->cell(std::uint32_t(row - 1), std::uint32_t(column - 'A')), m_regional);
    }
    // The rows that hold a cell end before this one (1-based).
    int end() const { return m_sheet ? int(m_sheet->rowCount()) + 1 : 1; }

private:
    const Workbook &m_book;
    const RegionalSettings &m_regional;
    const Sheet *m_sheet = nullptr;
};

// Every "VKN: " dropped, letters in any case, scanning once left to right.
QString withoutPrefix(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        // Compared in upper case: "vkn: 123VKN: 4" gives "1234". Spaces outside the prefix are
        // kept.
        if (text.mid(i, 5).toUpper() == QLatin1StringView("VKN: ")) {
            i += 5;
        } else {
            out.append(text[i]);
            ++i;
        }
    }
    return out;
}

} // namespace

Invoice oracleInvoice(const Workbook &book, const RegionalSettings &regional)
{
    const ActiveSheet sheet(book, regional);
    Invoice invoice;
    invoice.cuiVintra = withoutPrefix(sheet.text('A', 8));
    // Exact comparison, so any leftover space or text around the code fails the check.
    if (invoice.cuiVintra != QLatin1StringView("4417209583"))
        throw Error(QStringLiteral("factura nu contine codul fiscal \"Vintra\"=4417209583"));
    invoice.cuiEu = withoutPrefix(sheet.text('A', 17));
    if (!sheet.text('A', 25).contains(QLatin1StringView("Reservation ")))
        throw Error(QStringLiteral("Fiserul nu contine \"Reservation №\" in coloana A randul 25"));
    invoice.nrFact = sheet.text('B', 22);
    invoice.dataFact = sheet.text('B', 23);
    // Both texts are read before either is checked, and an empty number is reported before an
    // empty date.
    if (invoice.nrFact.isEmpty())
        throw Error(QStringLiteral("Numarul facturii nu este completat."));
    if (invoice.dataFact.isEmpty())
        throw Error(QStringLiteral("Data facturii nu este completata."));
    // Finds the first row from 26 whose A text contains the marker. If the marker is in row 26,
    // there are no lines.
    int marker = 26;
    while (marker < sheet.end() && !sheet.text('A', marker).contains(QLatin1StringView("Grand TOTAL")))
        ++marker;
    if (marker >= sheet.end())
        throw Error(QStringLiteral("Fisierul nu contine randul \"Grand TOTAL\" in coloana A"));
    for (int row = 26; row < marker; ++row)
        invoice.poz.push_back({sheet.text('A', row), sheet.text('B', row), sheet.text('C', row), sheet.text('D', row),
                               sheet.text('E', row)});
    return invoice;
}

QString oracleJsonString(const QString &text)
{
    QString out(u'"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'"': out += QLatin1StringView("\\\""); continue;
        case u'\\': out += QLatin1StringView("\\\\"); continue;
        case u'/': out += QLatin1StringView("\\/"); continue;
        case u'\b': out += QLatin1StringView("\\b"); continue;
        case u'\t': out += QLatin1StringView("\\t"); continue;
        case u'\n': out += QLatin1StringView("\\n"); continue;
        case u'\f': out += QLatin1StringView("\\f"); continue;
        case u'\r': out += QLatin1StringView("\\r"); continue;
        default: break;
        }
        if (c.unicode() < 0x20) {
            const char *hex = "0123456789ABCDEF";
            out += QLatin1StringView("\\u00") + QChar(hex[c.unicode() >> 4]) + QChar(hex[c.unicode() & 15]);
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else {
            out += c.isSurrogate() ? QChar(0xFFFD) : c;
        }
    }
    return out + u'"';
}

QString oracleJson(const Invoice &invoice)
{
    // Builds "key":"value" with no spaces.
    auto member = [](const char *key, const QString &value) {
        return u'"' + QLatin1StringView(key) + QLatin1StringView("\":") + oracleJsonString(value);
    };
    QStringList lines;
    for (const InvoiceLine &l : invoice.poz)
        lines << u'{' +
                     QStringList{member("com_int", l.com_int), member("client", l.client), member("tour", l.tour),
                                 member("data_sf_tour", l.data_sf_tour), member("pret", l.pret)}
                         .join(u',') +
                     u'}';
    // Members in the order cuiVintra, cuiEu, dataFact, nrFact, poz. With no lines, poz is written
    // as [].
    return u'{' +
           QStringList{member("cuiVintra", invoice.cuiVintra), member("cuiEu", invoice.cuiEu),
                       member("dataFact", invoice.dataFact), member("nrFact", invoice.nrFact),
                       QLatin1StringView("\"poz\":[") + lines.join(u',') + u']'}
               .join(u',') +
           u'}';
}

} // namespace wifv::test
