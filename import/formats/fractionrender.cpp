// Numbers in fraction sections: the whole part, the numerator and the
// denominator.

#include "displayoutput.h"

#include "numberdigits.h"

#include <algorithm>
#include <cmath>

namespace wifv::display {

namespace {

class FractionRenderer {
public:
    explicit FractionRenderer(const RegionalSettings &regional) : m_regional(regional) {}

    // The numbers a fraction shows: the whole part (0 without integer
    // places) and the fraction of what is left. They are whole counts kept
    // as doubles: a number past the 64-bit range still shows its 15
    // significant digits and zeros.
    struct FractionParts {
        double whole = 0;
        double numerator = 0;
        double denominator = 1;
    };

    // The end of the denominator's tokens: the placeholders right after the
    // bar, or the one literal of a written denominator.
    static size_t denominatorEndOf(const Section &s)
    {
        size_t end = s.slash + 1;
        if (s.fixedDenominator)
            return end + 1;
        while (end < s.tokens.size() && s.tokens[end].type == T::Digit)
            ++end;
        return end;
    }

    // The closest fraction the denominator's places allow, or the nearest
    // count of a written denominator. A fraction that rounds to one whole
    // carries into the integer part.
    static FractionParts fractionParts(const Section &s, double v, bool hasInteger, size_t denominatorEnd)
    {
        const int denominatorPlaces = s.fixedDenominator ? 0 : countDigits(s.tokens, s.slash + 1, denominatorEnd);
        const double scaled = v * std::pow(100.0, s.percents);
        FractionParts f;
        f.whole = hasInteger ? std::floor(scaled) : 0;
        const double part = scaled - f.whole;
        if (s.fixedDenominator) {
            f.denominator = double(s.fixedDenominator);
            f.numerator = std::round(part * f.denominator);
        } else {
            const long long maxDen = std::max(1LL, std::llround(std::pow(10.0, std::min(denominatorPlaces, 7))) - 1);
            if (part < 1e18 / double(maxDen)) {
                long long numerator = 0, denominator = 1;
                bestFraction(part, maxDen, numerator, denominator);
                f.numerator = double(numerator);
                f.denominator = double(denominator);
            } else {
                // So large that a double holds no fraction of it: over 1.
                f.numerator = std::round(part);
            }
        }
        if (hasInteger && f.numerator == f.denominator) {
            f.whole += 1;
            f.numerator = 0;
        }
        return f;
    }

    // The width a fraction's token keeps when the fraction is zero and shows
    // as blanks: a denominator written as a number takes none.
    static qsizetype blankWidth(const Section &s, size_t i, const QString &shown)
    {
        if (s.fixedDenominator && i == s.slash + 1)
            return 0;
        return i == s.slash ? 1 : shown.size();
    }

    void fraction(Output &out, const Section &s, double v, bool minus) const
    {
        const auto &tokens = s.tokens;
        const size_t integerEnd = s.numeratorStart;
        const bool hasInteger = countDigits(tokens, 0, integerEnd) > 0;
        const size_t denominatorEnd = denominatorEndOf(s);
        const FractionParts f = fractionParts(s, v, hasInteger, denominatorEnd);
        const bool noFraction = hasInteger && f.numerator == 0;
        QByteArray integer = wholeDigits(f.whole);
        if (noFraction && integer.isEmpty())
            integer = "0"; // a value that is zero altogether shows one 0
        std::vector<QString> shown(tokens.size());
        integerPart(tokens, 0, integerEnd, integer, s.grouping, m_regional.thousandsSeparator, shown);
        integerPart(tokens, integerEnd, s.slash, countText(f.numerator), false, {}, shown);
        if (!s.fixedDenominator)
            denominatorPart(tokens, s.slash + 1, denominatorEnd, countText(f.denominator), shown);
        else
            shown[s.slash + 1] = tokens[s.slash + 1].text;
        if (minus)
            out.text(u'-');
        for (size_t i = 0; i < tokens.size(); ++i) {
            const Token &t = tokens[i];
            if (noFraction && i >= integerEnd && i < denominatorEnd)
                out.text(QString(blankWidth(s, i, shown[i]), u' ')); // the fraction's room stays blank
            else if (t.type == T::Digit || (s.fixedDenominator && i == s.slash + 1))
                out.text(shown[i]);
            else if (i == s.slash)
                out.text(u'/');
            else
                plainToken(out, t, {}, v, m_regional.decimalSeparator);
        }
    }

    // The denominator is left-aligned: ? places it does not need turn blank.
    static void denominatorPart(const std::vector<Token> &tokens, size_t begin, size_t end, const QByteArray &digits,
                                std::vector<QString> &shown)
    {
        std::vector<size_t> places;
        for (size_t i = begin; i < end; ++i)
            if (tokens[i].type == T::Digit)
                places.push_back(i);
        for (size_t k = 0; k < places.size(); ++k) {
            const char16_t kind = tokens[places[k]].ch;
            if (k < size_t(digits.size()))
                shown[places[k]] = QChar(char16_t(digits[qsizetype(k)]));
            else
                shown[places[k]] = kind == u'?' ? QStringLiteral(" ") : kind == u'0' ? QStringLiteral("0") : QString();
            if (k + 1 == places.size() && size_t(digits.size()) > places.size())
                shown[places[k]] += QString::fromLatin1(digits.mid(qsizetype(places.size())));
        }
    }

    // The fraction closest to x (0 <= x < 1 when there is an integer part)
    // with a denominator of at most maxDen, by continued fractions.
    static void bestFraction(double x, long long maxDen, long long &num, long long &den)
    {
        long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
        double r = x;
        long long bestP = std::llround(x), bestQ = 1;
        double bestError = std::fabs(x - double(bestP));
        for (int iteration = 0; iteration < 64; ++iteration) {
            const double a = std::floor(r);
            if (a > 1e15)
                break;
            const long long ai = (long long)a;
            // The next convergent's denominator ai * q1 + q0 is past the
            // limit (asked before the products are made, which could
            // overflow): the best semiconvergent within it.
            if (q1 > 0 && ai > (maxDen - q0) / q1) {
                const long long k = (maxDen - q0) / q1;
                const long long ps = k * p1 + p0, qs = k * q1 + q0;
                if (qs > 0 && std::fabs(x - double(ps) / double(qs)) < bestError) {
                    bestP = ps;
                    bestQ = qs;
                }
                break;
            }
            const long long p2 = ai * p1 + p0, q2 = ai * q1 + q0;
            p0 = p1;
            q0 = q1;
            p1 = p2;
            q1 = q2;
            const double error = std::fabs(x - double(p1) / double(q1));
            if (error < bestError) {
                bestError = error;
                bestP = p1;
                bestQ = q1;
            }
            const double rest = r - a;
            if (rest < 1e-12)
                break;
            r = 1 / rest;
        }
        num = bestP;
        den = bestQ;
    }

private:
    const RegionalSettings &m_regional;
};

} // namespace

void renderFraction(Output &out, const Section &s, double v, bool minus, const RegionalSettings &regional)
{
    FractionRenderer(regional).fraction(out, s, v, minus);
}

} // namespace wifv::display
