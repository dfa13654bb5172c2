#pragma once

#include "regional.h"
#include "workbook.h"

#include <QString>

#include <string_view>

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

// Receives the text of one cell in the form it comes in, so that each user
// writes it its own way (a QString, a JSON string) without a text in
// between. Exactly one call is made per cell.
class CellTextSink {
public:
    virtual ~CellTextSink() = default;
    // A text as the workbook's pool holds it: UTF-8, not always well-formed.
    virtual void utf8(std::string_view text) = 0;
    // A fixed ASCII word: "", "0", "TRUE" or "FALSE".
    virtual void word(std::string_view ascii) = 0;
    // A number, for its number text.
    virtual void number(double value) = 0;
    // A serial number within the date range, for its date text.
    virtual void date(double serial, bool date1904) = 0;
    // A serial number, for its time text.
    virtual void time(double serial) = 0;

protected:
    CellTextSink() = default;
    CellTextSink(const CellTextSink &) = default;
    CellTextSink &operator=(const CellTextSink &) = default;
};

// Hands the text of a cell (none: no cell) to `sink` by the cell text rules:
// the one place where the kinds of cell are told apart for their texts.
void writeCellText(const Workbook &book, const std::optional<Cell> &cell, CellTextSink &sink);

// The text of a cell (none: no cell) by the cell text rules: what the view
// shows and what the invoice reading takes.
QString cellText(const Workbook &book, const std::optional<Cell> &cell, const RegionalSettings &regional);

} // namespace wifv
