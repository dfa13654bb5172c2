// A cell's wrapped text drawn line by line: lines spaced as a spreadsheet
// program spaces them (LibreOffice's pitch for several fonts and sizes,
// measured on its rendering at 96 dpi), justified and distributed lines
// spread over the box, lines spread down a vertically justified box. The
// lines are looked at in the pixels drawn, on an image at 96 dpi.
#include "wrappedtext.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <vector>

using namespace wifv;

namespace {

constexpr int kDotsPerMetre = 3780; // 96 dpi

QImage paper(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.setDotsPerMeterX(kDotsPerMetre);
    image.setDotsPerMeterY(kDotsPerMetre);
    image.fill(Qt::white);
    return image;
}

// The first and last column of ink in rows top..bottom; (-1, -1) for none.
std::pair<int, int> inkColumns(const QImage &image, int top, int bottom)
{
    int first = -1, last = -1;
    for (int y = std::max(top, 0); y <= std::min(bottom, image.height() - 1); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// The first and last row of ink; (-1, -1) for none.
std::pair<int, int> inkRows(const QImage &image)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return {first, last};
}

QFont monospace()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(11);
    return font;
}

CellTextLayout wrapped(const QRect &box, int flags, bool distributed = false, bool spreadDown = false)
{
    CellTextLayout layout;
    layout.box = box;
    layout.flags = flags | Qt::TextWordWrap;
    layout.distributed = distributed;
    layout.spreadDown = spreadDown;
    return layout;
}

} // namespace

class TestWrappedText : public QObject {
    Q_OBJECT
private slots:
    void pitch_data();
    void pitch();
    void spread_data();
    void spread();
    void singleWordDistributedIsCentred();
    void spreadDown_data();
    void spreadDown();
};

void TestWrappedText::pitch_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<double>("expected"); // pixels from line to line in LibreOffice
    QTest::newRow("Carlito 11") << "Carlito" << 11.0 << 14.8;
    QTest::newRow("Carlito 16") << "Carlito" << 16.0 << 21.33;
    QTest::newRow("Liberation Sans 10") << "Liberation Sans" << 10.0 << 14.95;
    QTest::newRow("Liberation Serif 14") << "Liberation Serif" << 14.0 << 20.67;
    QTest::newRow("DejaVu Sans 11") << "DejaVu Sans" << 11.0 << 17.06;
}

void TestWrappedText::pitch()
{
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(double, expected);
    QFont font(family);
    font.setPointSizeF(points);
    if (QFontInfo(font).family() != family)
        QSKIP("the font is not on this machine");
    QImage image = paper(200, 400);
    const QString text = QStringLiteral("Factura fiscala pentru servicii de transport international de marfa si "
                                        "manipulare in depozit conform contractului");
    const WrappedText lines(text, font, &image, wrapped(QRect(2, 1, 150, 398), Qt::AlignTop | Qt::AlignLeft));
    QVERIFY(lines.lineCount() >= 4);
    // Each line where LibreOffice puts it, within a pixel.
    for (int i = 1; i < lines.lineCount(); ++i)
        QVERIFY2(std::abs(lines.lineTop(i) - lines.lineTop(0) - i * expected) <= 1.0,
                 qPrintable(QStringLiteral("line %1 at %2").arg(i).arg(lines.lineTop(i) - lines.lineTop(0))));
    // And drawn there: the ink of the text fills as many pitches.
    QPainter painter(&image);
    lines.draw(painter);
    painter.end();
    const auto [top, bottom] = inkRows(image);
    QVERIFY(top >= 1);
    QVERIFY(bottom - top + 1 <= std::ceil(lines.lineCount() * expected) + 1);
    QVERIFY(bottom - top + 1 > (lines.lineCount() - 1) * expected);
}

void TestWrappedText::spread_data()
{
    QTest::addColumn<int>("align"); // Qt's horizontal alignment
    QTest::addColumn<bool>("distributed");
    QTest::addColumn<QString>("spanning"); // per line: s spans the box, - does not
    QTest::newRow("left") << int(Qt::AlignLeft) << false << "---";
    QTest::newRow("justified: all lines but the last") << int(Qt::AlignJustify) << false << "ss-";
    QTest::newRow("distributed: the last line too") << int(Qt::AlignJustify) << true << "sss";
}

void TestWrappedText::spread()
{
    QFETCH(int, align);
    QFETCH(bool, distributed);
    QFETCH(QString, spanning);
    // A fixed-pitch face: the box takes eleven and a half characters, so
    // the lines are "aaaa bbbb", "cccc dddd" and "eeee ff".
    const QFont font = monospace();
    QImage image = paper(400, 200);
    const qreal advance = QFontMetricsF(font, &image).horizontalAdvance(u'a');
    const QRect box(10, 5, int(std::ceil(advance * 11.5)), 190);
    const WrappedText lines(QStringLiteral("aaaa bbbb cccc dddd eeee ff"), font, &image,
                            wrapped(box, Qt::AlignTop | align, distributed));
    QCOMPARE(lines.lineCount(), 3);
    QPainter painter(&image);
    lines.draw(painter);
    painter.end();
    for (int i = 0; i < 3; ++i) {
        const int top = int(lines.lineTop(i)), bottom = int(lines.lineTop(i) + lines.linePitch()) - 1;
        const auto [first, last] = inkColumns(image, top, bottom);
        QVERIFY2(std::abs(first - box.left()) <= 2, qPrintable(QStringLiteral("line %1 from %2").arg(i).arg(first)));
        const bool spans = last >= box.right() - 2;
        QVERIFY2(spans == (spanning.at(i) == u's'), qPrintable(QStringLiteral("line %1 to %2").arg(i).arg(last)));
    }
}

void TestWrappedText::singleWordDistributedIsCentred()
{
    const QFont font = monospace();
    QImage image = paper(400, 60);
    const QRect box(10, 5, 300, 50);
    const WrappedText lines(QStringLiteral("Total"), font, &image, wrapped(box, Qt::AlignTop | Qt::AlignJustify, true));
    QPainter painter(&image);
    lines.draw(painter);
    painter.end();
    const auto [first, last] = inkColumns(image, 0, image.height() - 1);
    QVERIFY(first > box.left() + 50);
    QVERIFY2(std::abs((first - box.left()) - (box.right() - last)) <= 3,
             qPrintable(QStringLiteral("%1..%2").arg(first).arg(last)));
}

void TestWrappedText::spreadDown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("vertical");  // Qt's vertical alignment for a single line
    QTest::addColumn<QString>("where"); // top, bottom, centre, spread
    QTest::newRow("three lines spread from top to bottom")
        << "aaaa bbbb cccc dddd eeee ff" << int(Qt::AlignTop) << "spread";
    QTest::newRow("a single justified line at the top") << "aaaa" << int(Qt::AlignTop) << "top";
    QTest::newRow("a single distributed line centred") << "aaaa" << int(Qt::AlignVCenter) << "centre";
}

void TestWrappedText::spreadDown()
{
    QFETCH(QString, text);
    QFETCH(int, vertical);
    QFETCH(QString, where);
    const QFont font = monospace();
    QImage image = paper(400, 220);
    const qreal advance = QFontMetricsF(font, &image).horizontalAdvance(u'a');
    const QRect box(10, 10, int(std::ceil(advance * 11.5)), 200);
    const WrappedText lines(text, font, &image, wrapped(box, vertical | Qt::AlignLeft, false, true));
    QPainter painter(&image);
    lines.draw(painter);
    painter.end();
    const auto [top, bottom] = inkRows(image);
    const qreal pitch = lines.linePitch();
    const bool atTop = top >= box.top() && top < box.top() + pitch;
    const bool atBottom = bottom <= box.bottom() && bottom > box.bottom() - pitch;
    const QString found = QStringLiteral("ink %1..%2").arg(top).arg(bottom);
    if (where == QLatin1String("spread"))
        QVERIFY2(atTop && atBottom, qPrintable(found));
    else if (where == QLatin1String("top"))
        QVERIFY2(atTop && !atBottom, qPrintable(found));
    else
        QVERIFY2(std::abs((top - box.top()) - (box.bottom() - bottom)) <= pitch / 2, qPrintable(found));
}

QTEST_MAIN(TestWrappedText)
#include "tst_wrappedtext.moc"
