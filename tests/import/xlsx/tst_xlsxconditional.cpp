/*
 * Checks how the reader loads a sheet's conditional formats and the styles part's differential
 * formats from a fixture workbook, and from copies of it with one part edited. Helpers in the
 * anonymous namespace turn each rule, range and dxf into a short string, so each row compares one
 * line of text. The rule strings print kinds and operators as their enum numbers, so they follow
 * the order of those enums. Damaged rows derive packages through withSheetXml or derive, which
 * check that the text being replaced is there first. The budget rows set ReadLimits and expect a
 * size error naming the styles part.
 */
#include "conditionalbook.h"
#include "errors.h"
#include "xlsxconditional.h"
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QTest>

using namespace wifv;
using namespace wifv::test;

// The conditional formats of a sheet and the differential formats of the
// styles part as the reader takes them: every rule's kind, priority,
// operator, formulas and settings, the data bar settings of the extension
// list, and parts that cannot be read never failing the load.
class TestXlsxConditional : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void differentialFormats_data();
    void differentialFormats();
    void dxfsPastTheMostKept();
    void ranges_data();
    void ranges();
    void damaged_data();
    void damaged();
    void differentialFormatsCountAgainstTheBudget_data();
    void differentialFormatsCountAgainstTheBudget();
};

namespace {

// Writes a scale point as its type name and, for the three types that carry one, its value. A
// percentile of 50 gives "percentile:50". A non-empty formula is added after '=' whatever the
// type.
QString pointText(const ScalePoint &p)
{
    // Indexed by the enum's underlying value, so this array must list the names in
    // ScalePoint::Type's order.
    static const char *const kTypes[] = {"min", "max", "num", "percent", "percentile", "formula", "autoMin", "autoMax"};
    QString text = QLatin1String(kTypes[int(p.type)]);
    if (p.type == ScalePoint::Type::Number || p.type == ScalePoint::Type::Percent ||
        p.type == ScalePoint::Type::Percentile)
        text += u':' + QString::number(p.value);
    if (!p.formula.isEmpty())
        text += u'=' + p.formula;
    return text;
}

// Base 16 with no zero padding: 0xFF0070C0 gives "FF0070C0", but a colour whose alpha is zero
// prints fewer digits.
QString hex(Argb color)
{
    return QString::number(color, 16).toUpper();
}

// A rule in short: its kind by number, priority, dxf, then what it holds.
QString described(const ConditionalRule &rule)
{
    // The kind is printed by number, so "k1" means whichever ConditionKind has value 1. Every
    // other field follows in a fixed order, and only when it is set.
    QStringList parts{QStringLiteral("k%1 p%2").arg(int(rule.kind)).arg(rule.priority)};
    if (rule.dxf)
        parts << QStringLiteral("dxf%1").arg(*rule.dxf);
    // The operator is printed only for CellIs rules, so a rule whose type is not read keeps its
    // formulas but loses its "op" part.
    if (rule.kind == ConditionKind::CellIs)
        parts << QStringLiteral("op%1").arg(int(rule.op));
    if (rule.stopIfTrue)
        parts << QStringLiteral("stop");
    if (!rule.formulas.empty())
        parts << QStringLiteral("f[%1]").arg(QStringList(rule.formulas.begin(), rule.formulas.end()).join(u';'));
    if (!rule.text.isEmpty())
        parts << QStringLiteral("text=") + rule.text;
    if (!rule.timePeriod.isEmpty())
        parts << QStringLiteral("period=") + rule.timePeriod;
    // Gives "rank1" for top 1, or "rank10% bottom" for the bottom ten percent.
    if (rule.kind == ConditionKind::Top10)
        parts << QStringLiteral("rank%1%2%3")
                     .arg(rule.rank)
                     .arg(rule.percent ? "%" : "")
                     .arg(rule.bottom ? " bottom" : "");
    if (rule.kind == ConditionKind::AboveAverage)
        parts << (rule.aboveAverage ? QStringLiteral("above") : QStringLiteral("below"));
    if (rule.colorScale) {
        QStringList points;
        // Points and colours are paired by index. A point without a colour prints an empty text
        // after '/'.
        for (size_t i = 0; i < rule.colorScale->points.size(); ++i)
            points << pointText(rule.colorScale->points[i]) + u'/' +
                          (i < rule.colorScale->colors.size() ? hex(rule.colorScale->colors[i]) : QString());
        parts << QStringLiteral("scale ") + points.join(u' ');
    }
    // The six-argument arg fills %1 to %6. The two calls after it fill %7 and %8 in turn, giving
    // for example "len0-100".
    if (const auto &bar = rule.dataBar)
        parts << QStringLiteral("bar %1..%2 %3 neg%4 %5 %6 len%7-%8")
                     .arg(pointText(bar->low), pointText(bar->high), hex(bar->color),
                          bar->negativeColor ? hex(*bar->negativeColor) : QStringLiteral("-"),
                          bar->gradient ? QStringLiteral("gradient") : QStringLiteral("solid"),
                          bar->showValue ? QStringLiteral("value") : QStringLiteral("novalue"))
                     .arg(bar->minLength)
                     .arg(bar->maxLength);
    if (const auto &set = rule.iconSet) {
        QStringList points;
        for (const ScalePoint &p : set->points)
            points << pointText(p);
        parts << QStringLiteral("icons %1%2 %3").arg(set->name, set->reverse ? " reversed" : "", points.join(u' '));
    }
    return parts.join(u' ');
}

// CellRange rows and columns start at zero and are printed as A1 references: firstColumn 1 and
// firstRow 1 give "B2".
QString rangesText(const ConditionalFormat &format)
{
    QStringList ranges;
    for (const CellRange &r : format.ranges)
        ranges << QStringLiteral("%1%2:%3%4")
                      .arg(columnLetters(r.firstColumn))
                      .arg(r.firstRow + 1)
                      .arg(columnLetters(r.lastColumn))
                      .arg(r.lastRow + 1);
    return ranges.join(u' ');
}

// The rules of the book's first sheet in the file's order, each with its ranges.
QStringList allRules(const Workbook &book)
{
    QStringList rules;
    // Only the first sheet is read. Each rule is prefixed with its format's ranges, so the rules
    // of one format repeat the same ranges.
    for (const ConditionalFormat &format : book.sheets.front().conditionalFormats)
        for (const ConditionalRule &rule : format.rules)
            rules << rangesText(format) + u' ' + described(rule);
    return rules;
}

QString dxfText(const DifferentialFormat &f)
{
    QStringList parts;
    if (f.fill)
        parts << QStringLiteral("fill ") + hex(*f.fill);
    if (f.fontColor)
        parts << QStringLiteral("font ") + hex(*f.fontColor);
    // A flag prints only when it is present and true, so an explicit <b val="0"/> prints nothing.
    if (f.bold && *f.bold)
        parts << QStringLiteral("bold");
    if (f.italic && *f.italic)
        parts << QStringLiteral("italic");
    if (f.strike && *f.strike)
        parts << QStringLiteral("strike");
    if (f.underline)
        parts << QStringLiteral("underline%1").arg(int(*f.underline));
    if (f.numberFormat)
        parts << QStringLiteral("format ") + *f.numberFormat;
    // Borders print in left, right, top, bottom order, each as its style number and colour.
    const std::optional<BorderLine> *sides[] = {&f.left, &f.right, &f.top, &f.bottom};
    for (const auto *side : sides)
        if (*side)
            parts << QStringLiteral("border%1/%2").arg(int((*side)->style)).arg(hex((*side)->color));
    return parts.join(u' ');
}

QByteArray withSheetXml(const QByteArray &from, const QByteArray &to)
{
    return derive(conditionalWorkbook(), [&](QMap<QString, QByteArray> &parts) {
        QByteArray &sheet = parts[QStringLiteral("xl/worksheets/sheet1.xml")];
        // Checks that the text to replace is there, so a change to the fixture cannot turn the
        // edit into a silent no-op. QByteArray::replace changes every occurrence.
        QVERIFY(sheet.contains(from));
        sheet.replace(from, to);
    });
}

} // namespace

void TestXlsxConditional::rules_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    // The fixture's fourteen rules in file order. F1:F5 and E1:E5 show that one range's format can
    // hold several rules, and dxf2 and dxf5 show that rules can share one dxf.
    const QStringList expected{
        "A1:A5 k1 p1 dxf0 op4 stop f[3]",
        "A1:A5 k2 p2 dxf1 f[$A1=2]",
        "A1:A5 k1 p3 dxf2 op4 f[0]",
        "B1:B5 k3 p4 scale min/FFE00000 percentile:50/FFFFD000 max/FF00B050",
        "C1:C5 k4 p5 bar num:0..num:100 FF0070C0 negFFE00000 solid novalue len0-100",
        "D1:D5 k5 p6 icons 3Arrows reversed percent:0 percent:33 percent:67",
        "E1:E5 k10 p7 dxf3 f[NOT(ISERROR(SEARCH(\"abc\",E1)))] text=abc",
        "E1:E5 k12 p8 dxf4 f[LEFT(E1,3)=\"Tot\"] text=Tot",
        "E1:E5 k14 p9 dxf2 f[LEN(TRIM(E1))=0]",
        "F1:F5 k8 p10 dxf5",
        "F1:F5 k6 p11 dxf1 rank1",
        "F1:F5 k7 p12 dxf6 below",
        "G1:G3 k18 p13 dxf5 f[FLOOR(G1,1)=TODAY()-1] period=yesterday",
        "H1:H2 k16 p14 dxf5 f[ISERROR(H1)]",
    };
    // Each row is named by its first three fields, such as "A1:A5 k1 p1". Priorities differ, so
    // every name is unique.
    for (int i = 0; i < expected.size(); ++i)
        QTest::newRow(qPrintable(expected[i].section(u' ', 0, 2))) << i << expected[i];
}

void TestXlsxConditional::rules()
{
    QFETCH(int, index);
    QFETCH(QString, expected);
    const Workbook book = readXlsx(conditionalWorkbook());
    const QStringList rules = allRules(book);
    // The count is checked first, so a missing rule fails here and rules[index] is never read out
    // of range.
    QCOMPARE(rules.size(), 14);
    QCOMPARE(rules[index], expected);
}

void TestXlsxConditional::differentialFormats_data()
{
    QTest::addColumn<QByteArray>("dxf");
    QTest::addColumn<QString>("expected");
    // An empty dxf leaves the fixture as it is, and the expected text is that of its own first
    // dxf.
    QTest::newRow("written") << QByteArray() << "fill FFE00000 font FF0070C0 bold";
    QTest::newRow("solid foreground") << QByteArray("<dxf><fill><patternFill patternType=\"solid\"><fgColor "
                                                    "rgb=\"FF112233\"/></patternFill></fill></dxf>")
                                      << "fill FF112233";
    // A non-solid pattern still takes its fill from fgColor; bgColor is ignored.
    QTest::newRow("pattern shows foreground")
        << QByteArray("<dxf><fill><patternFill patternType=\"darkGray\"><fgColor rgb=\"FF445566\"/><bgColor "
                      "rgb=\"FF000000\"/></patternFill></fill></dxf>")
        << "fill FF445566";
    QTest::newRow("no fill") << QByteArray("<dxf><fill><patternFill patternType=\"none\"/></fill></dxf>") << "";
    // Theme colour 1 reads as FF000000, and underline "double" is printed as value 2.
    QTest::newRow("font and format") << QByteArray(
                                            "<dxf><font><i/><strike/><u val=\"double\"/><color theme=\"1\"/></font>"
                                            "<numFmt numFmtId=\"170\" formatCode=\"0.0%\"/></dxf>")
                                     << "font FF000000 italic strike underline2 format 0.0%";
    QTest::newRow("flag off") << QByteArray("<dxf><font><b val=\"0\"/></font></dxf>") << "";
    // The top border has no style and is left out. The bottom border has no colour and gets
    // FF000000.
    QTest::newRow("borders") << QByteArray("<dxf><border><left style=\"thin\"><color rgb=\"FFFF0000\"/></left>"
                                           "<bottom style=\"double\"/><top/></border></dxf>")
                             << "border1/FFFF0000 border6/FF000000";
}

void TestXlsxConditional::differentialFormats()
{
    QFETCH(QByteArray, dxf);
    QFETCH(QString, expected);
    QByteArray package = conditionalWorkbook();
    // The new dxf goes in front of the fixture's first one, so it becomes index 0, and the count
    // attribute is raised to 8 to match.
    if (!dxf.isEmpty())
        package = derive(package, [&](QMap<QString, QByteArray> &parts) {
            QByteArray &styles = parts[QStringLiteral("xl/styles.xml")];
            QVERIFY(styles.contains("<dxfs count=\"7\"><dxf>"));
            styles.replace("<dxfs count=\"7\"><dxf>", "<dxfs count=\"8\">" + dxf + "<dxf>");
        });
    const Workbook book = readXlsx(package);
    QCOMPARE(book.differentialFormats.size(), size_t(dxf.isEmpty() ? 7 : 8));
    QCOMPARE(dxfText(book.differentialFormats.front()), expected);
    // Index 6 is the last of the fixture's seven dxfs.
    if (dxf.isEmpty()) // the others of the book: fills only
        QCOMPARE(dxfText(book.differentialFormats[6]), QStringLiteral("fill FF0070C0"));
}

// The dxfs past the most kept are left out with all they hold: the last
// one kept keeps its own looks.
void TestXlsxConditional::dxfsPastTheMostKept()
{
    // 65536 - 7 empty dxfs go before the fixture's seven, which makes 65536 in all. One more, bold
    // with its own colour, is added at the end and must be dropped. The count attribute stays at
    // 7, so the reader has to go by the elements it finds.
    constexpr int kMostFormats = 65536;
    const QByteArray package = derive(conditionalWorkbook(), [](QMap<QString, QByteArray> &parts) {
        QByteArray &styles = parts[QStringLiteral("xl/styles.xml")];
        QVERIFY(styles.contains("<dxfs count=\"7\"><dxf>") && styles.contains("</dxfs>"));
        styles.replace("<dxfs count=\"7\"><dxf>",
                       "<dxfs count=\"7\">" + QByteArray("<dxf/>").repeated(kMostFormats - 7) + "<dxf>");
        styles.replace("</dxfs>", "<dxf><font><b/><color rgb=\"FF123456\"/></font></dxf></dxfs>");
    });
    const Workbook book = readXlsx(package);
    QCOMPARE(book.differentialFormats.size(), size_t(kMostFormats));
    // The last one kept is the fixture's seventh dxf, with its fill, and not the bold one added
    // past the most kept.
    QCOMPARE(dxfText(book.differentialFormats.back()), QStringLiteral("fill FF0070C0"));
}

void TestXlsxConditional::ranges_data()
{
    QTest::addColumn<QString>("sqref");
    QTest::addColumn<QString>("expected");
    // Reversed corners are put in order, a single cell becomes a one-cell range, repeated spaces
    // and '$' marks are ignored, and each unreadable reference is dropped on its own while the
    // readable ones stay.
    QTest::newRow("one") << "B2:C9"
                         << "B2:C9";
    QTest::newRow("reversed") << "C9:B2"
                              << "B2:C9";
    QTest::newRow("single cell") << "D4"
                                 << "D4:D4";
    QTest::newRow("several") << "A1:A3  $C$1:$C$2 E5"
                             << "A1:A3 C1:C2 E5:E5";
    QTest::newRow("unreadable left out") << "A1:A3 ZZZZ1 B0 C1:C"
                                         << "A1:A3";
    QTest::newRow("empty") << ""
                           << "";
}

void TestXlsxConditional::ranges()
{
    QFETCH(QString, sqref);
    QFETCH(QString, expected);
    ConditionalFormat format;
    // Calls the range parser directly on the text, with no workbook around it.
    format.ranges = xlsx::parseRanges(sqref.toStdString());
    QCOMPARE(rangesText(format), expected);
}

void TestXlsxConditional::damaged_data()
{
    QTest::addColumn<QByteArray>("package");
    // Only the first rules listed are compared, so an empty list checks nothing but what damaged()
    // checks for every row.
    QTest::addColumn<QStringList>("expected"); // the first rules then
    // Once its type is unknown, the rule keeps its formulas and stop flag but prints as kind 0,
    // and without an operator.
    QTest::newRow("unknown type kept as other") << withSheetXml("<cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\"",
                                                                "<cfRule type=\"sparkle\" dxfId=\"0\" priority=\"1\"")
                                                << QStringList{"A1:A5 k0 p1 dxf0 stop f[3]"};
    // Unreadable numbers leave the dxf absent and the priority 0, while the rule itself is kept.
    QTest::newRow("bad numbers") << withSheetXml("dxfId=\"0\" priority=\"1\"", "dxfId=\"x\" priority=\"y\"")
                                 << QStringList{"A1:A5 k1 p0 op4 stop f[3]"};
    // A format whose only range cannot be read is dropped whole, so the B1:B5 colour scale becomes
    // the first rule.
    QTest::newRow("unreadable range drops the format")
        << withSheetXml("<conditionalFormatting sqref=\"A1:A5\">", "<conditionalFormatting sqref=\"nowhere\">")
        << QStringList{"B1:B5 k3 p4 scale min/FFE00000 percentile:50/FFFFD000 max/FF00B050"};
    // With its id changed, the extension entry matches no rule. damaged() checks that the bar
    // keeps its own settings.
    QTest::newRow("extension without its rule")
        << withSheetXml("<x14:id>{DA7ABA51-AAAA-BBBB-0001-000000000001}</x14:id>", "<x14:id>{other}</x14:id>")
        << QStringList{};
    // Extension rules past the most kept are left out: the bar's own one
    // among them.
    const QByteArray barRule = "<x14:cfRule type=\"dataBar\" id=";
    // 100000 extension rules without a type come before the bar's own entry, so that entry falls
    // past the most kept and the bar keeps its base settings.
    QTest::newRow("extension past the rules kept")
        << withSheetXml(barRule, QByteArray("<x14:cfRule id=\"{f}\"/>").repeated(100000) + barRule) << QStringList{};
    // Without the length attributes, damaged() expects the bar to read 10-90.
    QTest::newRow("extension bar lengths not written")
        << withSheetXml("minLength=\"0\" maxLength=\"100\"", "") << QStringList{"A1:A5 k1 p1 dxf0 op4 stop f[3]"};
    // &amp; in the XML is read back as a plain '&' in the formula.
    QTest::newRow("extension bar ends, automatic and a formula")
        << withSheetXml("<x14:cfvo type=\"num\"><xm:f>0</xm:f></x14:cfvo><x14:cfvo type=\"num\"><xm:f>100</xm:f>",
                        "<x14:cfvo type=\"autoMin\"/><x14:cfvo type=\"formula\"><xm:f>$A$1&amp;\"\"</xm:f>")
        << QStringList{"A1:A5 k1 p1 dxf0 op4 stop f[3]"};
    QTest::newRow("styles without dxfs") << derive(conditionalWorkbook(), [](QMap<QString, QByteArray> &parts) {
        QByteArray &styles = parts[QStringLiteral("xl/styles.xml")];
        // Cuts from "<dxfs" to just after "</dxfs>", 7 characters long. The rules still name dxf0,
        // though no dxfs are loaded.
        styles = styles.left(styles.indexOf("<dxfs")) + styles.mid(styles.indexOf("</dxfs>") + 7);
    }) << QStringList{"A1:A5 k1 p1 dxf0 op4 stop f[3]"};
}

void TestXlsxConditional::damaged()
{
    QFETCH(QByteArray, package);
    QFETCH(QStringList, expected);
    const Workbook book = readXlsx(package);
    const QStringList rules = allRules(book);
    // Loops over the expected rules only; the rules read past them are not checked.
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(rules[i], expected[i]);
    // Row 4, column 0 is A5. Its value of 5 shows that the sheet's cells load whatever the damage
    // to its rules.
    QCOMPARE(book.sheets.front().cell(4, 0)->number, 5.0); // the cells are read all the same
    const QByteArray tag = QTest::currentDataTag();
    // conditionalFormats[2] is the C1:C5 format, whose one rule is the data bar.
    if (tag == "extension bar ends, automatic and a formula")
        QCOMPARE(described(book.sheets.front().conditionalFormats[2].rules[0]),
                 QStringLiteral("k4 p5 bar autoMin..formula=$A$1&\"\" FF0070C0 negFFE00000 solid novalue len0-100"));
    if (tag == "extension bar lengths not written")
        QCOMPARE(described(book.sheets.front().conditionalFormats[2].rules[0]),
                 QStringLiteral("k4 p5 bar num:0..num:100 FF0070C0 negFFE00000 solid novalue len10-90"));
    if (tag == "extension without its rule" || tag == "extension past the rules kept") // the bar keeps its own
        QCOMPARE(described(book.sheets.front().conditionalFormats[2].rules[0]),
                 QStringLiteral("k4 p5 bar num:0..num:100 FF0070C0 neg- gradient novalue len10-90"));
    if (QByteArray(QTest::currentDataTag()) == "styles without dxfs")
        QVERIFY(book.differentialFormats.empty());
}

void TestXlsxConditional::differentialFormatsCountAgainstTheBudget_data()
{
    // Each row's padding is in kilobytes and is shifted left by 10 in the test, so 200 gives
    // 204800 blank bytes.
    QTest::addColumn<int>("padding"); // kilobytes of blanks in the dxfs
    QTest::addColumn<bool>("tooLarge");
    // The styles part is read twice: once within the limit, the second
    // time, for its dxfs, past it; the load fails there, at that part.
    QTest::newRow("dxfs past the limit") << 200 << true;
    QTest::newRow("dxfs within the limit") << 0 << false;
}

// A fault of the dxfs' reading that is the workbook's size fails the load
// as too large, not only the conditional formats.
void TestXlsxConditional::differentialFormatsCountAgainstTheBudget()
{
    QFETCH(int, padding);
    QFETCH(bool, tooLarge);
    const QByteArray book = derive(conditionalWorkbook(), [&](QMap<QString, QByteArray> &parts) {
        QByteArray &styles = parts[QStringLiteral("xl/styles.xml")];
        QVERIFY(styles.contains("<dxfs count=\"7\">"));
        // Blanks after the dxfs' opening tag make the styles part larger without changing what it
        // holds.
        styles.replace("<dxfs count=\"7\">", "<dxfs count=\"7\">" + QByteArray(qsizetype(padding) << 10, ' '));
    });
    ReadLimits limits;
    // 300 KiB is 307200 bytes. The padded styles part is over 204800 bytes, so reading it twice
    // goes past the limit while reading it once does not.
    limits.inflatedBytes = 300 << 10;
    try {
        const Workbook read = readXlsx(book, limits);
        // Reaching this line with tooLarge set fails the row, because the limit should have been
        // passed.
        QVERIFY(!tooLarge);
        QCOMPARE(read.differentialFormats.size(), size_t(7));
    } catch (const Error &error) {
        QVERIFY2(tooLarge, qPrintable(error.message()));
        // The message must name the size problem and end with the part where the limit was passed.
        QVERIFY2(error.message().startsWith(QStringLiteral("The workbook is too large to load")) &&
                     error.message().endsWith(QStringLiteral("(part xl/styles.xml)")),
                 qPrintable(error.message()));
    }
}

QTEST_GUILESS_MAIN(TestXlsxConditional)
#include "tst_xlsxconditional.moc"
