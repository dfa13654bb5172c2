// A text formatted in parts as the grid paints it: a red bold word and a
// blue word in one cell, each in its colour at the place its run's font
// gives it, on one line or wrapped onto two.
#include "sheetbook.h"
#include "sheetlook.h"
#include "spreadsheetview.h"
#include "viewfixture.h"
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QImage>
#include <QTableView>
#include <QTest>

#include <xlsxwriter.h>

using namespace wifv;
using wifv::test::Book;
using wifv::test::ViewFixture;

namespace {

constexpr Argb kRedInk = 0xFFE00000, kBlueInk = 0xFF0070C0;

// The leftmost, rightmost, top and bottom pixels in `area` whose colour
// leans to `color`'s strongest component, red or blue (glyphs' edges
// blended with the paper included); invalid when none.
QRect inkOf(const QImage &image, const QRect &area, Argb color)
{
    const bool red = color == kRedInk;
    QRect found;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            const bool leans = red ? c.red() - std::max(c.green(), c.blue()) > 30 : c.blue() - c.red() > 30;
            if (leans)
                found = found.united(QRect(x, y, 1, 1));
        }
    return found;
}

constexpr double kNarrowColumn = 5; // characters: the two words do not fit on one line
constexpr double kTallRow = 40;     // points: room for two lines

// The cell A2: "Red" bold and red, a blank in the cell's font, "blue" blue.
Workbook builtInMemory(bool wrapped)
{
    Book b;
    CellStyle style;
    style.wrap = wrapped;
    style.vertical = VerticalAlignment::Top;
    b.text(1, 0, QStringLiteral("Red blue"), b.style(style));
    if (wrapped) {
        b.sheet().layout.columns = {{0, 0, kNarrowColumn, false, 0}};
        b.sheet().layout.rows = {{1, kTallRow, false, {}}};
    }
    RunFont red;
    red.given = RunFont::Bold | RunFont::Color;
    red.font.bold = true;
    red.font.color = kRedInk;
    RunFont blue;
    blue.given = RunFont::Color;
    blue.font.color = kBlueInk;
    const TextRun runs[] = {{0, 3, b.book.richTexts.addFont(red)}, {4, 4, b.book.richTexts.addFont(blue)}};
    b.book.richTexts.set(b.sheet().cell(1, 0)->text, runs);
    return std::move(b.book);
}

// The same cell written by libxlsxwriter and read.
Workbook writtenAndRead(bool wrapped)
{
    return readXlsx(test::buildWorkbook([wrapped](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Bogat");
        lxw_format *cell = workbook_add_format(wb);
        format_set_align(cell, LXW_ALIGN_VERTICAL_TOP);
        if (wrapped) {
            format_set_text_wrap(cell);
            worksheet_set_column(ws, 0, 0, kNarrowColumn, nullptr);
            worksheet_set_row(ws, 1, kTallRow, nullptr);
        }
        lxw_format *red = workbook_add_format(wb);
        format_set_bold(red);
        format_set_font_color(red, kRedInk & 0xFFFFFF);
        lxw_format *blue = workbook_add_format(wb);
        format_set_font_color(blue, kBlueInk & 0xFFFFFF);
        lxw_rich_string_tuple a = {red, const_cast<char *>("Red")};
        lxw_rich_string_tuple b = {nullptr, const_cast<char *>(" ")};
        lxw_rich_string_tuple c = {blue, const_cast<char *>("blue")};
        lxw_rich_string_tuple *rich[] = {&a, &b, &c, nullptr};
        worksheet_write_rich_string(ws, 1, 0, rich, cell);
    }));
}

} // namespace

// The cases type no keys: the window needs to be shown, not active.
class TestRichTextPainter : public ViewFixture {
    Q_OBJECT
public:
    TestRichTextPainter() : ViewFixture(Ready::Exposed) {}

private slots:
    void wordsInTheirColoursAndPlaces_data();
    void wordsInTheirColoursAndPlaces();
};

void TestRichTextPainter::wordsInTheirColoursAndPlaces_data()
{
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("wrapped");
    QTest::newRow("built in memory, one line") << false << false;
    QTest::newRow("built in memory, wrapped") << false << true;
    QTest::newRow("written by libxlsxwriter and read, one line") << true << false;
    QTest::newRow("written by libxlsxwriter and read, wrapped") << true << true;
}

void TestRichTextPainter::wordsInTheirColoursAndPlaces()
{
    QFETCH(bool, written);
    QFETCH(bool, wrapped);
    show(written ? writtenAndRead(wrapped) : builtInMemory(wrapped));
    const QImage image = grid();
    const QRect cell = cellRect(1, 0);
    const QRect around = cell.adjusted(0, 0, 100, 0); // and what it may run over
    const QRect red = inkOf(image, around, kRedInk);
    const QRect blue = inkOf(image, around, kBlueInk);
    QVERIFY(red.isValid());
    QVERIFY(blue.isValid());

    // Where each word's run starts and ends by its font's advances.
    const QPaintDevice *device = m_view->table()->viewport();
    FontStyle boldFont;
    boldFont.bold = true;
    const QFontMetrics bold(sheetFont(boldFont), device), plain(sheetFont(FontStyle{}), device);
    const int left = cell.left() + 2; // the padding before a cell's text
    const int redEnd = left + bold.horizontalAdvance(QStringLiteral("Red"));
    const int blueStart = wrapped ? left : redEnd + plain.horizontalAdvance(QLatin1Char(' '));
    const int blueEnd = blueStart + plain.horizontalAdvance(QStringLiteral("blue"));
    const QString where = QStringLiteral("red ink x %1..%2 y %3..%4 (runs %5..%6), blue ink x %7..%8 y %9..%10 "
                                         "(runs %11..%12), cell y %13..%14")
                              .arg(red.left())
                              .arg(red.right())
                              .arg(red.top())
                              .arg(red.bottom())
                              .arg(left)
                              .arg(redEnd)
                              .arg(blue.left())
                              .arg(blue.right())
                              .arg(blue.top())
                              .arg(blue.bottom())
                              .arg(blueStart)
                              .arg(blueEnd)
                              .arg(cell.top())
                              .arg(cell.bottom());
    constexpr int kSlack = 2;
    QVERIFY2(std::abs(red.left() - left) <= kSlack, qPrintable(where));
    QVERIFY2(std::abs(red.right() + 1 - redEnd) <= kSlack, qPrintable(where));
    QVERIFY2(std::abs(blue.left() - blueStart) <= kSlack, qPrintable(where));
    QVERIFY2(std::abs(blue.right() + 1 - blueEnd) <= kSlack, qPrintable(where));
    // Top aligned: the first line starts at the cell's top; the blue word
    // shares its line, or lies on the next one.
    QVERIFY2(red.top() >= cell.top() && red.top() - cell.top() <= plain.ascent() / 2 + kSlack, qPrintable(where));
    if (wrapped) {
        QVERIFY2(blue.top() > red.bottom() - kSlack, qPrintable(where));
        QVERIFY2(blue.bottom() <= cell.bottom(), qPrintable(where));
    } else {
        QVERIFY2(std::abs(blue.bottom() - red.bottom()) <= kSlack, qPrintable(where));
    }
}

QTEST_MAIN(TestRichTextPainter)
#include "tst_richtextpainter.moc"
