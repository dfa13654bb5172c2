#pragma once

// The decimal digits of numbers as the display formatter writes them,
// rounded to the 15 significant digits a spreadsheet keeps.

#include <QByteArray>
#include <QChar>
#include <QString>

namespace wifv::display {

struct Decimal {
    QByteArray digits; // significant digits, no trailing zeros; empty: zero
    int exponent = 0;  // of the first digit
};

// The significant digits of v and the exponent of the first.
Decimal decimalOf(double v);

// The digits of v rounded half up to `decimals` places: the integer part
// ("" for zero) and exactly `decimals` fraction digits.
void fixedDigits(const Decimal &d, int decimals, QByteArray &integer, QByteArray &fraction);

// The digits of a whole number of any size ("" for zero): up to 15
// significant digits, then zeros, as the spreadsheet writes them.
QByteArray wholeDigits(double whole);

// A count written out: "0" for none.
QByteArray countText(double count);

// The General form of a number, as the spreadsheet shows it in a wide
// column: up to 15 significant digits, plain decimal where that stays short,
// scientific otherwise.
QString generalText(double value, QChar point);

} // namespace wifv::display
