/*
 * Qt Test cases that read an invoice from an xlsx workbook and turn it into a JSON document. Most
 * tests start from the cell map of validInvoice and change one or more cells. invoiceWorkbook
 * writes the map as a package, readXlsx reads it back, readInvoice checks it and collects the
 * lines with fixed regional settings, and invoiceJson prints the result. Failures are compared as
 * the message text that failureOf catches. Other tests call appendJsonString and
 * removeFiscalPrefix directly, write a three-sheet workbook with libxlsxwriter to see which sheet
 * is read, or add bordered empty cells to a written package.
 */
#include "errors.h"
#include "failure.h"
#include "invoice.h"
#include "invoicefixture.h"
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QRegularExpression>
#include <QTest>

#include <xlsxwriter.h>

using namespace wifv;
using namespace wifv::test;

namespace {

// Decimal comma, day.month.year dates and 24-hour times; the expected texts below, such as
// "1234,5" and "28.07.2025 18:00:00", are written in this form.
const RegionalSettings kRegional{u',', QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss")};

// Runs the whole path from cell map to JSON text, and any failure from readInvoice reaches the
// caller, so checks wraps the call in failureOf.
QString documentOf(const InvoiceCells &cells)
{
    return invoiceJson(readInvoice(readXlsx(invoiceWorkbook(cells)), kRegional));
}

} // namespace

class TestInvoice : public QObject {
    Q_OBJECT
private slots:
    void validInvoiceDocument();
    void checks_data();
    void checks();
    void lines_data();
    void lines();
    void lineDates_data();
    void lineDates();
    void thirdSheetActiveIsRead();
    void clearedViewFailsAtTheFiscalCode();
    void exampleDocument();
    void jsonEscapes_data();
    void jsonEscapes();
    void prefixRemoval_data();
    void prefixRemoval();
    void borderedEmptyCells_data();
    void borderedEmptyCells();
};

void TestInvoice::validInvoiceDocument()
{
    // The expected text shows the escaping rules: a slash becomes \/ and a quote becomes \", while
    // letters with diacritics stay raw; the second line's date keeps its time part.
    QCOMPARE(documentOf(validInvoice()),
             QString("{\"cuiVintra\":\"4417209583\",\"cuiEu\":\"RO1234567\",\"dataFact\":\"28.07.2025\","
                     "\"nrFact\":\"VNT-2025-0042\",\"poz\":["
                     "{\"com_int\":\"R-1001\",\"client\":\"Ioana Ștefănescu\",\"tour\":\"Istanbul \\/ Cappadocia\","
                     "\"data_sf_tour\":\"01.08.2025\",\"pret\":\"1234,5\"},"
                     "{\"com_int\":\"R-1002\",\"client\":\"Mihai \\\"Mișu\\\" Pop\",\"tour\":\"Antalya\","
                     "\"data_sf_tour\":\"02.08.2025 14:30:00\",\"pret\":\"99\"}]}"));
}

// Each row changes one cell of the valid invoice. The rows show that the fiscal code is compared
// exactly after the prefix with its blank is removed, so a missing blank or a trailing blank
// fails, while a numeric cell passes. The heading in A25 is found as case-sensitive text inside
// the cell, and a single blank counts as a filled invoice number.
void TestInvoice::checks_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QVariant>("value");   // invalid: the cell is left out
    QTest::addColumn<QString>("expected"); // empty: the invoice reads
    const QString fiscal = QStringLiteral("factura nu contine codul fiscal \"Vintra\"=4417209583");
    const QString heading = QStringLiteral("Fiserul nu contine \"Reservation №\" in coloana A randul 25");
    QTest::newRow("A8 prefix and code") << "A8" << QVariant("VKN: 4417209583") << "";
    QTest::newRow("A8 lower-case prefix") << "A8" << QVariant("vkn: 4417209583") << "";
    QTest::newRow("A8 code alone") << "A8" << QVariant("4417209583") << "";
    QTest::newRow("A8 code as a number") << "A8" << QVariant(4417209583.0) << "";
    QTest::newRow("A8 prefix without blank") << "A8" << QVariant("VKN:4417209583") << fiscal;
    QTest::newRow("A8 trailing blank") << "A8" << QVariant("4417209583 ") << fiscal;
    QTest::newRow("A8 other code") << "A8" << QVariant("VKN: 4417209584") << fiscal;
    QTest::newRow("A8 empty") << "A8" << QVariant() << fiscal;
    QTest::newRow("A25 with more text") << "A25" << QVariant("Nr. Reservation № / data") << "";
    QTest::newRow("A25 capitals") << "A25" << QVariant("RESERVATION №") << heading;
    QTest::newRow("A25 without the blank") << "A25" << QVariant("Reservation№") << heading;
    QTest::newRow("B22 one blank") << "B22" << QVariant(" ") << "";
    QTest::newRow("B22 empty") << "B22" << QVariant() << "Numarul facturii nu este completat.";
    QTest::newRow("B23 empty") << "B23" << QVariant() << "Data facturii nu este completata.";
    // Writing other text over A28 removes the valid invoice's end-of-lines marker, so no row ends
    // the list.
    QTest::newRow("no end marker") << "A28" << QVariant("Total")
                                   << "Fisierul nu contine randul \"Grand TOTAL\" in coloana A";
}

void TestInvoice::checks()
{
    QFETCH(QString, cell);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    InvoiceCells cells = validInvoice();
    if (value.isValid())
        cells[cell] = value;
    else
        cells.remove(cell);
    // An empty expected text means the read must succeed without a failure.
    QCOMPARE(failureOf([&] { documentOf(cells); }), expected);
}

// In the valid invoice the lines sit in rows 26 and 27. The marker is matched case-sensitively and
// may carry more text after it: "GRAND TOTAL" becomes a line's reservation field, while "Grand
// TOTAL EUR" in A27 leaves one line.
void TestInvoice::lines_data()
{
    QTest::addColumn<InvoiceCells>("cells");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("expectedFragment");
    InvoiceCells emptyList = validInvoice();
    emptyList["A26"] = QStringLiteral("Grand TOTAL");
    QTest::newRow("marker at row 26") << emptyList << 0 << "\"poz\":[]";
    InvoiceCells capitals = validInvoice();
    capitals["A27"] = QStringLiteral("GRAND TOTAL");
    QTest::newRow("capitals do not end the lines") << capitals << 2 << "\"com_int\":\"GRAND TOTAL\"";
    InvoiceCells longer = validInvoice();
    longer["A27"] = QStringLiteral("Grand TOTAL EUR");
    QTest::newRow("marker with more text ends them") << longer << 1 << "\"pret\":\"1234,5\"}]}";
    // A fully empty row between lines does not end the list; it is kept as a line whose fields are
    // all empty.
    InvoiceCells gap = validInvoice();
    for (const char *ref : {"A27", "B27", "C27", "D27", "E27"})
        gap.remove(ref);
    QTest::newRow("empty row between lines")
        << gap << 2 << "{\"com_int\":\"\",\"client\":\"\",\"tour\":\"\",\"data_sf_tour\":\"\",\"pret\":\"\"}";
}

void TestInvoice::lines()
{
    QFETCH(InvoiceCells, cells);
    QFETCH(int, lines);
    QFETCH(QString, expectedFragment);
    const Invoice invoice = readInvoice(readXlsx(invoiceWorkbook(cells)), kRegional);
    QCOMPARE(int(invoice.poz.size()), lines);
    // On a mismatch the whole JSON is printed, so the failing fragment can be found in it.
    QVERIFY2(invoiceJson(invoice).contains(expectedFragment), qPrintable(invoiceJson(invoice)));
}

// Serials count days with the time as the fraction, so 45000 is 15.03.2023. 0.999999 of a day is
// 86399.91 s, which shows as 23:59:59 because seconds are cut, not rounded. 0.999999995 of a day
// is 86399.9996 s; to the nearest millisecond this is 86400 s, so the date moves to the next day,
// and a zero time is left out. 43200.6 s shows as 12:00:00. A date-only format still shows a
// nonzero time. A serial below one day with a time format gives only the time. "h:mmm" holds a
// month name, so it counts as a date: 45866.75 is 28.07.2025 at 18:00.
void TestInvoice::lineDates_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("just before midnight") << 45000.999999 << "m/d/yy h:mm"
                                          << "15.03.2023 23:59:59";
    QTest::newRow("rounds to the next midnight") << 45000.999999995 << "m/d/yy h:mm"
                                                 << "16.03.2023";
    QTest::newRow("last millisecond") << 45000 + 86399.999 / 86400 << "m/d/yy h:mm"
                                      << "15.03.2023 23:59:59";
    QTest::newRow("seconds not rounded up") << 45000 + 43200.6 / 86400 << "dd/mm/yyyy"
                                            << "15.03.2023 12:00:00";
    QTest::newRow("time only, last millisecond") << 86399.999 / 86400 << "hh:mm:ss"
                                                 << "23:59:59";
    QTest::newRow("hour and month name") << 45866.75 << "h:mmm"
                                         << "28.07.2025 18:00:00";
}

// A line's date cell as the operator may leave it in the view, read with the
// rest of a written invoice.
void TestInvoice::lineDates()
{
    QFETCH(double, serial);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // The cell replaces the first line's date in a written valid invoice, so both lines are still
    // read and only the date text changes.
    Workbook book = readXlsx(invoiceWorkbook(validInvoice()));
    Cell cell;
    cell.kind = CellKind::Number;
    cell.number = serial;
    cell.style = book.addStyle(format);
    book.sheets[size_t(book.activeSheet)].set(25, 3, cell); // D26
    const Invoice invoice = readInvoice(book, kRegional);
    QCOMPARE(invoice.poz.size(), size_t(2));
    QCOMPARE(invoice.poz[0].data_sf_tour, expected);
}

// The first sheet has no valid fiscal code in A8, so reading it would fail. The third sheet is
// made active and holds only the required cells, with the marker at row 26, so reading it gives an
// invoice with number "N" and no lines.
void TestInvoice::thirdSheetActiveIsRead()
{
    const QByteArray bytes = buildWorkbook([](lxw_workbook *wb) {
        worksheet_write_string(workbook_add_worksheet(wb, "Unu"), 7, 0, "nu", nullptr);
        workbook_add_worksheet(wb, "Doi");
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Trei");
        worksheet_write_string(ws, 7, 0, "4417209583", nullptr);
        worksheet_write_string(ws, 24, 0, "Reservation №", nullptr);
        worksheet_write_string(ws, 21, 1, "N", nullptr);
        worksheet_write_string(ws, 22, 1, "D", nullptr);
        worksheet_write_string(ws, 25, 0, "Grand TOTAL", nullptr);
        worksheet_activate(ws);
    });
    QCOMPARE(readInvoice(readXlsx(bytes), kRegional).nrFact, QString("N"));
}

// Both an empty workbook and the initial one fail with the fiscal code message, so that check
// comes before the others.
void TestInvoice::clearedViewFailsAtTheFiscalCode()
{
    QCOMPARE(failureOf([] { readInvoice(Workbook{}, kRegional); }),
             QString("factura nu contine codul fiscal \"Vintra\"=4417209583"));
    QCOMPARE(failureOf([] { readInvoice(Workbook::initial(), kRegional); }),
             QString("factura nu contine codul fiscal \"Vintra\"=4417209583"));
}

void TestInvoice::exampleDocument()
{
    // The fields are given in declaration order: the two fiscal codes, the date, the number, then
    // the lines with reservation, client, tour, date and price. invoiceJson writes each one in
    // that order and changes only the escaping.
    Invoice invoice{"4417209583", "X", "D", "N", {{"R", "C", "A/B", "T", "12,5"}}};
    QCOMPARE(
        invoiceJson(invoice),
        QString(
            R"({"cuiVintra":"4417209583","cuiEu":"X","dataFact":"D","nrFact":"N","poz":[{"com_int":"R","client":"C","tour":"A\/B","data_sf_tour":"T","pret":"12,5"}]})"));
}

void TestInvoice::jsonEscapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quote, backslash, slash") << "a\"b\\c/d"
                                             << R"("a\"b\\c\/d")";
    QTest::newRow("named controls") << "\b\t\n\f\r"
                                    << R"("\b\t\n\f\r")";
    QTest::newRow("other control") << QString("a") + QChar(1) + "b"
                                   << R"("a\u0001b")";
    QTest::newRow("unit separator") << QString(QChar(0x1F)) << R"("\u001F")";
    QTest::newRow("code 0") << QString("a") + QChar(0) + "b"
                            << R"("a\u0000b")";
    QTest::newRow("diacritics and №") << "ș ă №"
                                      << "\"ș ă №\"";
    QTest::newRow("pair outside the BMP") << "😀"
                                          << "\"😀\"";
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x"
                                    << "\"\uFFFDx\"";
    QTest::newRow("delete stays raw") << "\x7F"
                                      << "\"\x7F\"";
    QTest::newRow("byte order mark and non-characters stay raw")
        << QString(QChar(0xFEFF)) + QChar(0xFFFF) + QChar(0xFFFE)
        << QString(u'"') + QChar(0xFEFF) + QChar(0xFFFF) + QChar(0xFFFE) + u'"';
}

void TestInvoice::jsonEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QString out;
    appendJsonString(out, text);
    QCOMPARE(out, expected);
}

// Every case-insensitive "VKN: " is removed in one left-to-right pass. In "VKVKN: N: 1" the inner
// match is taken out and leaves "VKN: 1", which is not scanned again.
void TestInvoice::prefixRemoval_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("prefix") << "VKN: 1"
                            << "1";
    QTest::newRow("mixed case, twice") << "vKn: VKN: 1"
                                       << "1";
    QTest::newRow("one scan") << "VKVKN: N: 1"
                              << "VKN: 1";
    QTest::newRow("in the middle") << "RO VKN: 1"
                                   << "RO 1";
}

void TestInvoice::prefixRemoval()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(removeFiscalPrefix(text), expected);
}

void TestInvoice::borderedEmptyCells_data()
{
    QTest::addColumn<InvoiceCells>("cells");
    QTest::addColumn<QStringList>("blanks");
    InvoiceCells gap = validInvoice();
    for (const char *ref : {"A27", "B27", "C27", "D27", "E27"})
        gap.remove(ref);
    QTest::newRow("an empty line with borders") << gap << QStringList{"A27", "B27", "C27", "D27", "E27"};
    QTest::newRow("bordered cells past the lines and the marker")
        << validInvoice() << QStringList{"F26", "A40", "E40", "B60"};
    InvoiceCells noNumber = validInvoice();
    noNumber.remove("B22");
    QTest::newRow("a bordered invoice number without a value") << noNumber << QStringList{"B22"};
}

// A cell that holds a bordered format but no value reads as the empty text:
// the document is the one of the same workbook without those cells.
void TestInvoice::borderedEmptyCells()
{
    QFETCH(InvoiceCells, cells);
    QFETCH(QStringList, blanks);
    // withBorderedBlanks adds the listed cells to the package with a border format and no value.
    const QByteArray plain = invoiceWorkbook(cells);
    const QByteArray bordered = withBorderedBlanks(plain, blanks);
    const Workbook book = readXlsx(bordered);
    for (const QString &ref : blanks) {
        // Turns a reference into zero-based indexes, for example "B60" into row 59 and column 1;
        // only one-letter columns are handled.
        const qsizetype digits = ref.indexOf(QRegularExpression(QStringLiteral("\\d")));
        const auto cell =
            book.sheets.at(0).cell(ref.mid(digits).toUInt() - 1, std::uint32_t(ref.at(0).unicode() - u'A'));
        // The cell must exist in the sheet, so the bordered format was read, and it must still be
        // empty.
        QVERIFY2(cell && cell->kind == CellKind::Empty, qPrintable(ref));
    }
    // A failed read is turned into text, so cases that fail, such as the missing invoice number,
    // must fail with the same message in both packages.
    auto document = [](const QByteArray &package) {
        try {
            return invoiceJson(readInvoice(readXlsx(package), kRegional));
        } catch (const std::exception &e) {
            return QStringLiteral("error: ") + exceptionMessage(e);
        }
    };
    QCOMPARE(document(bordered), document(plain));
}

QTEST_APPLESS_MAIN(TestInvoice)
#include "tst_invoice.moc"
