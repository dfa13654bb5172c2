// The conditional formats as the grid draws them: a cellIs rule fills the
// cells it holds for and no others, its font colour shows in the text, and
// a data bar is as long as its value's share between the bar's ends, with
// the value hidden when the rule says so.
#include "conditionalbook.h"
#include "conditionalpainter.h"
#include "spreadsheetview.h"
#include "viewfixture.h"
#include "xlsxreader.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QPaintEvent>
#include <QTest>

#include <cmath>

using namespace wifv;
using wifv::test::ViewFixture;

namespace {

// How many pixels of `color` the row `y` holds within `area`.
int runOf(const QImage &image, const QRect &area, int y, QRgb color)
{
    int count = 0;
    for (int x = area.left(); x <= area.right(); ++x)
        count += image.pixel(x, y) == color;
    return count;
}

// How many pixels of `area` are far darker than the paper: text drawn there.
int darkIn(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

// The region a widget has been asked to paint since it was watched.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestConditionalPainter : public ViewFixture {
    Q_OBJECT
public:
    TestConditionalPainter() : ViewFixture(Ready::Exposed) {}

private slots:
    void fills_data();
    void fills();
    void fontColour();
    void borders();
    void dataBars_data();
    void dataBars();
    void mergedAreas_data();
    void mergedAreas();
    void editRepaintsOtherCells_data();
    void editRepaintsOtherCells();
};

void TestConditionalPainter::fills_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QRgb>("expected");
    // A1:A5 hold 1..5: > 3 red and stops, $A1=2 green, > 0 yellow.
    QTest::newRow("A1 only > 0") << 0 << 0 << QRgb(0xFF000000 | test::kRuleYellow);
    QTest::newRow("A2 expression") << 1 << 0 << QRgb(0xFF000000 | test::kRuleGreen);
    QTest::newRow("A3 only > 0") << 2 << 0 << QRgb(0xFF000000 | test::kRuleYellow);
    QTest::newRow("A4 > 3") << 3 << 0 << QRgb(0xFF000000 | test::kRuleRed);
    QTest::newRow("A5 > 3") << 4 << 0 << QRgb(0xFF000000 | test::kRuleRed);
    QTest::newRow("A6 outside the range") << 5 << 0 << QRgb(0xFFFFFFFF);
    QTest::newRow("B1 scale's lowest") << 0 << 1 << QRgb(0xFF000000 | test::kRuleRed);
    QTest::newRow("B5 scale's highest") << 4 << 1 << QRgb(0xFF000000 | test::kRuleGreen);
    QTest::newRow("E1 contains") << 0 << 4 << QRgb(0xFF000000 | test::kRuleMagenta);
    QTest::newRow("E2 no rule holds") << 1 << 4 << QRgb(0xFFFFFFFF);
}

void TestConditionalPainter::fills()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QRgb, expected);
    show(readXlsx(test::conditionalWorkbook()));
    const QRect cell = cellRect(row, column);
    // The cell's top-left corner, clear of its right-aligned number.
    QTRY_COMPARE(grid().pixel(cell.topLeft() + QPoint(2, 2)), expected);
    const QImage image = grid();
    // The whole width of the cell, short of its right grid line's pixel.
    QCOMPARE(runOf(image, cell.adjusted(0, 0, -1, 0), cell.top() + 1, expected), cell.width() - 1);
}

void TestConditionalPainter::fontColour()
{
    show(readXlsx(test::conditionalWorkbook()));
    QTRY_COMPARE(grid().pixel(cellRect(3, 0).topLeft() + QPoint(2, 2)), QRgb(0xFF000000 | test::kRuleRed));
    const QImage image = grid();
    // A4's text is blue on red; A3's is the font's black on yellow.
    auto bluish = [&](const QRect &area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = QColor::fromRgb(image.pixel(x, y));
                count += c.blue() > 128 && c.red() < 96;
            }
        return count;
    };
    QVERIFY(bluish(cellRect(3, 0)) > 3);
    QCOMPARE(bluish(cellRect(2, 0)), 0);
    QVERIFY(darkIn(image, cellRect(2, 0)) > 3);
}

void TestConditionalPainter::borders()
{
    Workbook book = readXlsx(test::conditionalWorkbook());
    // The expression rule's format (A2) gains a thick bottom border.
    book.differentialFormats[1].bottom = BorderLine{LineStyle::Thick, 0xFF000000 | test::kRuleBlue};
    show(std::move(book));
    const QRgb blue = 0xFF000000 | test::kRuleBlue;
    const QRect a2 = cellRect(1, 0), a3 = cellRect(2, 0);
    QTRY_COMPARE(grid().pixel(a2.center().x(), a2.bottom()), blue);
    const QImage image = grid();
    // Along A2's whole bottom edge; A3, whose rule gives no border, has none.
    QVERIFY(runOf(image, a2, a2.bottom(), blue) >= a2.width() - 2);
    QCOMPARE(runOf(image, a3, a3.bottom(), blue), 0);
}

void TestConditionalPainter::dataBars_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("share");
    // C1:C5 hold -10, 0, 25, 50, 100 with a solid bar from 0 to 100.
    QTest::newRow("zero") << 1 << 0.0;
    QTest::newRow("quarter") << 2 << 0.25;
    QTest::newRow("half") << 3 << 0.5;
    QTest::newRow("whole") << 4 << 1.0;
}

void TestConditionalPainter::dataBars()
{
    QFETCH(int, row);
    QFETCH(double, share);
    show(readXlsx(test::conditionalWorkbook()));
    const QRect cell = cellRect(row, 2);
    const QRgb blue = 0xFF000000 | test::kRuleBlue;
    const QRect bar = dataBarRect(cell, share);
    if (share > 0)
        QTRY_COMPARE(grid().pixel(bar.topLeft()), blue);
    else
        QTRY_COMPARE(grid().pixel(cellRect(4, 2).center()), blue); // painted
    const QImage image = grid();
    const int length = runOf(image, cell, cell.center().y(), blue);
    const int expected = int(std::lround((cell.width() - 3) * share));
    QVERIFY2(std::abs(length - expected) <= 2, qPrintable(QStringLiteral("%1 / %2").arg(length).arg(expected)));
    // The rule hides the values: nothing dark beside the bar.
    const QRect beside = cell.adjusted(length + 2, 1, -2, -2);
    if (beside.isValid())
        QCOMPARE(darkIn(image, beside), 0);
}

void TestConditionalPainter::mergedAreas_data()
{
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("share"); // of a data bar; 0: a fill
    QTest::addColumn<QRgb>("expected");
    QTest::newRow("A4:A5 cell value rule") << 3 << 0 << 0.0 << QRgb(0xFF000000 | test::kRuleRed);
    QTest::newRow("F4:F5 top value") << 3 << 5 << 0.0 << QRgb(0xFF000000 | test::kRuleGreen);
    QTest::newRow("B1:B2 colour scale's lowest") << 0 << 1 << 0.0 << QRgb(0xFF000000 | test::kRuleRed);
    QTest::newRow("C4:C5 data bar at half") << 3 << 2 << 0.5 << QRgb(0xFF000000 | test::kRuleBlue);
}

void TestConditionalPainter::mergedAreas()
{
    QFETCH(int, firstRow);
    QFETCH(int, column);
    QFETCH(double, share);
    QFETCH(QRgb, expected);
    Workbook book = readXlsx(test::conditionalWorkbook());
    // Two rows merged: the area takes its first cell's look.
    book.sheets.front().layout.merges = {
        {std::uint32_t(firstRow), std::uint32_t(column), std::uint32_t(firstRow + 1), std::uint32_t(column)}};
    show(std::move(book));
    const QRect area = cellRect(firstRow, column);
    QVERIFY(area.height() > cellRect(firstRow + 2, column).height());
    if (share == 0) {
        // The fill covers the area, the lower row as well.
        QTRY_COMPARE(grid().pixel(area.topLeft() + QPoint(2, 2)), expected);
        QCOMPARE(grid().pixel(area.bottomLeft() + QPoint(2, -3)), expected);
        return;
    }
    const QRect bar = dataBarRect(area, share);
    QTRY_COMPARE(grid().pixel(bar.topLeft()), expected);
    const QImage image = grid();
    const int length = runOf(image, area, area.center().y(), expected);
    const int wanted = int(std::lround((area.width() - 3) * share));
    QVERIFY2(std::abs(length - wanted) <= 2, qPrintable(QStringLiteral("%1 / %2").arg(length).arg(wanted)));
}

void TestConditionalPainter::editRepaintsOtherCells_data()
{
    QTest::addColumn<int>("editedRow");
    QTest::addColumn<int>("editedColumn");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("otherRow");
    QTest::addColumn<int>("otherColumn");
    // B1:B5 is a colour scale: a new highest value changes B5's colour.
    QTest::newRow("colour scale") << 0 << 1 << 1000.0 << 4 << 1;
    // F3 no longer repeats F1's value: F1 loses its duplicate fill.
    QTest::newRow("repeated values") << 2 << 5 << 6.0 << 0 << 5;
}

void TestConditionalPainter::editRepaintsOtherCells()
{
    QFETCH(int, editedRow);
    QFETCH(int, editedColumn);
    QFETCH(double, value);
    QFETCH(int, otherRow);
    QFETCH(int, otherColumn);
    show(readXlsx(test::conditionalWorkbook()));
    QTRY_COMPARE(grid().pixel(cellRect(4, 1).topLeft() + QPoint(2, 2)), QRgb(0xFF000000 | test::kRuleGreen));
    QWidget *viewport = m_view->table()->viewport();
    PaintWatch watch(viewport);
    // Whatever paint is still due from showing the book goes first.
    viewport->update();
    QTRY_VERIFY(!watch.painted.isEmpty());
    watch.painted = QRegion();
    QAbstractItemModel *model = m_view->table()->model();
    QVERIFY(model->setData(model->index(editedRow, editedColumn), value));
    const QRect other = cellRect(otherRow, otherColumn);
    QTRY_VERIFY(watch.painted.contains(cellRect(editedRow, editedColumn)));
    QTRY_VERIFY(watch.painted.contains(other));
}

QTEST_MAIN(TestConditionalPainter)
#include "tst_conditionalpainter.moc"
