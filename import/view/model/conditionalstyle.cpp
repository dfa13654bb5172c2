#include "conditionalstyle.h"

#include "cellformula.h"
#include "evaluator.h"
#include "formulaparser.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace wifv {

using calc::Value;

// The figures of a rule's whole range: its numbers in order and the
// counts of its values.
struct ConditionalStyles::Figures {
    std::vector<double> numbers; // ascending
    double average = 0, deviation = 0;
    QHash<QString, int> counts; // by a value's key, texts without regard to case

    double lowest() const { return numbers.empty() ? 0 : numbers.front(); }
    double highest() const { return numbers.empty() ? 0 : numbers.back(); }
    // The p-th percentile (0..100), between neighbouring values.
    double percentile(double p) const
    {
        if (numbers.empty())
            return 0;
        const double at = std::clamp(p, 0.0, 100.0) / 100 * double(numbers.size() - 1);
        const size_t below = size_t(std::floor(at));
        const size_t above = std::min(below + 1, numbers.size() - 1);
        return numbers[below] + (at - double(below)) * (numbers[above] - numbers[below]);
    }
};

namespace {

// The key a value is counted under for repeated values; none for blanks.
std::optional<QString> valueKey(const Value &value)
{
    if (value.isNumber())
        return QStringLiteral("n") + QString::number(value.asNumber(), 'g', 15);
    if (value.isText())
        return value.asText().isEmpty() ? std::nullopt
                                        : std::optional(QStringLiteral("t") + value.asText().toCaseFolded());
    if (value.isLogical())
        return QStringLiteral("b") + QString::number(value.asNumber());
    if (value.isError())
        return QStringLiteral("e") + QString::number(int(value.asError()));
    return std::nullopt;
}

// A value as the text rules read it.
QString valueText(const Value &value)
{
    if (value.isText())
        return value.asText();
    if (value.isNumber())
        return QString::number(value.asNumber(), 'g', 15);
    if (value.isLogical())
        return value.asLogical() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return {};
}

bool truthy(const Value &value)
{
    return (value.isNumber() || value.isLogical()) && value.asNumber() != 0;
}

Argb mix(Argb from, Argb to, double t)
{
    auto channel = [&](int shift) {
        const double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
        return Argb(std::lround(a + (b - a) * t)) << shift;
    };
    return 0xFF000000 | channel(16) | channel(8) | channel(0);
}

// Fills in what `from` gives and `into` does not have yet.
void merge(DifferentialFormat &into, const DifferentialFormat &from)
{
    auto take = [](auto &to, const auto &value) {
        if (!to && value)
            to = value;
    };
    take(into.fontColor, from.fontColor);
    take(into.bold, from.bold);
    take(into.italic, from.italic);
    take(into.strike, from.strike);
    take(into.underline, from.underline);
    take(into.fill, from.fill);
    take(into.left, from.left);
    take(into.right, from.right);
    take(into.top, from.top);
    take(into.bottom, from.bottom);
    take(into.numberFormat, from.numberFormat);
}

} // namespace

ConditionalStyles::ConditionalStyles(const Workbook &book, int sheet, const calc::CalcContext *context)
    : m_book(book), m_sheet(book.sheets[size_t(sheet)]), m_sheetIndex(sheet), m_context(context), m_source(book)
{
    for (const ConditionalFormat &format : m_sheet.conditionalFormats)
        for (const ConditionalRule &rule : format.rules)
            if (rule.kind != ConditionKind::Other)
                m_rules.push_back({&format, &rule});
    std::stable_sort(m_rules.begin(), m_rules.end(),
                     [](const Rule &a, const Rule &b) { return a.rule->priority < b.rule->priority; });
    m_figures.resize(m_rules.size());
}

ConditionalStyles::~ConditionalStyles() = default;

void ConditionalStyles::invalidate()
{
    for (auto &figures : m_figures)
        figures.reset();
    m_source.forget();
}

const ConditionalStyles::Figures &ConditionalStyles::figures(size_t index) const
{
    if (m_figures[index])
        return *m_figures[index];
    auto figures = std::make_unique<Figures>();
    const ConditionalFormat &format = *m_rules[index].format;
    const bool counting = m_rules[index].rule->kind == ConditionKind::DuplicateValues ||
                          m_rules[index].rule->kind == ConditionKind::UniqueValues;
    double sum = 0;
    if (format.ranges.empty())
        return *(m_figures[index] = std::move(figures));
    // Only the rows the ranges span hold figures: many small formats over a
    // large sheet each read a few cells, not the whole sheet.
    std::uint32_t firstRow = format.ranges.front().firstRow, lastRow = format.ranges.front().lastRow;
    for (const CellRange &range : format.ranges) {
        firstRow = std::min(firstRow, range.firstRow);
        lastRow = std::max(lastRow, range.lastRow);
    }
    m_sheet.forEachCellInRows(firstRow, lastRow, [&](std::uint32_t row, std::uint32_t column, const Cell &cell) {
        if (!format.covers(row, column))
            return;
        if (valueKind(cell) == CellKind::Number) {
            figures->numbers.push_back(cell.number);
            sum += cell.number;
        }
        // Only repeated values need each value as formulas read it.
        if (counting)
            if (const auto key = valueKey(calc::cellValue(m_book, cell)))
                ++figures->counts[*key];
    });
    std::sort(figures->numbers.begin(), figures->numbers.end());
    const size_t n = figures->numbers.size();
    if (n > 0) {
        figures->average = sum / double(n);
        double squares = 0;
        for (double v : figures->numbers)
            squares += (v - figures->average) * (v - figures->average);
        figures->deviation = n > 1 ? std::sqrt(squares / double(n - 1)) : 0;
    }
    m_figures[index] = std::move(figures);
    return *m_figures[index];
}

Value ConditionalStyles::formulaValue(const Rule &r, const QString &formula, std::uint32_t row,
                                      std::uint32_t column) const
{
    bool isNumber = false;
    const double number = formula.toDouble(&isNumber);
    if (isNumber)
        return Value::number(number);
    calc::ParsedFormula parsed = calc::parseFormula(formula);
    if (!parsed.root)
        return Value::error(parsed.error);
    const auto [originRow, originColumn] = r.format->origin();
    calc::shiftReferences(*parsed.root, std::int64_t(row) - originRow, std::int64_t(column) - originColumn);
    calc::Evaluator evaluator(m_source, {m_sheetIndex, row, column}, m_context);
    return evaluator.cellResult(*parsed.root);
}

bool ConditionalStyles::cellIs(const Rule &r, std::uint32_t row, std::uint32_t column, const Value &value) const
{
    const ConditionalRule &rule = *r.rule;
    // An error cell, or a limit that works out to an error, is never
    // formatted; a blank compares as the empty value (0 against a number).
    if (rule.formulas.empty() || value.isError())
        return false;
    const Value low = formulaValue(r, rule.formulas[0], row, column);
    if (low.isError())
        return false;
    const int first = calc::compareValues(value, low);
    std::optional<int> upper;
    if (rule.formulas.size() > 1) {
        const Value high = formulaValue(r, rule.formulas[1], row, column);
        if (high.isError() && (rule.op == ConditionOperator::Between || rule.op == ConditionOperator::NotBetween))
            return false;
        upper = calc::compareValues(value, high);
    }
    auto second = [&] { return upper.value_or(first); };
    switch (rule.op) {
    case ConditionOperator::Equal: return first == 0;
    case ConditionOperator::NotEqual: return first != 0;
    case ConditionOperator::GreaterThan: return first > 0;
    case ConditionOperator::LessThan: return first < 0;
    case ConditionOperator::GreaterThanOrEqual: return first >= 0;
    case ConditionOperator::LessThanOrEqual: return first <= 0;
    case ConditionOperator::Between: {
        const int s = second();
        return (first >= 0 && s <= 0) || (first <= 0 && s >= 0);
    }
    case ConditionOperator::NotBetween: {
        const int s = second();
        return !((first >= 0 && s <= 0) || (first <= 0 && s >= 0));
    }
    }
    return false;
}

bool ConditionalStyles::textTest(const ConditionalRule &rule, const Value &value) const
{
    const QString text = valueText(value);
    switch (rule.kind) {
    case ConditionKind::ContainsText: return text.contains(rule.text, Qt::CaseInsensitive);
    case ConditionKind::NotContainsText: return !text.contains(rule.text, Qt::CaseInsensitive);
    case ConditionKind::BeginsWith: return text.startsWith(rule.text, Qt::CaseInsensitive);
    case ConditionKind::EndsWith: return text.endsWith(rule.text, Qt::CaseInsensitive);
    default: return false;
    }
}

bool ConditionalStyles::timePeriod(const ConditionalRule &rule, const Value &value) const
{
    // Only a date serial Excel can show (1900-01-00 to 9999-12-31) is a day.
    constexpr double kLastSerial = 2958465;
    if (!value.isNumber() || !(value.asNumber() >= 0 && value.asNumber() <= kLastSerial))
        return false;
    const QDate today = (m_context ? m_context->currentDateTime() : QDateTime::currentDateTime()).date();
    const QDate base = m_book.date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const QDate day = base.addDays(qint64(std::floor(value.asNumber())));
    const qint64 ago = day.daysTo(today);
    const QDate weekStart = today.addDays(-(today.dayOfWeek() % 7)); // weeks start on Sunday
    const qint64 weeks = day.daysTo(weekStart) <= 0 ? -(weekStart.daysTo(day) / 7) : (day.daysTo(weekStart) + 6) / 7;
    const int months = (today.year() - day.year()) * 12 + today.month() - day.month();
    const QString &p = rule.timePeriod;
    if (p == u"today")
        return ago == 0;
    if (p == u"yesterday")
        return ago == 1;
    if (p == u"tomorrow")
        return ago == -1;
    if (p == u"last7Days")
        return ago >= 0 && ago <= 6;
    if (p == u"thisWeek")
        return weeks == 0;
    if (p == u"lastWeek")
        return weeks == 1;
    if (p == u"nextWeek")
        return weeks == -1;
    if (p == u"thisMonth")
        return months == 0;
    if (p == u"lastMonth")
        return months == 1;
    if (p == u"nextMonth")
        return months == -1;
    return false;
}

bool ConditionalStyles::ranked(size_t index, const Value &value) const
{
    const ConditionalRule &rule = *m_rules[index].rule;
    if (!value.isNumber())
        return false;
    const Figures &f = figures(index);
    const size_t n = f.numbers.size();
    if (n == 0)
        return false;
    size_t count = rule.percent ? size_t(std::floor(double(n) * rule.rank / 100.0)) : rule.rank;
    count = std::clamp<size_t>(count, 1, n);
    if (rule.bottom)
        return value.asNumber() <= f.numbers[count - 1];
    return value.asNumber() >= f.numbers[n - count];
}

bool ConditionalStyles::averaged(size_t index, const Value &value) const
{
    const ConditionalRule &rule = *m_rules[index].rule;
    if (!value.isNumber())
        return false;
    const Figures &f = figures(index);
    const double v = value.asNumber();
    const double limit = f.average + (rule.aboveAverage ? 1 : -1) * rule.stdDev * f.deviation;
    if (rule.equalAverage && v == limit)
        return true;
    return rule.aboveAverage ? v > limit : v < limit;
}

bool ConditionalStyles::repeated(size_t index, const Value &value) const
{
    const auto key = valueKey(value);
    if (!key)
        return false;
    const bool duplicate = figures(index).counts.value(*key) > 1;
    return m_rules[index].rule->kind == ConditionKind::DuplicateValues ? duplicate : !duplicate;
}

bool ConditionalStyles::holds(size_t index, std::uint32_t row, std::uint32_t column, const Value &value) const
{
    const Rule &r = m_rules[index];
    switch (r.rule->kind) {
    case ConditionKind::CellIs: return cellIs(r, row, column, value);
    case ConditionKind::Expression:
        return !r.rule->formulas.empty() && truthy(formulaValue(r, r.rule->formulas[0], row, column));
    case ConditionKind::Top10: return ranked(index, value);
    case ConditionKind::AboveAverage: return averaged(index, value);
    case ConditionKind::DuplicateValues:
    case ConditionKind::UniqueValues: return repeated(index, value);
    case ConditionKind::ContainsText:
    case ConditionKind::NotContainsText:
    case ConditionKind::BeginsWith:
    case ConditionKind::EndsWith: return textTest(*r.rule, value);
    case ConditionKind::ContainsBlanks: return valueText(value).trimmed().isEmpty() && !value.isError();
    case ConditionKind::NotContainsBlanks: return !valueText(value).trimmed().isEmpty() || value.isError();
    case ConditionKind::ContainsErrors: return value.isError();
    case ConditionKind::NotContainsErrors: return !value.isError();
    case ConditionKind::TimePeriod: return timePeriod(*r.rule, value);
    default: return false;
    }
}

double ConditionalStyles::pointValue(size_t index, const ScalePoint &point, bool high) const
{
    const Figures &f = figures(index);
    switch (point.type) {
    case ScalePoint::Type::Min: return f.lowest();
    case ScalePoint::Type::Max: return f.highest();
    case ScalePoint::Type::AutoMin: return std::min(0.0, f.lowest());
    case ScalePoint::Type::AutoMax: return std::max(0.0, f.highest());
    case ScalePoint::Type::Number: return point.value;
    case ScalePoint::Type::Percent: return f.lowest() + (f.highest() - f.lowest()) * point.value / 100;
    case ScalePoint::Type::Percentile: return f.percentile(point.value);
    case ScalePoint::Type::Formula: {
        if (point.formula.isEmpty())
            return point.value;
        const Rule &r = m_rules[index];
        const auto [row, column] = r.format->origin();
        const Value v = formulaValue(r, point.formula, row, column);
        return v.isNumber() ? v.asNumber() : (high ? f.highest() : f.lowest());
    }
    }
    return 0;
}

std::optional<Argb> ConditionalStyles::scaleColor(size_t index, double value) const
{
    const ColorScale &scale = *m_rules[index].rule->colorScale;
    const size_t n = std::min(scale.points.size(), scale.colors.size());
    if (n < 2)
        return std::nullopt;
    std::vector<double> at(n);
    for (size_t i = 0; i < n; ++i)
        at[i] = pointValue(index, scale.points[i], i + 1 == n);
    if (value <= at.front())
        return scale.colors.front();
    for (size_t i = 1; i < n; ++i)
        if (value <= at[i]) {
            const double span = at[i] - at[i - 1];
            return mix(scale.colors[i - 1], scale.colors[i], span > 0 ? (value - at[i - 1]) / span : 1);
        }
    return scale.colors[n - 1];
}

std::optional<ConditionalLook::Bar> ConditionalStyles::bar(size_t index, double value) const
{
    const DataBar &bar = *m_rules[index].rule->dataBar;
    const double low = pointValue(index, bar.low, false), high = pointValue(index, bar.high, true);
    const double share = high > low ? std::clamp((value - low) / (high - low), 0.0, 1.0) : 1.0;
    const double length = (bar.minLength + share * (bar.maxLength - bar.minLength)) / 100.0;
    const Argb color = value < 0 && bar.negativeColor ? *bar.negativeColor : bar.color;
    return ConditionalLook::Bar{length, color, bar.gradient};
}

std::optional<ConditionalLook::Icon> ConditionalStyles::icon(size_t index, double value) const
{
    const IconSet &set = *m_rules[index].rule->iconSet;
    const int count = int(set.points.size());
    if (count < 2)
        return std::nullopt;
    int chosen = 0;
    for (int i = 1; i < count; ++i) {
        const ScalePoint &point = set.points[size_t(i)];
        const double threshold = pointValue(index, point, false);
        if (point.greaterEqual ? value >= threshold : value > threshold)
            chosen = i;
    }
    return ConditionalLook::Icon{set.name, set.reverse ? count - 1 - chosen : chosen, count};
}

void ConditionalStyles::applyScale(size_t index, double value, ConditionalLook &look) const
{
    const ConditionalRule &rule = *m_rules[index].rule;
    if (rule.kind == ConditionKind::ColorScale && rule.colorScale && !look.format.fill) {
        look.format.fill = scaleColor(index, value);
    } else if (rule.kind == ConditionKind::DataBar && rule.dataBar && !look.bar) {
        look.bar = bar(index, value);
        look.hideValue = look.hideValue || !rule.dataBar->showValue;
    } else if (rule.kind == ConditionKind::IconSet && rule.iconSet && !look.icon) {
        look.icon = icon(index, value);
        look.hideValue = look.hideValue || !rule.iconSet->showValue;
    }
}

ConditionalLook ConditionalStyles::at(std::uint32_t row, std::uint32_t column, const std::optional<Cell> &cell) const
{
    ConditionalLook look;
    if (m_rules.empty())
        return look;
    const Value value = cell ? calc::cellValue(m_book, *cell) : Value();
    for (size_t i = 0; i < m_rules.size(); ++i) {
        const Rule &r = m_rules[i];
        if (!r.format->covers(row, column))
            continue;
        const ConditionalRule &rule = *r.rule;
        if (rule.colorScale || rule.dataBar || rule.iconSet) {
            if (value.isNumber())
                applyScale(i, value.asNumber(), look);
            continue;
        }
        if (!holds(i, row, column, value))
            continue;
        if (rule.dxf && *rule.dxf < m_book.differentialFormats.size())
            merge(look.format, m_book.differentialFormats[*rule.dxf]);
        if (rule.stopIfTrue)
            break;
    }
    return look;
}

} // namespace wifv
