// The grid as it paints a sheet: fills and sizes, alignments, texts running
// over their neighbours, grid lines, borders, fonts, numbers too wide, room
// and fills of number formats, section colours.
#include "sheetbook.h"
#include "sheetgrid.h"
#include "spreadsheetview.h"
#include "viewfixture.h"
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QFontInfo>
#include <QImage>
#include <QTableView>
#include <QTest>

#include <xlsxwriter.h>

using namespace wifv;
using wifv::test::Book;
using wifv::test::holdsColor;
using wifv::test::ViewFixture;

namespace {

// The length of the run of `color` that holds the first pixel of that colour
// met going along the line from `from`, in steps of `step`; 0 when none.
int runLength(const QImage &image, QPoint from, QPoint step, Argb color)
{
    QPoint p = from;
    auto inside = [&] { return image.rect().contains(p); };
    // Skips pixels of other colours first, so the run found need not start at `from`: from (0,5)
    // going right, a green run after 64 red pixels is still measured.
    while (inside() && image.pixel(p) != color)
        p += step;
    int length = 0;
    // Counts only the contiguous pixels of the colour and stops at the image's edge; leaving the
    // image before meeting the colour gives 0.
    while (inside() && image.pixel(p) == color) {
        ++length;
        p += step;
    }
    return length;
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

// The cases type no keys: the window needs to be shown, not active.
class TestSheetGrid : public ViewFixture {
    Q_OBJECT
public:
    TestSheetGrid() : ViewFixture(Ready::Exposed) {}

private slots:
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
    void repeatedTextsStayBounded_data();
    void repeatedTextsStayBounded();
    void numbersThatDoNotFit_data();
    void numbersThatDoNotFit();
    void spacesAndFills();
    void sectionColor();
    void missingFontsByKind();
};

void TestSheetGrid::coloredRunsHaveTheFormulaWidths_data()
{
    QTest::addColumn<bool>("written");
    QTest::newRow("built in memory") << false;
    // Both rows build the same sheet (B 30 characters wide, C hidden, row 2 40 pt tall, A1:G1
    // filled with D1:F1 merged, A2 cyan); the widths must agree whether the layout comes from
    // memory or from a file.
    QTest::newRow("written by libxlsxwriter and read") << true;
}

void TestSheetGrid::coloredRunsHaveTheFormulaWidths()
{
    QFETCH(bool, written);
    if (written) {
        show(readXlsx(test::buildWorkbook([](lxw_workbook *wb) {
            lxw_worksheet *ws = workbook_add_worksheet(wb, "Culori");
            auto fill = [&](Argb color) {
                lxw_format *f = workbook_add_format(wb);
                format_set_pattern(f, LXW_PATTERN_SOLID);
                // libxlsxwriter takes 0xRRGGBB, so the alpha byte is masked off.
                format_set_bg_color(f, lxw_color_t(color & 0xFFFFFF));
                return f;
            };
            worksheet_set_column(ws, 1, 1, 30, nullptr);
            lxw_row_col_options hidden = {};
            hidden.hidden = LXW_TRUE;
            worksheet_set_column_opt(ws, 2, 2, 5, nullptr, &hidden);
            worksheet_set_row(ws, 1, 40, nullptr);
            worksheet_write_blank(ws, 0, 0, fill(kRed));
            worksheet_write_blank(ws, 0, 1, fill(kGreen));
            worksheet_write_blank(ws, 0, 2, fill(kBlue));
            // The merge writes the yellow format across D1:F1.
            worksheet_merge_range(ws, 0, 3, 0, 5, "", fill(kYellow));
            worksheet_write_blank(ws, 0, 6, fill(kMagenta));
            worksheet_write_blank(ws, 1, 0, fill(kCyan));
        })));
    } else {
        Book b;
        // Each entry gives first column, last column, width in characters, hidden flag and then 0.
        b.sheet().layout.columns = {{1, 1, 30.0, false, 0}, {2, 2, 5.0, true, 0}};
        b.sheet().layout.rows = {{1, 40.0, false, {}}};
        // First row, first column, last row, last column: D1:F1, as in the written case.
        b.sheet().layout.merges = {{0, 3, 0, 5}};
        b.put(0, 0, b.fill(kRed));
        b.put(0, 1, b.fill(kGreen));
        b.put(0, 2, b.fill(kBlue));
        const std::uint16_t yellow = b.fill(kYellow);
        // Every cell of the merge gets the yellow style.
        for (std::uint32_t c = 3; c <= 5; ++c)
            b.put(0, c, yellow);
        b.put(0, 6, b.fill(kMagenta));
        b.put(1, 0, b.fill(kCyan));
        show(std::move(b.book));
    }

    const int unit = mdw();
    const int dpi = m_view->table()->viewport()->logicalDpiY();
    // Calibri (or Carlito, which has its metrics) 11 pt at 96 dpi: 7 pixels.
    // The Windows build's tests run under Wine, which has neither font as
    // Windows draws it; there the widths are checked against the digit
    // width the view measured.
#ifndef _WIN32
    if (dpi == 96)
        QCOMPARE(unit, 7);
#else
    Q_UNUSED(dpi);
#endif
    // The default column width: eight digit widths plus 5 pixels of margin, rounded up to a
    // multiple of 8; at mdw 7, 56 + 5 = 61 and (61 + 7) / 8 * 8 = 64.
    const int standard = (8 * unit + 5 + 7) / 8 * 8;
    // The width the file stores: a writer adds the cell margins (5 pixels at
    // mdw 7) to the 30 characters typed, as spreadsheet programs do.
    const SheetLayout &layout = m_view->workbook().sheets[0].layout;
    QVERIFY(!layout.columns.empty() && layout.columns[0].first == 1 && layout.columns[0].width);
    const double characters = *layout.columns[0].width;
    QVERIFY2(characters >= 30 && characters < 31, qPrintable(QString::number(characters)));
    // Characters to pixels with a rounding term of 128 / unit in integer division; for the
    // in-memory 30.0 at mdw 7, (7680 + 18) / 256 × 7 = 210.49, so 210.
    const int wide = int((256 * characters + 128 / unit) / 256.0 * unit);
    const QImage image = grid();
    // Row 5 of the image lies inside the first sheet row, which holds every coloured run measured
    // across.
    const int y = 5;
    auto near = [](int measured, int expected) { return std::abs(measured - expected) <= 2; };
    // Each run is sought from the left edge, so the red run also tells where green begins.
    const int red = runLength(image, {0, y}, {1, 0}, kRed);
    const int green = runLength(image, {0, y}, {1, 0}, kGreen);
    const int yellowRun = runLength(image, {0, y}, {1, 0}, kYellow);
    const int magenta = runLength(image, {0, y}, {1, 0}, kMagenta);
    QVERIFY2(near(red, standard), qPrintable(QStringLiteral("red %1, expected %2").arg(red).arg(standard)));
    QVERIFY2(near(green, wide), qPrintable(QStringLiteral("green %1, expected %2").arg(green).arg(wide)));
    QVERIFY2(near(yellowRun, 3 * standard),
             qPrintable(QStringLiteral("merged %1, expected %2").arg(yellowRun).arg(3 * standard)));
    QVERIFY2(near(magenta, standard), qPrintable(QStringLiteral("magenta %1").arg(magenta)));
    // The hidden column takes no room: green runs straight into yellow.
    QVERIFY(!holdsColor(image, image.rect(), kBlue));
    // Starting at the last green pixel, the first yellow met must begin the full yellow run, so
    // nothing lies between green and yellow.
    QVERIFY(near(runLength(image, {red + green - 1, y}, {1, 0}, kYellow), yellowRun));
    // 40 pt at 96 dpi is 53.33 pixels, rounded to 53.
    const int tall = int(std::lround(40.0 * dpi / 72));
    // A2's cyan is measured downward along x 5 from the top of the image.
    const int cyan = runLength(image, {5, 0}, {0, 1}, kCyan);
    QVERIFY2(near(cyan, tall), qPrintable(QStringLiteral("40 pt row %1, expected %2").arg(cyan).arg(tall)));
}

void TestSheetGrid::generalAlignment_data()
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

void TestSheetGrid::generalAlignment()
{
    QFETCH(int, kind);
    QFETCH(int, horizontal);
    QFETCH(QString, side);
    Book b;
    // A 40-character column B leaves well over 100 pixels beside a three-letter text or a single
    // value.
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
    // Shrinking the cell by 1 to 2 pixels keeps its grid lines out of the ink.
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

void TestSheetGrid::moreAlignments_data()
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

void TestSheetGrid::moreAlignments()
{
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    QFETCH(int, indent);
    QFETCH(QString, expect);
    Book b;
    // Grid lines are off so that all ink is text, and row 2 is 60 pt tall to give the vertical
    // alignments room.
    b.sheet().layout.showGridLines = false;
    b.sheet().layout.rows = {{1, 60.0, false, {}}};
    CellStyle s;
    s.horizontal = HorizontalAlignment(horizontal);
    s.vertical = VerticalAlignment(vertical);
    s.indent = std::uint8_t(indent);
    b.text(1, 1, QStringLiteral("ab"), b.style(s));
    CellStyle across;
    across.horizontal = HorizontalAlignment::CenterContinuous;
    // C2 and D2 hold only a centre-across style and no value, so B2's text may spread over B2:D2;
    // the ink is measured across all three cells.
    b.put(1, 2, b.style(across));
    b.put(1, 3, b.style(across));
    show(std::move(b.book));
    const QImage image = grid();
    const QRect cell = cellRect(1, 1);
    const QRect three = cell.united(cellRect(1, 3));
    const auto [first, last] = inkSpan(image, three);
    QVERIFY(first >= 0);
    // The rows holding ink.
    int top = -1, bottom = -1;
    // Collects the first and last rows of B2 that hold ink anywhere in the three-cell strip.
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
        const int space =
            QFontMetrics(sheetFont(FontStyle{}), m_view->table()->viewport()).horizontalAdvance(QLatin1Char(' '));
        // An indent of 3 must push the text at least nine space widths in, three per level as
        // checked here.
        QVERIFY2(first - cell.left() >= 9 * space, qPrintable(where));
        QVERIFY2(last <= cell.right(), qPrintable(where));
    } else if (expect == "fills the cell") {
        // The repeated text must start within 6 pixels of the left side and end within 20 of the
        // right.
        QVERIFY2(first - cell.left() < 6 && cell.right() - last < 20, qPrintable(where));
    } else if (expect == "centred over three cells") {
        // Ink starting past B2's right edge shows the centring used all three cells, not B2 alone.
        QVERIFY2(first > cell.right(), qPrintable(where));
        QVERIFY2(std::abs((first - three.left()) - (three.right() - last)) <= 4, qPrintable(where));
    } else if (expect == "at the top") {
        QVERIFY2(top - cell.top() < 8, qPrintable(where));
    } else if (expect == "at the bottom") {
        QVERIFY2(cell.bottom() - bottom < 8, qPrintable(where));
    } else {
        // Centred vertically means the margins above and below the ink differ by at most 6 pixels.
        QVERIFY2(std::abs((top - cell.top()) - (cell.bottom() - bottom)) <= 6, qPrintable(where));
    }
}

void TestSheetGrid::textOverflow_data()
{
    QTest::addColumn<QString>("neighbour"); // what B2 holds: "" nothing, "value", "format only"
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<bool>("runsOver");
    QTest::newRow("into an empty neighbour") << "" << false << true;
    QTest::newRow("into a neighbour with only a format") << "format only" << false << true;
    QTest::newRow("cut at a neighbour's value") << "value" << false << false;
    QTest::newRow("wrapped text stays in its cell") << "" << true << false;
}

void TestSheetGrid::textOverflow()
{
    QFETCH(QString, neighbour);
    QFETCH(bool, wrap);
    QFETCH(bool, runsOver);
    Book b;
    CellStyle s;
    s.wrap = wrap;
    // The long text sits in A2, so B2 is the neighbour it may run into.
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
    const QRect leftHalf(b2.left(), b2.top() + 1, b2.width() / 2, b2.height() - 2);
    QCOMPARE(inkSpan(image, leftHalf).first >= 0, runsOver);
    // No grid line is drawn through a text running over it.
    const int boundary = cellRect(1, 0).right();
    // Reads A2's right edge, 2 pixels below B2's top.
    const bool lineThere = image.pixel(boundary, b2.top() + 2) == kGridGrey;
    // A grid line must show there only when nothing runs over and B2 has no fill.
    QCOMPARE(lineThere, !runsOver && neighbour != "format only");
}

void TestSheetGrid::gridLines_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("grid lines shown") << true;
    QTest::newRow("showGridLines=0") << false;
}

void TestSheetGrid::gridLines()
{
    QFETCH(bool, shown);
    Book b;
    b.sheet().layout.showGridLines = shown;
    b.text(0, 0, QStringLiteral("a"));
    show(std::move(b.book));
    // Looks for grid grey in the image's top-left 400×200 pixels.
    QCOMPARE(holdsColor(grid(), QRect(0, 0, 400, 200), kGridGrey), shown);
}

void TestSheetGrid::borders_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("pattern"); // the pixels across the bottom edge, x: the line's colour
    QTest::newRow("thin") << int(LineStyle::Thin) << ".x.";
    QTest::newRow("medium") << int(LineStyle::Medium) << ".xx.";
    QTest::newRow("thick") << int(LineStyle::Thick) << ".xxx.";
    QTest::newRow("double") << int(LineStyle::Double) << ".x.x.";
}

void TestSheetGrid::borders()
{
    QFETCH(int, line);
    QFETCH(QString, pattern);
    Book b;
    b.sheet().layout.showGridLines = false;
    BorderStyle border;
    border.bottom = {LineStyle(line), kBlue};
    b.book.borders.push_back(border);
    CellStyle s;
    s.border = std::uint16_t(b.book.borders.size() - 1);
    b.put(2, 1, b.style(s));
    show(std::move(b.book));
    const QImage image = grid();
    const QRect cell = cellRect(2, 1);
    QString seen;
    // Samples 9 pixels straddling the bottom edge at the cell's centre column; a thick line gives,
    // for example, "..xxx....", which holds ".xxx.".
    for (int y = cell.bottom() - 4; y <= cell.bottom() + 4; ++y)
        seen += image.pixel(cell.center().x(), y) == kBlue ? QLatin1Char('x') : QLatin1Char('.');
    // The count check rejects extra blue rows: ".x.x.x." holds ".x.x." but has three x where a
    // double line allows two.
    QVERIFY2(seen.contains(pattern) && seen.count(QLatin1Char('x')) == pattern.count(QLatin1Char('x')),
             qPrintable(seen));
    // The line runs along the whole side of the cell.
    const int y = cell.bottom() - 4 + int(seen.indexOf(QLatin1Char('x')));
    // From x 0, the blue run along the line's first row must be at least as long as the cell is
    // wide.
    QVERIFY(runLength(image, {0, y}, {1, 0}, kBlue) >= cell.width());
}

void TestSheetGrid::fontColorAndWeight()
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
    // Widened 60 pixels to the right so text running past column A is still measured; the last row
    // is left out.
    const auto plainInk = inkSpan(image, cellRect(0, 0).adjusted(0, 0, 60, -1));
    const auto boldInk = inkSpan(image, cellRect(1, 0).adjusted(0, 0, 60, -1));
    QVERIFY(plainInk.first >= 0 && boldInk.first >= 0);
    QVERIFY2(boldInk.second - boldInk.first > plainInk.second - plainInk.first,
             qPrintable(QStringLiteral("%1 %2").arg(boldInk.second).arg(plainInk.second)));
    bool reddish = false;
    const QRect r = cellRect(2, 0);
    // Stops at the first strongly red pixel in C1 and the 60 pixels past it.
    for (int y = r.top(); y <= r.bottom() && !reddish; ++y)
        for (int x = r.left(); x <= r.right() + 60 && !reddish; ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            reddish = c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    QVERIFY(reddish);
}

void TestSheetGrid::repeatedTextsStayBounded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("horizontal");
    // 100000 copies of U+200B, a character with no width.
    const QString zeroWidth(100000, QChar(0x200B));
    QTest::newRow("zero-width text, fill alignment") << zeroWidth << "General" << int(HorizontalAlignment::Fill);
    // The format puts the text, then `*` with U+200B as the character to repeat.
    QTest::newRow("zero-width fill character") << zeroWidth << "@*\u200B" << int(HorizontalAlignment::General);
}

void TestSheetGrid::repeatedTextsStayBounded()
{
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(int, horizontal);
    Book b;
    CellStyle s;
    s.horizontal = HorizontalAlignment(horizontal);
    s.numberFormat = b.book.addFormat(format);
    // A1 is merged across the whole first row, so any repeating runs over every column of the
    // sheet.
    b.sheet().layout.merges = {{0, 0, 0, kSheetColumns - 1}};
    b.text(0, 0, text, b.style(s));
    b.text(2, 0, QStringLiteral("jos"));
    show(std::move(b.book));
    const QImage image = grid();
    // The grid must still paint at all with such repeats.
    QVERIFY(!image.isNull());
    // The area shows nothing but paper: zero-width characters draw nothing.
    const QRect area = cellRect(0, 0).intersected(image.rect()).adjusted(2, 2, -2, -2);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            QCOMPARE(QColor::fromRgb(image.pixel(x, y)), QColor(Qt::white));
}

void TestSheetGrid::numbersThatDoNotFit_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("hashes");
    QTest::newRow("price that fits") << 12.5 << "#,##0.00" << false;
    QTest::newRow("price too wide") << 123456789.25 << "#,##0.00" << true;
    QTest::newRow("date too wide") << 45866.0 << "dddd, mmmm dd, yyyy" << true;
    QTest::newRow("date out of range") << -5.0 << "dd.mm.yyyy" << true;
    QTest::newRow("general number shortened") << 3.14159265358979 << "General" << false;
}

void TestSheetGrid::numbersThatDoNotFit()
{
    QFETCH(double, number);
    QFETCH(QString, format);
    QFETCH(bool, hashes);
    Book b;
    // Column A is only six characters wide.
    b.sheet().layout.columns = {{0, 0, 6.0, false, 0}};
    b.value(0, 0, CellKind::Number, number, b.format(format));
    show(std::move(b.book));
    // fittedText gives the string the grid drew for A1 after fitting it to the column.
    const QString drawn = static_cast<SheetGrid *>(m_view->table())->fittedText(0, 0);
    if (hashes) {
        // Hashes means a non-empty string of nothing but '#'.
        QVERIFY2(!drawn.isEmpty() && drawn.count(u'#') == drawn.size(), qPrintable(drawn));
    } else {
        QVERIFY2(!drawn.contains(u'#'), qPrintable(drawn));
        QVERIFY(!drawn.isEmpty());
        const QFontMetrics metrics(sheetFont(m_view->workbook().fonts[0]), m_view->table()->viewport());
        // Otherwise the drawn text must fit the cell's width in the sheet's first font.
        QVERIFY2(metrics.horizontalAdvance(drawn) <= cellRect(0, 0).width(), qPrintable(drawn));
    }
    if (format == u"General") // the decimals that fit, rounded
        QVERIFY2(drawn.startsWith(QStringLiteral("3") + m_view->model().regionalSettings().decimalSeparator +
                                  QStringLiteral("14")) &&
                     drawn.size() < 16,
                 qPrintable(drawn));
}

void TestSheetGrid::spacesAndFills()
{
    Book b;
    b.sheet().layout.columns = {{0, 0, 30.0, false, 0}};
    // "*-0" repeats '-' before the digit, "0_W" leaves a W-wide space after it, and plain "0" is
    // the yardstick.
    b.value(0, 0, CellKind::Number, 5, b.format(QStringLiteral("*-0")));
    b.value(1, 0, CellKind::Number, 5, b.format(QStringLiteral("0_W")));
    b.value(2, 0, CellKind::Number, 5, b.format(QStringLiteral("0")));
    show(std::move(b.book));
    const QImage image = grid();
    const auto filled = inkSpan(image, cellRect(0, 0).adjusted(1, 1, -2, -2));
    QVERIFY(filled.first >= 0);
    // The dashes run from the left side to the digit on the right.
    QVERIFY2(filled.first - cellRect(0, 0).left() < 12, qPrintable(QString::number(filled.first)));
    const auto spaced = inkSpan(image, cellRect(1, 0).adjusted(1, 1, -2, -2));
    const auto plain = inkSpan(image, cellRect(2, 0).adjusted(1, 1, -2, -2));
    QVERIFY(spaced.first >= 0 && plain.first >= 0);
    // The digit stands a W's width further left than without the space.
    const int w = QFontMetrics(sheetFont(m_view->workbook().fonts[0]), m_view->table()->viewport())
                      .horizontalAdvance(QLatin1Char('W'));
    // The rightmost ink of the spaced cell must lie a W's advance left of the plain cell's, within
    // 2 pixels.
    QVERIFY2(std::abs((plain.second - spaced.second) - w) <= 2,
             qPrintable(QStringLiteral("%1 %2 %3").arg(plain.second).arg(spaced.second).arg(w)));
}

void TestSheetGrid::sectionColor()
{
    Book b;
    FontStyle green;
    green.color = kGreen;
    // -7 takes the second section, "[Red]-0", whose colour must override the font's green.
    b.value(0, 0, CellKind::Number, -7, b.format(QStringLiteral("0;[Red]-0"), b.font(green)));
    show(std::move(b.book));
    bool red = false, greenInk = false;
    const QImage image = grid();
    const QRect r = cellRect(0, 0);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            // Any strongly red pixel counts as red ink; a clearly green one means the font colour
            // leaked through.
            red = red || (c.red() > 150 && c.green() < 90 && c.blue() < 90);
            greenInk = greenInk || (c.green() > 120 && c.red() < 60 && c.blue() < 120);
        }
    QVERIFY(red);
    QVERIFY(!greenInk);
}

// A face the machine lacks is replaced by one of the kind the workbook
// names: a serif face for a roman font, a fixed-pitch one for a modern one.
void TestSheetGrid::missingFontsByKind()
{
    const auto shown = [](std::uint8_t family) {
        FontStyle style;
        style.name = QStringLiteral("Nicio Fata");
        style.family = family;
        return QFontInfo(sheetFont(style));
    };
    // Families 1, 2 and 3 ask for roman, swiss and modern, with the same missing face each time,
    // so only the family differs.
    const QFontInfo roman = shown(1), swiss = shown(2), modern = shown(3);
    // The roman request must resolve to a different face than the swiss one.
    QVERIFY2(roman.family() != swiss.family(), qPrintable(roman.family()));
    QVERIFY2(modern.fixedPitch(), qPrintable(modern.family()));
    QVERIFY2(!swiss.fixedPitch(), qPrintable(swiss.family()));
}

QTEST_MAIN(TestSheetGrid)
#include "tst_sheetgrid.moc"
