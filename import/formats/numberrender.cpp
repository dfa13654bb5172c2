// Numbers in plain and scientific sections.

#include "displayoutput.h"

#include "numberdigits.h"

#include <cmath>

namespace wifv::display {

namespace {

class NumberRenderer {
public:
    explicit NumberRenderer(const RegionalSettings &regional) : m_regional(regional) {}

    void plainNumber(Output &out, const Section &s, double v, bool minus, const QString &text) const
    {
        const auto &tokens = s.tokens;
        double scaled = v * std::pow(100.0, s.percents) / std::pow(1000.0, s.scaleThousands);
        const size_t integerEnd = std::min(s.point, tokens.size());
        const int decimals = s.point == SIZE_MAX ? 0 : countDigits(tokens, s.point + 1, tokens.size());
        QByteArray integer, fraction;
        fixedDigits(decimalOf(scaled), decimals, integer, fraction);
        std::vector<QString> shown(tokens.size());
        integerPart(tokens, 0, integerEnd, integer, s.grouping, m_regional.thousandsSeparator, shown);
        if (s.point != SIZE_MAX)
            fractionPart(tokens, s.point + 1, tokens.size(), fraction, shown);
        if (minus)
            out.text(u'-');
        const bool hasDigits = countDigits(tokens, 0, tokens.size()) > 0;
        // Without integer places the integer digits still show, before the point.
        const bool integerPlaces = countDigits(tokens, 0, integerEnd) > 0;
        for (size_t i = 0; i < tokens.size(); ++i) {
            const Token &t = tokens[i];
            if (t.type == T::Digit)
                out.text(shown[i]);
            else if (t.type == T::Point)
                out.text((integerPlaces ? QString() : QString::fromLatin1(integer)) + m_regional.decimalSeparator);
            else if (t.type == T::General && hasDigits)
                continue;
            else
                plainToken(out, t, text, v, m_regional.decimalSeparator);
        }
    }

    void scientific(Output &out, const Section &s, double v, bool minus) const
    {
        const auto &tokens = s.tokens;
        const size_t mantissaEnd = s.exponent;
        const size_t integerEnd = std::min(s.point, mantissaEnd);
        const int integerPlaces = countDigits(tokens, 0, integerEnd);
        const int decimals = s.point == SIZE_MAX ? 0 : countDigits(tokens, s.point + 1, mantissaEnd);
        const int exponentPlaces = std::max(1, countDigits(tokens, mantissaEnd + 1, tokens.size()));
        double scaled = v * std::pow(100.0, s.percents);
        Decimal d = decimalOf(scaled);
        int exponent = 0;
        QByteArray integer, fraction;
        if (!d.digits.isEmpty()) {
            // With more than one integer place the exponent is a multiple of
            // their count (engineering notation for ##0.0E+0).
            const int step = std::max(1, integerPlaces);
            auto exponentFor = [&](int e) { return int(std::floor(double(e) / step)) * step; };
            exponent = exponentFor(d.exponent);
            Decimal m = d;
            m.exponent = d.exponent - exponent;
            fixedDigits(m, decimals, integer, fraction);
            // Rounding up can reach the next power of ten.
            if (integer.size() > std::max(1, step)) {
                exponent = exponentFor(d.exponent + 1);
                m.exponent = d.exponent - exponent;
                fixedDigits(m, decimals, integer, fraction);
            }
        } else {
            fraction = QByteArray(decimals, '0');
        }
        std::vector<QString> shown(tokens.size());
        integerPart(tokens, 0, integerEnd, integer, s.grouping, m_regional.thousandsSeparator, shown);
        if (s.point != SIZE_MAX)
            fractionPart(tokens, s.point + 1, mantissaEnd, fraction, shown);
        if (minus)
            out.text(u'-');
        for (size_t i = 0; i < tokens.size(); ++i) {
            const Token &t = tokens[i];
            if (i == s.exponent) {
                QString e = QStringLiteral("E");
                if (exponent < 0)
                    e += u'-';
                else if (t.ch == u'+')
                    e += u'+';
                e += QStringLiteral("%1").arg(std::abs(exponent), exponentPlaces, 10, QChar(u'0'));
                out.text(e);
                continue;
            }
            if (i > s.exponent && t.type == T::Digit)
                continue; // the exponent's places, written with it
            if (t.type == T::Digit)
                out.text(shown[i]);
            else if (t.type == T::Point)
                out.text(m_regional.decimalSeparator);
            else
                plainToken(out, t, {}, v, m_regional.decimalSeparator);
        }
    }

private:
    const RegionalSettings &m_regional;
};

} // namespace

void renderNumber(Output &out, const Section &s, double v, bool minus, const RegionalSettings &regional)
{
    const NumberRenderer renderer(regional);
    if (s.layout == Layout::Scientific)
        renderer.scientific(out, s, v, minus);
    else
        renderer.plainNumber(out, s, v, minus, {});
}

} // namespace wifv::display
