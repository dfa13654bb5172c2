// Text functions.
#include "functions.h"
#include "functionsupport.h"

#include <algorithm>

namespace wifv::calc {

namespace {

using Args = std::span<const Value>;

// The longest text a cell holds.
constexpr qsizetype kMaxText = 32767;

Value textResult(QString text)
{
    return text.size() > kMaxText ? Value::error(ErrorCode::Value) : Value::text(std::move(text));
}

// LEFT and RIGHT: a count of characters, 1 when left out.
Value side(Evaluator &e, Args a, bool left)
{
    const TextOrError t = textArgument(e, a[0]);
    if (t.error)
        return Value::error(*t.error);
    const NumberOrError n = integerArgument(e, a.size() > 1 ? a[1] : Value::number(1));
    if (n.error)
        return Value::error(*n.error);
    if (n.number < 0)
        return Value::error(ErrorCode::Value);
    const qsizetype count = qsizetype(std::min<double>(n.number, double(t.text.size())));
    return Value::text(left ? t.text.left(count) : t.text.right(count));
}

Value leftFunction(Evaluator &e, Args a)
{
    return side(e, a, true);
}

Value rightFunction(Evaluator &e, Args a)
{
    return side(e, a, false);
}

Value mid(Evaluator &e, Args a)
{
    const TextOrError t = textArgument(e, a[0]);
    if (t.error)
        return Value::error(*t.error);
    const NumberOrError start = integerArgument(e, a[1]);
    if (start.error)
        return Value::error(*start.error);
    const NumberOrError count = integerArgument(e, a[2]);
    if (count.error)
        return Value::error(*count.error);
    if (start.number < 1 || count.number < 0)
        return Value::error(ErrorCode::Value);
    if (start.number > double(t.text.size()))
        return Value::text(QString());
    const qsizetype from = qsizetype(start.number) - 1;
    return Value::text(t.text.mid(from, qsizetype(std::min<double>(count.number, double(t.text.size())))));
}

Value len(Evaluator &e, Args a)
{
    const TextOrError t = textArgument(e, a[0]);
    return t.error ? Value::error(*t.error) : Value::number(double(t.text.size()));
}

// TRIM: blanks (U+0020) off both ends, and runs of them inside made one.
Value trim(Evaluator &e, Args a)
{
    const TextOrError t = textArgument(e, a[0]);
    if (t.error)
        return Value::error(*t.error);
    QString out;
    bool blank = false;
    for (const QChar c : t.text) {
        if (c == u' ') {
            blank = true;
            continue;
        }
        if (blank && !out.isEmpty())
            out += u' ';
        blank = false;
        out += c;
    }
    return Value::text(out);
}

Value upper(Evaluator &e, Args a)
{
    const TextOrError t = textArgument(e, a[0]);
    return t.error ? Value::error(*t.error) : Value::text(t.text.toUpper());
}

Value lower(Evaluator &e, Args a)
{
    const TextOrError t = textArgument(e, a[0]);
    return t.error ? Value::error(*t.error) : Value::text(t.text.toLower());
}

// CONCATENATE: one value per argument (a range gives the cell of the
// formula's row or column).
Value concatenate(Evaluator &e, Args a)
{
    QString out;
    for (const Value &argument : a) {
        const TextOrError t = textArgument(e, argument);
        if (t.error)
            return Value::error(*t.error);
        out += t.text;
        if (out.size() > kMaxText)
            return Value::error(ErrorCode::Value);
    }
    return textResult(out);
}

// CONCAT: every cell of ranges and every value of arrays.
Value concat(Evaluator &e, Args a)
{
    QString out;
    std::optional<ErrorCode> error;
    forEachValue(e, a, [&](const Value &v, bool) {
        if (v.isError()) {
            error = v.asError();
            return false;
        }
        out += toText(v);
        if (out.size() > kMaxText) {
            error = ErrorCode::Value;
            return false;
        }
        return true;
    });
    return error ? Value::error(*error) : textResult(out);
}

Value exact(Evaluator &e, Args a)
{
    const TextOrError l = textArgument(e, a[0]);
    if (l.error)
        return Value::error(*l.error);
    const TextOrError r = textArgument(e, a[1]);
    if (r.error)
        return Value::error(*r.error);
    return Value::logical(l.text == r.text);
}

constexpr FunctionSpec kFunctions[] = {
    {u"LEFT", 1, 2, leftFunction}, {u"RIGHT", 1, 2, rightFunction},
    {u"MID", 3, 3, mid},           {u"LEN", 1, 1, len},
    {u"TRIM", 1, 1, trim},         {u"UPPER", 1, 1, upper},
    {u"LOWER", 1, 1, lower},       {u"CONCATENATE", 1, -1, concatenate},
    {u"CONCAT", 1, -1, concat},    {u"EXACT", 2, 2, exact},
};

} // namespace

std::span<const FunctionSpec> textFunctions()
{
    return kFunctions;
}

} // namespace wifv::calc
