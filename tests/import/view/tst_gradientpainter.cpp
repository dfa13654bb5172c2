// Gradient fills on the grid: a cell (or a merged area, as one) shows its
// gradient's first colour on the side the angle starts from and its last
// colour on the other, the stops' mix between them; a path gradient shows
// its first colour in its inner rectangle and its last at the edges.
#include "sheetbook.h"
#include "spreadsheetview.h"
#include "viewfixture.h"

#include <QTest>

#include <cstdlib>

using namespace wifv;
using wifv::test::Book;
using wifv::test::ViewFixture;

namespace {

constexpr Argb kStart = 0xFF0000FF, kEnd = 0xFFFF0000;

GradientFill gradient(GradientFill::Kind kind, double degree)
{
    GradientFill g;
    g.kind = kind;
    g.degree = degree;
    g.stops = {{0, kStart}, {1, kEnd}};
    if (kind == GradientFill::Kind::Path)
        g.left = g.right = g.top = g.bottom = 0.5;
    return g;
}

// Whether a pixel is `color` but for what a few pixels of the gradient's
// change give.
bool close(QRgb pixel, Argb color, int tolerance)
{
    return std::abs(qRed(pixel) - qRed(color)) <= tolerance && std::abs(qGreen(pixel) - qGreen(color)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(color)) <= tolerance;
}

// Whether a pixel mixes the two ends: neither end's colour, both present.
bool mixed(QRgb pixel)
{
    return qRed(pixel) > 60 && qRed(pixel) < 195 && qBlue(pixel) > 60 && qBlue(pixel) < 195;
}

QString hex(QRgb pixel)
{
    return QString::number(pixel, 16);
}

} // namespace

class TestGradientPainter : public ViewFixture {
    Q_OBJECT
public:
    TestGradientPainter() : ViewFixture(Ready::Exposed) {}

private slots:
    void ends_data();
    void ends();
};

void TestGradientPainter::ends_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("degree");
    QTest::addColumn<bool>("merged"); // B2:D3 merged, else B2 alone
    // Where the first and last colours show: l, r, t, b for the middle of
    // the left, right, top and bottom sides, c for the centre, tl, br for
    // the top-left and bottom-right corners.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    const int linear = int(GradientFill::Kind::Linear), path = int(GradientFill::Kind::Path);
    QTest::newRow("left to right") << linear << 0.0 << false << "l"
                                   << "r";
    QTest::newRow("top to bottom") << linear << 90.0 << false << "t"
                                   << "b";
    QTest::newRow("right to left") << linear << 180.0 << false << "r"
                                   << "l";
    QTest::newRow("bottom to top") << linear << 270.0 << false << "b"
                                   << "t";
    QTest::newRow("diagonal") << linear << 45.0 << false << "tl"
                              << "br";
    QTest::newRow("merged area as one") << linear << 0.0 << true << "l"
                                        << "r";
    QTest::newRow("merged area, top to bottom") << linear << 90.0 << true << "t"
                                                << "b";
    QTest::newRow("path from the centre") << path << 0.0 << false << "c"
                                          << "tl";
    QTest::newRow("path from the centre of a merged area") << path << 0.0 << true << "c"
                                                           << "br";
}

void TestGradientPainter::ends()
{
    QFETCH(int, kind);
    QFETCH(double, degree);
    QFETCH(bool, merged);
    QFETCH(QString, start);
    QFETCH(QString, end);
    Book b;
    FillStyle fill;
    fill.gradient = gradient(GradientFill::Kind(kind), degree);
    b.book.fills.push_back(fill);
    CellStyle style;
    style.fill = std::uint16_t(b.book.fills.size() - 1);
    const std::uint16_t filled = b.style(style);
    b.put(1, 1, filled);
    // Tall and wide enough for a pixel beside a side to be near its colour.
    b.sheet().layout.rows = {{1, 60.0, false, std::nullopt}, {2, 60.0, false, std::nullopt}};
    b.sheet().layout.columns = {{1, 3, 30.0, false, 0}};
    if (merged)
        b.sheet().layout.merges = {{1, 1, 2, 3}};
    show(std::move(b.book));
    const QRect area = cellRect(1, 1);
    QVERIFY(area.width() > 150 && area.height() > 70);
    // Two pixels in from each side, off the grid lines and borders.
    const QRect in = area.adjusted(2, 2, -3, -3);
    auto at = [&](const QString &place) {
        if (place == QLatin1String("l"))
            return QPoint(in.left(), in.center().y());
        if (place == QLatin1String("r"))
            return QPoint(in.right(), in.center().y());
        if (place == QLatin1String("t"))
            return QPoint(in.center().x(), in.top());
        if (place == QLatin1String("b"))
            return QPoint(in.center().x(), in.bottom());
        if (place == QLatin1String("tl"))
            return in.topLeft();
        if (place == QLatin1String("br"))
            return in.bottomRight();
        return in.center();
    };
    const QImage pixels = grid();
    // A few pixels' change of a gradient over 70 pixels or more.
    constexpr int kTolerance = 24;
    const QRgb first = pixels.pixel(at(start)), last = pixels.pixel(at(end));
    QVERIFY2(close(first, kStart, kTolerance), qPrintable(hex(first)));
    QVERIFY2(close(last, kEnd, kTolerance), qPrintable(hex(last)));
    // Half way between them, both colours mixed.
    const QPoint middle = (at(start) + at(end)) / 2;
    QVERIFY2(mixed(pixels.pixel(middle)), qPrintable(hex(pixels.pixel(middle))));
}

QTEST_MAIN(TestGradientPainter)
#include "tst_gradientpainter.moc"
