// Conditions and the IS functions.
#include "functions.h"
#include "functionsupport.h"

namespace wifv::calc {

namespace {

using Args = std::span<const Value>;

Value ifFunction(Evaluator &e, Args a)
{
    const LogicalOrError condition = toLogical(e.scalar(a[0]));
    if (condition.error)
        return Value::error(*condition.error);
    if (condition.value)
        return a[1];
    return a.size() > 2 ? a[2] : Value::logical(false);
}

Value ifError(Evaluator &e, Args a)
{
    const Value value = e.scalar(a[0]);
    return value.isError() ? a[1] : value;
}

Value ifNa(Evaluator &e, Args a)
{
    const Value value = e.scalar(a[0]);
    return value.isError() && value.asError() == ErrorCode::NA ? a[1] : value;
}

enum class Combine { All, Any, Odd };

// AND, OR and XOR: logicals and numbers of ranges and arrays (texts and empty
// cells left out); logicals, numbers and the texts TRUE and FALSE given
// directly. Nothing to test is #VALUE!.
Value combine(Evaluator &e, Args a, Combine how)
{
    bool result = how == Combine::All;
    bool any = false;
    std::optional<ErrorCode> error;
    forEachValue(e, a, [&](const Value &v, bool direct) {
        if (v.isEmpty() || (v.isText() && !direct))
            return true;
        const LogicalOrError l = toLogical(v);
        if (l.error) {
            error = l.error;
            return false;
        }
        any = true;
        switch (how) {
        case Combine::All: result = result && l.value; break;
        case Combine::Any: result = result || l.value; break;
        case Combine::Odd: result = result != l.value; break;
        }
        return true;
    });
    if (error)
        return Value::error(*error);
    return any ? Value::logical(result) : Value::error(ErrorCode::Value);
}

Value andFunction(Evaluator &e, Args a)
{
    return combine(e, a, Combine::All);
}

Value orFunction(Evaluator &e, Args a)
{
    return combine(e, a, Combine::Any);
}

// XOR: TRUE when an odd number of the values are TRUE.
Value xorFunction(Evaluator &e, Args a)
{
    return combine(e, a, Combine::Odd);
}

// IFS(condition, value, ...): the value of the first true condition; #N/A
// when none is true, or when a condition has no value after it.
Value ifs(Evaluator &e, Args a)
{
    for (size_t i = 0; i + 1 < a.size(); i += 2) {
        const LogicalOrError condition = toLogical(e.scalar(a[i]));
        if (condition.error)
            return Value::error(*condition.error);
        if (condition.value)
            return a[i + 1];
    }
    return Value::error(ErrorCode::NA);
}

Value notFunction(Evaluator &e, Args a)
{
    const LogicalOrError l = toLogical(e.scalar(a[0]));
    return l.error ? Value::error(*l.error) : Value::logical(!l.value);
}

template <bool (*Test)(const Value &)>
Value isFunction(Evaluator &e, Args a)
{
    return Value::logical(Test(e.scalar(a[0])));
}

bool isBlank(const Value &v)
{
    return v.isEmpty();
}
bool isNumber(const Value &v)
{
    return v.isNumber();
}
bool isText(const Value &v)
{
    return v.isText();
}
bool isError(const Value &v)
{
    return v.isError();
}
bool isErr(const Value &v)
{
    return v.isError() && v.asError() != ErrorCode::NA;
}
bool isNa(const Value &v)
{
    return v.isError() && v.asError() == ErrorCode::NA;
}

Value na(Evaluator &, Args)
{
    return Value::error(ErrorCode::NA);
}

Value trueFunction(Evaluator &, Args)
{
    return Value::logical(true);
}

Value falseFunction(Evaluator &, Args)
{
    return Value::logical(false);
}

constexpr FunctionSpec kFunctions[] = {
    {u"IF", 2, 3, ifFunction},
    {u"IFERROR", 2, 2, ifError},
    {u"IFNA", 2, 2, ifNa},
    {u"AND", 1, -1, andFunction},
    {u"OR", 1, -1, orFunction},
    {u"XOR", 1, -1, xorFunction},
    {u"IFS", 2, -1, ifs},
    {u"NOT", 1, 1, notFunction},
    {u"ISBLANK", 1, 1, isFunction<isBlank>},
    {u"ISNUMBER", 1, 1, isFunction<isNumber>},
    {u"ISTEXT", 1, 1, isFunction<isText>},
    {u"ISERROR", 1, 1, isFunction<isError>},
    {u"ISERR", 1, 1, isFunction<isErr>},
    {u"ISNA", 1, 1, isFunction<isNa>},
    {u"NA", 0, 0, na},
    {u"TRUE", 0, 0, trueFunction},
    {u"FALSE", 0, 0, falseFunction},
};

} // namespace

std::span<const FunctionSpec> logicalFunctions()
{
    return kFunctions;
}

} // namespace wifv::calc
