#include "xlsxvalues.h"

#include "unicodetext.h"

#include <QDate>
#include <QStringList>

namespace wifv::xlsx {

namespace {

// The hex value of the _xHHHH_ escape at `i`, if one stands there.
std::optional<char16_t> escapeAt(std::string_view s, size_t i)
{
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_')
        return std::nullopt;
    unsigned code = 0;
    const auto [end, ec] = std::from_chars(s.data() + i + 2, s.data() + i + 6, code, 16);
    if (ec != std::errc() || end != s.data() + i + 6)
        return std::nullopt;
    return char16_t(code);
}

// The character of the escape `code` just read, before `i`: a high surrogate
// takes the low one that follows it (moving `i` past it).
char32_t escapedCharacter(std::string_view s, size_t &i, char16_t code)
{
    if (code >= 0xD800 && code <= 0xDBFF) {
        const auto low = escapeAt(s, i);
        if (!low || *low < 0xDC00 || *low > 0xDFFF)
            return 0xFFFD;
        i += 7;
        return 0x10000 + ((char32_t(code) - 0xD800) << 10) + (char32_t(*low) - 0xDC00);
    }
    if (code >= 0xDC00 && code <= 0xDFFF)
        return 0xFFFD;
    return code;
}

// Digits only, at least one: the whole number they write.
std::optional<int> digitsValue(QStringView s)
{
    if (s.isEmpty() || s.size() > 9)
        return std::nullopt;
    int v = 0;
    for (const QChar c : s) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// The time of day "hh:mm[:ss[.fff]]" (an optional Z after it) as a fraction
// of a day: hours 0 to 23, minutes and seconds 0 to 59, or 24:00:00 for the
// end of the day.
std::optional<double> timeFraction(QStringView time)
{
    if (time.endsWith(u'Z'))
        time.chop(1);
    const auto hms = time.split(u':');
    if (hms.size() < 2 || hms.size() > 3)
        return std::nullopt;
    const auto h = digitsValue(hms[0]), m = digitsValue(hms[1]);
    std::optional<int> whole = 0;
    double fraction = 0;
    if (hms.size() == 3) {
        const qsizetype point = hms[2].indexOf(u'.');
        whole = digitsValue(point < 0 ? hms[2] : hms[2].left(point));
        if (point >= 0) {
            const QStringView digits = hms[2].mid(point + 1);
            double scale = 0.1;
            for (const QChar c : digits) {
                if (c < u'0' || c > u'9')
                    return std::nullopt;
                fraction += (c.unicode() - u'0') * scale;
                scale /= 10;
            }
            if (digits.isEmpty())
                return std::nullopt;
        }
    }
    if (!h || !m || !whole || *m > 59 || *whole > 59)
        return std::nullopt;
    if (*h > 24 || (*h == 24 && (*m != 0 || *whole != 0 || fraction != 0)))
        return std::nullopt;
    return (*h * 3600 + *m * 60 + *whole + fraction) / 86400.0;
}

} // namespace

void unescapeEscapes(std::string &s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto code = escapeAt(s, i);
        if (!code) {
            out += s[i++];
            continue;
        }
        i += 7;
        // A NUL has no place in a text (the database refuses one): it is
        // kept as U+FFFD.
        appendUtf8(out, *code == 0 ? char32_t(0xFFFD) : escapedCharacter(s, i, *code));
    }
    s = std::move(out);
}

std::optional<double> isoToSerial(const QString &text, bool date1904)
{
    const QString s = text.trimmed();
    double days = 0;
    QString timePart;
    if (s.size() >= 10 && s.at(4) == u'-') {
        const QDate date = QDate::fromString(s.left(10), Qt::ISODate);
        if (!date.isValid())
            return std::nullopt;
        days = double(QDate(1899, 12, 30).daysTo(date)) - (date1904 ? 1462 : 0);
        if (s.size() > 10) {
            if (s.at(10) != u'T' && s.at(10) != u' ')
                return std::nullopt;
            timePart = s.mid(11);
        }
    } else {
        timePart = s;
    }
    if (timePart.isEmpty())
        return days;
    const auto fraction = timeFraction(timePart);
    if (!fraction)
        return std::nullopt;
    return days + *fraction;
}

} // namespace wifv::xlsx
