// The sheet's sizes in pixels, the format a position shows with, and the
// merged area a cell lies in.
#include "sheetgeometry.h"

#include <QTest>

using namespace wifv;

class TestSheetGeometry : public QObject {
    Q_OBJECT
private slots:
    void columnWidthPixels_data();
    void columnWidthPixels();
    void defaultColumnWidth_data();
    void defaultColumnWidth();
    void rowHeightPixels_data();
    void rowHeightPixels();
    void sizesOfColumnsAndRows();
    void zoomedSizes_data();
    void zoomedSizes();
    void effectiveStyle_data();
    void effectiveStyle();
    void mergeLookup_data();
    void mergeLookup();
};

void TestSheetGeometry::columnWidthPixels_data()
{
    QTest::addColumn<double>("characters");
    QTest::addColumn<int>("mdw");
    QTest::addColumn<int>("pixels");
    // Most expected widths are the product rounded to the nearest pixel (8.43×7 = 59.01 → 59,
    // 9.140625×7 = 63.98 → 64), but 2.5×9 = 22.5 gives 22, not 23.
    QTest::newRow("8.43 at 7") << 8.43 << 7 << 59;
    QTest::newRow("9.140625 at 7") << 9.140625 << 7 << 64;
    QTest::newRow("30 at 7") << 30.0 << 7 << 210;
    QTest::newRow("1 at 7") << 1.0 << 7 << 7;
    QTest::newRow("10 at 8") << 10.0 << 8 << 80;
    QTest::newRow("2.5 at 9") << 2.5 << 9 << 22;
    // A zero or negative width gives no pixels at all.
    QTest::newRow("0") << 0.0 << 7 << 0;
    QTest::newRow("negative") << -3.0 << 7 << 0;
}

void TestSheetGeometry::columnWidthPixels()
{
    QFETCH(double, characters);
    QFETCH(int, mdw);
    QFETCH(int, pixels);
    QCOMPARE(wifv::columnWidthPixels(characters, mdw), pixels);
}

void TestSheetGeometry::defaultColumnWidth_data()
{
    QTest::addColumn<double>("defaultWidth"); // < 0: none
    QTest::addColumn<double>("baseWidth");
    QTest::addColumn<int>("mdw");
    QTest::addColumn<int>("pixels");
    // With no defaultColWidth, the width comes from the base width, and each expected result is a
    // multiple of 8 above base×mdw: 56 → 64, 64 → 72, 70 → 80 and even 0 → 8.
    QTest::newRow("base 8 at 7") << -1.0 << 8.0 << 7 << 64;
    QTest::newRow("base 8 at 8") << -1.0 << 8.0 << 8 << 72;
    QTest::newRow("base 10 at 7") << -1.0 << 10.0 << 7 << 80;
    QTest::newRow("base 0 at 7") << -1.0 << 0.0 << 7 << 8;
    // A given defaultColWidth converts like any column width (12×7 = 84), and the base width is
    // then ignored, so 20 here has no effect.
    QTest::newRow("defaultColWidth 12") << 12.0 << 8.0 << 7 << 84;
    QTest::newRow("defaultColWidth wins over base") << 9.140625 << 20.0 << 7 << 64;
}

void TestSheetGeometry::defaultColumnWidth()
{
    QFETCH(double, defaultWidth);
    QFETCH(double, baseWidth);
    QFETCH(int, mdw);
    QFETCH(int, pixels);
    SheetLayout layout;
    // Only a non-negative width is stored, which leaves defaultColumnWidth unset for the
    // base-width rows.
    if (defaultWidth >= 0)
        layout.defaultColumnWidth = defaultWidth;
    layout.baseColumnWidth = baseWidth;
    QCOMPARE(defaultColumnWidthPixels(layout, mdw), pixels);
    // Column 5000 has no entry in the layout, so the geometry must give it the same default width.
    QCOMPARE(SheetGeometry(layout, mdw, 96).columnWidth(5000), pixels);
}

void TestSheetGeometry::rowHeightPixels_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    // Heights are points × dpi / 72: 15×96/72 = 20, 40×96/72 = 53.3 → 53, 12.75×96/72 = 17,
    // 15×144/72 = 30.
    QTest::newRow("15 pt at 96") << 15.0 << 96.0 << 20;
    QTest::newRow("40 pt at 96") << 40.0 << 96.0 << 53;
    QTest::newRow("12.75 pt at 96") << 12.75 << 96.0 << 17;
    QTest::newRow("15 pt at 144") << 15.0 << 144.0 << 30;
    QTest::newRow("0 pt") << 0.0 << 96.0 << 0;
}

void TestSheetGeometry::rowHeightPixels()
{
    QFETCH(double, points);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(wifv::rowHeightPixels(points, dpi), pixels);
}

void TestSheetGeometry::sizesOfColumnsAndRows()
{
    SheetLayout layout;
    // A default height of 12 pt is 16 px at 96 dpi.
    layout.defaultRowHeight = 12;
    // Columns 1 to 3 are 20 characters wide (140 px at mdw 7), column 4 is hidden, and column 6
    // sets only format 2.
    layout.columns = {{1, 3, 20.0, false, 0}, {4, 4, std::nullopt, true, 0}, {6, 6, std::nullopt, false, 2}};
    // Row 2 is 30 pt (40 px), row 5 is hidden, and row 7 gives 12 pt, the default, explicitly.
    layout.rows = {{2, 30.0, false, {}}, {5, std::nullopt, true, {}}, {7, 12.0, false, {}}};
    const SheetGeometry g(layout, 7, 96);
    QCOMPARE(g.defaultRowHeight(), 16);
    // Column 0 has no entry and takes the 64 px default that comes from the base width.
    QCOMPARE(g.columnWidth(0), 64);
    QCOMPARE(g.columnWidth(1), 140);
    QCOMPARE(g.columnWidth(3), 140);
    QCOMPARE(g.columnWidth(4), 0);
    QCOMPARE(g.columnWidth(5), 64);
    QCOMPARE(g.columnWidth(6), 64); // a span that only sets a format keeps the default width
    QCOMPARE(g.rowHeight(1), 16);
    QCOMPARE(g.rowHeight(2), 40);
    QCOMPARE(g.rowHeight(5), 0);
    // Row 7's explicit 12 pt equals the default, so it is 16 px and is left out of rowSizes below.
    QCOMPARE(g.rowHeight(7), 16);
    // Only what differs from the default is listed for the view to set.
    QCOMPARE(g.columnSizes().size(), size_t(2));
    QCOMPARE(g.rowSizes().size(), size_t(2));
}

void TestSheetGeometry::zoomedSizes_data()
{
    // Default column, B:D, hidden E, default row, row 3, hidden row 6.
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QList<int>>("sizes");
    // At full zoom these equal the sizes sizesOfColumnsAndRows expects for the same spans and
    // rows.
    QTest::newRow("100 %") << 1.0 << QList<int>{64, 140, 0, 16, 40, 0};
    QTest::newRow("50 %") << 0.5 << QList<int>{32, 70, 0, 8, 20, 0};
    // Each size scales by the zoom: 64×0.75 = 48, 140×0.75 = 105, 16×0.75 = 12, 40×0.75 = 30.
    QTest::newRow("75 %") << 0.75 << QList<int>{48, 105, 0, 12, 30, 0};
    QTest::newRow("400 %") << 4.0 << QList<int>{256, 560, 0, 64, 160, 0};
    // At 1 % every visible size would fall below a pixel (0.64, 1.4, 0.16, 0.4) and is kept at 1,
    // while hidden sizes stay 0.
    QTest::newRow("1 % keeps a pixel") << 0.01 << QList<int>{1, 1, 0, 1, 1, 0};
}

void TestSheetGeometry::zoomedSizes()
{
    QFETCH(double, zoom);
    QFETCH(QList<int>, sizes);
    SheetLayout layout;
    layout.defaultRowHeight = 12;
    layout.columns = {{1, 3, 20.0, false, 0}, {4, 4, std::nullopt, true, 0}};
    layout.rows = {{2, 30.0, false, {}}, {5, std::nullopt, true, {}}};
    // The fourth argument is the zoom factor, with 1.0 meaning unscaled.
    const SheetGeometry g(layout, 7, 96, zoom);
    QCOMPARE(g.zoom(), zoom);
    const QList<int> got{g.columnWidth(0), g.columnWidth(2), g.columnWidth(4),
                         g.rowHeight(0),   g.rowHeight(2),   g.rowHeight(5)};
    QCOMPARE(got, sizes);
    // Zoom changes the sizes but not which columns and rows differ from the default.
    QCOMPARE(g.columnSizes().size(), size_t(2));
    QCOMPARE(g.rowSizes().size(), size_t(2));
}

void TestSheetGeometry::effectiveStyle_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("style");
    // Row 3 has format 7; columns C..E format 5; the stored cell format 9;
    // the sheet's default format is 2.
    QTest::newRow("stored cell") << true << 3 << 3 << 9;
    QTest::newRow("row format over column format") << false << 3 << 3 << 7;
    QTest::newRow("column format") << false << 4 << 2 << 5;
    // Spans are inclusive, so column 4, the span's last, still takes format 5.
    QTest::newRow("last column of the span") << false << 4 << 4 << 5;
    QTest::newRow("past the span") << false << 4 << 5 << 2;
    // Row 6 has an entry with a height but no format, so it falls through to the sheet default.
    QTest::newRow("row without format") << false << 6 << 0 << 2;
}

void TestSheetGeometry::effectiveStyle()
{
    QFETCH(bool, stored);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, style);
    SheetLayout layout;
    layout.columns = {{2, 4, std::nullopt, false, 5}};
    // Row entries hold index, height, hidden and format, and an empty format means the row sets
    // none.
    layout.rows = {{3, std::nullopt, false, std::uint16_t(7)}, {6, 20.0, false, {}}};
    layout.defaultStyle = 2;
    std::optional<Cell> cell;
    if (stored) {
        // Without stored, the cell stays empty, as for a position with nothing in it.
        cell = Cell{};
        cell->style = 9;
    }
    QCOMPARE(int(wifv::effectiveStyle(layout, cell, std::uint32_t(row), std::uint32_t(column))), style);
}

void TestSheetGeometry::mergeLookup_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("firstRow"); // -1: not merged
    QTest::addColumn<int>("firstColumn");
    // Each merge is first row, first column, last row and last column, all inclusive, and the
    // lookup gives the area's top-left corner.
    QTest::newRow("top-left") << 0 << 3 << 0 << 3;
    QTest::newRow("inside") << 0 << 5 << 0 << 3;
    QTest::newRow("past the right edge") << 0 << 6 << -1 << -1;
    // Row 500 lies 498 rows into the area spanning rows 2 to 1000 of column 0, so the lookup must
    // find areas that start far above the asked row.
    QTest::newRow("tall area, far below its start") << 500 << 0 << 2 << 0;
    QTest::newRow("beside the tall area") << 500 << 1 << -1 << -1;
    // Row 40 also lies within the tall area's rows, but column 2 is outside it, so only the later
    // area 40..41 × 2..4 matches.
    QTest::newRow("later area below the tall one") << 40 << 2 << 40 << 2;
    QTest::newRow("below every area") << 2000 << 0 << -1 << -1;
    // Areas of 64 and 65 rows are checked at their last row, which is inside, and at the row
    // below, which is not.
    QTest::newRow("64 rows, last row") << 163 << 5 << 100 << 5;
    QTest::newRow("64 rows, below") << 164 << 5 << -1 << -1;
    QTest::newRow("65 rows, last row") << 264 << 6 << 200 << 6;
    QTest::newRow("65 rows, below") << 265 << 6 << -1 << -1;
    // Row 900 is the last row of the area 899..900 × 7..8, checked while the tall area 2..1000
    // also covers that row.
    QTest::newRow("short area far below a tall one") << 900 << 7 << 899 << 7;
}

void TestSheetGeometry::mergeLookup()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, firstRow);
    QFETCH(int, firstColumn);
    SheetLayout layout;
    // Not in order: the lookup orders them itself.
    layout.merges = {{40, 2, 41, 4},   {0, 3, 0, 5},     {2, 0, 1000, 0}, {10, 1, 11, 1},
                     {100, 5, 163, 5}, {200, 6, 264, 6}, {899, 7, 900, 8}};
    const SheetGeometry g(layout, 7, 96);
    const auto merge = g.mergeAt(std::uint32_t(row), std::uint32_t(column));
    // When no area covers the position the lookup gives an empty optional, which the data marks
    // with a firstRow of -1.
    QCOMPARE(merge.has_value(), firstRow >= 0);
    if (merge) {
        QCOMPARE(int(merge->firstRow), firstRow);
        QCOMPARE(int(merge->firstColumn), firstColumn);
    }
}

QTEST_GUILESS_MAIN(TestSheetGeometry)
#include "tst_sheetgeometry.moc"
