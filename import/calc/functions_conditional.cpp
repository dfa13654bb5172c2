// Sums, counts and averages over cells that meet criteria, and products of
// arrays summed.
#include "functions.h"
#include "functionsupport.h"

#include <algorithm>

namespace wifv::calc {

namespace {

using Args = std::span<const Value>;

// Ranges of one size, each with its criterion: the cell at an offset counts
// when every range's cell there meets its criterion.
struct Conditions {
    std::vector<Area> ranges;
    std::vector<Criterion> criteria;
    std::uint32_t rows = 0, columns = 0;
    // The offsets inside which any range holds cells; past them every cell
    // is empty.
    std::uint32_t usedRows = 0, usedColumns = 0;
    std::optional<ErrorCode> error;

    bool matches(const Evaluator &e, std::uint32_t row, std::uint32_t column) const
    {
        for (size_t i = 0; i < ranges.size(); ++i) {
            const Area &r = ranges[i];
            if (!criteria[i].matches(e.source().cell(r.sheet, r.row + row, r.column + column)))
                return false;
        }
        return true;
    }
    bool matchesEmpty() const
    {
        return std::all_of(criteria.begin(), criteria.end(), [](const Criterion &c) { return c.matches(Value()); });
    }
};

// The pairs of range and criterion from pairs[0] on; every range must be a
// range of cells of the size of the first one.
Conditions readConditions(Evaluator &e, Args pairs)
{
    Conditions conditions;
    if (pairs.size() % 2 != 0) {
        conditions.error = ErrorCode::Value;
        return conditions;
    }
    for (size_t i = 0; i < pairs.size(); i += 2) {
        if (!pairs[i].isArea()) {
            conditions.error = ErrorCode::Value;
            return conditions;
        }
        const Area &range = pairs[i].asArea();
        if (i == 0) {
            conditions.rows = range.rows();
            conditions.columns = range.columns();
        } else if (range.rows() != conditions.rows || range.columns() != conditions.columns) {
            conditions.error = ErrorCode::Value;
            return conditions;
        }
        const Value criterion = e.scalar(pairs[i + 1]);
        if (criterion.isError()) {
            conditions.error = criterion.asError();
            return conditions;
        }
        if (const auto used = e.usedPart(range)) {
            conditions.usedRows = std::max(conditions.usedRows, used->lastRow - range.row + 1);
            conditions.usedColumns = std::max(conditions.usedColumns, used->lastColumn - range.column + 1);
        }
        conditions.ranges.push_back(range);
        conditions.criteria.emplace_back(criterion);
    }
    return conditions;
}

struct Tally {
    double sum = 0, count = 0;
    std::optional<ErrorCode> error;
};

// The numbers of the cells of values (a range) where the conditions hold:
// texts, logicals and empty cells are left out, an error is returned.
Tally tally(const Evaluator &e, const Area &values, const Conditions &conditions)
{
    Tally t;
    const auto used = e.usedPart(values);
    if (!used)
        return t;
    const std::uint32_t rows = std::min(used->lastRow - values.row + 1, conditions.rows);
    const std::uint32_t columns = std::min(used->lastColumn - values.column + 1, conditions.columns);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            if (!conditions.matches(e, r, c))
                continue;
            const Value v = e.source().cell(values.sheet, values.row + r, values.column + c);
            if (v.isError()) {
                t.error = v.asError();
                return t;
            }
            if (v.isNumber()) {
                t.sum += v.asNumber();
                ++t.count;
            }
        }
    }
    return t;
}

// SUMIFS(sum range, range, criterion, ...): the sum range has the size of
// the ranges.
Value sumIfs(Evaluator &e, Args a)
{
    if (!a[0].isArea())
        return Value::error(ErrorCode::Value);
    const Conditions conditions = readConditions(e, a.subspan(1));
    if (conditions.error)
        return Value::error(*conditions.error);
    const Area &values = a[0].asArea();
    if (values.rows() != conditions.rows || values.columns() != conditions.columns)
        return Value::error(ErrorCode::Value);
    const Tally t = tally(e, values, conditions);
    return t.error ? Value::error(*t.error) : Value::number(t.sum);
}

// COUNTIFS(range, criterion, ...): the offsets where every criterion holds,
// empty cells past the sheet's cells included when the criteria match them.
Value countIfs(Evaluator &e, Args a)
{
    const Conditions conditions = readConditions(e, a);
    if (conditions.error)
        return Value::error(*conditions.error);
    const std::uint32_t rows = std::min(conditions.usedRows, conditions.rows);
    const std::uint32_t columns = std::min(conditions.usedColumns, conditions.columns);
    double n = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            if (conditions.matches(e, r, c))
                ++n;
        }
    }
    if (conditions.matchesEmpty())
        n += double(conditions.rows) * double(conditions.columns) - double(rows) * double(columns);
    return Value::number(n);
}

// AVERAGEIF(range, criterion, [average range]): the average range is taken
// from its first cell with the size of the range; #DIV/0! when no number
// meets the criterion.
Value averageIf(Evaluator &e, Args a)
{
    const Conditions conditions = readConditions(e, a.first(2));
    if (conditions.error)
        return Value::error(*conditions.error);
    if (a.size() > 2 && !a[2].isArea())
        return Value::error(ErrorCode::Value);
    Area values = a.size() > 2 ? a[2].asArea() : conditions.ranges[0];
    values.lastRow = values.row + conditions.rows - 1;
    values.lastColumn = values.column + conditions.columns - 1;
    const Tally t = tally(e, values, conditions);
    if (t.error)
        return Value::error(*t.error);
    return t.count == 0 ? Value::error(ErrorCode::Div0) : Value::number(t.sum / t.count);
}

// SUMPRODUCT(array, ...): the arrays, all of one size, multiplied value by
// value and summed; values that are not numbers count as 0.
Value sumProduct(Evaluator &e, Args a)
{
    std::vector<Array> arrays;
    for (const Value &argument : a) {
        arrays.push_back(e.toArray(argument));
        const Array &last = arrays.back();
        if (last.rows != arrays.front().rows || last.columns != arrays.front().columns)
            return Value::error(ErrorCode::Value);
    }
    double total = 0;
    for (size_t i = 0; i < arrays.front().values.size(); ++i) {
        double term = 1;
        for (const Array &array : arrays) {
            const Value &v = array.values[i];
            if (v.isError())
                return v;
            term *= v.isNumber() ? v.asNumber() : 0;
        }
        total += term;
    }
    return Value::number(total);
}

constexpr FunctionSpec kFunctions[] = {
    {u"SUMIFS", 3, -1, sumIfs},
    {u"COUNTIFS", 2, -1, countIfs},
    {u"AVERAGEIF", 2, 3, averageIf},
    {u"SUMPRODUCT", 1, -1, sumProduct},
};

} // namespace

std::span<const FunctionSpec> conditionalFunctions()
{
    return kFunctions;
}

} // namespace wifv::calc
