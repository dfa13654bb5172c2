// Serial dates and times in date sections.

#include "displayoutput.h"

#include <QDate>

#include <cmath>

namespace wifv::display {

namespace {

class DateRenderer {
public:
    explicit DateRenderer(const RegionalSettings &regional) : m_regional(regional) {}

    // The calendar and clock fields of a serial date, rounded to the
    // precision shown.
    struct DateParts {
        long long totalMs = 0; // since day 0, for elapsed times
        int year = 0, month = 0, dayOfMonth = 0;
        int weekday = 0; // 0: Sunday
        int hour = 0, minute = 0, second = 0, milli = 0;
    };

    // The fields of a serial date; none when it lies outside the calendar.
    static std::optional<DateParts> dateParts(double serial, int fractionDigits)
    {
        if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
            return std::nullopt;
        // To the precision shown: the second's fraction or whole milliseconds,
        // then whole seconds when no fraction is shown.
        const double unit = std::pow(10.0, fractionDigits);
        long long day = (long long)std::floor(serial);
        const double rawMs = (serial - double(day)) * 86400000.0;
        long long ms = std::llround(rawMs);
        if (fractionDigits < 3) {
            const long long step = 1000 / (long long)unit;
            ms = (ms + step / 2) / step * step;
        }
        if (ms >= 86400000) {
            ms -= 86400000;
            ++day;
        }
        if (day >= 2958466)
            return std::nullopt;
        DateParts d;
        d.totalMs = day * 86400000LL + ms;
        d.hour = int(ms / 3600000);
        d.minute = int(ms / 60000 % 60);
        d.second = int(ms / 1000 % 60);
        d.milli = int(ms % 1000);
        civilDate(day, d.year, d.month, d.dayOfMonth);
        d.weekday = int((day + 6) % 7);
        return d;
    }

    // m, mm: the number; mmm, mmmm: the regional name; mmmmm: its first letter.
    QString monthText(int count, int month) const
    {
        switch (count) {
        case 1: return QString::number(month);
        case 2: return pad(month, 2);
        case 3: return m_regional.abbreviatedMonthNames.value(month - 1);
        case 4: return m_regional.monthNames.value(month - 1);
        default: return m_regional.monthNames.value(month - 1).left(1);
        }
    }

    // d, dd: the day of the month; ddd, dddd: the regional weekday name.
    QString dayText(int count, const DateParts &d) const
    {
        switch (count) {
        case 1: return QString::number(d.dayOfMonth);
        case 2: return pad(d.dayOfMonth, 2);
        case 3: return m_regional.abbreviatedDayNames.value(d.weekday);
        default: return m_regional.dayNames.value(d.weekday);
        }
    }

    // AM/PM: the regional designator; A/P: the letter as written.
    QString amPmText(const Token &t, int hour) const
    {
        const bool pm = hour >= 12;
        if (t.text.size() == 3)
            return pm ? t.text.at(2) : t.text.at(0);
        return pm ? m_regional.pmDesignator : m_regional.amDesignator;
    }

    // The hour as shown: 12, 1 to 11 on a twelve-hour clock (with AM/PM).
    static int clockHour(const Section &s, int hour)
    {
        if (!s.twelveHour)
            return hour;
        return hour % 12 == 0 ? 12 : hour % 12;
    }

    // [h], [m], [s]: the whole hours, minutes or seconds since day 0.
    static QString elapsedText(const Token &t, long long totalMs)
    {
        long long n = totalMs / 1000;
        if (t.ch == u'h')
            n = totalMs / 3600000;
        else if (t.ch == u'm')
            n = totalMs / 60000;
        return pad64(n, t.count);
    }

    void dateToken(Output &out, const Section &s, const Token &t, const DateParts &d, double serial) const
    {
        switch (t.type) {
        case T::Year: out.text(t.count == 2 ? pad(d.year % 100, 2) : pad(d.year, 4)); break;
        case T::Month: out.text(monthText(t.count, d.month)); break;
        case T::Day: out.text(dayText(t.count, d)); break;
        case T::Hour: out.text(pad(clockHour(s, d.hour), t.count)); break;
        case T::Minute: out.text(pad(d.minute, t.count)); break;
        case T::Second: out.text(pad(d.second, t.count)); break;
        case T::SecondFraction:
            out.text(m_regional.decimalSeparator + pad(d.milli, 3).left(t.count).leftJustified(t.count, u'0'));
            break;
        case T::Elapsed: out.text(elapsedText(t, d.totalMs)); break;
        case T::AmPm: out.text(amPmText(t, d.hour)); break;
        // g, gg, ggg: the era; the calendar here is the Gregorian one, whose
        // dates from 1900 on all lie in the Common Era.
        case T::Era: out.text(QStringLiteral("CE")); break;
        default: plainToken(out, t, {}, serial, m_regional.decimalSeparator); break;
        }
    }

    // Dates and times. Returns false when the value has no date.
    bool date(Output &out, const Section &s, double serial, bool date1904) const
    {
        if (date1904)
            serial += 1462;
        const std::optional<DateParts> d = dateParts(serial, s.secondDigits);
        if (!d)
            return false;
        for (const Token &t : s.tokens)
            dateToken(out, s, t, *d, serial);
        return true;
    }

    // The calendar date of a serial day in the 1900 system, as spreadsheet
    // programs count it: day 0 is 0 January 1900 and day 60 the 29 February
    // 1900 that the system holds for compatibility.
    static void civilDate(long long day, int &year, int &month, int &dayOfMonth)
    {
        if (day == 0) {
            year = 1900, month = 1, dayOfMonth = 0;
            return;
        }
        if (day == 60) {
            year = 1900, month = 2, dayOfMonth = 29;
            return;
        }
        const QDate date = QDate(1899, 12, 30).addDays(day < 60 ? day + 1 : day);
        year = date.year();
        month = date.month();
        dayOfMonth = date.day();
    }

    static QString pad(int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QChar(u'0')); }
    static QString pad64(long long v, int width) { return QStringLiteral("%1").arg(v, width, 10, QChar(u'0')); }

private:
    const RegionalSettings &m_regional;
};

} // namespace

bool renderDate(Output &out, const Section &s, double serial, bool date1904, const RegionalSettings &regional)
{
    return DateRenderer(regional).date(out, s, serial, date1904);
}

} // namespace wifv::display
