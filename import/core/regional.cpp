/*
 * Converts and applies the date and time patterns of RegionalSettings. patternFromStrftime turns a
 * POSIX strftime format into the pattern letters, and renderPattern writes concrete values by such
 * a pattern through a stack buffer. dateSeparator and timeSeparator pick the first separator out
 * of the stored patterns. RegionalSettings::fromSystem fills the settings from the Windows user
 * locale or the POSIX environment locale, and on POSIX it feeds D_FMT and T_FMT through
 * patternFromStrftime. Apart from the Windows grouping separator, a setting the platform leaves
 * empty or fails to give keeps its default from the header.
 */
#include "regional.h"

#include "scopeguard.h"

#include <QVarLengthArray>

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <langinfo.h>
#include <locale.h>
#endif

namespace wifv {

QString patternFromStrftime(const QString &posix)
{
    QString out;
    for (qsizetype i = 0; i < posix.size(); ++i) {
        const QChar c = posix.at(i);
        // Characters outside a directive are copied, letters quoted so that renderPattern copies
        // them instead of reading them as fields. A % at the very end of the format is copied as
        // plain text.
        if (c != u'%' || i + 1 >= posix.size()) {
            if (c.isLetter())
                out += u'\'' + QString(c) + u'\'';
            else
                out += c;
            continue;
        }
        QChar f = posix.at(++i);
        // A trailing %E or %O leaves f as E or O, which the switch drops.
        if ((f == u'E' || f == u'O') && i + 1 < posix.size())
            f = posix.at(++i); // alternative forms read as the plain ones
        // Each directive maps to the nearest letters, and %D, %F, %T, %R and %r expand to whole
        // patterns. For example, "%d.%m.%Y" gives "dd.MM.yyyy" and "%H:%M" gives "HH:mm".
        switch (f.unicode()) {
        case 'd': out += QStringLiteral("dd"); break;
        case 'e': out += QStringLiteral("d"); break;
        case 'm': out += QStringLiteral("MM"); break;
        case 'y': out += QStringLiteral("yy"); break;
        case 'Y': out += QStringLiteral("yyyy"); break;
        case 'D': out += QStringLiteral("MM/dd/yy"); break;
        case 'F': out += QStringLiteral("yyyy-MM-dd"); break;
        case 'H': out += QStringLiteral("HH"); break;
        case 'k': out += QStringLiteral("H"); break;
        case 'I': out += QStringLiteral("hh"); break;
        case 'l': out += QStringLiteral("h"); break;
        case 'M': out += QStringLiteral("mm"); break;
        case 'S': out += QStringLiteral("ss"); break;
        // %p becomes tt, which renderPattern writes as AM or PM.
        case 'p': out += QStringLiteral("tt"); break;
        case 'T': out += QStringLiteral("HH:mm:ss"); break;
        case 'R': out += QStringLiteral("HH:mm"); break;
        case 'r': out += QStringLiteral("hh:mm:ss tt"); break;
        case '%': out += u'%'; break;
        default: break; // names of days and months are not part of these settings
        }
    }
    // Dropped directives leave their neighbours in place: "%a %d" gives " dd", with the space
    // kept.
    return out;
}

namespace {

// Built in a buffer on the stack: the text is allocated once, at the end.
using PatternBuffer = QVarLengthArray<QChar, 64>;

// A value with at least `width` digits, zeros in front.
void putNumber(PatternBuffer &out, int value, int width)
{
    // Digits are produced least significant first and appended in reverse; twelve slots hold the
    // ten digits of any int.
    char16_t digits[12];
    int n = 0;
    // The sign is taken off first and written before the padding, so -5 at width 2 gives "-05".
    unsigned v = unsigned(value < 0 ? -value : value);
    do {
        digits[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0)
        out.append(u'-');
    // Width is only a minimum: 7 at width 2 gives "07", while 2024 at width 2 stays "2024".
    for (int pad = width - n; pad > 0; --pad)
        out.append(u'0');
    while (n)
        out.append(QChar(digits[--n]));
}

struct PatternValues {
    int year, month, day, hour, minute, second;
};

// One run of `count` equal pattern characters starting at `run`.
void putField(PatternBuffer &out, const QChar *run, int count, const PatternValues &v)
{
    // A run of two or more d, M, H, h, m or s pads to two digits, and a single letter does not
    // pad. So "d" writes 5, while "dd" and "ddd" write 05.
    const int width = count >= 2 ? 2 : 1;
    switch (run->unicode()) {
    case 'd': putNumber(out, v.day, width); break;
    case 'M': putNumber(out, v.month, width); break;
    case 'y':
        // y and yy write the last two digits (2005 gives "05"); three or more y write the year at
        // four digits.
        if (count <= 2)
            putNumber(out, v.year % 100, 2);
        else
            putNumber(out, v.year, 4);
        break;
    case 'H': putNumber(out, v.hour, width); break;
    // 12-hour clock: hour 0 gives 12, 13 gives 1, and 12 stays 12.
    case 'h': putNumber(out, v.hour % 12 == 0 ? 12 : v.hour % 12, width); break;
    case 'm': putNumber(out, v.minute, width); break;
    case 's': putNumber(out, v.second, width); break;
    // Any run of t writes the fixed letters AM before noon and PM from hour 12 on.
    case 't':
        out.append(v.hour < 12 ? u'A' : u'P');
        out.append(u'M');
        break;
    // Any other run is copied as written, letters included, so "x" or "/" stand for themselves.
    default: out.append(run, count); break;
    }
}

} // namespace

QString renderPattern(const QString &pattern, int year, int month, int day, int hour, int minute, int second)
{
    const PatternValues values{year, month, day, hour, minute, second};
    PatternBuffer out;
    const QChar *p = pattern.constData();
    const qsizetype size = pattern.size();
    qsizetype i = 0;
    // The pattern is read in runs of equal characters, each handed whole to putField. For example,
    // "yyyy-MM" makes three calls: yyyy, -, MM.
    while (i < size) {
        const QChar c = p[i];
        if (c == u'\'') {
            qsizetype close = i + 1;
            while (close < size && p[close] != u'\'')
                ++close;
            // Two quotes in a row give an empty literal, so '' writes nothing.
            out.append(p + i + 1, close - i - 1);
            // An unclosed quote copies the rest of the pattern literally and ends the loop.
            i = close < size ? close + 1 : size;
            continue;
        }
        qsizetype run = i + 1;
        while (run < size && p[run] == c)
            ++run;
        putField(out, p + i, int(run - i), values);
        i = run;
    }
    // The text is allocated here, once; up to 64 characters were built without touching the heap.
    return QString(out.constData(), out.size());
}

namespace {

QChar firstSeparator(const QString &pattern, QChar fallback)
{
    // A quote toggles the quoted state and is itself skipped, as are letters and spaces. So
    // "d'.'M/y" gives '/', "h:mm:ss tt" gives ':', and a pattern of letters alone gives the
    // fallback.
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

} // namespace

QChar dateSeparator(const RegionalSettings &regional)
{
    return firstSeparator(regional.shortDate, u'/');
}

QChar timeSeparator(const RegionalSettings &regional)
{
    return firstSeparator(regional.longTime, u':');
}

RegionalSettings RegionalSettings::fromSystem()
{
    // r starts from the header's defaults, and each query below overwrites a field only when it
    // yields something.
    RegionalSettings r;
#ifdef _WIN32
    wchar_t buffer[128];
    // GetLocaleInfoEx counts the terminating null, so a result above 1 means a non-empty value. A
    // result of 0 means failure, including a value too long for the 128-character buffer, and the
    // default stays. Only the first character of the decimal separator is kept.
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 128) > 1)
        r.decimalSeparator = QChar(buffer[0]);
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, buffer, 128) > 1)
        r.shortDate = QString::fromWCharArray(buffer);
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STIMEFORMAT, buffer, 128) > 1)
        r.longTime = QString::fromWCharArray(buffer);
    // An empty grouping separator is a setting too: digits without groups.
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, buffer, 128) > 0)
        r.thousandsSeparator = QString::fromWCharArray(buffer);
    // The same non-empty rule for every name, reusing the one buffer.
    auto name = [&](LCTYPE type, QString &into) {
        if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 128) > 1)
            into = QString::fromWCharArray(buffer);
    };
    // Index i of the month arrays gives the constant for month i+1, in the January-first order of
    // monthNames.
    static const LCTYPE months[12] = {LOCALE_SMONTHNAME1,  LOCALE_SMONTHNAME2,  LOCALE_SMONTHNAME3,
                                      LOCALE_SMONTHNAME4,  LOCALE_SMONTHNAME5,  LOCALE_SMONTHNAME6,
                                      LOCALE_SMONTHNAME7,  LOCALE_SMONTHNAME8,  LOCALE_SMONTHNAME9,
                                      LOCALE_SMONTHNAME10, LOCALE_SMONTHNAME11, LOCALE_SMONTHNAME12};
    static const LCTYPE shortMonths[12] = {
        LOCALE_SABBREVMONTHNAME1, LOCALE_SABBREVMONTHNAME2,  LOCALE_SABBREVMONTHNAME3,  LOCALE_SABBREVMONTHNAME4,
        LOCALE_SABBREVMONTHNAME5, LOCALE_SABBREVMONTHNAME6,  LOCALE_SABBREVMONTHNAME7,  LOCALE_SABBREVMONTHNAME8,
        LOCALE_SABBREVMONTHNAME9, LOCALE_SABBREVMONTHNAME10, LOCALE_SABBREVMONTHNAME11, LOCALE_SABBREVMONTHNAME12};
    // Windows counts the days from Monday (LOCALE_SDAYNAME1); the list starts on Sunday.
    static const LCTYPE days[7] = {LOCALE_SDAYNAME7, LOCALE_SDAYNAME1, LOCALE_SDAYNAME2, LOCALE_SDAYNAME3,
                                   LOCALE_SDAYNAME4, LOCALE_SDAYNAME5, LOCALE_SDAYNAME6};
    static const LCTYPE shortDays[7] = {LOCALE_SABBREVDAYNAME7, LOCALE_SABBREVDAYNAME1, LOCALE_SABBREVDAYNAME2,
                                        LOCALE_SABBREVDAYNAME3, LOCALE_SABBREVDAYNAME4, LOCALE_SABBREVDAYNAME5,
                                        LOCALE_SABBREVDAYNAME6};
    for (int i = 0; i < 12; ++i) {
        name(months[i], r.monthNames[i]);
        name(shortMonths[i], r.abbreviatedMonthNames[i]);
    }
    for (int i = 0; i < 7; ++i) {
        name(days[i], r.dayNames[i]);
        name(shortDays[i], r.abbreviatedDayNames[i]);
    }
    // LOCALE_S1159 and LOCALE_S2359 are the designators before and after noon.
    name(LOCALE_S1159, r.amDesignator);
    name(LOCALE_S2359, r.pmDesignator);
#else
    // The locale the environment names, read without changing the process's own.
    if (locale_t user = newlocale(LC_ALL_MASK, "", locale_t(0))) {
        // uselocale switches only this thread's locale, which nl_langinfo then reads; previous is
        // kept to be put back.
        const locale_t previous = uselocale(user);
        // The thread's own locale comes back however the reading ends.
        const auto restore = onScopeExit([&] {
            // The thread is switched back before the locale is freed, since a locale still in use
            // must not be freed.
            uselocale(previous);
            freelocale(user);
        });
        // Each nl_langinfo result is copied into a QString at once, because a later call may
        // overwrite the text it points to.
        const QString radix = QString::fromLocal8Bit(nl_langinfo(RADIXCHAR));
        const QString date = patternFromStrftime(QString::fromLocal8Bit(nl_langinfo(D_FMT)));
        const QString time = patternFromStrftime(QString::fromLocal8Bit(nl_langinfo(T_FMT)));
        if (!radix.isEmpty())
            r.decimalSeparator = radix.front();
        // A format the translation empties, such as one made only of day or month name directives,
        // keeps the default.
        if (!date.isEmpty())
            r.shortDate = date;
        if (!time.isEmpty())
            r.longTime = time;
        // The C locale has no grouping separator; digits are grouped as in
        // the default settings then.
        const QString thousands = QString::fromLocal8Bit(nl_langinfo(THOUSEP));
        if (!thousands.isEmpty())
            r.thousandsSeparator = thousands;
        auto name = [](nl_item item, QString &into) {
            const QString text = QString::fromLocal8Bit(nl_langinfo(item));
            if (!text.isEmpty())
                into = text;
        };
        static const nl_item months[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                           MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
        static const nl_item shortMonths[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                                ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
        static const nl_item days[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7}; // DAY_1 is Sunday
        static const nl_item shortDays[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
        for (int i = 0; i < 12; ++i) {
            name(months[i], r.monthNames[i]);
            name(shortMonths[i], r.abbreviatedMonthNames[i]);
        }
        for (int i = 0; i < 7; ++i) {
            name(days[i], r.dayNames[i]);
            name(shortDays[i], r.abbreviatedDayNames[i]);
        }
        // Locales with a 24-hour clock have no designators: the defaults stay.
        name(AM_STR, r.amDesignator);
        name(PM_STR, r.pmDesignator);
    }
#endif
    // When newlocale fails, r comes back with every default.
    return r;
}

} // namespace wifv
