// Counts, averages, least and greatest.
#include "functions.h"
#include "functionsupport.h"

#include <algorithm>

namespace wifv::calc {

namespace {

using Args = std::span<const Value>;

// COUNT: numbers of ranges and arrays; numbers, logicals and texts that
// read as numbers given directly. Errors are not counted.
Value count(Evaluator &e, Args a)
{
    double n = 0;
    forEachValue(e, a, [&](const Value &v, bool direct) {
        if (v.isNumber() || (direct && (v.isLogical() || (v.isText() && numberFromText(v.asText())))))
            ++n;
        return true;
    });
    return Value::number(n);
}

// COUNTA: every value that is not empty, errors and "" included.
Value countA(Evaluator &e, Args a)
{
    double n = 0;
    forEachValue(e, a, [&](const Value &v, bool) {
        if (!v.isEmpty())
            ++n;
        return true;
    });
    return Value::number(n);
}

// COUNTBLANK: empty cells and cells holding "".
Value countBlank(Evaluator &e, Args a)
{
    if (!a[0].isArea())
        return Value::error(ErrorCode::Value);
    const Area &area = a[0].asArea();
    double filled = 0;
    e.forEachCell(area, [&](const Value &v) {
        if (!v.isEmpty() && !(v.isText() && v.asText().isEmpty()))
            ++filled;
        return true;
    });
    return Value::number(double(area.rows()) * double(area.columns()) - filled);
}

Value countIf(Evaluator &e, Args a)
{
    if (!a[0].isArea() && !a[0].isArray())
        return Value::error(ErrorCode::Value);
    Value criterionValue = e.scalar(a[1]);
    if (criterionValue.isError())
        return criterionValue;
    const Criterion criterion(criterionValue);
    double n = 0;
    // Empty cells past the used part of the sheet match too when the
    // criterion matches an empty cell.
    double seen = 0;
    forEachValue(e, a.first(1), [&](const Value &v, bool) {
        ++seen;
        if (criterion.matches(v))
            ++n;
        return true;
    });
    if (a[0].isArea() && criterion.matches(Value())) {
        const Area &area = a[0].asArea();
        n += double(area.rows()) * double(area.columns()) - seen;
    }
    return Value::number(n);
}

Value average(Evaluator &e, Args a)
{
    std::vector<double> numbers;
    if (const auto error = collectNumbers(e, a, numbers))
        return Value::error(*error);
    if (numbers.empty())
        return Value::error(ErrorCode::Div0);
    double total = 0;
    for (const double n : numbers)
        total += n;
    return Value::number(total / double(numbers.size()));
}

Value extreme(Evaluator &e, Args a, bool greatest)
{
    std::vector<double> numbers;
    if (const auto error = collectNumbers(e, a, numbers))
        return Value::error(*error);
    if (numbers.empty())
        return Value::number(0);
    return Value::number(greatest ? *std::max_element(numbers.begin(), numbers.end())
                                  : *std::min_element(numbers.begin(), numbers.end()));
}

Value minFunction(Evaluator &e, Args a)
{
    return extreme(e, a, false);
}

Value maxFunction(Evaluator &e, Args a)
{
    return extreme(e, a, true);
}

constexpr FunctionSpec kFunctions[] = {
    {u"COUNT", 1, -1, count},     {u"COUNTA", 1, -1, countA},   {u"COUNTBLANK", 1, 1, countBlank},
    {u"COUNTIF", 2, 2, countIf},  {u"AVERAGE", 1, -1, average}, {u"MIN", 1, -1, minFunction},
    {u"MAX", 1, -1, maxFunction},
};

} // namespace

std::span<const FunctionSpec> statisticsFunctions()
{
    return kFunctions;
}

} // namespace wifv::calc
