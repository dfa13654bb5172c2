/*
 * Tests the spreadsheet view in two halves. The first half checks pure layout functions: column
 * widths from characters and the maximum digit width, row heights from points and dpi, the style a
 * cell takes from itself, its row or its column, and the merged area that holds a cell. The second
 * half fills a shown TdxSpreadSheet with a workbook, built in memory through Book or written by
 * libxlsxwriter and read back with readXlsx, then grabs the viewport as an image. runLength,
 * holdsColor and inkSpan then measure colours and text ink pixel by pixel. init makes a new
 * 1000x560 window before each test and cleanup destroys it.
 */
#include "sheetgeometry.h"
#include "sheetgrid.h"
#include "spreadsheetview.h"
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include <memory>
#include <xlsxwriter.h>

using namespace wifv;

namespace {

// Fills that are easy to tell apart, so a pixel search finds one cell's colour without mistaking
// it for another; kGridGrey is the colour the grid lines are expected to have.
constexpr Argb kRed = 0xFFE00000, kGreen = 0xFF00B050, kBlue = 0xFF0070C0, kYellow = 0xFFFFD000, kMagenta = 0xFFC000C0,
               kCyan = 0xFF00C0C0, kGridGrey = 0xFFD4D4D4;

// A workbook of one sheet, built in code, with helpers to add looks.
struct Book {
    Workbook book;
    // Starts with one sheet, made active, so the helpers below always have sheets[0] to write to.
    Book()
    {
        book.sheets.emplace_back();
        book.sheets[0].name = QStringLiteral("Foaie");
        book.activeSheet = 0;
    }
    Sheet &sheet() { return book.sheets[0]; }
    // Appends a style and returns its index, the number a cell stores in its style field.
    std::uint16_t style(CellStyle style)
    {
        book.styles.push_back(style);
        return std::uint16_t(book.styles.size() - 1);
    }
    // Each call adds a new fill and a new style that uses it, so two calls with the same colour
    // give two style indices.
    std::uint16_t fill(Argb color)
    {
        book.fills.push_back({color});
        CellStyle s;
        s.fill = std::uint16_t(book.fills.size() - 1);
        return style(s);
    }
    // Starts from s, so a font can be combined with other settings of a style.
    std::uint16_t font(FontStyle font, CellStyle s = {})
    {
        book.fonts.push_back(std::move(font));
        s.font = std::uint16_t(book.fonts.size() - 1);
        return style(s);
    }
    // A cell with only a style and the default kind, used to colour a cell that holds no value.
    void put(std::uint32_t row, std::uint32_t column, std::uint16_t style)
    {
        Cell cell;
        cell.style = style;
        sheet().set(row, column, cell);
    }
    void text(std::uint32_t row, std::uint32_t column, const QString &text, std::uint16_t style = 0)
    {
        Cell cell;
        cell.kind = CellKind::Text;
        // The text goes into the workbook's strings; the cell keeps only what addString returns.
        cell.text = book.addString(text);
        cell.style = style;
        sheet().set(row, column, cell);
    }
    void value(std::uint32_t row, std::uint32_t column, CellKind kind, double number, std::uint16_t style = 0)
    {
        Cell cell;
        cell.kind = kind;
        cell.number = number;
        // Error cells also need the text they show.
        if (kind == CellKind::Error)
            cell.text = book.addString(QStringLiteral("#DIV/0!"));
        cell.style = style;
        sheet().set(row, column, cell);
    }
};

// The length of the run of `color` that holds the first pixel of that colour
// met going along the line from `from`, in steps of `step`; 0 when none.
int runLength(const QImage &image, QPoint from, QPoint step, Argb color)
{
    QPoint p = from;
    auto inside = [&] { return image.rect().contains(p); };
    // Skips pixels of other colours first, so the run found may start anywhere along the line. For
    // example, a row with red from x 0 to 63 followed by green gives 64 for red searched from (0,
    // y).
    while (inside() && image.pixel(p) != color)
        p += step;
    int length = 0;
    // Stops at the image edge as well, so a run cut off by the border is measured only up to the
    // border.
    while (inside() && image.pixel(p) == color) {
        ++length;
        p += step;
    }
    return length;
}

bool holdsColor(const QImage &image, const QRect &area, Argb color)
{
    // Clipped to the image, so an area reaching past its edges, such as the fixed 400x200 areas
    // used below, is safe to pass.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) == color)
                return true;
    return false;
}

// The leftmost and rightmost columns in `area` holding a dark (text) pixel;
// (-1, -1) when none.
QPair<int, int> inkSpan(const QImage &image, const QRect &area)
{
    QPair<int, int> span{-1, -1};
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 110) {
                if (span.first < 0 || x < span.first)
                    span.first = x;
                span.second = std::max(span.second, x);
            }
    return span;
}

} // namespace

class TestSheetView : public QObject {
    Q_OBJECT
private slots:
    void columnWidthPixels_data();
    void columnWidthPixels();
    void defaultColumnWidth_data();
    void defaultColumnWidth();
    void rowHeightPixels_data();
    void rowHeightPixels();
    void sizesOfColumnsAndRows();
    void effectiveStyle_data();
    void effectiveStyle();
    void mergeLookup_data();
    void mergeLookup();

    void init();
    void cleanup();
    void coloredRunsHaveTheFormulaWidths_data();
    void coloredRunsHaveTheFormulaWidths();
    void generalAlignment_data();
    void generalAlignment();
    void moreAlignments_data();
    void moreAlignments();
    void textOverflow_data();
    void textOverflow();
    void gridLines_data();
    void gridLines();
    void borders_data();
    void borders();
    void fontColorAndWeight();
    void mergedAreaSelectsAsOne();
    void hiddenSheetsHaveNoTab();
    void tabColor();
    void frozenPanesStay();
    void editKeepsTheLooks();
    void writtenSheetSettings();

private:
    void show(Workbook book);
    // Only the viewport is grabbed, without headers, so pixel positions match the rectangles that
    // cellRect returns.
    QImage grid() const { return m_view->table()->viewport()->grab().toImage(); }
    // The mdw the view works with: the Normal font's widest digit on the grid.
    int mdw() const
    {
        const Workbook &book = m_view->workbook();
        return maximumDigitWidth(sheetFont(book.fonts[book.normalFont]), m_view->table()->viewport());
    }
    QRect cellRect(int row, int column) const
    {
        // In viewport coordinates; for a merged area's top-left cell, the whole area.
        return m_view->table()->visualRect(m_view->model().index(row, column));
    }
    std::unique_ptr<TdxSpreadSheet> m_view;
};

void TestSheetView::columnWidthPixels_data()
{
    QTest::addColumn<double>("characters");
    QTest::addColumn<int>("mdw");
    QTest::addColumn<int>("pixels");
    // The expected values follow the formula used in coloredRunsHaveTheFormulaWidths: 8.43 at 7
    // gives (2158.08 + 128/7 = 18) / 256 * 7 = 59.5, truncated to 59. Zero and negative widths
    // give 0.
    QTest::newRow("8.43 at 7") << 8.43 << 7 << 59;
    // (2340 + 18) / 256 * 7 = 64.48, truncated to 64.
    QTest::newRow("9.140625 at 7") << 9.140625 << 7 << 64;
    QTest::newRow("30 at 7") << 30.0 << 7 << 210;
    QTest::newRow("1 at 7") << 1.0 << 7 << 7;
    QTest::newRow("10 at 8") << 10.0 << 8 << 80;
    // (640 + 14) / 256 * 9 = 22.99, which still truncates to 22.
    QTest::newRow("2.5 at 9") << 2.5 << 9 << 22;
    QTest::newRow("0") << 0.0 << 7 << 0;
    QTest::newRow("negative") << -3.0 << 7 << 0;
}

void TestSheetView::columnWidthPixels()
{
    QFETCH(double, characters);
    QFETCH(int, mdw);
    QFETCH(int, pixels);
    QCOMPARE(wifv::columnWidthPixels(characters, mdw), pixels);
}

void TestSheetView::defaultColumnWidth_data()
{
    // A negative value leaves defaultColumnWidth unset, so the width comes from baseColumnWidth.
    QTest::addColumn<double>("defaultWidth"); // < 0: none
    QTest::addColumn<double>("baseWidth");
    QTest::addColumn<int>("mdw");
    QTest::addColumn<int>("pixels");
    // For a base width b, the expected values follow (b * mdw + 5 + 7) / 8 * 8 in integers: the
    // width plus 5 padding pixels, rounded up to a multiple of 8. Here (56 + 12) / 8 * 8 = 64.
    QTest::newRow("base 8 at 7") << -1.0 << 8.0 << 7 << 64;
    QTest::newRow("base 8 at 8") << -1.0 << 8.0 << 8 << 72;
    QTest::newRow("base 10 at 7") << -1.0 << 10.0 << 7 << 80;
    // Even a base of 0 keeps the padding: (0 + 12) / 8 * 8 = 8.
    QTest::newRow("base 0 at 7") << -1.0 << 0.0 << 7 << 8;
    // When defaultColWidth is set, it is converted like a column width and the base is ignored: 12
    // characters at 7 give 84.
    QTest::newRow("defaultColWidth 12") << 12.0 << 8.0 << 7 << 84;
    QTest::newRow("defaultColWidth wins over base") << 9.140625 << 20.0 << 7 << 64;
}

void TestSheetView::defaultColumnWidth()
{
    QFETCH(double, defaultWidth);
    QFETCH(double, baseWidth);
    QFETCH(int, mdw);
    QFETCH(int, pixels);
    SheetLayout layout;
    if (defaultWidth >= 0)
        layout.defaultColumnWidth = defaultWidth;
    layout.baseColumnWidth = baseWidth;
    QCOMPARE(defaultColumnWidthPixels(layout, mdw), pixels);
    // Column 5000 has no entry of its own, so the geometry must fall back to the same default
    // width.
    QCOMPARE(SheetGeometry(layout, mdw, 96).columnWidth(5000), pixels);
}

void TestSheetView::rowHeightPixels_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    // Points times dpi over 72, rounded: 15 * 96 / 72 = 20 and 40 * 96 / 72 = 53.33, which gives
    // 53.
    QTest::newRow("15 pt at 96") << 15.0 << 96.0 << 20;
    QTest::newRow("40 pt at 96") << 40.0 << 96.0 << 53;
    QTest::newRow("12.75 pt at 96") << 12.75 << 96.0 << 17;
    QTest::newRow("15 pt at 144") << 15.0 << 144.0 << 30;
    QTest::newRow("0 pt") << 0.0 << 96.0 << 0;
}

void TestSheetView::rowHeightPixels()
{
    QFETCH(double, points);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(wifv::rowHeightPixels(points, dpi), pixels);
}

void TestSheetView::sizesOfColumnsAndRows()
{
    SheetLayout layout;
    layout.defaultRowHeight = 12;
    // Columns 1 to 3 are 20 characters wide, column 4 is hidden, and column 6 sets only a format.
    // Rows are as follows: row 2 is 30 points, row 5 is hidden, and row 7 is given the 12-point
    // default explicitly.
    layout.columns = {{1, 3, 20.0, false, 0}, {4, 4, std::nullopt, true, 0}, {6, 6, std::nullopt, false, 2}};
    layout.rows = {{2, 30.0, false, {}}, {5, std::nullopt, true, {}}, {7, 12.0, false, {}}};
    const SheetGeometry g(layout, 7, 96);
    // 12 points at 96 dpi: 16 pixels.
    QCOMPARE(g.defaultRowHeight(), 16);
    QCOMPARE(g.columnWidth(0), 64);
    // 20 characters at mdw 7: (5120 + 18) / 256 * 7 = 140.49, truncated to 140.
    QCOMPARE(g.columnWidth(1), 140);
    QCOMPARE(g.columnWidth(3), 140);
    QCOMPARE(g.columnWidth(4), 0);
    QCOMPARE(g.columnWidth(5), 64);
    QCOMPARE(g.columnWidth(6), 64); // a span that only sets a format keeps the default width
    QCOMPARE(g.rowHeight(1), 16);
    QCOMPARE(g.rowHeight(2), 40);
    QCOMPARE(g.rowHeight(5), 0);
    QCOMPARE(g.rowHeight(7), 16);
    // Only what differs from the default is listed for the view to set.
    QCOMPARE(g.columnSizes().size(), size_t(2));
    QCOMPARE(g.rowSizes().size(), size_t(2));
}

void TestSheetView::effectiveStyle_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("style");
    // Row 3 has format 7; columns C..E format 5; the stored cell format 9.
    QTest::newRow("stored cell") << true << 3 << 3 << 9;
    QTest::newRow("row format over column format") << false << 3 << 3 << 7;
    QTest::newRow("column format") << false << 4 << 2 << 5;
    QTest::newRow("last column of the span") << false << 4 << 4 << 5;
    QTest::newRow("past the span") << false << 4 << 5 << 0;
    QTest::newRow("row without format") << false << 6 << 0 << 0;
}

void TestSheetView::effectiveStyle()
{
    QFETCH(bool, stored);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, style);
    SheetLayout layout;
    layout.columns = {{2, 4, std::nullopt, false, 5}};
    layout.rows = {{3, std::nullopt, false, std::uint16_t(7)}, {6, 20.0, false, {}}};
    std::optional<Cell> cell;
    if (stored) {
        cell = Cell{};
        cell->style = 9;
    }
    // The order checked: the stored cell's own style, then the row format, then the column format,
    // else 0. Row 6 sets only a height, so it falls through to the column spans.
    QCOMPARE(int(wifv::effectiveStyle(layout, cell, std::uint32_t(row), std::uint32_t(column))), style);
}

void TestSheetView::mergeLookup_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("firstRow"); // -1: not merged
    QTest::addColumn<int>("firstColumn");
    QTest::newRow("top-left") << 0 << 3 << 0 << 3;
    QTest::newRow("inside") << 0 << 5 << 0 << 3;
    QTest::newRow("past the right edge") << 0 << 6 << -1 << -1;
    // The area over rows 2 to 1000 starts long before area 40 to 41. A search that looked only at
    // the last area starting at or above row 500 would find the wrong one.
    QTest::newRow("tall area, far below its start") << 500 << 0 << 2 << 0;
    QTest::newRow("beside the tall area") << 500 << 1 << -1 << -1;
    QTest::newRow("later area below the tall one") << 40 << 2 << 40 << 2;
    QTest::newRow("below every area") << 2000 << 0 << -1 << -1;
}

void TestSheetView::mergeLookup()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, firstRow);
    QFETCH(int, firstColumn);
    SheetLayout layout;
    // Not in order: the lookup orders them itself.
    layout.merges = {{40, 2, 41, 4}, {0, 3, 0, 5}, {2, 0, 1000, 0}, {10, 1, 11, 1}};
    const SheetGeometry g(layout, 7, 96);
    const auto merge = g.mergeAt(std::uint32_t(row), std::uint32_t(column));
    QCOMPARE(merge.has_value(), firstRow >= 0);
    if (merge) {
        QCOMPARE(int(merge->firstRow), firstRow);
        QCOMPARE(int(merge->firstColumn), firstColumn);
    }
}

void TestSheetView::init()
{
    // A new window for each test, so no earlier workbook, scroll position or selection carries
    // over.
    m_view = std::make_unique<TdxSpreadSheet>(nullptr);
    m_view->resize(1000, 560);
    m_view->show();
    // Grabs taken before the window is exposed could come out empty.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestSheetView::cleanup()
{
    m_view.reset();
}

void TestSheetView::show(Workbook book)
{
    // The workbook moves into the model; later reads go through m_view->workbook().
    m_view->model().setWorkbook(std::move(book));
}

void TestSheetView::coloredRunsHaveTheFormulaWidths_data()
{
    QTest::addColumn<bool>("written");
    QTest::newRow("built in memory") << false;
    QTest::newRow("written by libxlsxwriter and read") << true;
}

// A1 red in a default column, B1 green 30 characters wide, C1 blue in a
// hidden column, D1:F1 yellow merged, G1 magenta; A2 cyan in a 40 pt row.
void TestSheetView::coloredRunsHaveTheFormulaWidths()
{
    QFETCH(bool, written);
    if (written) {
        show(readXlsx(test::buildWorkbook([](lxw_workbook *wb) {
            lxw_worksheet *ws = workbook_add_worksheet(wb, "Culori");
            auto fill = [&](Argb color) {
                lxw_format *f = workbook_add_format(wb);
                format_set_pattern(f, LXW_PATTERN_SOLID);
                // libxlsxwriter takes RGB colours, so the alpha byte of the Argb constant is
                // masked off.
                format_set_bg_color(f, lxw_color_t(color & 0xFFFFFF));
                return f;
            };
            worksheet_set_column(ws, 1, 1, 30, nullptr);
            lxw_row_col_options hidden = {};
            hidden.hidden = LXW_TRUE;
            // The width is given, but the column is hidden, so it must take no room.
            worksheet_set_column_opt(ws, 2, 2, 5, nullptr, &hidden);
            worksheet_set_row(ws, 1, 40, nullptr);
            worksheet_write_blank(ws, 0, 0, fill(kRed));
            worksheet_write_blank(ws, 0, 1, fill(kGreen));
            worksheet_write_blank(ws, 0, 2, fill(kBlue));
            // Merges D1:F1; the format colours the whole range yellow.
            worksheet_merge_range(ws, 0, 3, 0, 5, "", fill(kYellow));
            worksheet_write_blank(ws, 0, 6, fill(kMagenta));
            worksheet_write_blank(ws, 1, 0, fill(kCyan));
        })));
    } else {
        Book b;
        // Entries are {first, last, width, hidden, style}: B is 30 characters wide and C is
        // hidden.
        b.sheet().layout.columns = {{1, 1, 30.0, false, 0}, {2, 2, 5.0, true, 0}};
        b.sheet().layout.rows = {{1, 40.0, false, {}}};
        b.sheet().layout.merges = {{0, 3, 0, 5}};
        b.put(0, 0, b.fill(kRed));
        b.put(0, 1, b.fill(kGreen));
        b.put(0, 2, b.fill(kBlue));
        const std::uint16_t yellow = b.fill(kYellow);
        // Every cell of the merged area gets the yellow style, as the written file does.
        for (std::uint32_t c = 3; c <= 5; ++c)
            b.put(0, c, yellow);
        b.put(0, 6, b.fill(kMagenta));
        b.put(1, 0, b.fill(kCyan));
        show(std::move(b.book));
    }

    const int unit = mdw();
    const int dpi = m_view->table()->viewport()->logicalDpiY();
    // Calibri (or Carlito, which has its metrics) 11 pt at 96 dpi: 7 pixels.
    if (dpi == 96)
        QCOMPARE(unit, 7);
    // The default width for base 8: at mdw 7, (56 + 12) / 8 * 8 = 64 pixels.
    const int standard = (8 * unit + 5 + 7) / 8 * 8;
    // The width the file stores: a writer adds the cell margins (5 pixels at
    // mdw 7) to the 30 characters typed, as spreadsheet programs do.
    const SheetLayout &layout = m_view->workbook().sheets[0].layout;
    // The first column entry must be B's, with a width, whichever way the workbook was made.
    QVERIFY(!layout.columns.empty() && layout.columns[0].first == 1 && layout.columns[0].width);
    const double characters = *layout.columns[0].width;
    QVERIFY2(characters >= 30 && characters < 31, qPrintable(QString::number(characters)));
    // The same conversion as columnWidthPixels, applied to the width the file stores. For example,
    // exactly 30 characters at mdw 7 gives (7680 + 18) / 256 * 7 = 210.49, truncated to 210.
    const int wide = int((256 * characters + 128 / unit) / 256.0 * unit);
    const QImage image = grid();
    // Inside row 1, clear of its top edge.
    const int y = 5;
    // Two pixels of slack allow for grid lines at cell edges.
    auto near = [](int measured, int expected) { return std::abs(measured - expected) <= 2; };
    const int red = runLength(image, {0, y}, {1, 0}, kRed);
    const int green = runLength(image, {0, y}, {1, 0}, kGreen);
    const int yellowRun = runLength(image, {0, y}, {1, 0}, kYellow);
    const int magenta = runLength(image, {0, y}, {1, 0}, kMagenta);
    QVERIFY2(near(red, standard), qPrintable(QStringLiteral("red %1, expected %2").arg(red).arg(standard)));
    QVERIFY2(near(green, wide), qPrintable(QStringLiteral("green %1, expected %2").arg(green).arg(wide)));
    // A merged area has no inner grid lines, so its fill runs across all three columns at once.
    QVERIFY2(near(yellowRun, 3 * standard),
             qPrintable(QStringLiteral("merged %1, expected %2").arg(yellowRun).arg(3 * standard)));
    QVERIFY2(near(magenta, standard), qPrintable(QStringLiteral("magenta %1").arg(magenta)));
    // The hidden column takes no room: green runs straight into yellow.
    QVERIFY(!holdsColor(image, image.rect(), kBlue));
    // Searching again from green's last pixel must find the same yellow run.
    QVERIFY(near(runLength(image, {red + green - 1, y}, {1, 0}, kYellow), yellowRun));
    // The 40-point row in pixels, rounded: 53 at 96 dpi.
    const int tall = int(std::lround(40.0 * dpi / 72));
    // Goes down column A from the top: past red in row 1 and into the cyan of row 2.
    const int cyan = runLength(image, {5, 0}, {0, 1}, kCyan);
    QVERIFY2(near(cyan, tall), qPrintable(QStringLiteral("40 pt row %1, expected %2").arg(cyan).arg(tall)));
}

void TestSheetView::generalAlignment_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<QString>("side"); // left, right or centre
    QTest::newRow("text, general") << int(CellKind::Text) << int(HorizontalAlignment::General) << "left";
    QTest::newRow("number, general") << int(CellKind::Number) << int(HorizontalAlignment::General) << "right";
    QTest::newRow("logical, general") << int(CellKind::Logical) << int(HorizontalAlignment::General) << "centre";
    QTest::newRow("error, general") << int(CellKind::Error) << int(HorizontalAlignment::General) << "centre";
    QTest::newRow("text, right") << int(CellKind::Text) << int(HorizontalAlignment::Right) << "right";
    QTest::newRow("text, center") << int(CellKind::Text) << int(HorizontalAlignment::Center) << "centre";
    QTest::newRow("number, left") << int(CellKind::Number) << int(HorizontalAlignment::Left) << "left";
}

void TestSheetView::generalAlignment()
{
    QFETCH(int, kind);
    QFETCH(int, horizontal);
    QFETCH(QString, side);
    Book b;
    // A 40-character column B leaves well over 100 pixels beside a three-letter text, which is
    // what the left and right checks below need.
    b.sheet().layout.columns = {{1, 1, 40.0, false, 0}};
    CellStyle s;
    s.horizontal = HorizontalAlignment(horizontal);
    const std::uint16_t style = b.style(s);
    if (CellKind(kind) == CellKind::Text)
        b.text(1, 1, QStringLiteral("abc"), style);
    else
        b.value(1, 1, CellKind(kind), 7, style);
    show(std::move(b.book));
    const QRect cell = cellRect(1, 1);
    // The rectangle is shrunk by a pixel or two at each edge so that the cell's edge lines are not
    // counted as ink.
    const auto [first, last] = inkSpan(grid(), cell.adjusted(1, 1, -2, -2));
    QVERIFY(first >= 0);
    const int before = first - cell.left(), after = cell.right() - last;
    if (side == "left")
        QVERIFY2(before < 10 && after > 100, qPrintable(QStringLiteral("%1 %2").arg(before).arg(after)));
    else if (side == "right")
        QVERIFY2(after < 10 && before > 100, qPrintable(QStringLiteral("%1 %2").arg(before).arg(after)));
    else
        QVERIFY2(std::abs(before - after) <= 4, qPrintable(QStringLiteral("%1 %2").arg(before).arg(after)));
}

void TestSheetView::moreAlignments_data()
{
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<int>("indent");
    QTest::addColumn<QString>("expect");
    QTest::newRow("indent 3") << int(HorizontalAlignment::Left) << int(VerticalAlignment::Bottom) << 3
                              << "starts past the indent";
    QTest::newRow("fill") << int(HorizontalAlignment::Fill) << int(VerticalAlignment::Bottom) << 0 << "fills the cell";
    QTest::newRow("centerContinuous") << int(HorizontalAlignment::CenterContinuous) << int(VerticalAlignment::Bottom)
                                      << 0 << "centred over three cells";
    QTest::newRow("top") << int(HorizontalAlignment::General) << int(VerticalAlignment::Top) << 0 << "at the top";
    QTest::newRow("bottom") << int(HorizontalAlignment::General) << int(VerticalAlignment::Bottom) << 0
                            << "at the bottom";
    QTest::newRow("center") << int(HorizontalAlignment::General) << int(VerticalAlignment::Center) << 0
                            << "in the middle";
}

// B2 holds "ab" in a 60-point row; C2 and D2 are empty, centred across.
void TestSheetView::moreAlignments()
{
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    QFETCH(int, indent);
    QFETCH(QString, expect);
    Book b;
    // Grid lines are off, so the only ink in the cells is the text.
    b.sheet().layout.showGridLines = false;
    b.sheet().layout.rows = {{1, 60.0, false, {}}};
    CellStyle s;
    s.horizontal = HorizontalAlignment(horizontal);
    s.vertical = VerticalAlignment(vertical);
    s.indent = std::uint8_t(indent);
    b.text(1, 1, QStringLiteral("ab"), b.style(s));
    CellStyle across;
    across.horizontal = HorizontalAlignment::CenterContinuous;
    // C2 and D2 are empty but centred across as well, which carries B2's text over all three
    // cells.
    b.put(1, 2, b.style(across));
    b.put(1, 3, b.style(across));
    show(std::move(b.book));
    const QImage image = grid();
    const QRect cell = cellRect(1, 1);
    // The ink is searched over all three cells, since centring across may move the text out of B2.
    const QRect three = cell.united(cellRect(1, 3));
    const auto [first, last] = inkSpan(image, three);
    QVERIFY(first >= 0);
    // The rows holding ink.
    int top = -1, bottom = -1;
    // Each pixel row of B2 is tested separately to find the first and last rows that hold ink.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        if (inkSpan(image, QRect(three.left(), y, three.width(), 1)).first >= 0) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    const QString where = QStringLiteral("ink x %1..%2, y %3..%4 in cell x %5..%6, y %7..%8")
                              .arg(first)
                              .arg(last)
                              .arg(top)
                              .arg(bottom)
                              .arg(cell.left())
                              .arg(cell.right())
                              .arg(cell.top())
                              .arg(cell.bottom());
    if (expect == "starts past the indent") {
        // The width of a space in the default font; the test requires the text to start at least
        // nine spaces in, or three for each indent level.
        const int space =
            QFontMetrics(sheetFont(FontStyle{}), m_view->table()->viewport()).horizontalAdvance(QLatin1Char(' '));
        QVERIFY2(first - cell.left() >= 9 * space, qPrintable(where));
        QVERIFY2(last <= cell.right(), qPrintable(where));
    } else if (expect == "fills the cell") {
        // Fill repeats the text, so the ink reaches both ends of the cell.
        QVERIFY2(first - cell.left() < 6 && cell.right() - last < 20, qPrintable(where));
    } else if (expect == "centred over three cells") {
        // With only "ab" centred over three cells, the ink begins past B2's right edge.
        QVERIFY2(first > cell.right(), qPrintable(where));
        QVERIFY2(std::abs((first - three.left()) - (three.right() - last)) <= 4, qPrintable(where));
    } else if (expect == "at the top") {
        QVERIFY2(top - cell.top() < 8, qPrintable(where));
    } else if (expect == "at the bottom") {
        QVERIFY2(cell.bottom() - bottom < 8, qPrintable(where));
    } else {
        // Centred vertically: the gaps above and below the ink differ by at most 6 pixels.
        QVERIFY2(std::abs((top - cell.top()) - (cell.bottom() - bottom)) <= 6, qPrintable(where));
    }
}

void TestSheetView::textOverflow_data()
{
    QTest::addColumn<QString>("neighbour"); // what B2 holds: "" nothing, "value", "format only"
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<bool>("runsOver");
    QTest::newRow("into an empty neighbour") << "" << false << true;
    QTest::newRow("into a neighbour with only a format") << "format only" << false << true;
    QTest::newRow("cut at a neighbour's value") << "value" << false << false;
    QTest::newRow("wrapped text stays in its cell") << "" << true << false;
}

void TestSheetView::textOverflow()
{
    QFETCH(QString, neighbour);
    QFETCH(bool, wrap);
    QFETCH(bool, runsOver);
    Book b;
    CellStyle s;
    s.wrap = wrap;
    // The text is far wider than a default column, so it can run over into B2 and beyond.
    b.text(1, 0, QStringLiteral("VINTRA TURIZM ANONIM SIRKETI"), b.style(s));
    CellStyle right;
    right.horizontal = HorizontalAlignment::Right;
    if (neighbour == "value")
        b.text(1, 1, QStringLiteral("x"), b.style(right));
    if (neighbour == "format only")
        b.put(1, 1, b.fill(kYellow));
    show(std::move(b.book));
    const QImage image = grid();
    // The left half of B2 shows ink only when the text runs over it.
    const QRect b2 = cellRect(1, 1);
    // The top and bottom pixel rows are left out, so that grid lines are not taken for ink.
    const QRect leftHalf(b2.left(), b2.top() + 1, b2.width() / 2, b2.height() - 2);
    QCOMPARE(inkSpan(image, leftHalf).first >= 0, runsOver);
    // No grid line is drawn through a text running over it.
    const int boundary = cellRect(1, 0).right();
    const bool lineThere = image.pixel(boundary, b2.top() + 2) == kGridGrey;
    QCOMPARE(lineThere, !runsOver && neighbour != "format only");
}

void TestSheetView::gridLines_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("grid lines shown") << true;
    QTest::newRow("showGridLines=0") << false;
}

void TestSheetView::gridLines()
{
    QFETCH(bool, shown);
    Book b;
    b.sheet().layout.showGridLines = shown;
    b.text(0, 0, QStringLiteral("a"));
    show(std::move(b.book));
    // The text gives the sheet a cell; the check looks only for grid-grey pixels in the top-left
    // area.
    QCOMPARE(holdsColor(grid(), QRect(0, 0, 400, 200), kGridGrey), shown);
}

void TestSheetView::borders_data()
{
    QTest::addColumn<int>("line");
    // Nine pixels are read down the cell's centre column, from 4 above its bottom edge to 4 below.
    // Both the pattern and the total count of x must match, so a thin line drawn twice or a wider
    // line fails the test.
    QTest::addColumn<QString>("pattern"); // the pixels across the bottom edge, x: the line's colour
    QTest::newRow("thin") << int(LineStyle::Thin) << ".x.";
    QTest::newRow("medium") << int(LineStyle::Medium) << ".xx.";
    QTest::newRow("thick") << int(LineStyle::Thick) << ".xxx.";
    QTest::newRow("double") << int(LineStyle::Double) << ".x.x.";
}

void TestSheetView::borders()
{
    QFETCH(int, line);
    QFETCH(QString, pattern);
    Book b;
    b.sheet().layout.showGridLines = false;
    BorderStyle border;
    border.bottom = {LineStyle(line), kBlue};
    b.book.borders.push_back(border);
    CellStyle s;
    // The style points at the border just appended.
    s.border = std::uint16_t(b.book.borders.size() - 1);
    b.put(2, 1, b.style(s));
    show(std::move(b.book));
    const QImage image = grid();
    const QRect cell = cellRect(2, 1);
    QString seen;
    for (int y = cell.bottom() - 4; y <= cell.bottom() + 4; ++y)
        seen += image.pixel(cell.center().x(), y) == kBlue ? QLatin1Char('x') : QLatin1Char('.');
    QVERIFY2(seen.contains(pattern) && seen.count(QLatin1Char('x')) == pattern.count(QLatin1Char('x')),
             qPrintable(seen));
    // The line runs along the whole side of the cell.
    const int y = cell.bottom() - 4 + int(seen.indexOf(QLatin1Char('x')));
    QVERIFY(runLength(image, {0, y}, {1, 0}, kBlue) >= cell.width());
}

void TestSheetView::fontColorAndWeight()
{
    Book b;
    FontStyle plain;
    FontStyle bold;
    bold.bold = true;
    FontStyle red;
    red.color = kRed;
    b.text(0, 0, QStringLiteral("MMMMMM"), b.font(plain));
    b.text(1, 0, QStringLiteral("MMMMMM"), b.font(bold));
    b.text(2, 0, QStringLiteral("MMMMMM"), b.font(red));
    show(std::move(b.book));
    const QImage image = grid();
    // The rectangles are widened by 60 pixels, since "MMMMMM" may run over into the next column.
    const auto plainInk = inkSpan(image, cellRect(0, 0).adjusted(0, 0, 60, -1));
    const auto boldInk = inkSpan(image, cellRect(1, 0).adjusted(0, 0, 60, -1));
    QVERIFY(plainInk.first >= 0 && boldInk.first >= 0);
    QVERIFY2(boldInk.second - boldInk.first > plainInk.second - plainInk.first,
             qPrintable(QStringLiteral("%1 %2").arg(boldInk.second).arg(plainInk.second)));
    bool reddish = false;
    const QRect r = cellRect(2, 0);
    // Any strongly red pixel is enough. Antialiased text may never hit kRed exactly, so the exact
    // colour is not required.
    for (int y = r.top(); y <= r.bottom() && !reddish; ++y)
        for (int x = r.left(); x <= r.right() + 60 && !reddish; ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            reddish = c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    QVERIFY(reddish);
}

void TestSheetView::mergedAreaSelectsAsOne()
{
    Book b;
    // Entries are {firstRow, firstColumn, lastRow, lastColumn}: B2:D3.
    b.sheet().layout.merges = {{1, 1, 2, 3}};
    b.text(1, 1, QStringLiteral("Factura"));
    show(std::move(b.book));
    QTableView *table = m_view->table();
    const QRect area = cellRect(1, 1);
    // The area is one cell over its three columns and two rows.
    QCOMPARE(area.width(), table->columnWidth(1) * 3);
    QCOMPARE(area.height(), table->rowHeight(1) * 2);
    // A click on its far corner picks the whole area.
    const QPoint corner = cellRect(2, 3).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, corner);
    QCOMPARE(table->currentIndex(), m_view->model().index(1, 1));
    QVERIFY(table->selectionModel()->isSelected(m_view->model().index(1, 1)));
}

void TestSheetView::hiddenSheetsHaveNoTab()
{
    Workbook book;
    for (const char *name : {"Unu", "Doi", "Trei", "Patru"}) {
        book.sheets.emplace_back();
        book.sheets.back().name = QString::fromLatin1(name);
    }
    // Both Hidden and VeryHidden sheets lose their tab.
    book.sheets[1].layout.state = SheetState::Hidden;
    book.sheets[3].layout.state = SheetState::VeryHidden;
    book.sheets[2].set(0, 0, Cell{CellKind::Number, ResultKind::None, 0, 0, 3});
    book.activeSheet = 3; // a hidden sheet marked active still shows
    show(std::move(book));
    QTabBar *tabs = m_view->tabs();
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QString("Unu"));
    QCOMPARE(tabs->tabText(1), QString("Trei"));
    QCOMPARE(tabs->tabText(2), QString("Patru"));
    // The very hidden sheet marked active still becomes the current tab, the third of three.
    QCOMPARE(tabs->currentIndex(), 2);
    tabs->setCurrentIndex(1);
    // Tab 1 is "Trei", the third sheet, so activeSheet holds the index of the sheet, not of the
    // tab.
    QCOMPARE(m_view->workbook().activeSheet, 2);
    // The model now shows the sheet chosen by the tab.
    QCOMPARE(m_view->model().data(m_view->model().index(0, 0)).toString(), QString("3"));
    tabs->setCurrentIndex(0);
    QCOMPARE(m_view->workbook().activeSheet, 0);
}

void TestSheetView::tabColor()
{
    Book b;
    b.book.sheets.emplace_back();
    b.book.sheets[1].name = QStringLiteral("Colorata");
    b.book.sheets[1].layout.tabColor = kMagenta;
    show(std::move(b.book));
    QTabBar *tabs = m_view->tabs();
    // The whole tab bar is grabbed, and each tab is looked at within its own rectangle.
    const QImage image = tabs->grab().toImage();
    QVERIFY(holdsColor(image, tabs->tabRect(1), kMagenta));
    QVERIFY(!holdsColor(image, tabs->tabRect(0), kMagenta));
}

void TestSheetView::frozenPanesStay()
{
    Book b;
    b.sheet().layout.frozenRows = 2;
    b.sheet().layout.frozenColumns = 1;
    b.put(0, 0, b.fill(kRed));   // in the corner
    b.put(1, 3, b.fill(kGreen)); // in the frozen rows
    b.put(5, 0, b.fill(kBlue));  // in the frozen column
    // A column of text far to the right and far down gives the table room to scroll both ways.
    for (std::uint32_t r = 0; r < 300; ++r)
        b.text(r, 40, QStringLiteral("r%1").arg(r));
    show(std::move(b.book));
    QTableView *table = m_view->table();
    // The whole view is grabbed, not just the viewport, and positions are mapped into it. This way
    // the pixels checked come from whatever widget is drawn at each place on the screen.
    const QImage before = m_view->grab().toImage();
    const QPoint green = table->viewport()->mapTo(m_view.get(), cellRect(1, 3).center());
    const QPoint red = table->viewport()->mapTo(m_view.get(), cellRect(0, 0).center());
    QCOMPARE(before.pixel(green), kGreen);
    QCOMPARE(before.pixel(red), kRed);

    // Scrolled down by three rows: the frozen rows stay, the column goes
    // along; scrolled right: the frozen column stays.
    table->verticalScrollBar()->setValue(3);
    table->horizontalScrollBar()->setValue(2);
    const QImage after = m_view->grab().toImage();
    QCOMPARE(after.pixel(red), kRed);
    // D2 lies in the frozen rows but not in the frozen column, so the horizontal scroll moves it
    // away from its old place.
    QVERIFY(!holdsColor(after, QRect(green.x() - 5, green.y() - 3, 10, 6), kGreen));
    // Row 6 (blue in column A) is now three rows higher, still in column A.
    const QPoint blue = table->viewport()->mapTo(m_view.get(), cellRect(5, 0).center());
    QCOMPARE(after.pixel(QPoint(red.x(), blue.y())), kBlue);
    // After three rows are scrolled away, row 6 is the first scrolling row, sitting right under
    // the two frozen rows at 2 row heights from the top.
    QCOMPARE(table->rowViewportPosition(5), 2 * table->rowHeight(5));
}

void TestSheetView::editKeepsTheLooks()
{
    Book b;
    const std::uint16_t rowStyle = b.fill(kYellow);
    const std::uint16_t own = b.fill(kGreen);
    // Row 5 has the yellow row format. The edit at G5 below lands in a cell that does not exist
    // yet.
    b.sheet().layout.rows = {{4, std::nullopt, false, rowStyle}};
    b.text(2, 2, QStringLiteral("vechi"), own);
    show(std::move(b.book));
    WorkbookModel &model = m_view->model();
    QVERIFY(model.setData(model.index(2, 2), QStringLiteral("nou")));
    QVERIFY(model.setData(model.index(4, 6), QStringLiteral("tastat")));
    const Sheet &sheet = m_view->workbook().sheets[0];
    // Editing an existing cell keeps its own style.
    QCOMPARE(int(sheet.cell(2, 2)->style), int(own));
    // A new cell takes its row's format.
    QCOMPARE(int(sheet.cell(4, 6)->style), int(rowStyle));
    QCOMPARE(grid().pixel(cellRect(2, 2).topLeft() + QPoint(2, 2)), kGreen);
}

// A workbook written by libxlsxwriter: a hidden first sheet, then the active
// one with a tab colour, no grid lines and its first row and column frozen.
void TestSheetView::writtenSheetSettings()
{
    show(readXlsx(test::buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *hidden = workbook_add_worksheet(wb, "Ascunsa");
        lxw_worksheet *shown = workbook_add_worksheet(wb, "Factura");
        lxw_worksheet *other = workbook_add_worksheet(wb, "Note");
        worksheet_write_string(other, 0, 0, "nota", nullptr);
        worksheet_hide(hidden);
        worksheet_activate(shown);
        // The same colour as kGreen without its alpha byte, so the tab is searched for kGreen.
        worksheet_set_tab_color(shown, 0x00B050);
        worksheet_gridlines(shown, LXW_HIDE_ALL_GRIDLINES);
        worksheet_freeze_panes(shown, 1, 1);
        lxw_format *red = workbook_add_format(wb);
        format_set_bg_color(red, 0xE00000);
        worksheet_write_blank(shown, 0, 0, red);
        for (lxw_row_t r = 0; r < 200; ++r)
            worksheet_write_number(shown, r, 30, r, nullptr);
    })));
    QTabBar *tabs = m_view->tabs();
    // The hidden first sheet has no tab, so "Factura" is tab 0 and "Note" is tab 1.
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QString("Factura"));
    QVERIFY(holdsColor(tabs->grab().toImage(), tabs->tabRect(0), kGreen));
    QVERIFY(!holdsColor(grid(), QRect(0, 0, 400, 200), kGridGrey));
    // The view has a child table for the frozen corner, found by its object name; it must be shown
    // for a sheet with frozen panes.
    auto *frozen = m_view->findChild<QTableView *>(QStringLiteral("dxSpreadSheet1FrozenCorner"));
    QVERIFY(frozen && frozen->isVisible());
    QTableView *table = m_view->table();
    const QPoint a1 = table->viewport()->mapTo(m_view.get(), cellRect(0, 0).center());
    table->verticalScrollBar()->setValue(20);
    table->horizontalScrollBar()->setValue(5);
    // A1 lies in the frozen row and column, so it stays red after scrolling both ways.
    QCOMPARE(m_view->grab().toImage().pixel(a1), kRed);
    // The other visible sheet is the second tab.
    tabs->setCurrentIndex(1);
    QCOMPARE(m_view->workbook().activeSheet, 2);
    // "Note" has no frozen panes, so the corner table is hidden once that sheet is shown.
    QVERIFY(!frozen->isVisible());
}

// QTEST_MAIN instead of the GUI-less form, since these tests show widgets.
QTEST_MAIN(TestSheetView)
#include "tst_sheetview.moc"
