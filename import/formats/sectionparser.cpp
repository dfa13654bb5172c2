// The sections of a number-format code, read from the lexer's tokens:
// their colours, conditions and regional locales, and their tokens as the
// display shows them.

#include "formatlexer.h"
#include "formatsection.h"

namespace wifv::display {

namespace {

using K = FormatTokenKind;

// The token of one run of a letter in a regional time pattern.
FormatToken timePatternToken(const QString &p, qsizetype at, qsizetype run)
{
    const int n = int(std::min<qsizetype>(run - at, 2));
    switch (p.at(at).unicode()) {
    case 'H':
    case 'h': return {K::Hour, 0, n, {}};
    case 'm': return {K::Month, 0, n, {}}; // a minute: after the hour
    case 's': return {K::Second, 0, n, {}};
    case 't': return {K::AmPm, 0, 0, QStringLiteral("AM/PM")};
    case ':': return {K::Colon, 0, 0, {}};
    default: return {K::Literal, 0, 0, p.mid(at, run - at)};
    }
}

// [$-F400]: the codes of the long time format of the regional settings.
std::vector<FormatToken> systemTimeTokens(const QString &p)
{
    std::vector<FormatToken> tokens;
    for (qsizetype i = 0; i < p.size();) {
        if (p.at(i) == u'\'') {
            const qsizetype close = p.indexOf(u'\'', i + 1);
            const qsizetype end = close < 0 ? p.size() : close;
            tokens.push_back({K::Quoted, 0, 0, p.mid(i + 1, end - i - 1)});
            i = end + 1;
            continue;
        }
        qsizetype run = i + 1;
        while (run < p.size() && p.at(run) == p.at(i))
            ++run;
        tokens.push_back(timePatternToken(p, i, run));
        i = run;
    }
    return tokens;
}

// A date or time code of the lexer as the display shows it.
Token dateToken(const FormatToken &t)
{
    switch (t.kind) {
    case K::Year: return {T::Year, 0, t.count <= 2 ? 2 : 4, {}};
    case K::Month: return {T::Month, 0, std::min(t.count, 5), {}};
    case K::Minute: return {T::Minute, 0, std::min(t.count, 2), {}};
    case K::Day: return {T::Day, 0, std::min(t.count, 4), {}};
    case K::Hour: return {T::Hour, 0, std::min(t.count, 2), {}};
    case K::Second: return {T::Second, 0, std::min(t.count, 2), {}};
    case K::Era: return {T::Era, 0, t.count, {}};
    case K::AmPm: return {T::AmPm, 0, 0, t.text};
    default: return {T::Elapsed, t.ch, t.count, {}};
    }
}

// A token of the lexer that stands for one of its own.
std::optional<T> plainType(K kind)
{
    switch (kind) {
    case K::Digit: return T::Digit;
    case K::Point: return T::Point;
    case K::Comma: return T::Comma;
    case K::Percent: return T::Percent;
    case K::Slash: return T::Slash;
    case K::Colon: return T::Colon;
    case K::At: return T::At;
    case K::General: return T::General;
    case K::Exponent: return T::Exponent;
    default: return std::nullopt;
    }
}

// Appends the display's form of a lexer token; brackets other than a
// locale's symbol show nothing.
void convert(const FormatToken &t, std::vector<Token> &tokens)
{
    if (isDateTimeToken(t.kind)) {
        tokens.push_back(dateToken(t));
    } else if (const auto type = plainType(t.kind)) {
        tokens.push_back({*type, t.ch, 0, {}});
    } else if (t.kind == K::Space || t.kind == K::Fill) {
        if (t.ch != 0)
            tokens.push_back({t.kind == K::Space ? T::Space : T::Fill, t.ch, 0, {}});
    } else if (t.kind == K::Literal || t.kind == K::Quoted || t.kind == K::Escaped) {
        addLiteral(tokens, t.text);
    } else if (t.kind == K::Locale) {
        addLiteral(tokens, localeSymbol(t)); // the symbol is shown; the locale picks nothing here
    }
}

// One section of a code, from its tokens.
class SectionParser {
public:
    explicit SectionParser(const RegionalSettings &regional) : m_regional(regional) {}

    Section parse(std::vector<FormatToken> tokens) const
    {
        Section s;
        s.empty = tokens.empty();
        bool systemTime = false, systemDate = false, isDate = false;
        for (const FormatToken &t : tokens) {
            brackets(s, t, systemTime, systemDate);
            isDate |= isDateTimeToken(t.kind);
            s.hasText |= t.kind == K::At;
        }
        if (isDate && systemDate)
            return systemDateSection(s);
        if (isDate && systemTime)
            tokens = systemTimeTokens(m_regional.longTime);
        if (isDate)
            resolveMinutes(tokens);
        for (const FormatToken &t : tokens)
            convert(t, s.tokens);
        if (isDate) {
            s.layout = Layout::Date;
            finishDate(s, m_regional);
        } else {
            finishNumber(s);
        }
        return s;
    }

private:
    // Colours, conditions and the locales that stand for the regional long
    // time ([$-F400]) and date ([$-F800]).
    static void brackets(Section &s, const FormatToken &t, bool &systemTime, bool &systemDate)
    {
        if (t.kind == K::Color) {
            s.color = namedColor(t.text);
        } else if (t.kind == K::Condition) {
            if (const auto condition = parseCondition(t.text))
                s.condition = condition;
        } else if (t.kind == K::Locale && localeCode(t) == QLatin1String("F400")) {
            systemTime = true;
        } else if (t.kind == K::Locale && localeCode(t) == QLatin1String("F800")) {
            systemDate = true;
        }
    }

    // [$-F800]: the section shows the date in the long date format of the
    // regional settings, whatever it holds; its colour and condition stay.
    Section systemDateSection(const Section &s) const
    {
        Section date = parse(lexNumberFormat(regionalDateCode(m_regional.longDate)));
        date.color = s.color;
        date.condition = s.condition;
        return date;
    }

    const RegionalSettings &m_regional;
};

} // namespace

void addLiteral(std::vector<Token> &tokens, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!tokens.empty() && tokens.back().type == T::Literal)
        tokens.back().text += text;
    else
        tokens.push_back({T::Literal, 0, 0, text});
}

void appendMerged(std::vector<Token> &out, Token t)
{
    if (t.type == T::Literal && !out.empty() && out.back().type == T::Literal)
        out.back().text += t.text;
    else
        out.push_back(std::move(t));
}

ParsedFormat parseFormat(const QString &given, const RegionalSettings &regional)
{
    QString code = given;
    if (code.compare(QLatin1String("mm-dd-yy"), Qt::CaseInsensitive) == 0)
        code = regionalDateCode(regional.shortDate);
    else if (code.compare(QLatin1String("m/d/yy h:mm"), Qt::CaseInsensitive) == 0)
        code = regionalDateCode(regional.shortDate) + QStringLiteral(" h:mm");

    const SectionParser parser(regional);
    ParsedFormat f;
    std::vector<FormatToken> section;
    const std::vector<FormatToken> tokens = lexNumberFormat(code);
    for (size_t i = 0; i <= tokens.size() && f.sections.size() < 4; ++i) {
        if (i < tokens.size() && tokens[i].kind != K::Section) {
            section.push_back(tokens[i]);
            continue;
        }
        f.sections.push_back(parser.parse(std::move(section)));
        f.conditional |= f.sections.back().condition.has_value();
        section.clear();
    }
    if (f.sections.size() == 1 && f.sections[0].empty)
        f.sections[0] = parser.parse(lexNumberFormat(QStringLiteral("General")));
    return f;
}

} // namespace wifv::display
