#pragma once

#include "cellstyle.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace wifv {

// A differential format: the parts of a look a conditional format changes,
// each only when the format gives it.
struct DifferentialFormat {
    std::optional<Argb> fontColor;
    std::optional<bool> bold, italic, strike;
    std::optional<FontStyle::Underline> underline;
    std::optional<Argb> fill;
    std::optional<BorderLine> left, right, top, bottom;
    std::optional<QString> numberFormat; // the code the cell shows its value with

    bool changesFont() const { return fontColor || bold || italic || strike || underline; }
    bool changesBorder() const { return left || right || top || bottom; }
};

// What a rule tests, by its type attribute.
enum class ConditionKind : std::uint8_t {
    Other, // a type this program does not apply
    CellIs,
    Expression,
    ColorScale,
    DataBar,
    IconSet,
    Top10,
    AboveAverage,
    DuplicateValues,
    UniqueValues,
    ContainsText,
    NotContainsText,
    BeginsWith,
    EndsWith,
    ContainsBlanks,
    NotContainsBlanks,
    ContainsErrors,
    NotContainsErrors,
    TimePeriod,
};

// The comparison of a cellIs rule.
enum class ConditionOperator : std::uint8_t {
    Between,
    NotBetween,
    Equal,
    NotEqual,
    GreaterThan,
    LessThan,
    GreaterThanOrEqual,
    LessThanOrEqual,
};

// A point of a colour scale, data bar or icon set (a cfvo element).
struct ScalePoint {
    enum class Type : std::uint8_t { Min, Max, Number, Percent, Percentile, Formula, AutoMin, AutoMax };
    Type type = Type::Min;
    double value = 0;         // Number, Percent, Percentile; a Formula's when it is a number
    QString formula;          // a Formula's text, or the val that is no number
    bool greaterEqual = true; // icon sets: the threshold includes its value
};

struct ColorScale {
    std::vector<ScalePoint> points; // 2 or 3
    std::vector<Argb> colors;       // one per point
};

struct DataBar {
    ScalePoint low{ScalePoint::Type::Min, 0, {}, true}, high{ScalePoint::Type::Max, 0, {}, true};
    Argb color = 0xFF638EC6;
    std::optional<Argb> negativeColor; // none: the bar's own colour
    bool gradient = true;
    bool showValue = true;
    int minLength = 10, maxLength = 90; // percent of the cell's width
};

struct IconSet {
    QString name = QStringLiteral("3TrafficLights1");
    std::vector<ScalePoint> points; // one per icon, the first the lowest
    bool reverse = false;
    bool showValue = true;
};

// One rule of a conditional format (a cfRule element).
struct ConditionalRule {
    ConditionKind kind = ConditionKind::Other;
    int priority = 0; // the lower applies first
    bool stopIfTrue = false;
    ConditionOperator op = ConditionOperator::Equal;
    std::vector<QString> formulas;    // as stored, relative to the format's first range's top-left cell
    std::optional<std::uint32_t> dxf; // index into Workbook::differentialFormats
    QString text;                     // containsText and the like
    QString timePeriod;               // today, yesterday, last7Days, thisMonth...
    std::uint32_t rank = 10;          // top10
    bool percent = false, bottom = false;
    bool aboveAverage = true, equalAverage = false; // aboveAverage
    int stdDev = 0;
    std::optional<ColorScale> colorScale;
    std::optional<DataBar> dataBar;
    std::optional<IconSet> iconSet;
    QString extensionId; // the id naming the rule's extension (data bar settings)
};

// A conditional format: its rules over its ranges of cells.
struct ConditionalFormat {
    std::vector<CellRange> ranges;
    std::vector<ConditionalRule> rules;

    bool covers(std::uint32_t row, std::uint32_t column) const;
    // The top-left cell of the first range: where the rules' formulas stand.
    std::pair<std::uint32_t, std::uint32_t> origin() const;
};

} // namespace wifv
