#pragma once

#include "calcvalue.h"
#include "evaluator.h"

#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace wifv::calc {

// The helpers the function groups share.

// An argument as one number or one text, with the coercions of arithmetic
// and joining; a range gives the cell of the formula's row or column.
NumberOrError numberArgument(const Evaluator &evaluator, const Value &argument);
struct TextOrError {
    QString text;
    std::optional<ErrorCode> error;
};
TextOrError textArgument(const Evaluator &evaluator, const Value &argument);
// A whole number (truncated toward zero), as counts and positions are taken.
NumberOrError integerArgument(const Evaluator &evaluator, const Value &argument);

// Calls visit(value, direct) for each value of the arguments: every cell of
// a range and every value of an array (direct false), or the argument itself
// (direct true). Stops when visit returns false.
void forEachValue(const Evaluator &evaluator, std::span<const Value> arguments,
                  const std::function<bool(const Value &, bool)> &visit);

// The numbers of the arguments as SUM takes them: numbers of ranges and
// arrays (their texts, logicals and empty cells left out); numbers,
// logicals and texts that read as numbers given directly. The first error
// met is returned instead.
std::optional<ErrorCode> collectNumbers(const Evaluator &evaluator, std::span<const Value> arguments,
                                        std::vector<double> &numbers);

// A text with the wildcards * and ? (~ escapes them) as a regular
// expression, not anchored.
QString wildcardRegex(const QString &text);

// A criterion of SUMIF and COUNTIF: a value, or a text with a leading
// comparison (">5", "<>x", "=") whose texts may hold the wildcards * and ?
// (~ escapes them).
class Criterion {
public:
    explicit Criterion(const Value &criterion);
    bool matches(const Value &value) const;

private:
    enum class Compare { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };
    Compare m_compare = Compare::Equal;
    Value m_value;
    std::optional<QRegularExpression> m_pattern; // texts with wildcards
};

} // namespace wifv::calc
