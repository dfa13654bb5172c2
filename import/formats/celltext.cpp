#include "celltext.h"

#include "numberformat.h"
#include "unicodetext.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace wifv {

namespace {

// A finite non-zero number rounded to 15 significant digits: its digits
// without trailing zeros (at least one), and the power of ten of the first.
struct Decimal {
    char digits[24];
    int count = 0;
    int exponent = 0;
    bool negative = false;
};

Decimal decompose(double value)
{
    // 15 significant digits: one before the point and 14 after it.
    char buffer[64];
    const char *end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    Decimal d;
    d.negative = buffer[0] == '-';
    const char *e = std::find(static_cast<const char *>(buffer), end, 'e');
    for (const char *q = buffer + (d.negative ? 1 : 0); q < e; ++q)
        if (*q != '.')
            d.digits[d.count++] = *q;
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, d.exponent);
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
    return d;
}

// The same for a number that is a whole count of hundredths below 10^15
// hundredths (whole numbers and prices, most of what cells hold), worked
// out from that integer: such a number is the double nearest a decimal of
// at most 15 significant digits, and rounding a double to 15 digits gives
// back the decimal it is nearest to (a double holds 15 digits exactly), so
// the result is the one decompose() gives, without its formatting.
bool decomposeHundredths(double value, Decimal &d)
{
    const double scaled = std::round(value * 100);
    if (!(std::fabs(scaled) < 1e15) || scaled / 100 != value)
        return false;
    auto hundredths = static_cast<std::uint64_t>(std::fabs(scaled));
    char reversed[24];
    int n = 0;
    for (; hundredths > 0; hundredths /= 10)
        reversed[n++] = char('0' + hundredths % 10);
    d.negative = value < 0;
    d.exponent = n - 3;
    int first = 0;
    while (first < n - 1 && reversed[first] == '0')
        ++first; // trailing zeros of the digits
    d.count = 0;
    for (int k = n - 1; k >= first; --k)
        d.digits[d.count++] = reversed[k];
    return true;
}

// The characters of a number's text, on the stack.
struct NumberChars {
    char16_t chars[kNumberCharsMax];
    int n = 0;
    void put(char16_t c) { chars[n++] = c; }
    void putDigits(const Decimal &d, int from, int to)
    {
        for (int k = from; k < to; ++k)
            put(char16_t(d.digits[k]));
    }
};

// "1,5E15", "5E-5": one digit, the rest after the separator, the power.
void putScientific(NumberChars &out, const Decimal &d, char16_t separator)
{
    out.put(char16_t(d.digits[0]));
    if (d.count > 1) {
        out.put(separator);
        out.putDigits(d, 1, d.count);
    }
    out.put(u'E');
    if (d.exponent < 0)
        out.put(u'-');
    char power[8];
    const char *powerEnd = std::to_chars(power, power + sizeof power, std::abs(d.exponent)).ptr;
    for (const char *q = power; q < powerEnd; ++q)
        out.put(char16_t(*q));
}

// Plain decimal: zeros up to the first digit or after the last whole one,
// the separator only when a fraction remains.
void putPlain(NumberChars &out, const Decimal &d, char16_t separator)
{
    if (d.exponent < 0) {
        out.put(u'0');
        out.put(separator);
        for (int k = 0; k < -d.exponent - 1; ++k)
            out.put(u'0');
        out.putDigits(d, 0, d.count);
        return;
    }
    const int whole = d.exponent + 1;
    out.putDigits(d, 0, std::min(d.count, whole));
    for (int k = d.count; k < whole; ++k)
        out.put(u'0');
    if (d.count > whole) {
        out.put(separator);
        out.putDigits(d, whole, d.count);
    }
}

} // namespace

int numberChars(double value, QChar decimalSeparator, char16_t (&out)[kNumberCharsMax])
{
    NumberChars chars;
    if (value == 0) {
        chars.put(u'0');
    } else if (!std::isfinite(value)) {
        // "inf", "-inf" or "nan", as Qt spells them.
        const QString text = QString::number(value);
        for (QChar c : text)
            chars.put(c.unicode());
    } else {
        Decimal d;
        if (!decomposeHundredths(value, d))
            d = decompose(value);
        if (d.negative)
            chars.put(u'-');
        if (d.exponent >= 15 || d.exponent < -4)
            putScientific(chars, d, decimalSeparator.unicode());
        else
            putPlain(chars, d, decimalSeparator.unicode());
    }
    std::copy(chars.chars, chars.chars + chars.n, out);
    return chars.n;
}

QString numberText(double value, QChar decimalSeparator)
{
    char16_t chars[kNumberCharsMax];
    const int n = numberChars(value, decimalSeparator, chars);
    return QString(reinterpret_cast<const QChar *>(chars), n);
}

namespace {

struct DayAndTime {
    qint64 day;
    int hour, minute, second;
    bool midnight;
};

DayAndTime split(double serial)
{
    // Past 10^15 days a serial number holds no time of day any more (and its
    // day would not fit the count): it stands for midnight.
    if (!std::isfinite(serial) || std::fabs(serial) >= 1e15)
        return {0, 0, 0, 0, true};
    const double rounded = std::round(serial * 1e9) / 1e9;
    double whole = std::floor(rounded);
    const double fraction = rounded - whole;
    // As a clock shows it: the time of day to the whole millisecond, then
    // shown without the milliseconds. Only a time that rounds to a full day
    // moves on to the next date, whose midnight has no time to show.
    qint64 ms = std::llround(fraction * 86400000.0);
    bool midnight = fraction == 0;
    if (ms >= 86400000) {
        ms = 0;
        whole += 1;
        midnight = true;
    }
    const int seconds = int(ms / 1000);
    return {qint64(whole), seconds / 3600, seconds / 60 % 60, seconds % 60, midnight};
}

QString longTime(const DayAndTime &t, const RegionalSettings &regional)
{
    return longTimeText(regional, t.hour, t.minute, t.second);
}

} // namespace

QString dateText(double serial, bool date1904, const RegionalSettings &regional)
{
    const DayAndTime t = split(serial + (date1904 ? 1462 : 0));
    const QDate date = QDate(1899, 12, 30).addDays(t.day);
    QString text = shortDateText(regional, date.year(), date.month(), date.day());
    if (!t.midnight)
        text += u' ' + longTime(t, regional);
    return text;
}

QString timeText(double serial, const RegionalSettings &regional)
{
    return longTime(split(std::fabs(serial)), regional);
}

void writeCellText(const Workbook &book, const std::optional<Cell> &cell, CellTextSink &sink)
{
    if (!cell)
        return sink.word({});
    auto logical = [](double v) { return v != 0 ? std::string_view("TRUE") : std::string_view("FALSE"); };
    switch (cell->kind) {
    case CellKind::Empty: return sink.word({});
    case CellKind::Text:
    case CellKind::Error: return sink.utf8(book.strings.utf8(cell->text));
    case CellKind::Logical: return sink.word(logical(cell->number));
    case CellKind::Number:
        switch (book.formatClass(*cell)) {
        case FormatClass::TimeOnly: return sink.time(cell->number);
        case FormatClass::DateTime:
            if (cell->number >= 0 && cell->number <= kLastDate)
                return sink.date(cell->number, book.date1904);
            break;
        case FormatClass::Other: break;
        }
        return sink.number(cell->number);
    case CellKind::Formula:
        // A formula's result is shown without its number format.
        switch (cell->result) {
        case ResultKind::None: return sink.word("0");
        case ResultKind::Text:
        case ResultKind::Error: return sink.utf8(book.strings.utf8(cell->text));
        case ResultKind::Logical: return sink.word(logical(cell->number));
        case ResultKind::Number: return sink.number(cell->number);
        }
    }
    sink.word({});
}

namespace {

// The cell text as a QString.
class TextSink final : public CellTextSink {
public:
    explicit TextSink(const RegionalSettings &regional) : m_regional(regional) {}
    void utf8(std::string_view text) override { m_text = textFromUtf8(text.data(), qsizetype(text.size())); }
    void word(std::string_view ascii) override
    {
        // The empty word is the null text, as a cell without a value gives.
        if (!ascii.empty())
            m_text = QLatin1StringView(ascii.data(), qsizetype(ascii.size()));
    }
    void number(double value) override { m_text = numberText(value, m_regional.decimalSeparator); }
    void date(double serial, bool date1904) override { m_text = dateText(serial, date1904, m_regional); }
    void time(double serial) override { m_text = timeText(serial, m_regional); }
    QString take() { return std::move(m_text); }

private:
    const RegionalSettings &m_regional;
    QString m_text;
};

} // namespace

QString cellText(const Workbook &book, const std::optional<Cell> &cell, const RegionalSettings &regional)
{
    TextSink sink(regional);
    writeCellText(book, cell, sink);
    return sink.take();
}

} // namespace wifv
