#include "invoice.h"
#include "invoicefixture.h"
#include "invoicemarks.h"
#include "invoiceoracle.h"
#include "xlsxreader.h"

#include <QTest>

using namespace wifv;
using namespace wifv::test;

namespace {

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

    QTest::newRow("two lines") << validInvoice() << 28;
    InvoiceCells empty = validInvoice();
    empty["A26"] = QStringLiteral("Grand TOTAL");
    QTest::newRow("marker at row 26") << empty << 26;
    InvoiceCells capitals = validInvoice();
    capitals["A27"] = QStringLiteral("GRAND TOTAL");
    QTest::newRow("capitals do not end the lines") << capitals << 28;
    InvoiceCells longer = validInvoice();
    longer["A27"] = QStringLiteral("Grand TOTAL EUR");
    QTest::newRow("marker with more text") << longer << 27;
    InvoiceCells gap = validInvoice();
    for (const char *ref : {"A27", "B27", "C27", "D27", "E27"})
        gap.remove(ref);
    QTest::newRow("empty row between lines") << gap << 28;
    InvoiceCells above = validInvoice();
    above["A24"] = QStringLiteral("Grand TOTAL");
    QTest::newRow("a marker above the lines does not count") << above << 28;
    InvoiceCells none = validInvoice();
    none["A28"] = QStringLiteral("Total");
    QTest::newRow("no marker") << none << 0;
}

void TestInvoiceMarks::agreesWithReading()
{
    QFETCH(InvoiceCells, cells);
    QFETCH(int, totalRow);
    const Workbook book = readXlsx(invoiceWorkbook(cells));
    const InvoiceMarks marks = InvoiceMarks::find(book, kRegional);
    if (totalRow == 0) {
        QVERIFY(!marks.totalRow());
        QVERIFY_THROWS_EXCEPTION(std::exception, oracleInvoice(book, kRegional));
        QCOMPARE(marks.lineCount(), 0u);
        return;
    }
    QCOMPARE(marks.totalRow(), std::optional<std::uint32_t>(std::uint32_t(totalRow - 1)));
    // The lines marked are the lines Importa collects.
    QCOMPARE(int(marks.lineCount()), int(oracleInvoice(book, kRegional).poz.size()));
}

void TestInvoiceMarks::positions_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("mark");
    const auto row = [](const char *name, const char *ref, Mark mark) {
        QTest::newRow(name) << QString::fromLatin1(ref) << int(mark);
    };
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
    row("A28 marker", "A28", Mark::Total);
    row("E28 marker row", "E28", Mark::Total);
    row("F28 past the marker row's columns", "F28", Mark::None);
    row("A29 below the marker", "A29", Mark::None);
}

void TestInvoiceMarks::positions()
{
    QFETCH(QString, reference);
    QFETCH(int, mark);
    const Workbook book = readXlsx(invoiceWorkbook(validInvoice()));
    const InvoiceMarks marks = InvoiceMarks::find(book, kRegional);
    const auto column = std::uint32_t(reference.at(0).unicode() - u'A');
    const auto row = std::uint32_t(reference.mid(1).toUInt() - 1);
    QCOMPARE(int(marks.at(row, column)), mark);
}

void TestInvoiceMarks::noSheet()
{
    // After Clear there is no sheet: nothing is read, nothing is marked.
    const InvoiceMarks marks = InvoiceMarks::find(Workbook{}, kRegional);
    QCOMPARE(int(marks.at(7, 0)), int(Mark::None));
    QVERIFY(!marks.totalRow());
}

QTEST_GUILESS_MAIN(TestInvoiceMarks)
#include "tst_invoicemarks.moc"
