// The runs of texts formatted in parts: the table by text index, the run
// fonts kept once, and a run's font over its cell's.
#include "richtext.h"

#include <QtTest>

using namespace wifv;

namespace {

// The runs of a text as "start+length@font", separated by blanks.
QString described(std::span<const TextRun> runs)
{
    // An empty span gives an empty string, which the table test reads as a plain text.
    QStringList parts;
    for (const TextRun &r : runs)
        parts << QStringLiteral("%1+%2@%3").arg(r.start).arg(r.length).arg(r.font);
    return parts.join(u' ');
}

// Runs from "start+length@font ..." (the form described() writes).
std::vector<TextRun> runsOf(const QString &text)
{
    std::vector<TextRun> runs;
    for (const QString &part : text.split(u' ', Qt::SkipEmptyParts)) {
        // Splitting on either '+' or '@' turns "3+2@1" into the pieces 3, 2 and 1, taken as start,
        // length and font in that order.
        const QStringList pieces = part.split(QRegularExpression(QStringLiteral("[+@]")));
        runs.push_back({pieces[0].toUInt(), pieces[1].toUInt(), pieces[2].toUInt()});
    }
    return runs;
}

} // namespace

class TestRichText : public QObject {
    Q_OBJECT
private slots:
    void table_data();
    void table();
    void fontsKeptOnce_data();
    void fontsKeptOnce();
    void runFontOverTheCellFont_data();
    void runFontOverTheCellFont();
};

void TestRichText::table_data()
{
    // Steps "string:runs" separated by "|", applied in order; then the runs
    // of each text asked for.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("asked"); // "string:expected runs|..."
    // Texts 2 and 5 get two runs each, and the asked indexes 0, 3, 4 and 6, never set, must come
    // back with no runs.
    QTest::newRow("texts added in order") << "2:0+3@0 3+2@1|5:0+1@1 1+4@0"
                                          << "2:0+3@0 3+2@1|5:0+1@1 1+4@0|0:|3:|4:|6:";
    // Set as 9, 1 and then 5, each text still reads back by its own index, and 10 lies past the
    // highest set and is empty.
    QTest::newRow("texts added out of order") << "9:0+2@1|1:0+4@0|5:0+3@2"
                                              << "1:0+4@0|5:0+3@2|9:0+2@1|0:|2:|10:";
    // Setting text 4 again replaces both of its runs with the single new one rather than adding to
    // them.
    QTest::newRow("runs replaced") << "4:0+2@0 2+2@1|4:0+4@2"
                                   << "4:0+4@2|3:|5:";
    // "4:" parses to no runs, which clears text 4 while text 7 keeps its run.
    QTest::newRow("no runs make a text plain") << "4:0+2@0 2+2@1|7:0+1@1|4:"
                                               << "4:|7:0+1@1";
    // With no steps, the table must report empty and read every index as plain.
    QTest::newRow("nothing set") << ""
                                 << "0:|1:";
}

void TestRichText::table()
{
    QFETCH(QString, steps);
    QFETCH(QString, asked);
    RichTexts table;
    // SkipEmptyParts makes an empty steps string yield no step at all, rather than one step with
    // an empty index.
    for (const QString &step : steps.split(u'|', Qt::SkipEmptyParts)) {
        const qsizetype colon = step.indexOf(u':');
        const std::vector<TextRun> runs = runsOf(step.mid(colon + 1));
        // The part before the colon is the text index and the rest its runs, so a step with
        // nothing after the colon passes an empty span.
        table.set(step.left(colon).toUInt(), runs);
    }
    // The table is expected empty only when nothing was ever set, and in every row with steps at
    // least one text keeps runs.
    QCOMPARE(table.empty(), steps.isEmpty());
    for (const QString &ask : asked.split(u'|')) {
        const qsizetype colon = ask.indexOf(u':');
        // An ask such as "3:" expects an empty description, meaning text 3 has no runs.
        QCOMPARE(described(table.runs(ask.left(colon).toUInt())), ask.mid(colon + 1));
    }
}

void TestRichText::fontsKeptOnce_data()
{
    QTest::addColumn<int>("property"); // RunFont::Property the second font differs by; 0: the same font
    QTest::addColumn<bool>("same");
    QTest::newRow("the same font") << 0 << true;
    QTest::newRow("another name") << int(RunFont::Name) << false;
    QTest::newRow("another size") << int(RunFont::Size) << false;
    QTest::newRow("bold") << int(RunFont::Bold) << false;
    QTest::newRow("italic") << int(RunFont::Italic) << false;
    QTest::newRow("underline") << int(RunFont::Underline) << false;
    QTest::newRow("strike") << int(RunFont::Strike) << false;
    QTest::newRow("colour") << int(RunFont::Color) << false;
    QTest::newRow("superscript") << int(RunFont::Vertical) << false;
}

void TestRichText::fontsKeptOnce()
{
    QFETCH(int, property);
    QFETCH(bool, same);
    RunFont first;
    // The first font gives only bold and colour, and every other property starts from FontStyle's
    // defaults.
    first.given = RunFont::Bold | RunFont::Color;
    first.font.bold = true;
    first.font.color = 0xFFE00000;
    RunFont second = first;
    // Name, size and italic are also marked given, while bold, underline, strike, colour and
    // script change only the value, yet each still makes a second font, so fonts are told apart by
    // their whole content and not by the given mask alone.
    switch (property) {
    case RunFont::Name: second.font.name = QStringLiteral("Arial"), second.given |= RunFont::Name; break;
    case RunFont::Size: second.font.size = 14, second.given |= RunFont::Size; break;
    case RunFont::Bold: second.font.bold = false; break;
    case RunFont::Italic: second.font.italic = true, second.given |= RunFont::Italic; break;
    case RunFont::Underline: second.font.underline = FontStyle::Underline::Double; break;
    case RunFont::Strike: second.font.strike = true; break;
    case RunFont::Color: second.font.color = 0xFF0070C0; break;
    case RunFont::Vertical: second.script = RunFont::Script::Superscript; break;
    default: break;
    }
    RichTexts table;
    // addFont returns the font's table index, or the existing index when an equal font is already
    // kept.
    const std::uint32_t a = table.addFont(first);
    const std::uint32_t b = table.addFont(second);
    QCOMPARE(a == b, same);
    QCOMPARE(table.fontCount(), same ? size_t(1) : size_t(2));
    // font(b) returns a font equal to the one added, whether b is a new index or the first font's.
    QCOMPARE(table.font(b), second);
    // Adding the same font again neither grows the table nor changes the index.
    QCOMPARE(table.addFont(second), b);
}

void TestRichText::runFontOverTheCellFont_data()
{
    // A RunFont::Property mask of what the run sets, and whatever is not in it comes from the
    // cell.
    QTest::addColumn<int>("given");
    QTest::addColumn<QString>("expected"); // name size bold italic underline strike colour
    const int all = RunFont::Name | RunFont::Size | RunFont::Bold | RunFont::Italic | RunFont::Underline |
                    RunFont::Strike | RunFont::Color;
    // The cell's font is Cambria 9, bold, colour ff00b050, with no italic, underline or strike.
    QTest::newRow("nothing set: the cell's font") << 0 << "Cambria 9 b - 0 - ff00b050";
    // The run sets everything: Arial 14, bold off, italic, a double underline shown as 2, strike,
    // and an empty colour shown as "auto".
    QTest::newRow("everything set: the run's font") << all << "Arial 14 - i 2 s auto";
    QTest::newRow("name and size") << int(RunFont::Name | RunFont::Size) << "Arial 14 b - 0 - ff00b050";
    QTest::newRow("bold off") << int(RunFont::Bold) << "Cambria 9 - - 0 - ff00b050";
    // A given colour whose value is empty yields an automatic colour, not the cell's colour.
    QTest::newRow("automatic colour") << int(RunFont::Color) << "Cambria 9 b - 0 - auto";
    QTest::newRow("underline and strike") << int(RunFont::Underline | RunFont::Strike) << "Cambria 9 b - 2 s ff00b050";
}

void TestRichText::runFontOverTheCellFont()
{
    QFETCH(int, given);
    QFETCH(QString, expected);
    FontStyle cell;
    cell.name = QStringLiteral("Cambria");
    cell.size = 9;
    cell.bold = true;
    cell.color = 0xFF00B050;
    RunFont run;
    run.given = std::uint16_t(given);
    run.font.name = QStringLiteral("Arial");
    run.font.size = 14;
    run.font.bold = false;
    run.font.italic = true;
    run.font.underline = FontStyle::Underline::Double;
    run.font.strike = true;
    run.font.color = std::nullopt;
    // over() merges property by property, so a set bit in given takes the run's value and a clear
    // bit keeps the cell's.
    const FontStyle f = run.over(cell);
    const QString shown =
        QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
            .arg(f.name)
            .arg(f.size)
            .arg(f.bold ? "b" : "-", f.italic ? "i" : "-")
            .arg(int(f.underline))
            .arg(f.strike ? "s" : "-", f.color ? QString::number(*f.color, 16) : QStringLiteral("auto"));
    QCOMPARE(shown, expected);
}

QTEST_APPLESS_MAIN(TestRichText)
#include "tst_richtext.moc"
