/*
 * Turns spreadsheet XML text into usable values. unescapeEscapes rewrites _xHHHH_ escapes in place
 * as UTF-8 and joins surrogate pairs. isoToSerial reads an ISO date, date-time or bare time as a
 * serial day count. The helpers read one escape, pair surrogates, encode UTF-8 and turn hh:mm[:ss]
 * into part of a day.
 */
#include "xlsxvalues.h"

#include <QDate>
#include <QStringList>

namespace wifv::xlsx {

namespace {

// Picks one to four bytes by code-point range; e.g. U+00E9 becomes 0xC3 0xA9.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The hex value of the _xHHHH_ escape at `i`, if one stands there.
std::optional<char16_t> escapeAt(std::string_view s, size_t i)
{
    // An escape takes exactly seven characters: underscore, x, four hex digits, underscore.
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_')
        return std::nullopt;
    unsigned code = 0;
    const auto [end, ec] = std::from_chars(s.data() + i + 2, s.data() + i + 6, code, 16);
    // All four digits must be consumed, so a non-hex character rejects the escape.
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
        // A high surrogate without a low escape after it becomes U+FFFD, and the following text is
        // left to be read normally.
        if (!low || *low < 0xDC00 || *low > 0xDFFF)
            return 0xFFFD;
        i += 7;
        // e.g. D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((char32_t(code) - 0xD800) << 10) + (char32_t(*low) - 0xDC00);
    }
    // A lone low surrogate also becomes U+FFFD.
    if (code >= 0xDC00 && code <= 0xDFFF)
        return 0xFFFD;
    return code;
}

// The time of day "hh:mm[:ss]" as a fraction of a day.
std::optional<double> timeFraction(QString time)
{
    // A trailing Z is dropped without any offset being applied.
    if (time.endsWith(u'Z'))
        time.chop(1);
    const QStringList hms = time.split(u':');
    if (hms.size() < 2 || hms.size() > 3)
        return std::nullopt;
    bool okH = false, okM = false, okS = true;
    const double h = hms[0].toDouble(&okH), m = hms[1].toDouble(&okM);
    const double sec = hms.size() == 3 ? hms[2].toDouble(&okS) : 0;
    if (!okH || !okM || !okS)
        return std::nullopt;
    // e.g. "12:00" gives 43200 / 86400 = 0.5.
    return (h * 3600 + m * 60 + sec) / 86400.0;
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
        // Skip past the escape; escapedCharacter may move i past a second, paired one.
        i += 7;
        appendUtf8(out, escapedCharacter(s, i, *code));
    }
    s = std::move(out);
}

std::optional<double> isoToSerial(const QString &text, bool date1904)
{
    const QString s = text.trimmed();
    double days = 0;
    QString timePart;
    // A dash at index 4 marks a leading YYYY-MM-DD; anything else is read as a time alone.
    if (s.size() >= 10 && s.at(4) == u'-') {
        const QDate date = QDate::fromString(s.left(10), Qt::ISODate);
        if (!date.isValid())
            return std::nullopt;
        // Days count from 1899-12-30, so 1900-01-01 is 2; the 1904 system starts 1462 days later.
        days = double(QDate(1899, 12, 30).daysTo(date)) - (date1904 ? 1462 : 0);
        if (s.size() > 10) {
            if (s.at(10) != u'T' && s.at(10) != u' ')
                return std::nullopt;
            timePart = s.mid(11);
        }
    } else {
        timePart = s;
    }
    // A date without a time is a whole number of days.
    if (timePart.isEmpty())
        return days;
    const auto fraction = timeFraction(timePart);
    if (!fraction)
        return std::nullopt;
    return days + *fraction;
}

} // namespace wifv::xlsx
