// The layout of a cell's text, without painting: texts are measured at a
// fixed width per character, columns are 50 pixels wide, and a row is
// written as one character per column: '@' the cell, '.' a free column,
// 'c' a free column centred across the selection, 'x' a column holding a
// value.
#include "celltextlayout.h"

#include <QtTest>

using namespace wifv;

namespace {

// Each character measures 5 pixels, so a text of n characters is 5n wide: "abc" is 15, fifteen
// characters are 75 and twenty-five are 125.
constexpr int kCharWidth = 5;
// A column holds ten characters in full but only nine inside a cell's box, which is 45 pixels
// wide.
constexpr int kColumnWidth = 50;
constexpr int kRowHeight = 20;

// Stands in for font metrics so that every expected box and every count of # signs follows from
// character counts alone.
class FixedWidths final : public TextWidths {
public:
    int width(const QString &text) const override { return int(text.size()) * kCharWidth; }
};

// Reads the row string as the neighbouring columns the layout may spread into, with each column
// placed 50 pixels after the one before.
class RowOfColumns final : public Neighbours {
public:
    explicit RowOfColumns(const QString &row) : m_row(row) {}
    // Answers for a single column; the layout asks column by column as it spreads left or right.
    NeighbourColumn at(std::uint32_t column) const override
    {
        NeighbourColumn next;
        // Past the end of the string the default NeighbourColumn is returned, and the row "..@"
        // expects that to end the overflow just like a filled column.
        if (column >= std::uint32_t(m_row.size()))
            return next;
        const QChar c = m_row.at(column);
        // '@' and 'x' both come out not free, so the cell's own column is never offered as room to
        // spread into.
        next.free = c == u'.' || c == u'c';
        // Only 'c' carries the centred-across mark; a plain '.' is free but stops a centre-across
        // spread.
        next.centredAcross = c == u'c';
        next.left = int(column) * kColumnWidth;
        next.width = kColumnWidth;
        return next;
    }

private:
    QString m_row;
};

// The columns of a list such as "2,3".
std::vector<std::uint32_t> columnList(const QString &text)
{
    std::vector<std::uint32_t> columns;
    // Skipping empty parts turns "" into an empty vector, which is how a row expects no open right
    // edges.
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts))
        columns.push_back(part.toUInt());
    return columns;
}

// The cell's rectangle in a row of 50-pixel columns, and its box: 2 pixels
// in from the left, 3 from the right, 1 from top and bottom.
QRect columnsRect(int first, int last)
{
    // columnsRect(2, 3) is x 100, width 100, height 20.
    return {first * kColumnWidth, 0, (last - first + 1) * kColumnWidth, kRowHeight};
}

// QRect built from two points includes both corners, so boxOf(102, 146) is 45 wide and runs from y
// 1 to y 18, which leaves one pixel above and below.
QRect boxOf(int left, int right)
{
    return QRect(QPoint(left, 1), QPoint(right, kRowHeight - 2));
}

} // namespace

// Data-driven slots: each *_data slot fills a table, and Qt runs the matching slot once for each
// row.
class TestCellTextLayout : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void spreads_data();
    void spreads();
    void nothingToDraw_data();
    void nothingToDraw();
    void fittedNumber_data();
    void fittedNumber();
    void repeatedStaysBounded();
};

void TestCellTextLayout::layout_data()
{
    // Each row gives the cell's text, kind, numeric flag, style and row of columns, then the
    // expected clip, box, flags, drawn text and the columns whose right edge the text crosses.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");       // CellKind
    QTest::addColumn<bool>("numeric");   // a number or date, shown whole or as # signs
    QTest::addColumn<int>("horizontal"); // HorizontalAlignment
    QTest::addColumn<int>("vertical");   // VerticalAlignment
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("indent"); // levels of 10 pixels
    QTest::addColumn<bool>("merged");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QRect>("clip");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("drawn");
    QTest::addColumn<QString>("openRight");

    // The enums go in as plain ints so that every row stays on one chain of << operators.
    const int text = int(CellKind::Text), number = int(CellKind::Number);
    const int general = int(HorizontalAlignment::General), left = int(HorizontalAlignment::Left),
              right = int(HorizontalAlignment::Right), center = int(HorizontalAlignment::Center),
              fill = int(HorizontalAlignment::Fill), justify = int(HorizontalAlignment::Justify),
              across = int(HorizontalAlignment::CenterContinuous), distributed = int(HorizontalAlignment::Distributed);
    const int bottom = int(VerticalAlignment::Bottom), top = int(VerticalAlignment::Top),
              middle = int(VerticalAlignment::Center);
    const int line = Qt::TextSingleLine, down = Qt::AlignBottom;
    const QString fifteen(15, u'a'), twentyFive(25, u'b');
    // The cell sits in column 2, x 100 to 149, and its box is 2 in from the left (102) and 3 in
    // from the right edge 149 (146).
    const QRect cell = columnsRect(2, 2), box = boxOf(102, 146);

    QTest::newRow("general text left in its cell") << "abc" << text << false << general << bottom << false << 0 << false
                                                   << "..@.." << cell << box << (down | line | Qt::AlignLeft) << "abc"
                                                   << "";
    QTest::newRow("general number right") << "12345" << number << true << general << bottom << false << 0 << false
                                          << "..@.." << cell << box << (down | line | Qt::AlignRight) << "12345"
                                          << "";
    QTest::newRow("logical centred") << "TRUE" << int(CellKind::Logical) << false << general << bottom << false << 0
                                     << false << "..@.." << cell << box << (down | line | Qt::AlignHCenter) << "TRUE"
                                     << "";
    QTest::newRow("error centred") << "#DIV/0!" << int(CellKind::Error) << false << general << bottom << false << 0
                                   << false << "..@.." << cell << box << (down | line | Qt::AlignHCenter) << "#DIV/0!"
                                   << "";
    // Fifteen characters take 75 pixels, too wide for the 45-pixel box; taking column 3 widens the
    // box to 102..196, 95 pixels, and the crossed border is column 2's right edge.
    QTest::newRow("left text runs over one free neighbour")
        << fifteen << text << false << left << bottom << false << 0 << false << "..@.." << columnsRect(2, 3)
        << boxOf(102, 196) << (down | line | Qt::AlignLeft) << fifteen << "2";
    // Column 3 holds a value, so the text keeps to its own cell and is clipped there.
    QTest::newRow("overflow stops at a non-empty neighbour")
        << fifteen << text << false << general << bottom << false << 0 << false << "..@x." << cell << box
        << (down | line | Qt::AlignLeft) << fifteen << "";
    QTest::newRow("overflow stops at the grid's end")
        << fifteen << text << false << general << bottom << false << 0 << false << "..@" << cell << box
        << (down | line | Qt::AlignLeft) << fifteen << "";
    // A right-aligned overflow takes column 1 (x 50..99), so the box starts at 52 and column 1's
    // right edge is the border crossed.
    QTest::newRow("right text runs to the left")
        << fifteen << text << false << right << bottom << false << 0 << false << "..@.." << columnsRect(1, 2)
        << boxOf(52, 146) << (down | line | Qt::AlignRight) << fifteen << "1";
    QTest::newRow("right text stops at a non-empty neighbour")
        << fifteen << text << false << right << bottom << false << 0 << false << ".x@.." << cell << box
        << (down | line | Qt::AlignRight) << fifteen << "";
    // 125 pixels need three columns (a 145-pixel box) where two would give only 95; one column is
    // taken each side, and the expected order "2,1" is checked exactly.
    QTest::newRow("centred text spreads both ways")
        << twentyFive << text << false << center << bottom << false << 0 << false << "..@.." << columnsRect(1, 3)
        << boxOf(52, 196) << (down | line | Qt::AlignHCenter) << twentyFive << "2,1";
    QTest::newRow("merged text stays in its area")
        << twentyFive << text << false << general << bottom << false << 0 << true << "..@.." << cell << box
        << (down | line | Qt::AlignLeft) << twentyFive << "";
    // Twelve digits are 60 pixels; a number that does not fit shows as many # signs as the
    // 45-pixel box holds, nine.
    QTest::newRow("number too wide shows # signs")
        << "123456789012" << number << true << general << bottom << false << 0 << false << "..@.." << cell << box
        << (down | line | Qt::AlignRight) << QString(9, u'#') << "";
    // Left alignment does not let a number overflow into the free columns as text does.
    QTest::newRow("number never overflows")
        << "123456789012" << number << true << left << bottom << false << 0 << false << "..@.." << cell << box
        << (down | line | Qt::AlignLeft) << QString(9, u'#') << "";
    QTest::newRow("wrapped text stays in its cell")
        << twentyFive << text << false << general << top << true << 0 << false << "..@.." << cell << box
        << (Qt::AlignTop | Qt::TextWordWrap | Qt::AlignLeft) << twentyFive << "";
    QTest::newRow("justified text wraps")
        << twentyFive << text << false << justify << bottom << false << 0 << false << "..@.." << cell << box
        << (down | Qt::TextWordWrap | Qt::AlignJustify) << twentyFive << "";
    QTest::newRow("distributed text wraps justified")
        << twentyFive << text << false << distributed << middle << false << 0 << false << "..@.." << cell << box
        << (Qt::AlignVCenter | Qt::TextWordWrap | Qt::AlignJustify) << twentyFive << "";
    // One indent level narrows a distributed box by 10 pixels on each side, 112..136.
    QTest::newRow("distributed text indented on both sides")
        << twentyFive << text << false << distributed << bottom << false << 1 << false << "..@.." << cell
        << boxOf(112, 136) << (down | Qt::TextWordWrap | Qt::AlignJustify) << twentyFive << "";
    QTest::newRow("justified text takes no indent")
        << twentyFive << text << false << justify << bottom << false << 2 << false << "..@.." << cell << box
        << (down | Qt::TextWordWrap | Qt::AlignJustify) << twentyFive << "";
    QTest::newRow("vertically justified text wraps from the top")
        << twentyFive << text << false << general << int(VerticalAlignment::Justify) << false << 0 << false << "..@.."
        << cell << box << (Qt::AlignTop | Qt::TextWordWrap | Qt::AlignLeft) << twentyFive << "";
    QTest::newRow("vertically distributed text wraps centred")
        << twentyFive << text << false << general << int(VerticalAlignment::Distributed) << false << 0 << false
        << "..@.." << cell << box << (Qt::AlignVCenter | Qt::TextWordWrap | Qt::AlignLeft) << twentyFive << "";
    // Four copies of "ab" take 40 pixels; a fifth would take 50, over the box's 45, and no partial
    // copy is drawn.
    QTest::newRow("fill repeats the text whole")
        << "ab" << text << false << fill << bottom << false << 0 << false << "..@.." << cell << box
        << (down | line | Qt::AlignLeft) << "abababab"
        << "";
    // Two levels push the left edge 20 pixels in, from 102 to 122.
    QTest::newRow("left indent") << "abc" << text << false << left << bottom << false << 2 << false << "..@.." << cell
                                 << boxOf(122, 146) << (down | line | Qt::AlignLeft) << "abc"
                                 << "";
    // A right indent narrows the box from the right only, 146 down to 136.
    QTest::newRow("right indent") << "abc" << text << false << right << bottom << false << 1 << false << "..@.." << cell
                                  << boxOf(102, 136) << (down | line | Qt::AlignRight) << "abc"
                                  << "";
    QTest::newRow("centred text takes no indent") << "abc" << text << false << center << bottom << false << 3 << false
                                                  << "..@.." << cell << box << (down | line | Qt::AlignHCenter) << "abc"
                                                  << "";
    QTest::newRow("top") << "abc" << text << false << general << top << false << 0 << false << "..@.." << cell << box
                         << (Qt::AlignTop | line | Qt::AlignLeft) << "abc"
                         << "";
    QTest::newRow("vertical centre") << "abc" << text << false << general << middle << false << 0 << false << "..@.."
                                     << cell << box << (Qt::AlignVCenter | line | Qt::AlignLeft) << "abc"
                                     << "";
    // Both 'c' columns join the cell, giving a clip over columns 2..4 and a box of 102..246, with
    // the borders of columns 2 and 3 open.
    QTest::newRow("centred across the free cells that are centred across")
        << "abc" << text << false << across << bottom << false << 0 << false << "..@cc" << columnsRect(2, 4)
        << boxOf(102, 246) << (down | line | Qt::AlignHCenter) << "abc"
        << "2,3";
    QTest::newRow("centred across stops at a plain free cell")
        << "abc" << text << false << across << bottom << false << 0 << false << "..@.c" << cell << box
        << (down | line | Qt::AlignHCenter) << "abc"
        << "";
    QTest::newRow("centred across stops at a value")
        << "abc" << text << false << across << bottom << false << 0 << false << "..@xc" << cell << box
        << (down | line | Qt::AlignHCenter) << "abc"
        << "";
}

// Builds one cell from a table row and checks every field the layout returns.
void TestCellTextLayout::layout()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(bool, numeric);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    QFETCH(bool, wrap);
    QFETCH(int, indent);
    QFETCH(bool, merged);
    QFETCH(QString, row);

    DisplayText shown;
    shown.text = text;
    shown.segments = {{DisplaySegment::Kind::Text, text}};
    shown.numeric = numeric;
    CellStyle style;
    style.horizontal = HorizontalAlignment(horizontal);
    style.vertical = VerticalAlignment(vertical);
    style.wrap = wrap;
    style.indent = std::uint8_t(indent);
    // The '@' in the row string gives the cell's column, so the cell and its neighbours always
    // match.
    const auto column = std::uint32_t(row.indexOf(u'@'));
    const QRect rect(int(column) * kColumnWidth, 0, kColumnWidth, kRowHeight);
    const CellText cell{shown, CellKind(kind), style, 10, rect, merged, column, NumberFit{}};

    // Measures and neighbours are supplied as objects, so the layout is worked out with no painter
    // and no sheet.
    const auto layout = layOutCellText(cell, FixedWidths(), RowOfColumns(row));
    QVERIFY(layout);
    QTEST(layout->clip, "clip");
    QTEST(layout->box, "box");
    QTEST(layout->flags, "flags");
    QTEST(layout->text, "drawn");
    QFETCH(QString, openRight);
    QCOMPARE(layout->openRight, columnList(openRight));
    // A single Text segment is expected to leave the layout's segments empty; only the Space
    // segment in nothingToDraw comes through.
    QVERIFY(layout->segments.empty());
}

// A distributed horizontal alignment sets distributed, while a justified or distributed vertical
// alignment sets spreadDown; Justify on its own sets neither.
void TestCellTextLayout::spreads_data()
{
    QTest::addColumn<int>("horizontal"); // HorizontalAlignment
    QTest::addColumn<int>("vertical");   // VerticalAlignment
    QTest::addColumn<bool>("distributed");
    QTest::addColumn<bool>("spreadDown");
    const int top = int(VerticalAlignment::Top);
    QTest::newRow("wrapped left") << int(HorizontalAlignment::Left) << top << false << false;
    QTest::newRow("justified") << int(HorizontalAlignment::Justify) << top << false << false;
    QTest::newRow("distributed") << int(HorizontalAlignment::Distributed) << top << true << false;
    QTest::newRow("vertically justified")
        << int(HorizontalAlignment::Left) << int(VerticalAlignment::Justify) << false << true;
    QTest::newRow("distributed both ways")
        << int(HorizontalAlignment::Distributed) << int(VerticalAlignment::Distributed) << true << true;
}

void TestCellTextLayout::spreads()
{
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    DisplayText shown;
    // Seventeen characters come to 85 pixels, wider than the column, and free neighbours to the
    // right do not stop a wrapping cell from wrapping.
    shown.text = QStringLiteral("aa bb cc dd ee ff");
    shown.segments = {{DisplaySegment::Kind::Text, shown.text}};
    CellStyle style;
    style.horizontal = HorizontalAlignment(horizontal);
    style.vertical = VerticalAlignment(vertical);
    style.wrap = true;
    const CellText cell{shown, CellKind::Text, style, 10, columnsRect(0, 0), false, 0, NumberFit{}};
    const auto layout = layOutCellText(cell, FixedWidths(), RowOfColumns(QStringLiteral("@..")));
    QVERIFY(layout);
    QVERIFY(layout->flags & Qt::TextWordWrap);
    QTEST(layout->distributed, "distributed");
    QTEST(layout->spreadDown, "spreadDown");
}

// An empty text with no segments gives no layout at all, while an out-of-range date or a format's
// spacing alone still does.
void TestCellTextLayout::nothingToDraw_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("overflow"); // a date out of the calendar's range
    QTest::addColumn<bool>("spaced");   // the format leaves room
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty text") << "" << false << false << false << "";
    // Nine # signs fill the 45-pixel box of column 0, in the same way as a number that is too
    // wide.
    QTest::newRow("date out of range shows # signs") << "" << true << false << true << QString(9, u'#');
    QTest::newRow("room alone is laid out") << "" << false << true << true << "";
}

void TestCellTextLayout::nothingToDraw()
{
    QFETCH(QString, text);
    QFETCH(bool, overflow);
    QFETCH(bool, spaced);
    DisplayText shown;
    shown.text = text;
    shown.overflow = overflow;
    // The overflowing date is marked numeric so that it is handled like a number shown as # signs.
    shown.numeric = overflow;
    if (spaced)
        shown.segments = {{DisplaySegment::Kind::Space, QStringLiteral("0")}};
    const CellStyle style;
    const QRect rect(0, 0, kColumnWidth, kRowHeight);
    const CellText cell{shown, CellKind::Number, style, 10, rect, false, 0, NumberFit{}};
    const auto layout = layOutCellText(cell, FixedWidths(), RowOfColumns(QStringLiteral("@...")));
    QTEST(layout.has_value(), "drawn");
    if (layout) {
        QTEST(layout->text, "expected");
        QCOMPARE(layout->segments.size(), size_t(spaced ? 1 : 0));
    }
}

// Width is in pixels, so the text may hold width / 5 characters: 45 holds nine, 30 six, 20 four
// and 15 three.
void TestCellTextLayout::fittedNumber_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("general");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("expected");

    // Five digits take 25 pixels and fit in 45, so no replacement is returned.
    QTest::newRow("fits") << 12345.0 << true << QChar(u'.') << 45 << false << "";
    QTest::newRow("General gives up decimals") << 3.14159265358979 << true << QChar(u'.') << 45 << true << "3.1415927";
    // Six characters allow four decimals, and 2.71828 rounds to 2.7183.
    QTest::newRow("General rounds the last decimal") << 2.71828 << true << QChar(u'.') << 30 << true << "2.7183";
    // Four characters give 1.20, and the trailing zero is dropped to leave 1.2.
    QTest::newRow("General drops trailing zeros") << 1.2003 << true << QChar(u'.') << 20 << true << "1.2";
    QTest::newRow("General down to no decimals") << 123.456 << true << QChar(u'.') << 15 << true << "123";
    // Twelve digits cannot fit in six characters once no decimals are left, so six # signs fill
    // the width.
    QTest::newRow("General without decimals shows # signs")
        << 123456789012.0 << true << QChar(u'.') << 30 << true << "######";
    QTest::newRow("other formats show # signs")
        << 3.14159265358979 << false << QChar(u'.') << 45 << true << "#########";
    // A width of 3 is narrower than one character, and one # sign is still returned.
    QTest::newRow("at least one # sign") << 12345.0 << false << QChar(u'.') << 3 << true << "#";
    // With ',' as the separator, the General text's '.' is not taken as a decimal point, so the
    // number goes to # signs as with other formats.
    QTest::newRow("another separator is no decimal point")
        << 3.14159265358979 << true << QChar(u',') << 45 << true << "#########";
}

// Formats the number with General and then asks for a text that fits the given width, using the
// number, formatter and separator carried in the NumberFit.
void TestCellTextLayout::fittedNumber()
{
    QFETCH(double, number);
    QFETCH(bool, general);
    QFETCH(QChar, separator);
    QFETCH(int, width);
    const DisplayFormatter formatter;
    const DisplayText shown = formatter.format(DisplayValue::ofNumber(number), QStringLiteral("General"));
    QVERIFY(shown.numeric);
    const NumberFit fit{general, number, &formatter, separator};
    const auto fitted = fittedNumberText(shown, fit, width, FixedWidths());
    QTEST(fitted.has_value(), "replaced");
    if (fitted) {
        QTEST(*fitted, "expected");
        // The bound is raised to one character's width because a single # sign is returned even
        // when the width is narrower.
        QVERIFY(FixedWidths().width(*fitted) <= std::max(width, kCharWidth));
    }
}

// A width of a billion pixels would call for two hundred million copies of "ab".
void TestCellTextLayout::repeatedStaysBounded()
{
    // However wide the area, a repeated text stops at the longest a cell holds.
    const QString repeated = repeatedToFit(QStringLiteral("ab"), 1'000'000'000, FixedWidths(), 1);
    // The length is capped at kLongestPainted and rounded down to whole two-character copies by
    // integer division.
    QCOMPARE(repeated.size(), kLongestPainted / 2 * 2);
    // Width 3 is less than one copy's 10 pixels; with 1 as the fourth argument one copy is still
    // returned, and without it nothing is.
    QCOMPARE(repeatedToFit(QStringLiteral("ab"), 3, FixedWidths(), 1), QStringLiteral("ab"));
    QCOMPARE(repeatedToFit(QStringLiteral("ab"), 3, FixedWidths()), QString());
}

// Starts the test without a GUI application, as nothing is painted.
QTEST_GUILESS_MAIN(TestCellTextLayout)
#include "tst_celltextlayout.moc"
