#include "sqlparams.h"

namespace wifv {

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Index just past a quoted run that starts at `from` with `quote`; a doubled
// quote inside stands for itself.
qsizetype skipQuoted(const QString &s, qsizetype from, QChar quote, bool backslashEscapes)
{
    qsizetype i = from + 1;
    while (i < s.size()) {
        const QChar c = s.at(i);
        if (backslashEscapes && c == u'\\') {
            i += 2;
            continue;
        }
        if (c == quote) {
            if (i + 1 < s.size() && s.at(i + 1) == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

// A dollar-quote tag ($$ or $tag$) starting at `from`, or empty.
QString dollarTag(const QString &s, qsizetype from)
{
    qsizetype i = from + 1;
    if (i < s.size() && s.at(i) == u'$')
        return QStringLiteral("$$");
    if (i >= s.size() || !isNameStart(s.at(i)))
        return {};
    while (i < s.size() && isNameChar(s.at(i)))
        ++i;
    if (i < s.size() && s.at(i) == u'$')
        return s.mid(from, i - from + 1);
    return {};
}

// Index just past the text starting at `i` that is copied unchanged: quoted
// text, a quoted identifier, a comment, dollar-quoted text, a `::` cast, or
// else the one character.
qsizetype skipVerbatim(const QString &sql, qsizetype i)
{
    const QChar c = sql.at(i);
    const QChar next = i + 1 < sql.size() ? sql.at(i + 1) : QChar();
    if (c == u'\'') {
        // E'...' text takes backslash escapes.
        const bool escapes =
            i > 0 && (sql.at(i - 1) == u'E' || sql.at(i - 1) == u'e') && (i < 2 || !isNameChar(sql.at(i - 2)));
        return skipQuoted(sql, i, c, escapes);
    }
    if (c == u'"')
        return skipQuoted(sql, i, c, false);
    if (c == u'-' && next == u'-') {
        const qsizetype end = sql.indexOf(u'\n', i);
        return end < 0 ? sql.size() : end;
    }
    if (c == u'/' && next == u'*') {
        const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
        return end < 0 ? sql.size() : end + 2;
    }
    if (c == u'$' && (i == 0 || !isNameChar(sql.at(i - 1)))) {
        const QString tag = dollarTag(sql, i);
        if (!tag.isEmpty()) {
            const qsizetype end = sql.indexOf(tag, i + tag.size());
            return end < 0 ? sql.size() : end + tag.size();
        }
    }
    if (c == u':' && next == u':')
        return i + 2;
    return i + 1;
}

// The number of the parameter `name` (from 1), added when it is new.
qsizetype parameterNumber(QStringList &parameters, const QString &name)
{
    for (qsizetype k = 0; k < parameters.size(); ++k)
        if (parameters.at(k).compare(name, Qt::CaseInsensitive) == 0)
            return k + 1;
    parameters.append(name);
    return parameters.size();
}

} // namespace

ParsedStatement parseParameters(const QString &sql)
{
    ParsedStatement out;
    out.text.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        if (sql.at(i) == u':' && i + 1 < sql.size() && isNameStart(sql.at(i + 1))) {
            qsizetype end = i + 2;
            while (end < sql.size() && isNameChar(sql.at(end)))
                ++end;
            out.text += u'$' + QString::number(parameterNumber(out.parameters, sql.mid(i + 1, end - i - 1)));
            i = end;
            continue;
        }
        const qsizetype end = skipVerbatim(sql, i);
        out.text += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return out;
}

} // namespace wifv
