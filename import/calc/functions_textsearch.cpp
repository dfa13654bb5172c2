// Finding and replacing inside texts.
#include "functions.h"
#include "functionsupport.h"

#include <QRegularExpression>

namespace wifv::calc {

namespace {

using Args = std::span<const Value>;

// The longest text a cell holds.
constexpr qsizetype kMaxText = 32767;

// FIND and SEARCH(find, within, [start]): the 1-based position of the
// first match from the start on. FIND matches case and has no wildcards;
// SEARCH ignores case and takes * and ? (~ escapes them). #VALUE! when
// there is no match or the start is outside the text.
Value locate(Evaluator &e, Args a, bool search)
{
    const TextOrError needle = textArgument(e, a[0]);
    if (needle.error)
        return Value::error(*needle.error);
    const TextOrError within = textArgument(e, a[1]);
    if (within.error)
        return Value::error(*within.error);
    const NumberOrError start = integerArgument(e, a.size() > 2 ? a[2] : Value::number(1));
    if (start.error)
        return Value::error(*start.error);
    if (start.number < 1 || start.number > double(within.text.size()) + 1)
        return Value::error(ErrorCode::Value);
    const auto from = qsizetype(start.number) - 1;
    qsizetype found = -1;
    if (!search) {
        found = within.text.indexOf(needle.text, from, Qt::CaseSensitive);
    } else {
        const QRegularExpression pattern(wildcardRegex(needle.text),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = pattern.match(within.text, from);
        found = match.hasMatch() ? match.capturedStart() : -1;
    }
    return found < 0 ? Value::error(ErrorCode::Value) : Value::number(double(found) + 1);
}

Value find(Evaluator &e, Args a)
{
    return locate(e, a, false);
}

Value search(Evaluator &e, Args a)
{
    return locate(e, a, true);
}

// SUBSTITUTE(text, old, new, [instance]): every occurrence of old (matching
// case), or only the instance-th; an empty old changes nothing.
Value substitute(Evaluator &e, Args a)
{
    TextOrError t[3];
    for (size_t i = 0; i < 3; ++i) {
        t[i] = textArgument(e, a[i]);
        if (t[i].error)
            return Value::error(*t[i].error);
    }
    const QString &text = t[0].text, &old = t[1].text, &replacement = t[2].text;
    std::optional<double> instance;
    if (a.size() > 3) {
        const NumberOrError n = integerArgument(e, a[3]);
        if (n.error)
            return Value::error(*n.error);
        if (n.number < 1)
            return Value::error(ErrorCode::Value);
        instance = n.number;
    }
    if (old.isEmpty())
        return Value::text(text);
    QString out;
    qsizetype from = 0;
    double seen = 0;
    for (qsizetype at = text.indexOf(old); at >= 0; at = text.indexOf(old, at + old.size())) {
        ++seen;
        if (instance && seen != *instance)
            continue;
        out += QStringView(text).mid(from, at - from);
        out += replacement;
        from = at + old.size();
        if (instance)
            break;
    }
    out += QStringView(text).mid(from);
    return out.size() > kMaxText ? Value::error(ErrorCode::Value) : Value::text(out);
}

// REPLACE(text, start, count, new): count characters from the 1-based start
// replaced by new; #VALUE! for a start below 1 or a negative count.
Value replace(Evaluator &e, Args a)
{
    const TextOrError text = textArgument(e, a[0]);
    if (text.error)
        return Value::error(*text.error);
    const NumberOrError start = integerArgument(e, a[1]);
    if (start.error)
        return Value::error(*start.error);
    const NumberOrError count = integerArgument(e, a[2]);
    if (count.error)
        return Value::error(*count.error);
    const TextOrError replacement = textArgument(e, a[3]);
    if (replacement.error)
        return Value::error(*replacement.error);
    if (start.number < 1 || count.number < 0)
        return Value::error(ErrorCode::Value);
    const auto size = double(text.text.size());
    const auto from = qsizetype(std::min(start.number - 1, size));
    const auto length = qsizetype(std::min(count.number, size - double(from)));
    QString out = text.text;
    out.replace(from, length, replacement.text);
    return out.size() > kMaxText ? Value::error(ErrorCode::Value) : Value::text(out);
}

constexpr FunctionSpec kFunctions[] = {
    {u"FIND", 2, 3, find},
    {u"SEARCH", 2, 3, search},
    {u"SUBSTITUTE", 3, 4, substitute},
    {u"REPLACE", 4, 4, replace},
};

} // namespace

std::span<const FunctionSpec> textSearchFunctions()
{
    return kFunctions;
}

} // namespace wifv::calc
