#pragma once

#include "regional.h"
#include "workbook.h"

#include <QString>

namespace wifv {

// A number as the cell texts write it: rounded to 15 significant digits,
// plain decimal without thousands separators or trailing zeros, the decimal
// separator only when a fraction remains; scientific form ("1,5E15", "5E-5")
// for magnitudes of 1E15 or more and non-zero magnitudes below 0.0001.
QString numberText(double value, QChar decimalSeparator);
// The same text written at `out` without allocating; returns its length.
// The longest takes 22 units ("-1,23456789012345E-308").
constexpr int kNumberCharsMax = 32;
int numberChars(double value, QChar decimalSeparator, char16_t (&out)[kNumberCharsMax]);

// The last serial number a date cell shows as a date: 31 December 9999, end
// of day.
constexpr double kLastDate = 2958465.99999;

// A serial date as date text: the short date, then one blank and the long
// time unless the time is exactly midnight (after rounding to 9 decimals).
// The time of day is rounded to whole milliseconds and shown without them
// (23:59:59.999 shows 23:59:59); a time that rounds to 24:00:00.000 is the
// next day's midnight.
QString dateText(double serial, bool date1904, const RegionalSettings &regional);
// The time of day of a serial number, in the long time format, by the same
// rounding.
QString timeText(double serial, const RegionalSettings &regional);

// The text of a cell (none: no cell) by the cell text rules: what the view
// shows and what the invoice reading takes.
QString cellText(const Workbook &book, const std::optional<Cell> &cell, const RegionalSettings &regional);

} // namespace wifv
