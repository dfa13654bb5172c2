// The lexer of number-format codes: one pass over a code into its tokens.

#include "formatlexer.h"

#include <QStringList>

namespace wifv {

namespace {

using K = FormatTokenKind;

bool startsWithNoCase(const QString &s, qsizetype at, QLatin1String word)
{
    // QStringView::mid clips at the end, so a word that would run past the code compares shorter
    // and fails to match.
    return QStringView(s).mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// [Red], [color7]: the colour names and palette entries 1 to 56.
bool isColorName(const QString &inside, int &paletteIndex)
{
    static const QStringList names = {
        QStringLiteral("black"),   QStringLiteral("blue"), QStringLiteral("cyan"),  QStringLiteral("green"),
        QStringLiteral("magenta"), QStringLiteral("red"),  QStringLiteral("white"), QStringLiteral("yellow"),
    };
    const QString lower = inside.toLower();
    // A named colour leaves paletteIndex at 0; only colorN sets it. For example, [Color7] gives 7,
    // while [color0] and [color57] are no colour and fall through to Bracket.
    paletteIndex = 0;
    if (names.contains(lower))
        return true;
    if (!lower.startsWith(QLatin1String("color")))
        return false;
    bool ok = false;
    // mid(5) drops "color". toInt fails on an empty or non-digit rest, so a bare [color] is not a
    // colour.
    const int n = lower.mid(5).toInt(&ok);
    if (!ok || n < 1 || n > 56)
        return false;
    paletteIndex = n;
    return true;
}

// The token of what stands between brackets.
FormatToken bracketToken(const QString &inside)
{
    // An empty [] gives a Bracket with no text.
    if (inside.isEmpty())
        return {K::Bracket, 0, 0, {}};
    const QChar first = inside.front();
    // A condition such as [>=100] keeps its whole text, operator included.
    if (first == u'<' || first == u'>' || first == u'=')
        return {K::Condition, 0, 0, inside};
    // For [$X-Y] the text is "X-Y" without the dollar; localeSymbol and localeCode split it at the
    // dash.
    if (first == u'$')
        return {K::Locale, 0, 0, inside.mid(1)};
    const QString lower = inside.toLower();
    const QChar letter = lower.front();
    // One letter repeated in any case, such as [hh] or [MMM], is elapsed time with the run length
    // as its count. [hm] fails because 'h' occurs once in two characters, so it becomes a Bracket.
    // This test runs before the colour names.
    if ((letter == u'h' || letter == u'm' || letter == u's') && lower.count(letter) == lower.size())
        return {K::Elapsed, letter.unicode(), int(lower.size()), {}};
    if (int n = 0; isColorName(inside, n))
        return {K::Color, 0, n, inside};
    return {K::Bracket, 0, 0, inside};
}

// The kind of a date or time letter (lower case), or Literal.
K letterKind(char16_t lower)
{
    switch (lower) {
    case u'y':
    // y and e both give Year. letters keeps the letter in ch so the two stay apart. m is always
    // Month here; resolveMinutes may turn it into Minute later.
    case u'e': return K::Year;
    case u'm': return K::Month;
    case u'd': return K::Day;
    case u'h': return K::Hour;
    case u's': return K::Second;
    case u'g': return K::Era;
    default: return K::Literal;
    }
}

// The kind of a character that is a token by itself, or Literal.
K singleKind(char16_t c)
{
    switch (c) {
    case u'0':
    case u'#':
    // 0, # and ? share Digit and are told apart by ch, which single keeps only for digits.
    case u'?': return K::Digit;
    case u'.': return K::Point;
    case u',': return K::Comma;
    case u'%': return K::Percent;
    case u'/': return K::Slash;
    case u':': return K::Colon;
    case u'@': return K::At;
    case u';': return K::Section;
    default: return K::Literal;
    }
}

// Walks the code once with m_at as the cursor. Every branch of step advances at least one
// character, so lex always ends. m_code is a reference, so a Lexer must not outlive the string it
// was built on.
class Lexer {
public:
    explicit Lexer(const QString &code) : m_code(code), m_size(code.size()) {}

    std::vector<FormatToken> lex()
    {
        while (m_at < m_size)
            step();
        return std::move(m_tokens);
    }

private:
    void step()
    {
        const QChar c = m_code.at(m_at);
        // Quotes, escapes and brackets are checked before single characters, so a ; or 0 inside
        // them is not a token. word comes before letters so that "General" is not lexed as an Era
        // run.
        if (c == u'"')
            quoted();
        else if (c == u'\\' || c == u'_' || c == u'*')
            escape(c.unicode());
        else if (c == u'[')
            bracket();
        else if (const K kind = singleKind(c.unicode()); kind != K::Literal)
            single(kind, c.unicode());
        else if (!word())
            letters(c);
    }

    void push(K kind, char16_t ch, int count, const QString &text = {}) { m_tokens.push_back({kind, ch, count, text}); }

    void quoted()
    {
        const qsizetype close = m_code.indexOf(u'"', m_at + 1);
        // An unclosed quote takes the rest of the code, and m_at lands one past m_size, which
        // still ends the loop. For example, "abc with no closing quote gives Quoted "abc".
        const qsizetype end = close < 0 ? m_size : close;
        push(K::Quoted, 0, 0, m_code.mid(m_at + 1, end - m_at - 1));
        m_at = end + 1;
    }

    // \x, _x, *x: the character after the mark, if any.
    void escape(char16_t mark)
    {
        // A mark at the very end gives an empty Escaped text, or a null ch for _ and *. m_at still
        // steps two, past the end.
        const bool last = m_at + 1 >= m_size;
        const QChar next = last ? QChar() : m_code.at(m_at + 1);
        if (mark == u'\\')
            push(K::Escaped, 0, 0, last ? QString() : QString(next));
        else
            push(mark == u'_' ? K::Space : K::Fill, next.unicode(), 0);
        m_at += 2;
    }

    void bracket()
    {
        const qsizetype close = m_code.indexOf(u']', m_at + 1);
        // An unclosed bracket likewise takes the rest of the code as its contents.
        const qsizetype end = close < 0 ? m_size : close;
        m_tokens.push_back(bracketToken(m_code.mid(m_at + 1, end - m_at - 1)));
        m_at = end + 1;
    }

    void single(K kind, char16_t c)
    {
        push(kind, kind == K::Digit ? c : char16_t(0), 0);
        ++m_at;
    }

    // General, AM/PM, A/P and an exponent's E+ or E-: whether one stands here.
    bool word()
    {
        if (startsWithNoCase(m_code, m_at, QLatin1String("general"))) {
            push(K::General, 0, 0);
            m_at += 7;
        } else if (startsWithNoCase(m_code, m_at, QLatin1String("am/pm"))) {
            // The text is kept as written, case included, unlike the case-blind match.
            push(K::AmPm, 0, 0, m_code.mid(m_at, 5));
            m_at += 5;
        } else if (startsWithNoCase(m_code, m_at, QLatin1String("a/p"))) {
            push(K::AmPm, 0, 0, m_code.mid(m_at, 3));
            m_at += 3;
        } else if (m_code.at(m_at).toLower() == u'e' && m_at + 1 < m_size &&
                   (m_code.at(m_at + 1) == u'+' || m_code.at(m_at + 1) == u'-')) {
            push(K::Exponent, m_code.at(m_at + 1).unicode(), 0);
            m_at += 2;
        } else {
            return false;
        }
        return true;
    }

    // A run of one date or time letter, in either case, or one literal
    // character.
    void letters(QChar c)
    {
        const char16_t lower = c.toLower().unicode();
        const K kind = letterKind(lower);
        if (kind == K::Literal) {
            push(K::Literal, 0, 0, QString(c));
            ++m_at;
            return;
        }
        qsizetype run = m_at + 1;
        // The run is counted case-blind, so "yyYY" is one Year token with count 4.
        while (run < m_size && m_code.at(run).toLower().unicode() == lower)
            ++run;
        // Only Year keeps its letter in ch; the other kinds need only the count.
        push(kind, kind == K::Year ? lower : char16_t(0), int(run - m_at));
        m_at = run;
    }

    const QString &m_code;
    const qsizetype m_size;
    qsizetype m_at = 0;
    std::vector<FormatToken> m_tokens;
};

bool isHours(const FormatToken &t)
{
    // Elapsed [h] counts as hours too, so in [h]:mm the mm becomes minutes.
    return t.kind == K::Hour || (t.kind == K::Elapsed && t.ch == u'h');
}

bool isSeconds(const FormatToken &t)
{
    return t.kind == K::Second || (t.kind == K::Elapsed && t.ch == u's');
}

} // namespace

std::vector<FormatToken> lexNumberFormat(const QString &code)
{
    return Lexer(code).lex();
}

bool isDateTimeToken(FormatTokenKind kind)
{
    switch (kind) {
    case K::Year:
    case K::Month:
    case K::Minute:
    case K::Day:
    case K::Hour:
    case K::Second:
    case K::Era:
    case K::AmPm:
    case K::Elapsed: return true;
    default: return false;
    }
}

void resolveMinutes(std::vector<FormatToken> &tokens)
{
    // Neighbours are judged among date and time tokens only, so the colon in "h:mm" is skipped and
    // mm counts as following h.
    std::vector<size_t> codes;
    for (size_t i = 0; i < tokens.size(); ++i)
        if (isDateTimeToken(tokens[i].kind))
            codes.push_back(i);
    for (size_t k = 0; k < codes.size(); ++k) {
        FormatToken &t = tokens[codes[k]];
        // mmm and longer always stay Month. For example, "mm/dd" keeps Month, while "mm:ss"
        // becomes Minute because ss follows it.
        if (t.kind != K::Month || t.count > 2)
            continue;
        const bool afterHour = k > 0 && isHours(tokens[codes[k - 1]]);
        const bool beforeSecond = k + 1 < codes.size() && isSeconds(tokens[codes[k + 1]]);
        if (afterHour || beforeSecond)
            t.kind = K::Minute;
    }
}

QString localeSymbol(const FormatToken &token)
{
    const qsizetype dash = token.text.indexOf(u'-');
    // Everything before the first dash, or the whole text when there is none.
    return dash < 0 ? token.text : token.text.left(dash);
}

QString localeCode(const FormatToken &token)
{
    const qsizetype dash = token.text.indexOf(u'-');
    // The upper-cased part after the first dash, or empty when there is no dash.
    return dash < 0 ? QString() : token.text.mid(dash + 1).toUpper();
}

} // namespace wifv
