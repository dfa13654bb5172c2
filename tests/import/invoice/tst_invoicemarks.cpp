/*
 * Checks that InvoiceMarks::find marks sheet cells as Checked, Line, Total or None in a way that
 * agrees with what oracleInvoice reads from the same workbook. agreesWithReading builds fixture
 * workbooks with the total marker moved, hidden or altered, reads them with readXlsx, and compares
 * lineCount, totalRow and the marks against the oracle's line count or its exception. positions
 * probes single cell references on the unchanged fixture. noSheet checks that an empty Workbook
 * gives no marks and no total row.
 */
#include "invoice.h"
#include "invoicefixture.h"
#include "invoicemarks.h"
#include "invoiceoracle.h"
#include "xlsxreader.h"

#include <QTest>

using namespace wifv;
using namespace wifv::test;

namespace {

// The same settings go to both InvoiceMarks::find and oracleInvoice, so the two readings are
// compared under equal conditions.
const RegionalSettings kRegional{u',', QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss")};
using Mark = InvoiceMarks::Mark;

} // namespace

class TestInvoiceMarks : public QObject {
    Q_OBJECT
private slots:
    void agreesWithReading_data();
    void agreesWithReading();
    void positions_data();
    void positions();
    void noSheet();
};

void TestInvoiceMarks::agreesWithReading_data()
{
    QTest::addColumn<InvoiceCells>("cells");
    QTest::addColumn<int>("totalRow"); // 1-based; 0: no marker
    QTest::addColumn<int>("lines");    // the invoice lines above it, from row 26

    // The fixture writes its two lines in rows 26 and 27 and the marker in
    // row 28; each case moves or hides the marker.
    QTest::newRow("two lines") << validInvoice() << 28 << 2;
    // With the marker in A26 it sits where the first line would be, so no row counts as a line.
    InvoiceCells empty = validInvoice();
    empty["A26"] = QStringLiteral("Grand TOTAL");
    QTest::newRow("marker at row 26") << empty << 26 << 0;
    // Matching is case-sensitive: "GRAND TOTAL" in A27 is read as an ordinary line, and the real
    // marker in row 28 still ends two lines.
    InvoiceCells capitals = validInvoice();
    capitals["A27"] = QStringLiteral("GRAND TOTAL");
    QTest::newRow("capitals do not end the lines") << capitals << 28 << 2;
    // Text after "Grand TOTAL" still makes the cell the marker, so row 27 ends the lines and only
    // row 26 remains.
    InvoiceCells longer = validInvoice();
    longer["A27"] = QStringLiteral("Grand TOTAL EUR");
    QTest::newRow("marker with more text") << longer << 27 << 1;
    // Row 27 is left fully empty, yet it is still counted and marked as a line: both find and the
    // oracle report 2 lines up to the marker in row 28.
    InvoiceCells gap = validInvoice();
    for (const char *ref : {"A27", "B27", "C27", "D27", "E27"})
        gap.remove(ref);
    QTest::newRow("empty row between lines") << gap << 28 << 2;
    // The marker search only starts at the line rows, so a copy in row 24 changes nothing.
    InvoiceCells above = validInvoice();
    above["A24"] = QStringLiteral("Grand TOTAL");
    QTest::newRow("a marker above the lines does not count") << above << 28 << 2;
    // "Total" alone is not the marker, so no total row exists and the oracle is expected to throw.
    InvoiceCells none = validInvoice();
    none["A28"] = QStringLiteral("Total");
    QTest::newRow("no marker") << none << 0 << 0;
}

// For each case, the marks are checked against the oracle: the same line count, the marker row
// marked Total, and None on either side of the marked area.
void TestInvoiceMarks::agreesWithReading()
{
    QFETCH(InvoiceCells, cells);
    QFETCH(int, totalRow);
    QFETCH(int, lines);
    const Workbook book = readXlsx(invoiceWorkbook(cells));
    const InvoiceMarks marks = InvoiceMarks::find(book, kRegional);
    // Compared before the branch, so the no-marker case also has to report zero lines.
    QCOMPARE(int(marks.lineCount()), lines);
    if (totalRow == 0) {
        QVERIFY(!marks.totalRow());
        // Agreement here means find reports no total row exactly when the oracle refuses the
        // sheet.
        QVERIFY_THROWS_EXCEPTION(std::exception, oracleInvoice(book, kRegional));
        // 0-based rows 25 to 39 are sheet rows 26 to 40: every row where a line or marker could
        // have been stays unmarked.
        for (std::uint32_t row = 25; row < 40; ++row)
            QCOMPARE(int(marks.at(row, 0)), int(Mark::None));
        return;
    }
    // totalRow is 0-based: sheet row 28 is expected as 27.
    QCOMPARE(marks.totalRow(), std::optional<std::uint32_t>(std::uint32_t(totalRow - 1)));
    // Rows and columns as the sheet stores them, 0-based: the lines from
    // row 26 over columns A to E, then the marker row, then nothing.
    for (int row = 26; row < 26 + lines; ++row) {
        // Columns 0 and 4 are A and E, the first and last line columns.
        QCOMPARE(int(marks.at(std::uint32_t(row - 1), 0)), int(Mark::Line));
        QCOMPARE(int(marks.at(std::uint32_t(row - 1), 4)), int(Mark::Line));
        // Column 5 is F, just past the line columns.
        QCOMPARE(int(marks.at(std::uint32_t(row - 1), 5)), int(Mark::None));
    }
    QCOMPARE(int(marks.at(std::uint32_t(totalRow - 1), 0)), int(Mark::Total));
    // Index totalRow is the 0-based row right after the marker row.
    QCOMPARE(int(marks.at(std::uint32_t(totalRow), 0)), int(Mark::None));
    // The lines marked are the lines Importa collects.
    QCOMPARE(int(oracleInvoice(book, kRegional).poz.size()), lines);
}

// Each case pairs an A1-style reference in the unchanged fixture with the mark expected there.
void TestInvoiceMarks::positions_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("mark");
    // Marks are stored as int so the column type stays plain; positions compares them as int too.
    const auto row = [](const char *name, const char *ref, Mark mark) {
        QTest::newRow(name) << QString::fromLatin1(ref) << int(mark);
    };
    // Only these exact cells holding checked values are Checked; their neighbours below are None.
    row("A8 fiscal code", "A8", Mark::Checked);
    row("A17 company code", "A17", Mark::Checked);
    row("A25 heading", "A25", Mark::Checked);
    row("B22 number", "B22", Mark::Checked);
    row("B23 date", "B23", Mark::Checked);
    row("B8 beside a checked cell", "B8", Mark::None);
    row("A22 beside the number", "A22", Mark::None);
    row("B25 rest of the heading row", "B25", Mark::None);
    row("A26 first line", "A26", Mark::Line);
    row("E27 last column of the last line", "E27", Mark::Line);
    row("F26 past the line columns", "F26", Mark::None);
    // The whole marker row is Total from A through E, and F is not.
    row("A28 marker", "A28", Mark::Total);
    row("E28 marker row", "E28", Mark::Total);
    row("F28 past the marker row's columns", "F28", Mark::None);
    row("A29 below the marker", "A29", Mark::None);
}

// Reads one reference from the data row and checks the mark at that cell.
void TestInvoiceMarks::positions()
{
    QFETCH(QString, reference);
    QFETCH(int, mark);
    const Workbook book = readXlsx(invoiceWorkbook(validInvoice()));
    const InvoiceMarks marks = InvoiceMarks::find(book, kRegional);
    // Only single-letter columns are handled: "E27" gives column 'E' - 'A' = 4.
    const auto column = std::uint32_t(reference.at(0).unicode() - u'A');
    // The digits after the letter are 1-based: "27" gives row 26.
    const auto row = std::uint32_t(reference.mid(1).toUInt() - 1);
    QCOMPARE(int(marks.at(row, column)), mark);
}

void TestInvoiceMarks::noSheet()
{
    // After Clear there is no sheet: nothing is read, nothing is marked.
    const InvoiceMarks marks = InvoiceMarks::find(Workbook{}, kRegional);
    // Row 7, column 0 is A8, which is Checked in the fixture, so None here shows that nothing at
    // all is marked.
    QCOMPARE(int(marks.at(7, 0)), int(Mark::None));
    QVERIFY(!marks.totalRow());
}

QTEST_GUILESS_MAIN(TestInvoiceMarks)
#include "tst_invoicemarks.moc"
