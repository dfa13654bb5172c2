// The last steps of a section: what its points, commas, slashes and
// zeros mean in a date, a number, a fraction or a text.

#include "formatsection.h"

#include <algorithm>

namespace wifv::display {

namespace {

bool isSeconds(const Token &t)
{
    return t.type == T::Second || (t.type == T::Elapsed && t.ch == u's');
}

// A point right after the seconds, followed by zeros: the second's
// fraction, one digit per zero. Reads it from tokens[i] on, leaving i at
// its last zero, and returns whether one stands there.
bool secondFraction(const std::vector<Token> &tokens, size_t &i, std::vector<Token> &out, int &secondDigits)
{
    if (tokens[i].type != T::Point || out.empty() || !isSeconds(out.back()))
        return false;
    int zeros = 0;
    while (i + 1 < tokens.size() && tokens[i + 1].type == T::Digit && tokens[i + 1].ch == u'0') {
        ++zeros;
        ++i;
    }
    if (zeros == 0)
        return false;
    out.push_back({T::SecondFraction, 0, zeros, {}});
    secondDigits = std::max(secondDigits, zeros);
    return true;
}

// Number characters in a date are shown as they are, the point, the
// slash and the colon as the regional separators.
Token dateLiteral(const Token &t, const RegionalSettings &regional)
{
    switch (t.type) {
    // Outside a second's fraction a point in a date is written text
    // (dd.mm.yyyy), not the decimal separator.
    case T::Point: return {T::Literal, 0, 0, QStringLiteral(".")};
    case T::Comma: return {T::Literal, 0, 0, QStringLiteral(",")};
    case T::Percent: return {T::Literal, 0, 0, QStringLiteral("%")};
    case T::Digit: return {T::Literal, 0, 0, QString(QChar(t.ch))};
    case T::Exponent: return {T::Literal, 0, 0, QStringLiteral("E") + QChar(t.ch)};
    case T::Slash: return {T::Literal, 0, 0, QString(dateSeparator(regional))};
    case T::Colon: return {T::Literal, 0, 0, QString(timeSeparator(regional))};
    default: return t;
    }
}

bool isDigit(const Token &t)
{
    return t.type == T::Digit;
}

// Whether a digit placeholder stands in tokens[begin, end).
bool anyDigit(const std::vector<Token> &tokens, size_t begin, size_t end)
{
    for (size_t k = begin; k < end; ++k)
        if (isDigit(tokens[k]))
            return true;
    return false;
}

// A section with @ shows texts; one with General and no digit
// placeholders shows numbers in the General form.
void chooseTextLayout(Section &s)
{
    if (s.hasText) {
        s.layout = Layout::Text;
        return;
    }
    bool general = false;
    for (const Token &t : s.tokens)
        general |= t.type == T::General;
    if (general && !anyDigit(s.tokens, 0, s.tokens.size()))
        s.layout = Layout::GeneralOnly;
}

// Characters that only numbers give a meaning to are literal in texts.
Token textLiteral(const Token &t)
{
    switch (t.type) {
    case T::Digit: return {T::Literal, 0, 0, QString(QChar(t.ch))};
    case T::Point: return {T::Literal, 0, 0, QStringLiteral(".")};
    case T::Comma: return {T::Literal, 0, 0, QStringLiteral(",")};
    case T::Percent: return {T::Literal, 0, 0, QStringLiteral("%")};
    case T::Slash: return {T::Literal, 0, 0, QStringLiteral("/")};
    case T::Colon: return {T::Literal, 0, 0, QStringLiteral(":")};
    case T::Exponent: return {T::Literal, 0, 0, QStringLiteral("E") + QChar(t.ch)};
    default: return t;
    }
}

// The decimal point (the first, before any exponent), the exponent and
// the percent signs.
void findNumberParts(Section &s)
{
    const auto &tokens = s.tokens;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.type == T::Point && s.point == SIZE_MAX && s.exponent == SIZE_MAX)
            s.point = i;
        else if (t.type == T::Exponent && s.exponent == SIZE_MAX)
            s.exponent = i;
        else if (t.type == T::Percent)
            ++s.percents;
    }
}

// A denominator written as a number, like 16 in # ??/16, starting at
// tokens[after]: its zeros were read as placeholders and its digits may
// run on into a literal. Its tokens become one literal of the number
// (and one of any text after it in the same literal).
void readFixedDenominator(Section &s, size_t after)
{
    auto &tokens = s.tokens;
    QString number, rest;
    size_t end = after;
    for (; end < tokens.size() && rest.isEmpty(); ++end) {
        const Token &t = tokens[end];
        if (t.type == T::Digit && t.ch == u'0') {
            number += u'0';
        } else if (t.type == T::Literal) {
            qsizetype k = 0;
            while (k < t.text.size() && t.text.at(k).isDigit())
                number += t.text.at(k++);
            rest = t.text.mid(k);
            if (!rest.isEmpty())
                break;
        } else {
            break;
        }
    }
    s.fixedDenominator = std::max(1, number.toInt());
    std::vector<Token> replaced{Token{T::Literal, 0, 0, number}};
    if (!rest.isEmpty())
        replaced.push_back(Token{T::Literal, 0, 0, rest});
    tokens.erase(tokens.begin() + qsizetype(after),
                 tokens.begin() + qsizetype(std::min(end + (rest.isEmpty() ? 0 : 1), tokens.size())));
    tokens.insert(tokens.begin() + qsizetype(after), replaced.begin(), replaced.end());
}

// Whether tokens[i] is a fraction bar: a slash with a digit placeholder
// before it and placeholders or a written number after it. A written
// denominator is read into the section.
bool fractionBarAt(Section &s, size_t i)
{
    const auto &tokens = s.tokens;
    if (tokens[i].type != T::Slash || i == 0 || !isDigit(tokens[i - 1]))
        return false;
    const size_t after = i + 1;
    if (after >= tokens.size())
        return false;
    if (isDigit(tokens[after]))
        return true;
    if (tokens[after].type != T::Literal || !tokens[after].text.front().isDigit())
        return false;
    readFixedDenominator(s, after);
    return true;
}

// A fraction: a bar with digits before it and digits or a number after
// it, in a section with neither a decimal point nor an exponent.
void findFraction(Section &s)
{
    if (s.exponent != SIZE_MAX || s.point != SIZE_MAX)
        return;
    for (size_t i = 0; i < s.tokens.size(); ++i) {
        if (!fractionBarAt(s, i))
            continue;
        s.slash = i;
        s.layout = Layout::Fraction;
        // The numerator: the digits right before the bar.
        size_t start = i;
        while (start > 0 && isDigit(s.tokens[start - 1]))
            --start;
        s.numeratorStart = start;
        return;
    }
}

// The run of commas tokens[i, run): between digits of the integer part
// it groups; right after a digit placeholder (or the point) with no digit
// after it, each comma scales by 1000. Either way it shows nothing; any
// other comma is a literal.
void commaRun(Section &s, size_t i, size_t run, size_t integerEnd)
{
    auto &tokens = s.tokens;
    const bool afterDigit = i > 0 && (isDigit(tokens[i - 1]) || tokens[i - 1].type == T::Point);
    const bool digitLater = anyDigit(tokens, run, integerEnd);
    const bool digitBefore = anyDigit(tokens, 0, i);
    if (i < integerEnd && digitLater && digitBefore) {
        s.grouping = true;
    } else if (afterDigit || (i > 0 && digitBefore && tokens[i - 1].type == T::Comma)) {
        const size_t limit = s.layout == Layout::Scientific ? s.exponent : tokens.size();
        if (!anyDigit(tokens, run, limit))
            s.scaleThousands += int(run - i);
        else if (i < integerEnd)
            s.grouping = true;
    } else {
        for (size_t k = i; k < run; ++k)
            tokens[k] = {T::Literal, 0, 0, QStringLiteral(",")};
        return;
    }
    for (size_t k = i; k < run; ++k)
        tokens[k] = {T::Literal, 0, 0, {}};
}

void readCommas(Section &s)
{
    const auto &tokens = s.tokens;
    const size_t integerEnd = std::min({s.point, s.exponent, s.numeratorStart, tokens.size()});
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].type != T::Comma)
            continue;
        size_t run = i;
        while (run < tokens.size() && tokens[run].type == T::Comma)
            ++run;
        commaRun(s, i, run, integerEnd);
        i = run - 1;
    }
}

} // namespace

void finishDate(Section &s, const RegionalSettings &regional)
{
    const auto &tokens = s.tokens;
    std::vector<Token> out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].type == T::AmPm)
            s.twelveHour = true;
        if (!secondFraction(tokens, i, out, s.secondDigits))
            appendMerged(out, dateLiteral(tokens[i], regional));
    }
    s.tokens = std::move(out);
}

void finishNumber(Section &s)
{
    auto &tokens = s.tokens;
    chooseTextLayout(s);
    if (s.layout == Layout::Text || s.layout == Layout::GeneralOnly) {
        std::vector<Token> out;
        for (const Token &t : tokens)
            appendMerged(out, textLiteral(t));
        tokens = std::move(out);
        return;
    }
    findNumberParts(s);
    findFraction(s);
    if (s.layout == Layout::Number && s.exponent != SIZE_MAX)
        s.layout = Layout::Scientific;
    readCommas(s);
    // Literal slashes and colons outside fractions.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].type == T::Slash && i != s.slash)
            tokens[i] = {T::Literal, 0, 0, QStringLiteral("/")};
        else if (tokens[i].type == T::Colon)
            tokens[i] = {T::Literal, 0, 0, QStringLiteral(":")};
        else if (tokens[i].type == T::Point && i != s.point)
            tokens[i] = {T::Literal, 0, 0, QStringLiteral(".")};
    }
}

} // namespace wifv::display
