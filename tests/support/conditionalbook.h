/*
 * Builds the "Reguli" test workbook in memory and returns its bytes. conditionalWorkbook runs the
 * column helpers in turn on one worksheet. Each helper writes its cells first, then adds its rules
 * over that same range, in the order the heading lists them. Afterwards the finished package is
 * patched so H1 holds an error value instead of the number the writer stores. Every rule format
 * comes from fillFormat, so no two rules share a format.
 */
#pragma once
// A workbook with conditional formats of every kind the view applies, for
// the reader's, the rules' and the view's tests, written by libxlsxwriter.
// Sheet "Reguli":
//   A1:A5  1..5        cellIs > 3 (red fill, blue bold font, stop), then
//                      expression $A1=2 (green fill), then cellIs > 0 (yellow)
//   B1:B5  10..50      three-colour scale: min red, 50th percentile yellow, max green
//   C1:C5  -10,0,25,50,100  data bar 0..100 solid, blue, negative red, value hidden
//   D1:D5  1..5        three arrows, reversed
//   E1:E5  texts       containsText "abc" (magenta fill), beginsWith "Fact" (cyan), blanks (yellow)
//   F1:F5  5,3,5,8,1   duplicates (red), top 1 (green), below average (blue)
//   G1:G3  dates       yesterday (red) against the clock kToday
//   H1:H2  1/0, 7      errors (red)

#include "xlsxfixtures.h"

#include <QByteArray>
#include <QDate>
#include <QMap>

#include <xlsxwriter.h>

namespace wifv::test {

// Colours as 0xRRGGBB values. The rule formats and the colour scale take these, and the tests
// compare against them.
constexpr lxw_color_t kRuleRed = 0xE00000, kRuleGreen = 0x00B050, kRuleBlue = 0x0070C0, kRuleYellow = 0xFFD000,
                      kRuleMagenta = 0xC000C0, kRuleCyan = 0x00C0C0;
// The day the time-period rule is tested on.
inline QDate conditionalToday()
{
    // A fixed day, so the time-period rule and the G column values derived from it do not depend
    // on the real clock.
    return QDate(2026, 3, 18);
}

// Spreadsheet day serial: whole days counted from the base day in the code, so a day two days past
// it gives 2.0. A time of day is added as a fraction, as G3 does with 0.75.
inline double serialOf(const QDate &date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

// Each call adds a new format to the workbook, so changing one rule's format never changes another
// rule's.
inline lxw_format *fillFormat(lxw_workbook *wb, lxw_color_t color)
{
    lxw_format *format = workbook_add_format(wb);
    format_set_bg_color(format, color);
    return format;
}

// A1:A5 (row and column indices 0..4 and 0) hold 1..5 and get three rules, added in heading order.
// A4 and A5 meet "> 3" first, and that rule carries the stop flag. A2 is matched by "$A1=2" and by
// "> 0". A1 and A3 meet only "> 0".
inline void addCellRules(lxw_workbook *wb, lxw_worksheet *ws)
{
    for (int i = 0; i < 5; ++i)
        worksheet_write_number(ws, lxw_row_t(i), 0, i + 1, nullptr);
    lxw_format *strong = fillFormat(wb, kRuleRed);
    format_set_font_color(strong, kRuleBlue);
    format_set_bold(strong);
    lxw_conditional_format greater{};
    greater.type = LXW_CONDITIONAL_TYPE_CELL;
    greater.criteria = LXW_CONDITIONAL_CRITERIA_GREATER_THAN;
    greater.value = 3;
    greater.format = strong;
    greater.stop_if_true = LXW_TRUE;
    worksheet_conditional_format_range(ws, 0, 0, 4, 0, &greater);
    lxw_conditional_format expression{};
    expression.type = LXW_CONDITIONAL_TYPE_FORMULA;
    // value_string is a non-const pointer in the struct, hence the cast. The $A1 reference is
    // relative to the range's first row, so row n tests An and only A2, which holds 2, matches.
    expression.value_string = const_cast<char *>("=$A1=2");
    expression.format = fillFormat(wb, kRuleGreen);
    worksheet_conditional_format_range(ws, 0, 0, 4, 0, &expression);
    lxw_conditional_format positive{};
    positive.type = LXW_CONDITIONAL_TYPE_CELL;
    positive.criteria = LXW_CONDITIONAL_CRITERIA_GREATER_THAN;
    positive.value = 0;
    positive.format = fillFormat(wb, kRuleYellow);
    worksheet_conditional_format_range(ws, 0, 0, 4, 0, &positive);
}

// One loop fills B (10, 20 … 50), C (the bar values) and D (1..5), so all three columns have the
// same five rows.
inline void addScaleRules(lxw_worksheet *ws)
{
    const double bars[] = {-10, 0, 25, 50, 100};
    for (int i = 0; i < 5; ++i) {
        worksheet_write_number(ws, lxw_row_t(i), 1, 10.0 * (i + 1), nullptr);
        worksheet_write_number(ws, lxw_row_t(i), 2, bars[i], nullptr);
        worksheet_write_number(ws, lxw_row_t(i), 3, i + 1, nullptr);
    }
    lxw_conditional_format scale{};
    scale.type = LXW_CONDITIONAL_3_COLOR_SCALE;
    scale.min_color = kRuleRed;
    scale.mid_color = kRuleYellow;
    scale.max_color = kRuleGreen;
    worksheet_conditional_format_range(ws, 0, 1, 4, 1, &scale);
    lxw_conditional_format bar{};
    bar.type = LXW_CONDITIONAL_DATA_BAR;
    // The bar runs from a fixed 0 to a fixed 100 rather than from the column's own least and
    // greatest values. C1, at -10, falls below zero, so it is drawn with the negative colour.
    bar.min_rule_type = LXW_CONDITIONAL_RULE_TYPE_NUMBER;
    bar.min_value = 0;
    bar.max_rule_type = LXW_CONDITIONAL_RULE_TYPE_NUMBER;
    bar.max_value = 100;
    bar.bar_color = kRuleBlue;
    bar.bar_solid = LXW_TRUE;
    bar.bar_only = LXW_TRUE;
    bar.bar_negative_color = kRuleRed;
    // The 2010 data-bar form is asked for, since the solid fill and the negative colour belong to
    // that form.
    bar.data_bar_2010 = LXW_TRUE;
    worksheet_conditional_format_range(ws, 0, 2, 4, 2, &bar);
    lxw_conditional_format icons{};
    icons.type = LXW_CONDITIONAL_TYPE_ICON_SETS;
    icons.icon_style = LXW_CONDITIONAL_ICONS_3_ARROWS_COLORED;
    icons.reverse_icons = LXW_TRUE;
    worksheet_conditional_format_range(ws, 0, 3, 4, 3, &icons);
}

inline void addTextRules(lxw_workbook *wb, lxw_worksheet *ws)
{
    // The null entry leaves E4 unwritten, so it is the one blank cell for the blanks rule. E3
    // "ABCD" differs from "abc" only in letter case. E5 "Total" is the cell that begins with
    // "Tot".
    const char *texts[] = {"Factura abc", "x", "ABCD", nullptr, "Total"};
    for (int i = 0; i < 5; ++i)
        if (texts[i])
            worksheet_write_string(ws, lxw_row_t(i), 4, texts[i], nullptr);
    lxw_conditional_format contains{};
    contains.type = LXW_CONDITIONAL_TYPE_TEXT;
    contains.criteria = LXW_CONDITIONAL_CRITERIA_TEXT_CONTAINING;
    contains.value_string = const_cast<char *>("abc");
    contains.format = fillFormat(wb, kRuleMagenta);
    worksheet_conditional_format_range(ws, 0, 4, 4, 4, &contains);
    lxw_conditional_format begins{};
    begins.type = LXW_CONDITIONAL_TYPE_TEXT;
    begins.criteria = LXW_CONDITIONAL_CRITERIA_TEXT_BEGINS_WITH;
    begins.value_string = const_cast<char *>("Tot");
    begins.format = fillFormat(wb, kRuleCyan);
    worksheet_conditional_format_range(ws, 0, 4, 4, 4, &begins);
    lxw_conditional_format blanks{};
    blanks.type = LXW_CONDITIONAL_TYPE_BLANKS;
    blanks.format = fillFormat(wb, kRuleYellow);
    worksheet_conditional_format_range(ws, 0, 4, 4, 4, &blanks);
}

inline void addRangeRules(lxw_workbook *wb, lxw_worksheet *ws)
{
    // F1:F5. 5 appears twice (F1, F3) for the duplicates rule, 8 (F4) is the single top value, and
    // the average is 22 / 5 = 4.4, so 3 and 1 (F2, F5) lie below it.
    const double values[] = {5, 3, 5, 8, 1};
    for (int i = 0; i < 5; ++i)
        worksheet_write_number(ws, lxw_row_t(i), 5, values[i], nullptr);
    lxw_conditional_format duplicates{};
    duplicates.type = LXW_CONDITIONAL_TYPE_DUPLICATE;
    duplicates.format = fillFormat(wb, kRuleRed);
    worksheet_conditional_format_range(ws, 0, 5, 4, 5, &duplicates);
    lxw_conditional_format top{};
    top.type = LXW_CONDITIONAL_TYPE_TOP;
    top.value = 1;
    top.format = fillFormat(wb, kRuleGreen);
    worksheet_conditional_format_range(ws, 0, 5, 4, 5, &top);
    lxw_conditional_format below{};
    below.type = LXW_CONDITIONAL_TYPE_AVERAGE;
    below.criteria = LXW_CONDITIONAL_CRITERIA_AVERAGE_BELOW;
    below.format = fillFormat(wb, kRuleBlue);
    worksheet_conditional_format_range(ws, 0, 5, 4, 5, &below);
}

inline void addDayRules(lxw_workbook *wb, lxw_worksheet *ws)
{
    const QDate today = conditionalToday();
    worksheet_write_number(ws, 0, 6, serialOf(today.addDays(-1)), nullptr);
    worksheet_write_number(ws, 1, 6, serialOf(today), nullptr);
    // A time on the day before: its whole part is still yesterday, so a rule that compares whole
    // days must colour G3 along with G1, and leave G2 alone.
    worksheet_write_number(ws, 2, 6, serialOf(today.addDays(-1)) + 0.75, nullptr); // yesterday evening
    lxw_conditional_format yesterday{};
    yesterday.type = LXW_CONDITIONAL_TYPE_TIME_PERIOD;
    yesterday.criteria = LXW_CONDITIONAL_CRITERIA_TIME_PERIOD_YESTERDAY;
    yesterday.format = fillFormat(wb, kRuleRed);
    worksheet_conditional_format_range(ws, 0, 6, 2, 6, &yesterday);
    // The formula's result is stored as 0 here. The derive step below turns H1 into an error cell,
    // while H2 holds a plain number that the errors rule must leave alone.
    worksheet_write_formula_num(ws, 0, 7, "=1/0", nullptr, 0);
    worksheet_write_number(ws, 1, 7, 7, nullptr);
    lxw_conditional_format errors{};
    errors.type = LXW_CONDITIONAL_TYPE_ERRORS;
    errors.format = fillFormat(wb, kRuleRed);
    worksheet_conditional_format_range(ws, 0, 7, 1, 7, &errors);
}

inline QByteArray conditionalWorkbook()
{
    // The helpers write columns A..H of one sheet. addScaleRules needs no format because a scale,
    // bar or icon rule carries its own colours.
    const QByteArray book = buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Reguli");
        addCellRules(wb, ws);
        addScaleRules(ws);
        addTextRules(wb, ws);
        addRangeRules(wb, ws);
        addDayRules(wb, ws);
    });
    // The writer keeps a formula's result a number: H1 holds the error its
    // formula gives.
    return derive(book, [](QMap<QString, QByteArray> &parts) {
        // QByteArray::replace does nothing when the text is not found, so this must match the
        // writer's cell XML exactly, or H1 keeps the number 0. The t="e" attribute marks the
        // cell's value as an error.
        parts[QStringLiteral("xl/worksheets/sheet1.xml")].replace("<c r=\"H1\"><f>1/0</f><v>0</v></c>",
                                                                  "<c r=\"H1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>");
    });
}

} // namespace wifv::test
