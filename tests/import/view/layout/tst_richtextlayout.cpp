// The layout of a text formatted in parts, without painting: each font of
// the runs has a fixed width per character and a fixed height. Fragments
// are written "x/baseline:text@font", separated by blanks; runs
// "start+length@font".
#include "richtextlayout.h"

#include <QtTest>

using namespace wifv;

namespace {

// The fonts: 0 a small one, 1 a large one, 2 a superscript, 3 a subscript.
struct FixedFont {
    // Advance of one character in this font; FixedMeasures multiplies it by the text's length, so
    // two characters in font 1 measure 16 pixels.
    int width; // per character
    // Going by the expected baselines below, the first value is the height above the baseline, the
    // second the depth below it, and the third raises (positive) or lowers (negative) the run's
    // baseline.
    RunMetrics metrics;
};
// Indexed by a run's or fragment's font number with no bounds check, so every case that measures
// text keeps to fonts 0 to 3; font 9 appears only in coveringRuns, which measures nothing.
constexpr FixedFont kFonts[] = {
    {5, {10, 3, 0}},
    {8, {14, 4, 0}},
    {3, {7, 2, 4}},
    {3, {7, 2, -3}},
};

// Measures from kFonts alone, so no installed font affects the layout and every width and baseline
// below can be worked out by hand.
class FixedMeasures final : public RunMeasures {
public:
    int width(std::uint32_t font, QStringView text) const override { return int(text.size()) * kFonts[font].width; }
    RunMetrics metrics(std::uint32_t font) const override { return kFonts[font].metrics; }
};

// Parses the blank-separated "start+length@font" parts; an empty string gives no runs, as the "no
// runs" case needs. Each part must hold all three numbers.
std::vector<TextRun> runsOf(const QString &text)
{
    std::vector<TextRun> runs;
    for (const QString &part : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList pieces = part.split(QRegularExpression(QStringLiteral("[+@]")));
        runs.push_back({pieces[0].toUInt(), pieces[1].toUInt(), pieces[2].toUInt()});
    }
    return runs;
}

// Writes runs back in runsOf's form so a result compares as one string; no runs give an empty
// string.
QString described(const std::vector<TextRun> &runs)
{
    QStringList parts;
    for (const TextRun &r : runs)
        parts << QStringLiteral("%1+%2@%3").arg(r.start).arg(r.length).arg(r.font);
    return parts.join(u' ');
}

// Checks each fragment's width against kFonts before describing it, so a wrong width shows as one
// fixed message. The text is cut from layout.text, so a case like "white space on one line is
// blanks" shows the text the layout holds, not the cell's.
QString described(const RunLayout &layout)
{
    QStringList parts;
    for (const RunFragment &f : layout.fragments) {
        // A fragment's width is its text's in its font.
        if (f.width != int(f.length) * kFonts[f.font].width)
            return QStringLiteral("fragment of a wrong width");
        parts << QStringLiteral("%1/%2:%3@%4")
                     .arg(f.x)
                     .arg(f.baseline)
                     .arg(layout.text.mid(f.start, f.length))
                     .arg(f.font);
    }
    return parts.join(u' ');
}

// Columns of 50 pixels, as the cell layout's tests lay them: '@' the cell,
// '.' a free column, 'x' a column holding a value.
class RowOfColumns final : public Neighbours {
public:
    explicit RowOfColumns(const QString &row) : m_row(row) {}
    // Past the row's end it returns a default NeighbourColumn. Otherwise column c starts at c * 50
    // and is 50 wide, so column 3 spans 150..199, and only '.' marks a column free.
    NeighbourColumn at(std::uint32_t column) const override
    {
        NeighbourColumn next;
        if (column >= std::uint32_t(m_row.size()))
            return next;
        next.free = m_row.at(column) == u'.';
        next.left = int(column) * 50;
        next.width = 50;
        return next;
    }

private:
    QString m_row;
};

// The box every case lays out in: 45 by 40 pixels from (100, 0).
const QRect kBox(100, 0, 45, 40);

} // namespace

class TestRichTextLayout : public QObject {
    Q_OBJECT
private slots:
    void oneLine_data();
    void oneLine();
    void wrapped_data();
    void wrapped();
    void coveringRuns_data();
    void coveringRuns();
    void widths_data();
    void widths();
    void overflowByTheRunsWidths_data();
    void overflowByTheRunsWidths();
};

void TestRichTextLayout::oneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("runs");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("fragments");
    const int line = Qt::TextSingleLine;
    const int left = Qt::AlignLeft | line, right = Qt::AlignRight | line, centre = Qt::AlignHCenter | line;
    // Two runs, 10 and 16 pixels wide; the line 14 above its baseline and 4 below.
    QTest::newRow("left, bottom") << "abcd"
                                  << "0+2@0 2+2@1" << (left | Qt::AlignBottom) << "100/36:ab@0 110/36:cd@1";
    // The runs are 10 + 16 = 26 wide in a 45-pixel box: 100 + 45 - 26 = 119.
    QTest::newRow("right") << "abcd"
                           << "0+2@0 2+2@1" << (right | Qt::AlignBottom) << "119/36:ab@0 129/36:cd@1";
    // (45 - 26) / 2 = 9.5, placed at 109.
    QTest::newRow("centred") << "abcd"
                             << "0+2@0 2+2@1" << (centre | Qt::AlignBottom) << "109/36:ab@0 119/36:cd@1";
    QTest::newRow("top") << "abcd"
                         << "0+2@0 2+2@1" << (left | Qt::AlignTop) << "100/14:ab@0 110/14:cd@1";
    // The line is 14 + 4 = 18 tall: (40 - 18) / 2 = 11 from the top, plus 14 to the baseline,
    // gives 25.
    QTest::newRow("middle") << "abcd"
                            << "0+2@0 2+2@1" << (left | Qt::AlignVCenter) << "100/25:ab@0 110/25:cd@1";
    QTest::newRow("justified as left") << "abcd"
                                       << "0+2@0 2+2@1" << (int(Qt::AlignJustify) | line | Qt::AlignBottom)
                                       << "100/36:ab@0 110/36:cd@1";
    // Font 2 reaches 7 + 4 = 11 above the baseline and 2 - 4 below it, so the line is 11 above and
    // 3 below (font 0's depth). At the bottom the baseline is 40 - 3 = 37 and the superscript's is
    // 37 - 4 = 33.
    QTest::newRow("superscript raised, the line as tall as it reaches")
        << "x2"
        << "0+1@0 1+1@2" << (left | Qt::AlignBottom) << "100/37:x@0 105/33:2@2";
    // Font 3 reaches 2 + 3 = 5 below: the baseline is 40 - 5 = 35 and the subscript's is 35 + 3 =
    // 38.
    QTest::newRow("subscript lowered") << "x2"
                                       << "0+1@0 1+1@3" << (left | Qt::AlignBottom) << "100/35:x@0 105/38:2@3";
    QTest::newRow("white space on one line is blanks") << "a\nb\tc\rd"
                                                       << "0+7@0" << (left | Qt::AlignBottom) << "100/37:a b c d@0";
    // Two one-character runs repeat over six characters: each pair is 5 + 8 = 13 wide, so the a's
    // fall at 100, 113 and 126.
    QTest::newRow("runs repeat with a text repeated to fill")
        << "ababab"
        << "0+1@0 1+1@1" << (left | Qt::AlignBottom)
        << "100/36:a@0 105/36:b@1 113/36:a@0 118/36:b@1 126/36:a@0 131/36:b@1";
    // The second run is cut to the one character left.
    QTest::newRow("text cut short of its runs")
        << "abc"
        << "0+2@0 2+5@1" << (left | Qt::AlignBottom) << "100/36:ab@0 110/36:c@1";
    // abcde is 25 wide and fghij 40: 65 pixels in a 45-pixel box, with no fragment dropped or
    // shortened.
    QTest::newRow("runs past the box are still laid out")
        << "abcdefghij"
        << "0+5@0 5+5@1" << (left | Qt::AlignBottom) << "100/36:abcde@0 125/36:fghij@1";
    // An empty text gives no fragments, though a run is given.
    QTest::newRow("nothing to draw") << ""
                                     << "0+1@0" << (left | Qt::AlignBottom) << "";
}

void TestRichTextLayout::oneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, runs);
    QFETCH(int, flags);
    QFETCH(QString, fragments);
    CellTextLayout cell;
    cell.box = kBox;
    cell.flags = flags;
    cell.text = text;
    QCOMPARE(described(layOutRuns(cell, runsOf(runs), FixedMeasures())), fragments);
}

void TestRichTextLayout::wrapped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("runs");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("fragments");
    const int wrap = Qt::TextWordWrap;
    const int top = wrap | Qt::AlignLeft | Qt::AlignTop;
    // Font 0 fits 45 / 5 = 9 characters: "aaa bbb" (35) fits, while adding " ccc" makes 55. Lines
    // are 13 tall, so the baselines are 10 and 23.
    QTest::newRow("broken at a blank") << "aaa bbb ccc"
                                       << "0+11@0" << top << "100/10:aaa bbb@0 100/23:ccc@0";
    // "aaa b" in font 0 (25) plus "bb" in font 1 (16) makes 41, and " ccc" in font 1 would pass
    // 45. The first line holds font 1, so 14 + 4 + 14 puts the second baseline at 32.
    QTest::newRow("broken across runs, the word of two runs measured whole")
        << "aaa bbb ccc"
        << "0+5@0 5+6@1" << top << "100/14:aaa b@0 125/14:bb@1 100/32:ccc@1";
    // "aaa " is 20 and bbbbb in font 1 is 40. The first line holds only font 0 (baseline 10, 3
    // below); the second starts at 13 and rises 14 to 27.
    QTest::newRow("each line as tall as its tallest run") << "aaa bbbbb"
                                                          << "0+4@0 4+5@1" << top << "100/10:aaa@0 100/27:bbbbb@1";
    QTest::newRow("a word wider than the line broken at a character")
        << "abcdefghijkl"
        << "0+12@0" << top << "100/10:abcdefghi@0 100/23:jkl@0";
    // abc is 15, three characters of font 1 bring it to 39 and a fourth to 47, so the break falls
    // after "def".
    QTest::newRow("a word wider than the line across runs")
        << "abcdefghij"
        << "0+3@0 3+7@1" << top << "100/14:abc@0 115/14:def@1 100/32:ghij@1";
    QTest::newRow("line feeds break") << "ab\ncd"
                                      << "0+5@0" << top << "100/10:ab@0 100/23:cd@0";
    // The empty line between still takes 13 pixels: baselines 10, 23 and 36.
    QTest::newRow("an empty line keeps its height") << "ab\n\ncd"
                                                    << "0+6@0" << top << "100/10:ab@0 100/36:cd@0";
    // "aaa bbb" is 35 wide, so 100 + 45 - 35 = 110; counting the trailing blank would put it at
    // 105.
    QTest::newRow("right aligned, the blanks at a line's end not counted")
        << "aaa bbb ccc"
        << "0+11@0" << (wrap | Qt::AlignRight | Qt::AlignTop) << "110/10:aaa bbb@0 130/23:ccc@0";
    QTest::newRow("centred") << "aaa bbb ccc"
                             << "0+11@0" << (wrap | Qt::AlignHCenter | Qt::AlignTop) << "105/10:aaa bbb@0 115/23:ccc@0";
    // Two lines are 26 tall, so the first starts at 40 - 26 = 14, with baselines 24 and 37.
    QTest::newRow("bottom") << "aaa bbb ccc"
                            << "0+11@0" << (wrap | Qt::AlignLeft | Qt::AlignBottom) << "100/24:aaa bbb@0 100/37:ccc@0";
    QTest::newRow("middle") << "aaa bbb ccc"
                            << "0+11@0" << (wrap | Qt::AlignLeft | Qt::AlignVCenter) << "100/17:aaa bbb@0 100/30:ccc@0";
    QTest::newRow("leading blanks stay") << "  ab"
                                         << "0+4@0" << top << "100/10:  ab@0";
    QTest::newRow("fits on one line") << "ab cd"
                                      << "0+3@0 3+2@1" << top << "100/14:ab @0 115/14:cd@1";
    // The emoji is two UTF-16 units. Nine units fit and the ninth is its first half, so the break
    // moves before the pair.
    QTest::newRow("a character past U+FFFF is not split")
        << QStringLiteral("abcdefgh😀z") << "0+11@0" << top << QStringLiteral("100/10:abcdefgh@0 100/23:😀z@0");
}

// The same check over the wrapped cases.
void TestRichTextLayout::wrapped()
{
    // QFETCH reads the current row, and wrapped_data declares the same columns as oneLine_data, so
    // oneLine's body checks these rows.
    oneLine();
}

void TestRichTextLayout::coveringRuns_data()
{
    QTest::addColumn<QString>("runs");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("covering"); // the stretches no run covers in font 9
    QTest::newRow("runs covering the text") << "0+2@0 2+2@1" << 4 << "0+2@0 2+2@1";
    // The first uncovered character and the last two take font 9.
    QTest::newRow("gaps filled") << "1+2@0" << 5 << "0+1@9 1+2@0 3+2@9";
    QTest::newRow("cut at the text's end") << "0+4@0 4+4@1" << 6 << "0+4@0 4+2@1";
    QTest::newRow("a run past the end left out") << "0+2@0 5+2@1" << 4 << "0+2@0 2+2@9";
    // The second run loses the character the first already covers.
    QTest::newRow("overlapping runs") << "0+3@0 2+3@1" << 5 << "0+3@0 3+2@1";
    QTest::newRow("no runs") << "" << 3 << "0+3@9";
    QTest::newRow("no text") << "0+2@0" << 0 << "";
}

void TestRichTextLayout::coveringRuns()
{
    QFETCH(QString, runs);
    QFETCH(int, length);
    QFETCH(QString, covering);
    QCOMPARE(described(wifv::coveringRuns(runsOf(runs), length, 9)), covering);
}

void TestRichTextLayout::widths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    // The cell's text is "abcd": "ab" in font 0, "cd" in font 1.
    QTest::newRow("the cell's text") << "abcd" << 26;
    QTest::newRow("cut") << "ab" << 10;
    // The runs repeat over a longer text at 26 per "abcd"; "abcdab" is 26 + 10 = 36.
    QTest::newRow("repeated") << "abcdabcd" << 52;
    QTest::newRow("repeated and cut") << "abcdab" << 36;
    QTest::newRow("empty") << "" << 0;
}

void TestRichTextLayout::widths()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    const std::vector<TextRun> runs = runsOf(QStringLiteral("0+2@0 2+2@1"));
    const FixedMeasures measures;
    QCOMPARE(RunTextWidths(runs, measures).width(text), width);
}

void TestRichTextLayout::overflowByTheRunsWidths_data()
{
    QTest::addColumn<QString>("runs");
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("clipRight");
    QTest::addColumn<QString>("fragments");
    // 18 characters in a cell of column 2 (its box 102..146).
    QTest::newRow("small font: one neighbour") << "0+18@0"
                                               << "..@.." << 199 << "102/36:aaaaaaaaaaaaaaaaaa@0";
    // 8 × 5 + 10 × 8 = 120 pixels, so column 4 is needed as well and the clip ends at 249; the
    // second run starts at 102 + 40 = 142.
    QTest::newRow("ten in the large font: two neighbours") << "0+8@0 8+10@1"
                                                           << "..@.." << 249 << "102/35:aaaaaaaa@0 142/35:aaaaaaaaaa@1";
    // Column 4 holds a value, so the clip stops at 199, yet the fragments are the same as without
    // it.
    QTest::newRow("stopped at a value") << "0+8@0 8+10@1"
                                        << "..@.x" << 199 << "102/35:aaaaaaaa@0 142/35:aaaaaaaaaa@1";
}

void TestRichTextLayout::overflowByTheRunsWidths()
{
    QFETCH(QString, runs);
    QFETCH(QString, row);
    QFETCH(int, clipRight);
    QFETCH(QString, fragments);
    const DisplayText shown{QString(18, u'a'), {}, std::nullopt, false, false};
    const CellStyle style;
    // The cell sits in column 2, the '@' of each row, over 100..149.
    const CellText cell{shown, CellKind::Text, style, 0, QRect(100, 0, 50, 40), false, 2, {}};
    const std::vector<TextRun> covering = runsOf(runs);
    const FixedMeasures measures;
    const auto layout = layOutCellText(cell, RunTextWidths(covering, measures), RowOfColumns(row));
    QVERIFY(layout);
    // The clip keeps the cell's own left; in these cases the text overflows only to the right.
    QCOMPARE(layout->clip.left(), 100);
    QCOMPARE(layout->clip.right(), clipRight);
    QCOMPARE(described(layOutRuns(*layout, covering, measures)), fragments);
}

QTEST_APPLESS_MAIN(TestRichTextLayout)
#include "tst_richtextlayout.moc"
