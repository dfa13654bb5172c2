/*
 * Checks ConditionalStyles against the fixture workbook that conditionalWorkbook returns and
 * readXlsx reads. Each case builds the styles for sheet 0 and compares the look of one cell,
 * reduced by described to a short string; an empty string means no rule changed the cell. Rules
 * that depend on the date get a CalcContext whose clock fixedClock pins. bookWithRule swaps the
 * sheet's formats for a single rule over K1, so one operator or period can be tried against one
 * value. The edit test changes cells in place and calls invalidate before it looks again.
 */
#include "conditionalbook.h"
#include "conditionalstyle.h"
#include "xlsxreader.h"

#include <QTest>

using namespace wifv;
using namespace wifv::test;

// The conditional formats applied to cells: every kind of rule on the
// fixture book, priorities and stopIfTrue, the figures of whole ranges
// (colour scales, ranks, averages, repeated values) and their working out
// anew once cells change.
class TestConditionalStyle : public QObject {
    Q_OBJECT
private slots:
    void cells_data();
    void cells();
    void figuresFollowEdits();
    void numberFormatAndBorders();
    void cellValueRules_data();
    void cellValueRules();
    void timePeriods_data();
    void timePeriods();
};

namespace {

// Uppercase hex of the whole ARGB value, with no padding: 0xFF00B050 gives "FF00B050".
QString hex(Argb color)
{
    return QString::number(color, 16).toUpper();
}

// What a look changes, in short.
QString described(const ConditionalLook &look)
{
    // Parts come in a fixed order (fill, font, bold, number format, left border, bar, icon,
    // hidden), so expected strings must follow it. Bold shows only when it is set to true, and the
    // bar length prints as a number such as 0.25.
    QStringList parts;
    if (look.format.fill)
        parts << QStringLiteral("fill ") + hex(*look.format.fill);
    if (look.format.fontColor)
        parts << QStringLiteral("font ") + hex(*look.format.fontColor);
    if (look.format.bold.value_or(false))
        parts << QStringLiteral("bold");
    if (look.format.numberFormat)
        parts << QStringLiteral("format ") + *look.format.numberFormat;
    if (look.format.left)
        parts << QStringLiteral("left%1").arg(int(look.format.left->style));
    if (look.bar)
        parts << QStringLiteral("bar %1 %2%3")
                     .arg(look.bar->length)
                     .arg(hex(look.bar->color))
                     .arg(look.bar->gradient ? " gradient" : " solid");
    if (look.icon)
        parts << QStringLiteral("icon %1 %2/%3").arg(look.icon->set).arg(look.icon->index).arg(look.icon->count);
    if (look.hideValue)
        parts << QStringLiteral("hidden");
    return parts.join(u' ');
}

calc::CalcContext fixedClock()
{
    calc::CalcContext context;
    // The clock reads the fixture's own today at 10:00, so yesterday and today rules give the same
    // answer on whatever day the test runs.
    context.now = [] { return QDateTime(conditionalToday(), QTime(10, 0)); };
    return context;
}

QString lookAt(const Workbook &book, const ConditionalStyles &styles, const QString &ref)
{
    // Only one letter is read as the column, so refs reach A..Z; "K1" gives column 10, row 0.
    const std::uint32_t column = std::uint32_t(ref.at(0).unicode() - 'A');
    const std::uint32_t row = ref.mid(1).toUInt() - 1;
    // Looks at the first sheet, the one the styles are built for (index 0).
    return described(styles.at(row, column, book.sheets.front().cell(row, column)));
}

// The fixture book with its own formats replaced by one rule over K1, and
// K1 holding `value`: "blank" leaves it empty, "error" copies the #DIV/0!
// of H1, anything else is a number.
Workbook bookWithRule(const ConditionalRule &rule, const QString &value)
{
    Workbook book = readXlsx(conditionalWorkbook());
    Sheet &sheet = book.sheets.front();
    ConditionalFormat format;
    format.ranges.push_back(CellRange{0, 10, 0, 10});
    format.rules.push_back(rule);
    // Points the rule at the first differential format, so a match gives a non-empty look and the
    // tests only ask whether the string is empty.
    format.rules.back().dxf = 0;
    sheet.conditionalFormats = {format};
    if (value == u"error") {
        // H1 is row 0, column 7; its cell is copied whole into K1.
        sheet.set(0, 10, *sheet.cell(0, 7));
    } else if (value != u"blank") {
        Cell cell;
        cell.kind = CellKind::Number;
        cell.number = value.toDouble();
        sheet.set(0, 10, cell);
    }
    return book;
}

} // namespace

void TestConditionalStyle::cells_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("expected");
    // cellIs, expression, priorities and stopIfTrue
    QTest::newRow("A1 only the last rule") << "A1"
                                           << "fill FFFFD000";
    QTest::newRow("A2 expression before the later rule") << "A2"
                                                         << "fill FF00B050";
    QTest::newRow("A4 stops at the first") << "A4"
                                           << "fill FFE00000 font FF0070C0 bold";
    // colour scale: min, 50th percentile, max, and between
    QTest::newRow("B1 lowest") << "B1"
                               << "fill FFE00000";
    // Halfway between E00000 and FFD000: (0xE0 + 0xFF) / 2 rounds to 0xF0 and 0xD0 / 2 is 0x68,
    // hence FFF06800.
    QTest::newRow("B2 halfway to the middle") << "B2"
                                              << "fill FFF06800";
    QTest::newRow("B3 middle") << "B3"
                               << "fill FFFFD000";
    QTest::newRow("B5 highest") << "B5"
                                << "fill FF00B050";
    // data bar 0..100, solid, its value hidden; negatives in their colour
    QTest::newRow("C1 negative") << "C1"
                                 << "bar 0 FFE00000 solid hidden";
    QTest::newRow("C2 zero") << "C2"
                             << "bar 0 FF0070C0 solid hidden";
    QTest::newRow("C3 quarter") << "C3"
                                << "bar 0.25 FF0070C0 solid hidden";
    QTest::newRow("C5 whole") << "C5"
                              << "bar 1 FF0070C0 solid hidden";
    // three arrows, reversed: the lowest value takes the last icon
    QTest::newRow("D1 lowest") << "D1"
                               << "icon 3Arrows 2/3";
    QTest::newRow("D3 middle") << "D3"
                               << "icon 3Arrows 1/3";
    QTest::newRow("D5 highest") << "D5"
                                << "icon 3Arrows 0/3";
    // texts
    QTest::newRow("E1 contains") << "E1"
                                 << "fill FFC000C0";
    QTest::newRow("E2 none") << "E2"
                             << "";
    QTest::newRow("E3 contains, other case") << "E3"
                                             << "fill FFC000C0";
    QTest::newRow("E4 blank") << "E4"
                              << "fill FFFFD000";
    QTest::newRow("E5 begins with") << "E5"
                                    << "fill FF00C0C0";
    // repeated values, the top one, below the average
    QTest::newRow("F1 duplicate") << "F1"
                                  << "fill FFE00000";
    QTest::newRow("F2 below average") << "F2"
                                      << "fill FF0070C0";
    QTest::newRow("F4 top") << "F4"
                            << "fill FF00B050";
    QTest::newRow("F5 below average") << "F5"
                                      << "fill FF0070C0";
    // yesterday against the fixed clock
    QTest::newRow("G1 yesterday") << "G1"
                                  << "fill FFE00000";
    // The same date as the clock, so not yesterday.
    QTest::newRow("G2 today") << "G2"
                              << "";
    QTest::newRow("G3 yesterday evening") << "G3"
                                          << "fill FFE00000";
    // errors
    QTest::newRow("H1 error") << "H1"
                              << "fill FFE00000";
    QTest::newRow("H2 number") << "H2"
                               << "";
    QTest::newRow("I1 outside every range") << "I1"
                                            << "";
}

void TestConditionalStyle::cells()
{
    QFETCH(QString, cell);
    QFETCH(QString, expected);
    const Workbook book = readXlsx(conditionalWorkbook());
    const calc::CalcContext context = fixedClock();
    const ConditionalStyles styles(book, 0, &context);
    QCOMPARE(lookAt(book, styles, cell), expected);
}

void TestConditionalStyle::figuresFollowEdits()
{
    Workbook book = readXlsx(conditionalWorkbook());
    const calc::CalcContext context = fixedClock();
    ConditionalStyles styles(book, 0, &context);
    QCOMPARE(lookAt(book, styles, QStringLiteral("B5")), QStringLiteral("fill FF00B050"));
    QCOMPARE(lookAt(book, styles, QStringLiteral("C3")), QStringLiteral("bar 0.25 FF0070C0 solid hidden"));
    Cell cell = *book.sheets.front().cell(4, 1);
    cell.number = 25; // B5: 10 20 30 40 25, the middle now 25 and the highest 40
    book.sheets.front().set(4, 1, cell);
    // Each edit is followed by invalidate before the next look, so the range figures are worked
    // out from the new values.
    styles.invalidate();
    QCOMPARE(lookAt(book, styles, QStringLiteral("B5")), QStringLiteral("fill FFFFD000"));
    QCOMPARE(lookAt(book, styles, QStringLiteral("B4")), QStringLiteral("fill FF00B050"));
    // A duplicate no more: F3 becomes 6.
    cell = *book.sheets.front().cell(2, 5);
    cell.number = 6;
    book.sheets.front().set(2, 5, cell);
    styles.invalidate();
    QCOMPARE(lookAt(book, styles, QStringLiteral("F1")), QString());
}

void TestConditionalStyle::numberFormatAndBorders()
{
    Workbook book = readXlsx(conditionalWorkbook());
    // differentialFormats[1] is edited before ConditionalStyles is built, so the look picks up the
    // new number format and border.
    DifferentialFormat &dxf = book.differentialFormats[1]; // the expression rule's: A2
    dxf.numberFormat = QStringLiteral("0.00");
    dxf.left = BorderLine{LineStyle::Thick};
    const ConditionalStyles styles(book, 0);
    // "left3" is int(LineStyle::Thick), as described prints it.
    QCOMPARE(lookAt(book, styles, QStringLiteral("A2")), QStringLiteral("fill FF00B050 format 0.00 left3"));
}

void TestConditionalStyle::cellValueRules_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QStringList>("limits");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("matches");
    // Operators go into the data as ints and are turned back into ConditionOperator in
    // cellValueRules.
    const auto less = int(ConditionOperator::LessThan);
    const auto between = int(ConditionOperator::Between);
    const auto notEqual = int(ConditionOperator::NotEqual);
    const auto greater = int(ConditionOperator::GreaterThan);
    const auto notBetween = int(ConditionOperator::NotBetween);
    QTest::newRow("number below") << less << QStringList{"5"} << "3" << true;
    QTest::newRow("number above") << less << QStringList{"5"} << "7" << false;
    // An error in the cell matches no operator, NotEqual included.
    QTest::newRow("error cell, less than") << less << QStringList{"5"} << "error" << false;
    QTest::newRow("error cell, not equal") << notEqual << QStringList{"5"} << "error" << false;
    // A limit of "1/0" is an error, and every comparison with it fails, even NotEqual and
    // NotBetween.
    QTest::newRow("error limit, less than") << less << QStringList{"1/0"} << "3" << false;
    QTest::newRow("error limit, greater than") << greater << QStringList{"1/0"} << "3" << false;
    QTest::newRow("error limit, not equal") << notEqual << QStringList{"1/0"} << "3" << false;
    QTest::newRow("error upper limit") << between << QStringList{"1", "1/0"} << "3" << false;
    QTest::newRow("error upper limit, not between") << notBetween << QStringList{"1", "1/0"} << "3" << false;
    // A blank K1 compares as zero: 0 < 5 and -1..1 match, while 0 < 0 does not.
    QTest::newRow("blank as zero, less than") << less << QStringList{"5"} << "blank" << true;
    QTest::newRow("blank as zero, between") << between << QStringList{"-1", "1"} << "blank" << true;
    QTest::newRow("blank as zero, not below zero") << less << QStringList{"0"} << "blank" << false;
}

void TestConditionalStyle::cellValueRules()
{
    QFETCH(int, op);
    QFETCH(QStringList, limits);
    QFETCH(QString, value);
    QFETCH(bool, matches);
    ConditionalRule rule;
    rule.kind = ConditionKind::CellIs;
    rule.op = ConditionOperator(op);
    // The limits become the rule's formulas: one for a single-limit operator, two for Between and
    // NotBetween.
    rule.formulas.assign(limits.begin(), limits.end());
    const Workbook book = bookWithRule(rule, value);
    const ConditionalStyles styles(book, 0);
    QCOMPARE(!lookAt(book, styles, QStringLiteral("K1")).isEmpty(), matches);
}

void TestConditionalStyle::timePeriods_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("matches");
    // The count of days from 1899-12-30 to the fixture's today gives that date's spreadsheet
    // serial; adding .75 keeps the same day at 18:00.
    const QString today = QString::number(QDate(1899, 12, 30).daysTo(conditionalToday()));
    QTest::newRow("today") << "today" << today << true;
    QTest::newRow("today, in the afternoon") << "today" << today + ".75" << true;
    QTest::newRow("yesterday is not today") << "yesterday" << today << false;
    // Values that are no date at all (too large, beyond the last date or negative) must match no
    // period.
    QTest::newRow("huge value") << "today"
                                << "1e19" << false;
    QTest::newRow("huge negative value") << "today"
                                         << "-1e19" << false;
    QTest::newRow("past the last date") << "thisMonth"
                                        << "2958466" << false;
    QTest::newRow("negative serial") << "lastMonth"
                                     << "-1" << false;
}

void TestConditionalStyle::timePeriods()
{
    QFETCH(QString, period);
    QFETCH(QString, value);
    QFETCH(bool, matches);
    ConditionalRule rule;
    rule.kind = ConditionKind::TimePeriod;
    // The period goes in by name, the same names timePeriods_data uses.
    rule.timePeriod = period;
    const Workbook book = bookWithRule(rule, value);
    const calc::CalcContext context = fixedClock();
    // The fixed clock is passed so that periods count from the fixture's today.
    const ConditionalStyles styles(book, 0, &context);
    QCOMPARE(!lookAt(book, styles, QStringLiteral("K1")).isEmpty(), matches);
}

QTEST_GUILESS_MAIN(TestConditionalStyle)
#include "tst_conditionalstyle.moc"
