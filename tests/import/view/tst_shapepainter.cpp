// The shapes, text boxes and charts over the grid: a filled rectangle covers
// the rectangle its anchor gives (its share of it inside a group), loses the
// hidden columns inside it, turns about its centre; a text box's text lies
// inside its box where its anchoring puts it; objects stack in the file's
// order; a chart is a framed area with its title.
#include "shapebook.h"
#include "spreadsheetview.h"
#include "viewfixture.h"
#include "xlsxreader.h"

#include <QImage>
#include <QTableView>
#include <QTest>

#include <cmath>

using namespace wifv;
using wifv::test::ViewFixture;

namespace {

// The colour of the picture built into every workbook these tests read; the stacking rows expect
// it wherever the picture lies on top.
constexpr QRgb kImage = 0xFF20A040;

// Scans every pixel and unions a 1×1 rectangle for each match, so the result is the tightest box
// round all matching pixels, however scattered, and a null QRect when none match, which the
// QTRY_VERIFY waits test for.
QRect boundsOf(const QImage &image, const std::function<bool(QRgb)> &match)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

QRect boundsOf(const QImage &image, QRgb color)
{
    return boundsOf(image, [color](QRgb pixel) { return pixel == color; });
}

// Two rectangles agree when each of the four edges differs by at most 2 pixels, which leaves room
// for rounding and anti-aliased borders.
bool near(const QRect &a, const QRect &b)
{
    return std::abs(a.left() - b.left()) <= 2 && std::abs(a.top() - b.top()) <= 2 &&
           std::abs(a.right() - b.right()) <= 2 && std::abs(a.bottom() - b.bottom()) <= 2;
}

// Builds failure text such as "10,20 30x40 / expected 11,20 30x40".
QString versus(const QRect &found, const QRect &expected)
{
    auto describe = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    return describe(found) + QStringLiteral(" / expected ") + describe(expected);
}

QByteArray solid(QRgb color)
{
    // The alpha byte is dropped and the rest written as six hex digits: for 0xFF0000C0 the number
    // gives "c0", padded on the left to "0000c0".
    return "<a:solidFill><a:srgbClr val=\"" + QByteArray::number(color & 0xFFFFFF, 16).rightJustified(6, '0') +
           "\"/></a:solidFill>";
}

// A filled rectangle without outline, `xfrm` its xfrm's start tag.
QByteArray box(QRgb color, const QByteArray &xfrm = "<a:xfrm>", const QByteArray &more = {})
{
    // `more` is handed on to test::shapeXml after the fill and the empty outline; textInsideItsBox
    // passes a text body through it.
    return test::shapeXml("Box", "rect", solid(color) + "<a:ln><a:noFill/></a:ln>", more, xfrm);
}

QByteArray groupOf(const QByteArray &objects)
{
    // Offset and child offset are both 0,0, and extent and child extent both 400×400, so child
    // coordinates map one to one onto the group's: a child at 200,200 sized 200×200 takes the
    // lower-right quarter, which is why that data row expects the share 0.5, 0.5, 0.5, 0.5.
    return "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"2\" name=\"Group\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>"
           "<xdr:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"400\" cy=\"400\"/><a:chOff x=\"0\" y=\"0\"/>"
           "<a:chExt cx=\"400\" cy=\"400\"/></a:xfrm></xdr:grpSpPr>" +
           objects + "</xdr:grpSp>";
}

// Dark blue, the text's colour, and its anti-aliased edges.
bool isText(QRgb pixel)
{
    // Blue must beat both red and green by more than 60: 0x0000C0 passes, while the pale fill
    // 0xFFFFCC (blue 204, red 255) and white do not.
    return qBlue(pixel) > qRed(pixel) + 60 && qBlue(pixel) > qGreen(pixel) + 60;
}

} // namespace

class TestShapePainter : public ViewFixture {
    Q_OBJECT
public:
    TestShapePainter() : ViewFixture(Ready::Exposed) {}

private slots:
    void coversItsAnchor_data();
    void coversItsAnchor();
    void turnsAboutItsCentre();
    void textInsideItsBox_data();
    void textInsideItsBox();
    void textScalesWithTheZoom();
    void stacksInTheFilesOrder_data();
    void stacksInTheFilesOrder();
    void chartFramedWithItsTitle();

private:
    void showDrawing(const QByteArray &body, const QList<int> &hiddenColumns = {}, int zoom = 100);
    // Where the anchor B2:E8 (columns 1..4, rows 1..7) lies now.
    QRect anchorRect() const;

    // The picture's bytes, built once per test object and given to every workbook showDrawing
    // reads.
    QByteArray m_image = test::imageBytes(QSize(40, 30), kImage);
};

void TestShapePainter::showDrawing(const QByteArray &body, const QList<int> &hiddenColumns, int zoom)
{
    // The layout is edited before show(), which takes the book by move; each hidden index becomes
    // a one-column entry with no width and the hidden flag set.
    Workbook book = readXlsx(test::workbookWithShapes(test::drawingXml(body), m_image));
    book.sheets.front().layout.zoom = zoom;
    for (const int column : hiddenColumns)
        book.sheets.front().layout.columns.push_back(
            {std::uint32_t(column), std::uint32_t(column), std::nullopt, true, 0});
    show(std::move(book));
}

QRect TestShapePainter::anchorRect() const
{
    const QTableView *table = m_view->table();
    const QPoint from(table->columnViewportPosition(1), table->rowViewportPosition(1));
    const QPoint to(table->columnViewportPosition(4), table->rowViewportPosition(7));
    // The anchor's far corner is the top-left of E8, so the rectangle stops one pixel short of
    // column E and row 8.
    return {from, to - QPoint(1, 1)};
}

void TestShapePainter::coversItsAnchor_data()
{
    QTest::addColumn<QByteArray>("drawing");
    QTest::addColumn<QList<int>>("hiddenColumns");
    QTest::addColumn<QRectF>("share"); // of the anchor's rectangle

    QTest::newRow("alone") << test::anchorXml(box(kMagenta)) << QList<int>{} << QRectF(0, 0, 1, 1);
    QTest::newRow("alone, a hidden column inside")
        << test::anchorXml(box(kMagenta)) << QList<int>{2} << QRectF(0, 0, 1, 1);
    QTest::newRow("the lower right quarter of a group")
        << test::anchorXml(
               groupOf(test::shapeXml("Box", "rect", solid(kMagenta) + "<a:ln><a:noFill/></a:ln>", {}, "<a:xfrm>",
                                      "<a:off x=\"200\" y=\"200\"/><a:ext cx=\"200\" cy=\"200\"/>")))
        << QList<int>{} << QRectF(0.5, 0.5, 0.5, 0.5);
}

void TestShapePainter::coversItsAnchor()
{
    QFETCH(QByteArray, drawing);
    QFETCH(QList<int>, hiddenColumns);
    QFETCH(QRectF, share);

    showDrawing(drawing, hiddenColumns);
    const QRect anchor = anchorRect();
    // Scales the share by the anchor's size and rounds: for a 300×120 anchor and a share of 0.5,
    // 0.5, 0.5, 0.5 this gives left+150, top+60, 150×60.
    const QRect expected(anchor.left() + int(std::lround(share.left() * anchor.width())),
                         anchor.top() + int(std::lround(share.top() * anchor.height())),
                         int(std::lround(share.width() * anchor.width())),
                         int(std::lround(share.height() * anchor.height())));
    // Painting can land after show() returns, so the test waits for magenta before measuring.
    QTRY_VERIFY(!boundsOf(grid(), kMagenta).isEmpty());
    const QRect found = boundsOf(grid(), kMagenta);
    QVERIFY2(near(found, expected), qPrintable(versus(found, expected)));
    if (!hiddenColumns.isEmpty()) {
        // Columns B and D: C is hidden.
        const QTableView *table = m_view->table();
        QCOMPARE(table->columnWidth(2), 0);
        // The box's width must equal B's plus D's within 2 pixels, so the hidden C adds nothing.
        QVERIFY(std::abs(found.width() - (table->columnWidth(1) + table->columnWidth(3))) <= 2);
    }
}

void TestShapePainter::turnsAboutItsCentre()
{
    // A wide box B6:E8 turned a quarter: as tall as it was wide, round the
    // same centre.
    showDrawing(test::anchorXml(box(kMagenta, "<a:xfrm rot=\"5400000\">"), 1, 5, 4, 7));
    const QTableView *table = m_view->table();
    const QRect upright(QPoint(table->columnViewportPosition(1), table->rowViewportPosition(5)),
                        QPoint(table->columnViewportPosition(4) - 1, table->rowViewportPosition(7) - 1));
    // Only a clearly wide box makes the turn visible; were it near square, the swapped bounds
    // would look like the upright ones.
    QVERIFY(upright.width() > upright.height() * 2);
    // Width and height swap round the same centre: an upright 300×40 becomes 40×300.
    QRect expected(0, 0, upright.height(), upright.width());
    expected.moveCenter(upright.center());
    QTRY_VERIFY(!boundsOf(grid(), kMagenta).isEmpty());
    const QRect found = boundsOf(grid(), kMagenta);
    QVERIFY2(near(found, expected), qPrintable(versus(found, expected)));
}

void TestShapePainter::textInsideItsBox_data()
{
    QTest::addColumn<QByteArray>("anchor");
    QTest::addColumn<bool>("upperHalf");

    QTest::newRow("at the top") << QByteArray("t") << true;
    QTest::newRow("at the bottom") << QByteArray("b") << false;
}

void TestShapePainter::textInsideItsBox()
{
    QFETCH(QByteArray, anchor);
    QFETCH(bool, upperHalf);

    const QByteArray text =
        test::textBodyXml("anchor=\"" + anchor + "\"", "<a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr sz=\"1400\" b=\"1\">" +
                                                           solid(0xFF0000C0) + "</a:rPr><a:t>PLATIT</a:t></a:r></a:p>");
    // The pale yellow box carries the text through box's `more`; isText ignores that fill, so only
    // the glyphs are found.
    showDrawing(test::anchorXml(box(0xFFFFFFCC, "<a:xfrm>", text)));
    QTRY_VERIFY(!boundsOf(grid(), isText).isEmpty());
    const QRect found = boundsOf(grid(), isText);
    const QRect frame = anchorRect();
    QVERIFY2(frame.contains(found), qPrintable(versus(found, frame)));
    // Centred across, and in the half the anchoring gives.
    QVERIFY2(std::abs(found.center().x() - frame.center().x()) <= 3, qPrintable(versus(found, frame)));
    // The text's centre above the box's centre means top anchoring, below it bottom anchoring.
    QCOMPARE(found.center().y() < frame.center().y(), upperHalf);
    // The box's fill is all round the text.
    QCOMPARE(grid().pixel(frame.left() + 2, found.center().y()), 0xFFFFFFCC);
}

// A shape's text, its insets and its outline grow with the sheet's zoom as
// its box does: at 200 % the text stands twice as tall.
void TestShapePainter::textScalesWithTheZoom()
{
    const QByteArray text = test::textBodyXml("anchor=\"t\"", "<a:p><a:r><a:rPr sz=\"1400\">" + solid(0xFF0000C0) +
                                                                  "</a:rPr><a:t>PLATIT</a:t></a:r></a:p>");
    int heights[2] = {0, 0};
    for (const int zoom : {100, 200}) {
        showDrawing(test::anchorXml(box(0xFFFFFFCC, "<a:xfrm>", text)), {}, zoom);
        QTRY_VERIFY(!boundsOf(grid(), isText).isEmpty());
        // zoom / 200 maps 100 to slot 0 and 200 to slot 1.
        heights[zoom / 200] = boundsOf(grid(), isText).height();
    }
    // The height at 200 % must be twice that at 100 % within 3 pixels.
    QVERIFY2(std::abs(heights[1] - 2 * heights[0]) <= 3,
             qPrintable(QStringLiteral("%1 px at 100 %, %2 px at 200 %").arg(heights[0]).arg(heights[1])));
}

void TestShapePainter::stacksInTheFilesOrder_data()
{
    QTest::addColumn<QByteArray>("drawing");
    QTest::addColumn<QRgb>("onTop");

    const QByteArray picture = test::anchorXml(test::pictureXml("Logo", "rId1"));
    // The box at 2,2,6,9 overlaps the picture's anchor; each row lists the two in a different
    // order, and the one listed last must show on top.
    const QByteArray shape = test::anchorXml(box(kMagenta), 2, 2, 6, 9);
    QTest::newRow("the shape after the picture") << picture + shape << QRgb(kMagenta);
    QTest::newRow("the picture after the shape") << shape + picture << kImage;
}

void TestShapePainter::stacksInTheFilesOrder()
{
    QFETCH(QByteArray, drawing);
    QFETCH(QRgb, onTop);

    showDrawing(drawing);
    // C3 lies under both.
    QTRY_COMPARE(grid().pixel(cellRect(3, 2).center()), onTop);
}

void TestShapePainter::chartFramedWithItsTitle()
{
    showDrawing(test::anchorXml(test::chartFrameXml("Chart", "rId2"), 1, 1, 7, 12));
    // The 1,1,7,12 arguments anchor the chart at B2:H13, and that rectangle already holds
    // anchorRect's B2:E8.
    const QRect frame = anchorRect().united(
        QRect(QPoint(m_view->table()->columnViewportPosition(1), m_view->table()->rowViewportPosition(1)),
              QPoint(m_view->table()->columnViewportPosition(7) - 1, m_view->table()->rowViewportPosition(12) - 1)));
    // Waits until the pixel midway down the frame's left edge is no longer white, that is, until
    // the chart has been painted.
    QTRY_VERIFY(grid().pixel(frame.topLeft() + QPoint(0, frame.height() / 2)) != 0xFFFFFFFF);
    const QImage image = grid();
    // The frame's grey edge, white inside (no grid lines), and dark title
    // text in its upper quarter.
    const QRgb edge = image.pixel(frame.left(), frame.center().y());
    QVERIFY(qGray(edge) < 200);
    QCOMPARE(image.pixel(frame.left() + 4, frame.center().y() + frame.height() / 4), 0xFFFFFFFFu);
    // Cuts off all but the frame's upper quarter, inset 2 pixels to keep the edge out, and looks
    // for pixels with grey below 100 there.
    const QRect title = boundsOf(image.copy(frame.adjusted(2, 2, -2, -frame.height() * 3 / 4)),
                                 [](QRgb pixel) { return qGray(pixel) < 100; });
    QVERIFY(!title.isEmpty());
}

QTEST_MAIN(TestShapePainter)
#include "tst_shapepainter.moc"
