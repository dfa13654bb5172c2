/*
 * Checks how readXlsx fills a sheet's layout from the first view a worksheet holds. written drives
 * workbooks made with libxlsxwriter, through twoSheets and a Build callback. edited swaps the
 * first sheet's view XML for hand-written text, through withViews. Both turn the layout into one
 * line with describe and compare it with the row's expected text. So a mismatch shows as cell
 * names, not numbers.
 */
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QTest>

#include <xlsxwriter.h>

#include <functional>
#include <stdexcept>

using namespace wifv;
using namespace wifv::test;

// What the first view of a sheet was left at: its zoom, the cell at its top
// left, the current cell and the selection, read from what a spreadsheet
// program writes and from damaged values.
class TestXlsxSheetView : public QObject {
    Q_OBJECT
private slots:
    void written_data();
    void written();
    void edited_data();
    void edited();
};

namespace {

using Build = std::function<void(lxw_worksheet *)>;

// Zero-based indices become a cell name in base 26 with no zero digit. Column 0 is A, 25 is Z and
// 26 is AA. For column 27, c = 28 gives 'B', then c = 1 gives 'A', so the name is AB. The row gets
// one added.
QString cellName(std::uint32_t row, std::uint32_t column)
{
    QString letters;
    for (std::uint32_t c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + int((c - 1) % 26)));
    return letters + QString::number(row + 1);
}

// "zoom 50; top B10; active C3; selection C3:D5 F7"
QString describe(const SheetLayout &layout)
{
    QStringList areas;
    for (const CellRange &r : layout.selection) {
        const QString first = cellName(r.firstRow, r.firstColumn), last = cellName(r.lastRow, r.lastColumn);
        // An area of one cell is written as just that cell's name.
        areas << (first == last ? first : first + u':' + last);
    }
    return QStringLiteral("zoom %1; top %2; active %3; selection %4")
        .arg(layout.zoom)
        .arg(cellName(layout.topRow, layout.leftColumn), cellName(layout.activeRow, layout.activeColumn),
             areas.isEmpty() ? QStringLiteral("-") : areas.join(u' '));
}

// A workbook of sheets "One" and "Two", `build` applied to the second, which
// is the active one: the writer writes a selection for the active sheet.
QByteArray twoSheets(const Build &build)
{
    return buildWorkbook([&](lxw_workbook *wb) {
        lxw_worksheet *one = workbook_add_worksheet(wb, "One");
        // Sheet "One" gets a cell but is never given a view, so written() can check that it keeps
        // the defaults.
        worksheet_write_string(one, 0, 0, "x", nullptr);
        lxw_worksheet *two = workbook_add_worksheet(wb, "Two");
        worksheet_write_string(two, 0, 0, "y", nullptr);
        build(two);
        worksheet_activate(two);
    });
}

// The first worksheet's <sheetViews> element replaced by `views`.
QByteArray withViews(const QByteArray &views)
{
    const QByteArray package = buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
        worksheet_write_string(ws, 0, 0, "x", nullptr);
    });
    return derive(package, [&](QMap<QString, QByteArray> &parts) {
        // The part is looked up by the name of the first worksheet. If it were missing, the empty
        // entry would have no views and the throw below would be reached.
        QByteArray &sheet = parts[QStringLiteral("xl/worksheets/sheet1.xml")];
        const qsizetype from = sheet.indexOf("<sheetViews>");
        const qsizetype to = sheet.indexOf("</sheetViews>");
        if (from < 0 || to < 0)
            throw std::runtime_error("the sheet has no views");
        // The length runs through the closing tag: sizeof counts the terminating zero, so the
        // minus one leaves the tag's 13 characters.
        sheet.replace(from, to + qsizetype(sizeof("</sheetViews>") - 1) - from, views);
    });
}

} // namespace

void TestXlsxSheetView::written_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing set") << Build([](lxw_worksheet *) {}) << "zoom 100; top A1; active A1; selection -";
    QTest::newRow("zoom 50") << Build([](lxw_worksheet *ws) { worksheet_set_zoom(ws, 50); })
                             << "zoom 50; top A1; active A1; selection -";
    QTest::newRow("zoom 400") << Build([](lxw_worksheet *ws) { worksheet_set_zoom(ws, 400); })
                              << "zoom 400; top A1; active A1; selection -";
    // worksheet_set_selection takes first row, first column, last row, last column. Row 6 and
    // column 3 give D7.
    QTest::newRow("one cell selected") << Build([](lxw_worksheet *ws) { worksheet_set_selection(ws, 6, 3, 6, 3); })
                                       << "zoom 100; top A1; active D7; selection D7";
    // The first cell given stays the active one, G7. The area is ordered from its top left, D4:G7.
    QTest::newRow("area selected from its far corner")
        << Build([](lxw_worksheet *ws) { worksheet_set_selection(ws, 6, 6, 3, 3); })
        << "zoom 100; top A1; active G7; selection D4:G7";
    // Two rows frozen, with row 40 at the top of the lower pane, gives top A41. The selection is
    // that pane's.
    QTest::newRow("frozen rows: the lower pane's selection and top") << Build([](lxw_worksheet *ws) {
        worksheet_freeze_panes_opt(ws, 2, 0, 40, 0, 0);
        worksheet_set_selection(ws, 44, 1, 45, 2);
    }) << "zoom 100; top A41; active B45; selection B45:C46";
    // One row and one column frozen, with the lower right pane starting at row 1 and column 5,
    // gives top F2.
    QTest::newRow("frozen both ways at 75 %") << Build([](lxw_worksheet *ws) {
        worksheet_set_zoom(ws, 75);
        worksheet_freeze_panes_opt(ws, 1, 1, 1, 5, 0);
        worksheet_set_selection(ws, 9, 9, 9, 9);
    }) << "zoom 75; top F2; active J10; selection J10";
}

void TestXlsxSheetView::written()
{
    QFETCH(Build, build);
    QFETCH(QString, expected);
    const Workbook book = readXlsx(twoSheets(build));
    // The active sheet index is zero-based, so 1 is "Two".
    QCOMPARE(book.activeSheet, 1);
    QCOMPARE(describe(book.sheets.at(1).layout), expected);
    // The sheet left alone keeps the defaults.
    QCOMPARE(describe(book.sheets.at(0).layout), QStringLiteral("zoom 100; top A1; active A1; selection -"));
}

void TestXlsxSheetView::edited_data()
{
    QTest::addColumn<QByteArray>("views");
    QTest::addColumn<QString>("expected");
    // The zoom is kept between 10 and 400 and rounded, and any value that is no number gives 100.
    QTest::newRow("zoom below 10 is 10")
        << QByteArray("<sheetViews><sheetView zoomScale=\"5\" workbookViewId=\"0\"/></sheetViews>")
        << "zoom 10; top A1; active A1; selection -";
    QTest::newRow("zoom above 400 is 400")
        << QByteArray("<sheetViews><sheetView zoomScale=\"999\" workbookViewId=\"0\"/></sheetViews>")
        << "zoom 400; top A1; active A1; selection -";
    QTest::newRow("zoom that is no number is 100")
        << QByteArray("<sheetViews><sheetView zoomScale=\"big\" workbookViewId=\"0\"/></sheetViews>")
        << "zoom 100; top A1; active A1; selection -";
    QTest::newRow("fractional zoom is rounded")
        << QByteArray("<sheetViews><sheetView zoomScale=\"89.6\" workbookViewId=\"0\"/></sheetViews>")
        << "zoom 90; top A1; active A1; selection -";
    QTest::newRow("top left cell and absolute references")
        << QByteArray("<sheetViews><sheetView topLeftCell=\"C20\" workbookViewId=\"0\"><selection "
                      "activeCell=\"$D$25\" sqref=\"$D$25:$E$30\"/></sheetView></sheetViews>")
        << "zoom 100; top C20; active D25; selection D25:E30";
    // The sqref splits on spaces into "A1:", "B2", "Q9:ZZZZ9", "C3:A1" and "XFD1048576". The first
    // and third are dropped and C3:A1 is reordered to A1:C3. The bad topLeftCell and activeCell
    // fall back to A1.
    QTest::newRow("malformed references are passed over")
        << QByteArray("<sheetViews><sheetView topLeftCell=\"ZZZZ1\" workbookViewId=\"0\"><selection "
                      "activeCell=\"B0\" sqref=\"A1:  B2 Q9:ZZZZ9 C3:A1 XFD1048576\"/></sheetView></sheetViews>")
        << "zoom 100; top A1; active A1; selection B2 A1:C3 XFD1048576";
    // The selection is the one whose pane matches activePane, not the first or the last written. A
    // frozen pane's topLeftCell gives the top.
    QTest::newRow("the active pane's selection, whatever its order")
        << QByteArray("<sheetViews><sheetView workbookViewId=\"0\"><pane xSplit=\"1\" ySplit=\"1\" "
                      "topLeftCell=\"B2\" activePane=\"bottomRight\" state=\"frozen\"/>"
                      "<selection pane=\"topRight\" activeCell=\"C1\" sqref=\"C1\"/>"
                      "<selection pane=\"bottomRight\" activeCell=\"E5\" sqref=\"E5:F6\"/>"
                      "<selection pane=\"bottomLeft\" activeCell=\"A9\" sqref=\"A9\"/></sheetView></sheetViews>")
        << "zoom 100; top B2; active E5; selection E5:F6";
    // With no frozen state, the sheetView's own topLeftCell, A3, is used instead of the pane's
    // A50.
    QTest::newRow("a split pane's place is not a frozen one")
        << QByteArray("<sheetViews><sheetView topLeftCell=\"A3\" workbookViewId=\"0\"><pane ySplit=\"600\" "
                      "topLeftCell=\"A50\"/><selection activeCell=\"A4\" sqref=\"A4\"/></sheetView></sheetViews>")
        << "zoom 100; top A3; active A4; selection A4";
    QTest::newRow("a selection without areas is of its active cell")
        << QByteArray("<sheetViews><sheetView workbookViewId=\"0\"><selection activeCell=\"C7\"/></sheetView>"
                      "</sheetViews>")
        << "zoom 100; top A1; active C7; selection C7";
    QTest::newRow("only the first view counts")
        << QByteArray("<sheetViews><sheetView zoomScale=\"60\" workbookViewId=\"0\"><selection activeCell=\"B2\" "
                      "sqref=\"B2\"/></sheetView><sheetView zoomScale=\"200\" topLeftCell=\"K9\" "
                      "workbookViewId=\"1\"><selection activeCell=\"H8\" sqref=\"H8\"/></sheetView></sheetViews>")
        << "zoom 60; top A1; active B2; selection B2";
}

void TestXlsxSheetView::edited()
{
    QFETCH(QByteArray, views);
    QFETCH(QString, expected);
    const Workbook book = readXlsx(withViews(views));
    // Only the first sheet's layout is checked, since withViews edits only that sheet.
    QCOMPARE(describe(book.sheets.at(0).layout), expected);
}

QTEST_GUILESS_MAIN(TestXlsxSheetView)
#include "tst_xlsxsheetview.moc"
