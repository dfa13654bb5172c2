// The workbook's storage: texts in the shared blocks of the string pool, and
// cells packed with their positions.
#include "workbook.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace wifv;

class TestWorkbook : public QObject {
    Q_OBJECT
private slots:
    void textsKeepTheirBytes_data();
    void textsKeepTheirBytes();
    void manyTextsAcrossBlocks();
    void cellsKeepTheirValues();
    void orderingAndDuplicates();
    void editsAndExtent();
    void formulasFollowTheirCells();
    void formulasKeptAcrossASheet_data();
    void formulasKeptAcrossASheet();
    void rowLookup();
    void cellsInRows_data();
    void cellsInRows();
    void numberFormatTable();
    void styleWithAnotherFormat_data();
    void styleWithAnotherFormat();
};

void TestWorkbook::textsKeepTheirBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one letter") << QStringLiteral("a");
    // The length header grows a byte at 128 and at 16384 bytes.
    QTest::newRow("127 bytes") << QString(127, u'x');
    QTest::newRow("128 bytes") << QString(128, u'x');
    QTest::newRow("16384 bytes") << QString(16384, u'y');
    // Above 64 KiB a text takes a block of its own; above 1 MiB it is larger
    // than a shared block.
    QTest::newRow("64 KiB + 1") << QString(65537, u'z');
    QTest::newRow("3 MiB") << QString(3 << 20, u'w');
    QTest::newRow("Romanian and beyond") << QStringLiteral("Ștefănescu № \U0001F600");
    QTest::newRow("NUL inside") << QString::fromUtf16(u"a\0b", 3);
    // Not valid UTF-16 on its own: stored as U+FFFD, never as a '?'.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800));
}

void TestWorkbook::textsKeepTheirBytes()
{
    QFETCH(QString, text);
    StringPool pool;
    const std::uint32_t before = pool.add(std::string_view("before"));
    const std::uint32_t index = pool.add(text);
    const std::uint32_t after = pool.add(std::string_view("after"));
    QCOMPARE(before, 0u);
    QCOMPARE(index, 1u);
    QCOMPARE(after, 2u);
    const QString expected = text.size() == 1 && text.at(0).isSurrogate() ? QString(QChar(0xFFFD)) : text;
    QCOMPARE(pool.text(index), expected);
    QCOMPARE(pool.text(before), QString("before"));
    QCOMPARE(pool.text(after), QString("after"));
}

void TestWorkbook::manyTextsAcrossBlocks()
{
    // About 5 MiB of short texts, mixed with large ones, fills several
    // shared blocks; every text must still read back by its index.
    StringPool pool;
    std::vector<std::string> added;
    for (int i = 0; i < 60000; ++i) {
        std::string t = "rand " + std::to_string(i) + std::string(size_t(i % 150), char('a' + i % 26));
        if (i % 5000 == 0)
            t += std::string(200000, '#');
        added.push_back(t);
        QCOMPARE(pool.add(t), std::uint32_t(i));
    }
    QCOMPARE(pool.size(), added.size());
    for (size_t i = 0; i < added.size(); ++i)
        QVERIFY2(pool.utf8(std::uint32_t(i)) == added[i], qPrintable(QString::number(i)));
}

void TestWorkbook::cellsKeepTheirValues()
{
    Sheet sheet;
    auto make = [](CellKind kind, ResultKind result, std::uint16_t style, std::uint32_t text, double number) {
        Cell c;
        c.kind = kind;
        c.result = result;
        c.style = style;
        c.text = text;
        c.number = number;
        return c;
    };
    const double values[] = {0.1, -0.0, 1e308, -5e-324, std::numeric_limits<double>::infinity(), 45866.5};
    std::uint32_t column = 0;
    for (double v : values)
        sheet.append(7, column++, make(CellKind::Number, ResultKind::None, 65535, 0, v));
    sheet.append(7, column++, make(CellKind::Text, ResultKind::None, 3, 4000000000u, 0));
    sheet.append(7, column++, make(CellKind::Formula, ResultKind::Error, 2, 17, 0));
    sheet.append(7, column++, make(CellKind::Formula, ResultKind::Number, 1, 0, -2.5));
    sheet.append(kSheetRows - 1, kSheetColumns - 1, make(CellKind::Logical, ResultKind::None, 0, 0, 1));
    sheet.finish();

    for (std::uint32_t c = 0; c < std::size(values); ++c) {
        const auto cell = sheet.cell(7, c);
        QVERIFY(cell);
        QCOMPARE(cell->kind, CellKind::Number);
        QCOMPARE(cell->style, std::uint16_t(65535));
        QCOMPARE(std::bit_cast<std::uint64_t>(cell->number), std::bit_cast<std::uint64_t>(values[c]));
    }
    const std::uint32_t first = std::uint32_t(std::size(values));
    QCOMPARE(sheet.cell(7, first)->text, 4000000000u);
    QCOMPARE(sheet.cell(7, first)->style, std::uint16_t(3));
    QCOMPARE(sheet.cell(7, first + 1)->result, ResultKind::Error);
    QCOMPARE(sheet.cell(7, first + 1)->text, 17u);
    QCOMPARE(sheet.cell(7, first + 2)->number, -2.5);
    const auto corner = sheet.cell(kSheetRows - 1, kSheetColumns - 1);
    QVERIFY(corner);
    QCOMPARE(corner->kind, CellKind::Logical);
    QCOMPARE(sheet.rowCount(), kSheetRows);
    QCOMPARE(sheet.columnCount(), kSheetColumns);
}

void TestWorkbook::orderingAndDuplicates()
{
    // Cells read out of order are put in order; of a cell given twice, the
    // last one read wins.
    Sheet sheet;
    Cell c;
    c.kind = CellKind::Number;
    for (auto [row, column, value] : {std::tuple{5u, 1u, 1.0},
                                      {0u, 3u, 2.0},
                                      {5u, 0u, 3.0},
                                      {0u, 3u, 4.0},
                                      {2u, 2u, 5.0},
                                      {5u, 1u, 6.0},
                                      {5u, 1u, 7.0}}) {
        c.number = value;
        sheet.append(row, column, c);
    }
    sheet.finish();
    QCOMPARE(sheet.cellCount(), size_t(4));
    QCOMPARE(sheet.cell(0, 3)->number, 4.0);
    QCOMPARE(sheet.cell(2, 2)->number, 5.0);
    QCOMPARE(sheet.cell(5, 0)->number, 3.0);
    QCOMPARE(sheet.cell(5, 1)->number, 7.0);
    QCOMPARE(sheet.rowCount(), 6u);
    QCOMPARE(sheet.columnCount(), 4u);
}

void TestWorkbook::editsAndExtent()
{
    Sheet sheet;
    Cell c;
    c.kind = CellKind::Number;
    sheet.set(3, 9, c);
    sheet.set(1, 2, c);
    c.number = 8;
    sheet.set(3, 9, c);
    QCOMPARE(sheet.cellCount(), size_t(2));
    QCOMPARE(sheet.cell(3, 9)->number, 8.0);
    QCOMPARE(sheet.columnCount(), 10u);
    sheet.remove(3, 9);
    QVERIFY(!sheet.cell(3, 9));
    QCOMPARE(sheet.columnCount(), 3u); // the widest cell gone, the extent shrinks
    QCOMPARE(sheet.rowCount(), 2u);
    sheet.remove(1, 2);
    sheet.remove(1, 2); // nothing there any more
    QCOMPARE(sheet.columnCount(), 0u);
    QCOMPARE(sheet.rowCount(), 0u);
}

void TestWorkbook::formulasFollowTheirCells()
{
    // A formula stays only with a formula cell: read twice, the last wins;
    // a cell read last without a formula, or replaced or removed, loses it.
    Sheet sheet;
    Cell f;
    f.kind = CellKind::Formula;
    Cell n;
    n.kind = CellKind::Number;
    const auto formula = [](std::uint32_t text) { return Formula{text, 0, 0, false, 0, 0}; };
    sheet.append(4, 1, f);
    sheet.formulas.append(4, 1, formula(1));
    sheet.append(0, 0, f);
    sheet.formulas.append(0, 0, formula(2));
    sheet.append(4, 1, f);
    sheet.formulas.append(4, 1, formula(3));
    sheet.append(2, 0, f);
    sheet.formulas.append(2, 0, formula(4));
    sheet.append(2, 0, n); // the same cell again, now a number
    sheet.finish();
    QCOMPARE(sheet.formulas.size(), size_t(2));
    QCOMPARE(sheet.formulas.find(4, 1)->text, 3u);
    QCOMPARE(sheet.formulas.find(0, 0)->text, 2u);
    QVERIFY(!sheet.formulas.find(2, 0));

    sheet.set(4, 1, f); // still a formula cell: its formula stays
    QCOMPARE(sheet.formulas.find(4, 1)->text, 3u);
    sheet.set(4, 1, n);
    QVERIFY(!sheet.formulas.find(4, 1));
    sheet.remove(0, 0);
    QVERIFY(sheet.formulas.empty());
    sheet.set(7, 3, f);
    sheet.formulas.set(7, 3, formula(9));
    QCOMPARE(sheet.formulas.find(7, 3)->text, 9u);
}

void TestWorkbook::formulasKeptAcrossASheet_data()
{
    QTest::addColumn<std::uint32_t>("every");
    QTest::newRow("every cell") << 1u;
    QTest::newRow("every other cell") << 2u;
    QTest::newRow("every seventh cell") << 7u;
    QTest::newRow("a few far apart") << 997u;
    QTest::newRow("the first and the last") << 2999u;
}

// Of formulas given every so many cells of a sheet of 3,000 cells, some of
// them numbers, and for cells never given, only those of formula cells stay.
void TestWorkbook::formulasKeptAcrossASheet()
{
    QFETCH(std::uint32_t, every);
    Sheet sheet;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
    const auto isFormula = [](std::uint32_t n) { return n % 5 != 0; };
    for (std::uint32_t n = 0; n < 3000; ++n) {
        Cell cell;
        cell.kind = isFormula(n) ? CellKind::Formula : CellKind::Number;
        sheet.append(n / 3, n % 3, cell);
    }
    for (std::uint32_t n = 0; n < 3000; n += every) {
        sheet.formulas.append(n / 3, n % 3, Formula{n, n / 3, n % 3, false, n / 3, n % 3});
        if (isFormula(n))
            expected.emplace_back(n / 3, n % 3);
    }
    sheet.formulas.append(0, 7, Formula{}); // no cells there, before and after the last
    sheet.formulas.append(1000, 0, Formula{});
    sheet.finish();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> kept;
    sheet.formulas.forEach([&](std::uint32_t row, std::uint32_t column, const Formula &f) {
        QCOMPARE(f.text, row * 3 + column);
        kept.emplace_back(row, column);
    });
    QCOMPARE(kept, expected);
}

void TestWorkbook::rowLookup()
{
    Sheet sheet;
    Cell c;
    c.kind = CellKind::Number;
    for (std::uint32_t row : {0u, 2u, 3u})
        for (std::uint32_t column : {0u, 4u, 70u}) {
            c.number = row * 100 + column;
            sheet.append(row, column, c);
        }
    sheet.finish();
    QCOMPARE(sheet.row(2).cell(4)->number, 204.0);
    QCOMPARE(sheet.row(3).cell(70)->number, 370.0);
    QVERIFY(!sheet.row(2).cell(5));
    QVERIFY(!sheet.row(1).cell(0)); // an empty row between two full ones
    QVERIFY(!sheet.row(4).cell(0)); // past the last row
    QCOMPARE(sheet.row(0).cell(0)->number, 0.0);

    // Walked top to bottom, every row gives what a lookup of it gives: from
    // a row without cells on, across the gap, a row asked for twice, and
    // past the end.
    for (std::uint32_t first : {0u, 1u, 3u}) {
        Sheet::RowCursor rows = sheet.rows(first);
        for (std::uint32_t row : {first, first, first + 1, first + 2, first + 3, first + 4}) {
            const Sheet::Row walked = rows.at(row);
            for (std::uint32_t column : {0u, 4u, 5u, 70u}) {
                const auto expected = sheet.cell(row, column);
                QCOMPARE(walked.cell(column).has_value(), expected.has_value());
                if (expected)
                    QCOMPARE(walked.cell(column)->number, expected->number);
            }
        }
    }
}

void TestWorkbook::cellsInRows_data()
{
    QTest::addColumn<std::uint32_t>("first");
    QTest::addColumn<std::uint32_t>("last");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the whole sheet") << 0u << kSheetRows - 1 << "0:0 0:4 2:1 5:0 5:3 5:9 1048575:2";
    QTest::newRow("one row") << 5u << 5u << "5:0 5:3 5:9";
    QTest::newRow("from an empty row") << 1u << 2u << "2:1";
    QTest::newRow("rows without cells") << 3u << 4u << "";
    QTest::newRow("up to the last row") << 6u << kSheetRows - 1 << "1048575:2";
    QTest::newRow("past every cell") << 1048570u << 1048574u << "";
    QTest::newRow("the first row") << 0u << 0u << "0:0 0:4";
}

void TestWorkbook::cellsInRows()
{
    QFETCH(std::uint32_t, first);
    QFETCH(std::uint32_t, last);
    QFETCH(QString, expected);
    Sheet sheet;
    Cell c;
    c.kind = CellKind::Number;
    // Appended out of order: the walk follows the order finish() gives.
    for (const auto &[row, column] :
         {std::pair{5u, 9u}, {0u, 4u}, {1048575u, 2u}, {2u, 1u}, {5u, 0u}, {0u, 0u}, {5u, 3u}}) {
        c.number = row * 100 + column;
        sheet.append(row, column, c);
    }
    sheet.finish();
    QStringList visited;
    sheet.forEachCellInRows(first, last, [&](std::uint32_t row, std::uint32_t column, const Cell &cell) {
        QCOMPARE(cell.number, row * 100.0 + column);
        visited << QStringLiteral("%1:%2").arg(row).arg(column);
    });
    QCOMPARE(visited.join(u' '), expected);
}

void TestWorkbook::numberFormatTable()
{
    // Codes get indexes in the order they first come, a repeated code its
    // first index; past what a cell can index, a code reads as "General".
    Workbook book;
    QCOMPARE(book.addFormat(QStringLiteral("General")), std::uint16_t(0));
    for (int i = 1; i <= 0xFFFF; ++i)
        QCOMPARE(book.addFormat(QStringLiteral("0.00\" %1\"").arg(i)), std::uint16_t(i));
    QCOMPARE(book.addFormat(QStringLiteral("0.00\" 70\"")), std::uint16_t(70));
    QCOMPARE(book.addFormat(QStringLiteral("one too many")), std::uint16_t(0));
    Cell cell;
    cell.style = book.addStyle(QStringLiteral("0.00\" 65535\""));
    QCOMPARE(book.format(cell), QStringLiteral("0.00\" 65535\""));
    QCOMPARE(book.style(cell).numberFormat, std::uint16_t(0xFFFF));
}

void TestWorkbook::styleWithAnotherFormat_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("same");   // the style itself comes back
    QTest::addColumn<bool>("reused"); // a style already in the table comes back
    QTest::newRow("its own code") << "0.00" << true << false;
    QTest::newRow("a new code") << "0%" << false << false;
    QTest::newRow("the code of a style with the same looks") << "mm-dd-yy" << false << true;
}

// A cell format like another in all but its number format: its font, fill,
// border and alignment stay; one already in the table is not added again.
void TestWorkbook::styleWithAnotherFormat()
{
    QFETCH(QString, code);
    QFETCH(bool, same);
    QFETCH(bool, reused);
    Workbook book;
    book.fonts.push_back(FontStyle{});
    book.fonts.back().bold = true;
    CellStyle bold;
    bold.font = 1;
    bold.horizontal = HorizontalAlignment::Right;
    bold.numberFormat = book.addFormat(QStringLiteral("0.00"));
    book.styles.push_back(bold);
    CellStyle boldDate = bold;
    boldDate.numberFormat = book.addFormat(QStringLiteral("mm-dd-yy"));
    book.styles.push_back(boldDate);
    const size_t styles = book.styles.size();
    const std::uint16_t style = book.styleWithFormat(1, code);
    QCOMPARE(style == 1, same);
    QCOMPARE(style == 2, reused);
    QCOMPARE(book.styles.size(), styles + (same || reused ? 0 : 1));
    Cell cell;
    cell.style = style;
    QCOMPARE(book.format(cell), code);
    QCOMPARE(book.style(cell).font, std::uint16_t(1));
    QCOMPARE(book.style(cell).horizontal, HorizontalAlignment::Right);
    // Asked again, the same style.
    QCOMPARE(book.styleWithFormat(1, code), style);
}

QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
