// Counts, averages, least and greatest.
#include "functions.h"
#include "functionsupport.h"

#include <algorithm>
#include <cmath>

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

Value median(Evaluator &e, Args a)
{
    std::vector<double> numbers;
    if (const auto error = collectNumbers(e, a, numbers))
        return Value::error(*error);
    if (numbers.empty())
        return Value::error(ErrorCode::Num);
    std::sort(numbers.begin(), numbers.end());
    const size_t middle = numbers.size() / 2;
    if (numbers.size() % 2 == 1)
        return Value::number(numbers[middle]);
    return Value::number((numbers[middle - 1] + numbers[middle]) / 2);
}

// LARGE and SMALL(values, k): the k-th greatest or least number; #NUM!
// for a k outside 1 to the count of numbers. A k with a fraction is
// rounded up.
Value kth(Evaluator &e, Args a, bool greatest)
{
    std::vector<double> numbers;
    if (const auto error = collectNumbers(e, a.first(1), numbers))
        return Value::error(*error);
    const NumberOrError k = numberArgument(e, a[1]);
    if (k.error)
        return Value::error(*k.error);
    const double index = std::ceil(k.number);
    if (index < 1 || index > double(numbers.size()))
        return Value::error(ErrorCode::Num);
    if (greatest)
        std::sort(numbers.begin(), numbers.end(), std::greater<>());
    else
        std::sort(numbers.begin(), numbers.end());
    return Value::number(numbers[size_t(index) - 1]);
}

Value large(Evaluator &e, Args a)
{
    return kth(e, a, true);
}

Value small(Evaluator &e, Args a)
{
    return kth(e, a, false);
}

// VAR and STDEV: of a sample (n - 1 in the divisor); #DIV/0! for fewer
// than two numbers. The mean is taken first, then the squares of the
// differences, for accuracy.
Value variance(Evaluator &e, Args a, bool root)
{
    std::vector<double> numbers;
    if (const auto error = collectNumbers(e, a, numbers))
        return Value::error(*error);
    if (numbers.size() < 2)
        return Value::error(ErrorCode::Div0);
    double mean = 0;
    for (const double n : numbers)
        mean += n;
    mean /= double(numbers.size());
    double squares = 0;
    for (const double n : numbers)
        squares += (n - mean) * (n - mean);
    const double result = squares / double(numbers.size() - 1);
    return Value::number(root ? std::sqrt(result) : result);
}

Value var(Evaluator &e, Args a)
{
    return variance(e, a, false);
}

Value stdev(Evaluator &e, Args a)
{
    return variance(e, a, true);
}

// RANK(number, reference, [order]): 1 plus the count of numbers of the
// reference greater than the number (order 0 or left out) or less than it
// (other orders); #N/A when the number is not among them.
Value rank(Evaluator &e, Args a)
{
    const NumberOrError x = numberArgument(e, a[0]);
    if (x.error)
        return Value::error(*x.error);
    if (!a[1].isArea() && !a[1].isArray())
        return Value::error(ErrorCode::Value);
    const NumberOrError order = numberArgument(e, a.size() > 2 ? a[2] : Value::number(0));
    if (order.error)
        return Value::error(*order.error);
    double before = 0;
    bool found = false;
    forEachValue(e, a.subspan(1, 1), [&](const Value &v, bool) {
        if (!v.isNumber())
            return true;
        found = found || v.asNumber() == x.number;
        if (order.number == 0 ? v.asNumber() > x.number : v.asNumber() < x.number)
            ++before;
        return true;
    });
    return found ? Value::number(before + 1) : Value::error(ErrorCode::NA);
}

constexpr FunctionSpec kFunctions[] = {
    {u"COUNT", 1, -1, count},     {u"COUNTA", 1, -1, countA},   {u"COUNTBLANK", 1, 1, countBlank},
    {u"COUNTIF", 2, 2, countIf},  {u"AVERAGE", 1, -1, average}, {u"MIN", 1, -1, minFunction},
    {u"MAX", 1, -1, maxFunction}, {u"MEDIAN", 1, -1, median},   {u"LARGE", 2, 2, large},
    {u"SMALL", 2, 2, small},      {u"VAR", 1, -1, var},         {u"STDEV", 1, -1, stdev},
    {u"RANK", 2, 3, rank},
};

} // namespace

std::span<const FunctionSpec> statisticsFunctions()
{
    return kFunctions;
}

} // namespace wifv::calc
