#include "regional.h"

#include <QDate>
#include <QVarLengthArray>

namespace wifv {

QString patternFromStrftime(const QString &posix)
{
    QString out;
    for (qsizetype i = 0; i < posix.size(); ++i) {
        const QChar c = posix.at(i);
        if (c != u'%' || i + 1 >= posix.size()) {
            if (c == u'\'')
                out += QStringLiteral("''''"); // a quote, quoted
            else if (c.isLetter())
                out += u'\'' + QString(c) + u'\'';
            else
                out += c;
            continue;
        }
        QChar f = posix.at(++i);
        if ((f == u'E' || f == u'O') && i + 1 < posix.size())
            f = posix.at(++i); // alternative forms read as the plain ones
        switch (f.unicode()) {
        case 'd': out += QStringLiteral("dd"); break;
        case 'e': out += QStringLiteral("d"); break;
        case 'a': out += QStringLiteral("ddd"); break;
        case 'A': out += QStringLiteral("dddd"); break;
        case 'm': out += QStringLiteral("MM"); break;
        case 'b':
        case 'h': out += QStringLiteral("MMM"); break;
        case 'B': out += QStringLiteral("MMMM"); break;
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
        case 'p':
        case 'P': out += QStringLiteral("tt"); break;
        case 'T': out += QStringLiteral("HH:mm:ss"); break;
        case 'R': out += QStringLiteral("HH:mm"); break;
        case 'r': out += QStringLiteral("hh:mm:ss tt"); break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case '%': out += u'%'; break;
        default: break; // week numbers, time zones: not part of a date or time of day here
        }
    }
    return out;
}

namespace {

// Built in a buffer on the stack: the text is allocated once, at the end.
using PatternBuffer = QVarLengthArray<QChar, 64>;

// A value with at least `width` digits, zeros in front.
void putNumber(PatternBuffer &out, int value, int width)
{
    char16_t digits[12];
    int n = 0;
    unsigned v = unsigned(value < 0 ? -value : value);
    do {
        digits[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0)
        out.append(u'-');
    for (int pad = width - n; pad > 0; --pad)
        out.append(u'0');
    while (n)
        out.append(QChar(digits[--n]));
}

void putText(PatternBuffer &out, const QString &text)
{
    out.append(text.constData(), text.size());
}

struct PatternValues {
    int year, month, day, hour, minute, second;
    const RegionalSettings &names;
};

// The day of the week, Sunday 0.
int weekday(int year, int month, int day)
{
    return QDate(year, month, day).dayOfWeek() % 7;
}

// One run of `count` equal pattern characters starting at `run`.
void putField(PatternBuffer &out, const QChar *run, int count, const PatternValues &v)
{
    const int width = count >= 2 ? 2 : 1;
    const RegionalSettings &n = v.names;
    switch (run->unicode()) {
    case 'd':
        if (count <= 2)
            putNumber(out, v.day, width);
        else
            putText(out, (count == 3 ? n.abbreviatedDayNames : n.dayNames).value(weekday(v.year, v.month, v.day)));
        break;
    case 'M':
        if (count <= 2)
            putNumber(out, v.month, width);
        else
            putText(out, (count == 3 ? n.abbreviatedMonthNames : n.monthNames).value(v.month - 1));
        break;
    case 'y':
        if (count <= 2)
            putNumber(out, v.year % 100, width);
        else
            putNumber(out, v.year, 4);
        break;
    case 'g': break; // the era: the Gregorian calendar's is not written in dates
    case 'H': putNumber(out, v.hour, width); break;
    case 'h': putNumber(out, v.hour % 12 == 0 ? 12 : v.hour % 12, width); break;
    case 'm': putNumber(out, v.minute, width); break;
    case 's': putNumber(out, v.second, width); break;
    case 't': {
        const QString &designator = v.hour < 12 ? n.amDesignator : n.pmDesignator;
        putText(out, count == 1 ? designator.left(1) : designator);
        break;
    }
    default: out.append(run, count); break;
    }
}

} // namespace

QString renderPattern(const QString &pattern, const RegionalSettings &names, int year, int month, int day, int hour,
                      int minute, int second)
{
    const PatternValues values{year, month, day, hour, minute, second, names};
    PatternBuffer out;
    const QChar *p = pattern.constData();
    const qsizetype size = pattern.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = p[i];
        if (c == u'\'') {
            // Quoted text; two quotes in a row write one.
            qsizetype at = i + 1;
            while (at < size) {
                if (p[at] != u'\'') {
                    out.append(p[at++]);
                } else if (at + 1 < size && p[at + 1] == u'\'') {
                    out.append(u'\'');
                    at += 2;
                } else {
                    break;
                }
            }
            i = at < size ? at + 1 : size;
            continue;
        }
        qsizetype run = i + 1;
        while (run < size && p[run] == c)
            ++run;
        putField(out, p + i, int(run - i), values);
        i = run;
    }
    return QString(out.constData(), out.size());
}

QString shortDateText(const RegionalSettings &regional, int year, int month, int day)
{
    if (regional.system)
        if (std::optional<QString> text = regional.system->shortDate(year, month, day))
            return *std::move(text);
    return renderPattern(regional.shortDate, regional, year, month, day, 0, 0, 0);
}

QString longTimeText(const RegionalSettings &regional, int hour, int minute, int second)
{
    if (regional.system)
        if (std::optional<QString> text = regional.system->longTime(hour, minute, second))
            return *std::move(text);
    return renderPattern(regional.longTime, regional, 1899, 12, 30, hour, minute, second);
}

namespace {

QChar firstSeparator(const QString &pattern, QChar fallback)
{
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

QString regionalDateCode(const QString &p)
{
    QString code;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p.at(i);
        if (c == u'\'') {
            const qsizetype close = p.indexOf(u'\'', i + 1);
            const qsizetype end = close < 0 ? p.size() : close;
            code += u'"' + p.mid(i + 1, end - i - 1) + u'"';
            i = end;
        } else if (c == u'g') {
            continue;
        } else if (c == u'M' || c == u'd' || c == u'y') {
            code += c.toLower();
        } else if (c.isLetter()) {
            code += u'"' + QString(c) + u'"';
        } else {
            code += u'\\' + QString(c);
        }
    }
    return code;
}

} // namespace wifv
