// Decimal digits of numbers, rounded as a spreadsheet rounds them.

#include "numberdigits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace wifv::display {

Decimal decimalOf(double v)
{
    Decimal d;
    if (v == 0 || !std::isfinite(v))
        return d;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(v));
    const char *e = std::strchr(buffer, 'e');
    d.exponent = std::atoi(e + 1);
    for (const char *p = buffer; p < e; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits += *p;
    while (d.digits.endsWith('0'))
        d.digits.chop(1);
    return d;
}

// The digits of v rounded half up to `decimals` places: the integer part
// ("" for zero) and exactly `decimals` fraction digits.
void fixedDigits(const Decimal &d, int decimals, QByteArray &integer, QByteArray &fraction)
{
    integer.clear();
    fraction.clear();
    if (d.digits.isEmpty()) {
        fraction = QByteArray(decimals, '0');
        return;
    }
    // All digits from 10^(exponent) down to 10^(-decimals).
    const int first = d.exponent;
    const int last = -decimals;
    QByteArray all;
    for (int p = std::max(first, 0); p >= last; --p) {
        const int index = first - p;
        all += index >= 0 && index < d.digits.size() ? d.digits[index] : '0';
    }
    // Round at the first dropped digit.
    const int dropped = first - last + 1;
    if (dropped >= 0 && dropped < d.digits.size() && d.digits[dropped] >= '5') {
        int k = int(all.size()) - 1;
        while (k >= 0 && all[k] == '9')
            all[k--] = '0';
        if (k >= 0)
            ++all[k];
        else
            all.prepend('1');
    }
    fraction = all.right(decimals);
    integer = all.left(all.size() - decimals);
    while (integer.startsWith('0'))
        integer.remove(0, 1);
}

// The digits of a whole number of any size ("" for zero): up to 15
// significant digits, then zeros, as the spreadsheet writes them.
QByteArray wholeDigits(double whole)
{
    QByteArray integer, fraction;
    fixedDigits(decimalOf(whole), 0, integer, fraction);
    return integer;
}

// A count written out: "0" for none.
QByteArray countText(double count)
{
    const QByteArray digits = wholeDigits(count);
    return digits.isEmpty() ? QByteArrayLiteral("0") : digits;
}

// The General form of a number, as the spreadsheet shows it in a wide
// column: up to 15 significant digits, plain decimal where that stays short,
// scientific otherwise.
QString generalText(double value, QChar point)
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    QString out;
    const double v = std::fabs(value);
    if (value < 0 && v != 0)
        out += u'-';
    // Whole numbers a double holds exactly are written with all their digits.
    if (v < 9007199254740992.0 && v == std::floor(v)) {
        out += QString::number(qint64(v));
        return out;
    }
    const Decimal d = decimalOf(v);
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    const int sig = int(d.digits.size());
    const int decimals = sig - d.exponent - 1;
    const bool scientific = d.exponent >= 15 || d.exponent <= -10 || (d.exponent <= -5 && decimals > 16);
    if (scientific) {
        out += QChar(d.digits[0]);
        if (sig > 1)
            out += point + QString::fromLatin1(d.digits.mid(1));
        out += u'E';
        out += d.exponent < 0 ? u'-' : u'+';
        out += QStringLiteral("%1").arg(std::abs(d.exponent), d.exponent < 0 ? 2 : 3, 10, QChar(u'0'));
        return out;
    }
    QByteArray integer, fraction;
    fixedDigits(d, std::max(decimals, 0), integer, fraction);
    while (fraction.endsWith('0'))
        fraction.chop(1);
    out += integer.isEmpty() ? QStringLiteral("0") : QString::fromLatin1(integer);
    if (!fraction.isEmpty())
        out += point + QString::fromLatin1(fraction);
    return out;
}

} // namespace wifv::display
