#include "displayformat.h"

#include <QDate>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace wifv {

namespace {

// ---------------------------------------------------------------------------
// The parsed form of a code.

enum class T : std::uint8_t {
    Literal,        // text shown as is
    Digit,          // 0 # ? (ch)
    Point,          // the decimal point
    Comma,          // thousands separator or scaling, decided per section
    Percent,        // % (shown, and the value times 100)
    Exponent,       // E+ or E- (ch: the sign)
    Slash,          // / : a fraction bar in numbers, the date separator in dates
    Colon,          // : the time separator in dates
    At,             // @ : the text
    General,        // the General form of the number
    Space,          // _x
    Fill,           // *x
    Year,           // count: 2 or 4 digits
    Month,          // count 1-5
    Minute,         // count 1-2
    Day,            // count 1-4
    Hour,           // count 1-2
    Second,         // count 1-2
    SecondFraction, // count: digits of a second's fraction
    Elapsed,        // [h] [m] [s]; ch: h, m or s; count: digits at least
    AmPm,           // text: as written ("AM/PM" or "A/P" in any case)
};

struct Token {
    T type = T::Literal;
    char16_t ch = 0;
    int count = 0;
    QString text;
};

enum class Op : std::uint8_t { Lt, Le, Gt, Ge, Eq, Ne };

struct Condition {
    Op op;
    double value;
    bool holds(double v) const
    {
        switch (op) {
        case Op::Lt: return v < value;
        case Op::Le: return v <= value;
        case Op::Gt: return v > value;
        case Op::Ge: return v >= value;
        case Op::Eq: return v == value;
        case Op::Ne: return v != value;
        }
        return false;
    }
};

enum class Layout : std::uint8_t { Number, Scientific, Fraction, Date, Text, GeneralOnly };

struct Section {
    std::vector<Token> tokens;
    std::optional<Condition> condition;
    std::optional<Argb> color;
    Layout layout = Layout::Number;
    bool empty = true;    // nothing at all between the semicolons
    bool hasText = false; // holds @
    // Numbers.
    bool grouping = false;
    int scaleThousands = 0; // commas after the last digit: divide by 1000 each
    int percents = 0;
    size_t point = SIZE_MAX;    // index of the decimal point token
    size_t exponent = SIZE_MAX; // index of the exponent token
    size_t slash = SIZE_MAX;    // index of the fraction bar
    // Fractions: the tokens of the integer part end before numeratorStart.
    size_t numeratorStart = SIZE_MAX;
    int fixedDenominator = 0; // the denominator written as digits; 0: by its placeholders
    // Dates.
    bool twelveHour = false;
    int secondDigits = 0; // digits of a second's fraction shown
};

} // namespace

struct ParsedFormat {
    std::vector<Section> sections;
    bool conditional = false; // some section has a condition of its own
};

namespace {

// ---------------------------------------------------------------------------
// Colours.

constexpr std::array<Argb, 56> kPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

std::optional<Argb> namedColor(const QString &name)
{
    static const QHash<QString, Argb> names = {
        {"black", 0x000000},   {"blue", 0x0000FF}, {"cyan", 0x00FFFF},  {"green", 0x00FF00},
        {"magenta", 0xFF00FF}, {"red", 0xFF0000},  {"white", 0xFFFFFF}, {"yellow", 0xFFFF00},
    };
    const QString lower = name.toLower();
    if (const auto it = names.constFind(lower); it != names.constEnd())
        return 0xFF000000 | *it;
    if (lower.startsWith(QLatin1String("color"))) {
        bool ok = false;
        const int n = lower.mid(5).toInt(&ok);
        if (ok && n >= 1 && n <= 56)
            return paletteColor(n);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Parsing.

bool startsWithNoCase(const QString &s, qsizetype at, QLatin1String word)
{
    return s.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

void addLiteral(std::vector<Token> &tokens, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!tokens.empty() && tokens.back().type == T::Literal)
        tokens.back().text += text;
    else
        tokens.push_back({T::Literal, 0, 0, text});
}

QString regionalDateCode(const QString &pattern);

// The part of a code between semicolons, with its brackets read.
class SectionParser {
public:
    SectionParser(const QString &code, const RegionalSettings &regional) : m_code(code), m_regional(regional) {}

    Section parse()
    {
        Section s;
        s.empty = m_code.isEmpty();
        while (m_at < m_code.size())
            step(s);
        finish(s);
        return s;
    }

private:
    void step(Section &s)
    {
        const QChar c = m_code.at(m_at);
        const char16_t u = c.toLower().unicode();
        auto &tokens = s.tokens;
        switch (u) {
        case u'"': {
            const qsizetype close = m_code.indexOf(u'"', m_at + 1);
            const qsizetype end = close < 0 ? m_code.size() : close;
            addLiteral(tokens, m_code.mid(m_at + 1, end - m_at - 1));
            m_at = end + 1;
            return;
        }
        case u'\\':
            if (m_at + 1 < m_code.size())
                addLiteral(tokens, QString(m_code.at(m_at + 1)));
            m_at += 2;
            return;
        case u'_':
        case u'*':
            if (m_at + 1 < m_code.size())
                tokens.push_back({u == u'_' ? T::Space : T::Fill, m_code.at(m_at + 1).unicode(), 0, {}});
            m_at += 2;
            return;
        case u'[': bracket(s); return;
        case u'0':
        case u'#':
        case u'?': tokens.push_back({T::Digit, u, 0, {}}); break;
        case u'.': tokens.push_back({T::Point, 0, 0, {}}); break;
        case u',': tokens.push_back({T::Comma, 0, 0, {}}); break;
        case u'%': tokens.push_back({T::Percent, 0, 0, {}}); break;
        case u'/': tokens.push_back({T::Slash, 0, 0, {}}); break;
        case u':': tokens.push_back({T::Colon, 0, 0, {}}); break;
        case u'@': tokens.push_back({T::At, 0, 0, {}}); break;
        default:
            if (!word(s))
                letters(s, c);
            return;
        }
        ++m_at;
    }

    // General, AM/PM, A/P, an exponent: whether one stands here.
    bool word(Section &s)
    {
        auto &tokens = s.tokens;
        if (startsWithNoCase(m_code, m_at, QLatin1String("general"))) {
            tokens.push_back({T::General, 0, 0, {}});
            m_at += 7;
        } else if (startsWithNoCase(m_code, m_at, QLatin1String("am/pm"))) {
            tokens.push_back({T::AmPm, 0, 0, m_code.mid(m_at, 5)});
            m_at += 5;
        } else if (startsWithNoCase(m_code, m_at, QLatin1String("a/p"))) {
            tokens.push_back({T::AmPm, 0, 0, m_code.mid(m_at, 3)});
            m_at += 3;
        } else if (m_code.at(m_at).toLower() == u'e' && m_at + 1 < m_code.size() &&
                   (m_code.at(m_at + 1) == u'+' || m_code.at(m_at + 1) == u'-')) {
            tokens.push_back({T::Exponent, m_code.at(m_at + 1).unicode(), 0, {}});
            m_at += 2;
        } else {
            return false;
        }
        return true;
    }

    // A run of one date or time letter; any other character is literal.
    void letters(Section &s, QChar c)
    {
        const char16_t lower = c.toLower().unicode();
        T type;
        switch (lower) {
        case u'y':
        case u'e': type = T::Year; break;
        case u'm': type = T::Month; break; // months or minutes: decided in finish()
        case u'd': type = T::Day; break;
        case u'h': type = T::Hour; break;
        case u's': type = T::Second; break;
        default:
            addLiteral(s.tokens, QString(c));
            ++m_at;
            return;
        }
        qsizetype run = m_at + 1;
        while (run < m_code.size() && m_code.at(run).toLower().unicode() == lower)
            ++run;
        int count = int(run - m_at);
        if (type == T::Year)
            count = count <= 2 ? 2 : 4;
        else
            count = std::min(count, type == T::Month ? 5 : type == T::Day ? 4 : 2);
        s.tokens.push_back({type, 0, count, {}});
        m_at = run;
    }

    void bracket(Section &s)
    {
        const qsizetype close = m_code.indexOf(u']', m_at + 1);
        const qsizetype end = close < 0 ? m_code.size() : close;
        const QString inside = m_code.mid(m_at + 1, end - m_at - 1);
        m_at = end + 1;
        if (inside.isEmpty())
            return;
        const QChar first = inside.front();
        if (first == u'<' || first == u'>' || first == u'=') {
            condition(s, inside);
        } else if (first == u'$') {
            // [$symbol-locale]: the symbol is shown; the locale picks nothing here.
            const qsizetype dash = inside.indexOf(u'-', 1);
            const QString symbol = inside.mid(1, (dash < 0 ? inside.size() : dash) - 1);
            const QString locale = dash < 0 ? QString() : inside.mid(dash + 1).toUpper();
            addLiteral(s.tokens, symbol);
            if (locale == QLatin1String("F400"))
                m_systemTime = true;
            else if (locale == QLatin1String("F800"))
                m_systemDate = true;
        } else if (const QString lower = inside.toLower();
                   lower.count(lower.front()) == lower.size() &&
                   (lower.front() == u'h' || lower.front() == u'm' || lower.front() == u's')) {
            s.tokens.push_back({T::Elapsed, lower.front().unicode(), int(lower.size()), {}});
        } else if (const auto color = namedColor(inside)) {
            s.color = color;
        }
        // Other brackets (calendars, number systems) change nothing shown here.
    }

    static void condition(Section &s, const QString &inside)
    {
        static const std::pair<QLatin1String, Op> ops[] = {
            {QLatin1String("<="), Op::Le}, {QLatin1String(">="), Op::Ge}, {QLatin1String("<>"), Op::Ne},
            {QLatin1String("<"), Op::Lt},  {QLatin1String(">"), Op::Gt},  {QLatin1String("="), Op::Eq},
        };
        for (const auto &[text, op] : ops) {
            if (inside.startsWith(text)) {
                bool ok = false;
                const double value = inside.mid(text.size()).trimmed().toDouble(&ok);
                if (ok)
                    s.condition = Condition{op, value};
                return;
            }
        }
    }

    void finish(Section &s)
    {
        auto &tokens = s.tokens;
        for (const Token &t : tokens) {
            switch (t.type) {
            case T::Year:
            case T::Month:
            case T::Day:
            case T::Hour:
            case T::Second:
            case T::Elapsed:
            case T::AmPm: s.layout = Layout::Date; break;
            case T::At: s.hasText = true; break;
            default: break;
            }
        }
        if (m_systemDate && s.layout == Layout::Date) {
            systemDate(s);
            return;
        }
        if (m_systemTime && s.layout == Layout::Date)
            systemTime(s);
        if (s.layout == Layout::Date)
            finishDate(s);
        else
            finishNumber(s);
    }

    // [$-F800]: the section shows the date in the long date format of the
    // regional settings, whatever it holds; its colour and condition stay.
    void systemDate(Section &s) const
    {
        Section date = SectionParser(regionalDateCode(m_regional.longDate), m_regional).parse();
        date.color = s.color;
        date.condition = s.condition;
        s = std::move(date);
    }

    // [$-F400]: the section shows the time in the long time format of the
    // regional settings, whatever it holds.
    void systemTime(Section &s) const
    {
        std::vector<Token> tokens;
        const QString &p = m_regional.longTime;
        for (qsizetype i = 0; i < p.size();) {
            const QChar c = p.at(i);
            if (c == u'\'') {
                const qsizetype close = p.indexOf(u'\'', i + 1);
                const qsizetype end = close < 0 ? p.size() : close;
                addLiteral(tokens, p.mid(i + 1, end - i - 1));
                i = end + 1;
                continue;
            }
            qsizetype run = i + 1;
            while (run < p.size() && p.at(run) == c)
                ++run;
            const int n = int(std::min<qsizetype>(run - i, 2));
            switch (c.unicode()) {
            case 'H':
            case 'h': tokens.push_back({T::Hour, 0, n, {}}); break;
            case 'm': tokens.push_back({T::Month, 0, n, {}}); break; // a minute: after the hour
            case 's': tokens.push_back({T::Second, 0, n, {}}); break;
            case 't': tokens.push_back({T::AmPm, 0, 0, QStringLiteral("AM/PM")}); break;
            case ':': tokens.push_back({T::Colon, 0, 0, {}}); break;
            default: addLiteral(tokens, p.mid(i, run - i)); break;
            }
            i = run;
        }
        s.tokens = std::move(tokens);
    }

    // A literal joins the literal before it, so that texts stay whole.
    static void appendMerged(std::vector<Token> &out, Token t)
    {
        if (t.type == T::Literal && !out.empty() && out.back().type == T::Literal)
            out.back().text += t.text;
        else
            out.push_back(std::move(t));
    }

    static bool isSeconds(const Token &t) { return t.type == T::Second || (t.type == T::Elapsed && t.ch == u's'); }
    static bool isHours(const Token &t) { return t.type == T::Hour || (t.type == T::Elapsed && t.ch == u'h'); }

    // m and mm are minutes right after an hour or right before a second,
    // counting only the date and time codes between them.
    static void markMinutes(std::vector<Token> &tokens)
    {
        auto isTimeCode = [](const Token &t) {
            return t.type == T::Year || t.type == T::Month || t.type == T::Day || t.type == T::Hour ||
                   t.type == T::Second || t.type == T::Elapsed || t.type == T::AmPm;
        };
        std::vector<size_t> codes;
        for (size_t i = 0; i < tokens.size(); ++i)
            if (isTimeCode(tokens[i]))
                codes.push_back(i);
        for (size_t k = 0; k < codes.size(); ++k) {
            Token &t = tokens[codes[k]];
            if (t.type != T::Month || t.count > 2)
                continue;
            const bool afterHour = k > 0 && isHours(tokens[codes[k - 1]]);
            const bool beforeSecond = k + 1 < codes.size() && isSeconds(tokens[codes[k + 1]]);
            if (afterHour || beforeSecond)
                t.type = T::Minute;
        }
    }

    // A point right after the seconds, followed by zeros: the second's
    // fraction, one digit per zero. Reads it from tokens[i] on, leaving i at
    // its last zero, and returns whether one stands there.
    static bool secondFraction(const std::vector<Token> &tokens, size_t &i, std::vector<Token> &out, int &secondDigits)
    {
        if (tokens[i].type != T::Point || out.empty() || !isSeconds(out.back()))
            return false;
        int zeros = 0;
        while (i + 1 < tokens.size() && tokens[i + 1].type == T::Digit && tokens[i + 1].ch == u'0') {
            ++zeros;
            ++i;
        }
        if (zeros == 0)
            return false;
        out.push_back({T::SecondFraction, 0, zeros, {}});
        secondDigits = std::max(secondDigits, zeros);
        return true;
    }

    // Number characters in a date are shown as they are, the point, the
    // slash and the colon as the regional separators.
    Token dateLiteral(const Token &t) const
    {
        switch (t.type) {
        // Outside a second's fraction a point in a date is written text
        // (dd.mm.yyyy), not the decimal separator.
        case T::Point: return {T::Literal, 0, 0, QStringLiteral(".")};
        case T::Comma: return {T::Literal, 0, 0, QStringLiteral(",")};
        case T::Percent: return {T::Literal, 0, 0, QStringLiteral("%")};
        case T::Digit: return {T::Literal, 0, 0, QString(QChar(t.ch))};
        case T::Exponent: return {T::Literal, 0, 0, QStringLiteral("E") + QChar(t.ch)};
        case T::Slash: return {T::Literal, 0, 0, QString(dateSeparator(m_regional))};
        case T::Colon: return {T::Literal, 0, 0, QString(timeSeparator(m_regional))};
        default: return t;
        }
    }

    void finishDate(Section &s) const
    {
        const auto &tokens = s.tokens;
        markMinutes(s.tokens);
        std::vector<Token> out;
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i].type == T::AmPm)
                s.twelveHour = true;
            if (!secondFraction(tokens, i, out, s.secondDigits))
                appendMerged(out, dateLiteral(tokens[i]));
        }
        s.tokens = std::move(out);
    }

    static bool isDigit(const Token &t) { return t.type == T::Digit; }

    // Whether a digit placeholder stands in tokens[begin, end).
    static bool anyDigit(const std::vector<Token> &tokens, size_t begin, size_t end)
    {
        for (size_t k = begin; k < end; ++k)
            if (isDigit(tokens[k]))
                return true;
        return false;
    }

    // A section with @ shows texts; one with General and no digit
    // placeholders shows numbers in the General form.
    static void chooseTextLayout(Section &s)
    {
        if (s.hasText) {
            s.layout = Layout::Text;
            return;
        }
        bool general = false;
        for (const Token &t : s.tokens)
            general |= t.type == T::General;
        if (general && !anyDigit(s.tokens, 0, s.tokens.size()))
            s.layout = Layout::GeneralOnly;
    }

    // Characters that only numbers give a meaning to are literal in texts.
    static Token textLiteral(const Token &t)
    {
        switch (t.type) {
        case T::Digit: return {T::Literal, 0, 0, QString(QChar(t.ch))};
        case T::Point: return {T::Literal, 0, 0, QStringLiteral(".")};
        case T::Comma: return {T::Literal, 0, 0, QStringLiteral(",")};
        case T::Percent: return {T::Literal, 0, 0, QStringLiteral("%")};
        case T::Slash: return {T::Literal, 0, 0, QStringLiteral("/")};
        case T::Colon: return {T::Literal, 0, 0, QStringLiteral(":")};
        case T::Exponent: return {T::Literal, 0, 0, QStringLiteral("E") + QChar(t.ch)};
        default: return t;
        }
    }

    // The decimal point (the first, before any exponent), the exponent and
    // the percent signs.
    static void findNumberParts(Section &s)
    {
        const auto &tokens = s.tokens;
        for (size_t i = 0; i < tokens.size(); ++i) {
            const Token &t = tokens[i];
            if (t.type == T::Point && s.point == SIZE_MAX && s.exponent == SIZE_MAX)
                s.point = i;
            else if (t.type == T::Exponent && s.exponent == SIZE_MAX)
                s.exponent = i;
            else if (t.type == T::Percent)
                ++s.percents;
        }
    }

    // A denominator written as a number, like 16 in # ??/16, starting at
    // tokens[after]: its zeros were read as placeholders and its digits may
    // run on into a literal. Its tokens become one literal of the number
    // (and one of any text after it in the same literal).
    static void readFixedDenominator(Section &s, size_t after)
    {
        auto &tokens = s.tokens;
        QString number, rest;
        size_t end = after;
        for (; end < tokens.size() && rest.isEmpty(); ++end) {
            const Token &t = tokens[end];
            if (t.type == T::Digit && t.ch == u'0') {
                number += u'0';
            } else if (t.type == T::Literal) {
                qsizetype k = 0;
                while (k < t.text.size() && t.text.at(k).isDigit())
                    number += t.text.at(k++);
                rest = t.text.mid(k);
                if (!rest.isEmpty())
                    break;
            } else {
                break;
            }
        }
        s.fixedDenominator = std::max(1, number.toInt());
        std::vector<Token> replaced{Token{T::Literal, 0, 0, number}};
        if (!rest.isEmpty())
            replaced.push_back(Token{T::Literal, 0, 0, rest});
        tokens.erase(tokens.begin() + qsizetype(after),
                     tokens.begin() + qsizetype(std::min(end + (rest.isEmpty() ? 0 : 1), tokens.size())));
        tokens.insert(tokens.begin() + qsizetype(after), replaced.begin(), replaced.end());
    }

    // Whether tokens[i] is a fraction bar: a slash with a digit placeholder
    // before it and placeholders or a written number after it. A written
    // denominator is read into the section.
    static bool fractionBarAt(Section &s, size_t i)
    {
        const auto &tokens = s.tokens;
        if (tokens[i].type != T::Slash || i == 0 || !isDigit(tokens[i - 1]))
            return false;
        const size_t after = i + 1;
        if (after >= tokens.size())
            return false;
        if (isDigit(tokens[after]))
            return true;
        if (tokens[after].type != T::Literal || !tokens[after].text.front().isDigit())
            return false;
        readFixedDenominator(s, after);
        return true;
    }

    // A fraction: a bar with digits before it and digits or a number after
    // it, in a section with neither a decimal point nor an exponent.
    static void findFraction(Section &s)
    {
        if (s.exponent != SIZE_MAX || s.point != SIZE_MAX)
            return;
        for (size_t i = 0; i < s.tokens.size(); ++i) {
            if (!fractionBarAt(s, i))
                continue;
            s.slash = i;
            s.layout = Layout::Fraction;
            // The numerator: the digits right before the bar.
            size_t start = i;
            while (start > 0 && isDigit(s.tokens[start - 1]))
                --start;
            s.numeratorStart = start;
            return;
        }
    }

    // The run of commas tokens[i, run): between digits of the integer part
    // it groups; right after a digit placeholder (or the point) with no digit
    // after it, each comma scales by 1000. Either way it shows nothing; any
    // other comma is a literal.
    static void commaRun(Section &s, size_t i, size_t run, size_t integerEnd)
    {
        auto &tokens = s.tokens;
        const bool afterDigit = i > 0 && (isDigit(tokens[i - 1]) || tokens[i - 1].type == T::Point);
        const bool digitLater = anyDigit(tokens, run, integerEnd);
        const bool digitBefore = anyDigit(tokens, 0, i);
        if (i < integerEnd && digitLater && digitBefore) {
            s.grouping = true;
        } else if (afterDigit || (i > 0 && digitBefore && tokens[i - 1].type == T::Comma)) {
            const size_t limit = s.layout == Layout::Scientific ? s.exponent : tokens.size();
            if (!anyDigit(tokens, run, limit))
                s.scaleThousands += int(run - i);
            else if (i < integerEnd)
                s.grouping = true;
        } else {
            for (size_t k = i; k < run; ++k)
                tokens[k] = {T::Literal, 0, 0, QStringLiteral(",")};
            return;
        }
        for (size_t k = i; k < run; ++k)
            tokens[k] = {T::Literal, 0, 0, {}};
    }

    static void readCommas(Section &s)
    {
        const auto &tokens = s.tokens;
        const size_t integerEnd = std::min({s.point, s.exponent, s.numeratorStart, tokens.size()});
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i].type != T::Comma)
                continue;
            size_t run = i;
            while (run < tokens.size() && tokens[run].type == T::Comma)
                ++run;
            commaRun(s, i, run, integerEnd);
            i = run - 1;
        }
    }

    void finishNumber(Section &s) const
    {
        auto &tokens = s.tokens;
        chooseTextLayout(s);
        if (s.layout == Layout::Text || s.layout == Layout::GeneralOnly) {
            std::vector<Token> out;
            for (const Token &t : tokens)
                appendMerged(out, textLiteral(t));
            tokens = std::move(out);
            return;
        }
        findNumberParts(s);
        findFraction(s);
        if (s.layout == Layout::Number && s.exponent != SIZE_MAX)
            s.layout = Layout::Scientific;
        readCommas(s);
        // Literal slashes and colons outside fractions.
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i].type == T::Slash && i != s.slash)
                tokens[i] = {T::Literal, 0, 0, QStringLiteral("/")};
            else if (tokens[i].type == T::Colon)
                tokens[i] = {T::Literal, 0, 0, QStringLiteral(":")};
            else if (tokens[i].type == T::Point && i != s.point)
                tokens[i] = {T::Literal, 0, 0, QStringLiteral(".")};
        }
    }

    const QString &m_code;
    const RegionalSettings &m_regional;
    qsizetype m_at = 0;
    bool m_systemTime = false;
    bool m_systemDate = false;
};

// The codes a regional date pattern stands for: built-in formats 14 and 22
// show the date in the short date's own order, as spreadsheet programs do,
// and [$-F800] the long date. The names of days and months are the codes'
// own (ddd, dddd, mmm, mmmm); an era is not shown.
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

ParsedFormat parseFormat(const QString &given, const RegionalSettings &regional)
{
    QString code = given;
    if (code.compare(QLatin1String("mm-dd-yy"), Qt::CaseInsensitive) == 0)
        code = regionalDateCode(regional.shortDate);
    else if (code.compare(QLatin1String("m/d/yy h:mm"), Qt::CaseInsensitive) == 0)
        code = regionalDateCode(regional.shortDate) + QStringLiteral(" h:mm");

    // Split at semicolons outside quotes, escapes and brackets.
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? code.size() - 1 : close;
            current += code.mid(i, end - i + 1);
            i = end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            current += code.mid(i, 2);
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            const qsizetype end = close < 0 ? code.size() - 1 : close;
            current += code.mid(i, end - i + 1);
            i = end;
        } else if (c == u';') {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(current);

    ParsedFormat f;
    for (const QString &part : parts) {
        if (f.sections.size() == 4)
            break;
        f.sections.push_back(SectionParser(part, regional).parse());
        f.conditional |= f.sections.back().condition.has_value();
    }
    if (f.sections.size() == 1 && f.sections[0].empty)
        f.sections[0] = SectionParser(QStringLiteral("General"), regional).parse();
    return f;
}

// ---------------------------------------------------------------------------
// Decimal digits of a number, rounded to the 15 significant digits a
// spreadsheet keeps.

struct Decimal {
    QByteArray digits; // significant digits, no trailing zeros; empty: zero
    int exponent = 0;  // of the first digit
};

Decimal decimalOf(double v)
{
    Decimal d;
    if (v == 0 || !std::isfinite(v))
        return d;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(v));
    const char *e = std::strchr(buffer, 'e');
    d.exponent = std::atoi(e + 1);
    for (const char *p = buffer; p < e; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits += *p;
    while (d.digits.endsWith('0'))
        d.digits.chop(1);
    return d;
}

// The digits of v rounded half up to `decimals` places: the integer part
// ("" for zero) and exactly `decimals` fraction digits.
void fixedDigits(const Decimal &d, int decimals, QByteArray &integer, QByteArray &fraction)
{
    integer.clear();
    fraction.clear();
    if (d.digits.isEmpty()) {
        fraction = QByteArray(decimals, '0');
        return;
    }
    // All digits from 10^(exponent) down to 10^(-decimals).
    const int first = d.exponent;
    const int last = -decimals;
    QByteArray all;
    for (int p = std::max(first, 0); p >= last; --p) {
        const int index = first - p;
        all += index >= 0 && index < d.digits.size() ? d.digits[index] : '0';
    }
    // Round at the first dropped digit.
    const int dropped = first - last + 1;
    if (dropped >= 0 && dropped < d.digits.size() && d.digits[dropped] >= '5') {
        int k = int(all.size()) - 1;
        while (k >= 0 && all[k] == '9')
            all[k--] = '0';
        if (k >= 0)
            ++all[k];
        else
            all.prepend('1');
    }
    fraction = all.right(decimals);
    integer = all.left(all.size() - decimals);
    while (integer.startsWith('0'))
        integer.remove(0, 1);
}

// The digits of a whole number of any size ("" for zero): up to 15
// significant digits, then zeros, as the spreadsheet writes them.
QByteArray wholeDigits(double whole)
{
    QByteArray integer, fraction;
    fixedDigits(decimalOf(whole), 0, integer, fraction);
    return integer;
}

// A count written out: "0" for none.
QByteArray countText(double count)
{
    const QByteArray digits = wholeDigits(count);
    return digits.isEmpty() ? QByteArrayLiteral("0") : digits;
}

// The General form of a number, as the spreadsheet shows it in a wide
// column: up to 15 significant digits, plain decimal where that stays short,
// scientific otherwise.
QString generalText(double value, QChar point)
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    QString out;
    const double v = std::fabs(value);
    if (value < 0 && v != 0)
        out += u'-';
    // Whole numbers a double holds exactly are written with all their digits.
    if (v < 9007199254740992.0 && v == std::floor(v)) {
        out += QString::number(qint64(v));
        return out;
    }
    const Decimal d = decimalOf(v);
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    const int sig = int(d.digits.size());
    const int decimals = sig - d.exponent - 1;
    const bool scientific = d.exponent >= 15 || d.exponent <= -10 || (d.exponent <= -5 && decimals > 16);
    if (scientific) {
        out += QChar(d.digits[0]);
        if (sig > 1)
            out += point + QString::fromLatin1(d.digits.mid(1));
        out += u'E';
        out += d.exponent < 0 ? u'-' : u'+';
        out += QStringLiteral("%1").arg(std::abs(d.exponent), d.exponent < 0 ? 2 : 3, 10, QChar(u'0'));
        return out;
    }
    QByteArray integer, fraction;
    fixedDigits(d, std::max(decimals, 0), integer, fraction);
    while (fraction.endsWith('0'))
        fraction.chop(1);
    out += integer.isEmpty() ? QStringLiteral("0") : QString::fromLatin1(integer);
    if (!fraction.isEmpty())
        out += point + QString::fromLatin1(fraction);
    return out;
}

// ---------------------------------------------------------------------------
// Output.

class Output {
public:
    void text(const QString &t)
    {
        if (t.isEmpty())
            return;
        m_result.text += t;
        if (!m_result.segments.empty() && m_result.segments.back().kind == DisplaySegment::Kind::Text)
            m_result.segments.back().text += t;
        else
            m_result.segments.push_back({DisplaySegment::Kind::Text, t});
    }
    void text(QChar c) { text(QString(c)); }
    void space(char16_t c)
    {
        m_result.text += u' ';
        m_result.segments.push_back({DisplaySegment::Kind::Space, QString(QChar(c))});
    }
    void fill(char16_t c)
    {
        // Only the first fill of a text repeats.
        for (const DisplaySegment &s : m_result.segments)
            if (s.kind == DisplaySegment::Kind::Fill)
                return;
        m_result.segments.push_back({DisplaySegment::Kind::Fill, QString(QChar(c))});
    }
    DisplayText &result() { return m_result; }

private:
    DisplayText m_result;
};

// Emits the tokens that are neither digits nor number parts.
bool plainToken(Output &out, const Token &t, const QString &text, double general, QChar point)
{
    switch (t.type) {
    case T::Literal: out.text(t.text); return true;
    case T::Space: out.space(t.ch); return true;
    case T::Fill: out.fill(t.ch); return true;
    case T::Percent: out.text(u'%'); return true;
    case T::At: out.text(text); return true;
    case T::General: out.text(generalText(general, point)); return true;
    default: return false;
    }
}

// The digits the integer placeholders show, each placeholder's text,
// right-aligned: the first placeholder takes the digits left over.
void integerPart(const std::vector<Token> &tokens, size_t begin, size_t end, const QByteArray &digits, bool grouping,
                 const QString &separator, std::vector<QString> &shown)
{
    std::vector<size_t> places;
    for (size_t i = begin; i < end; ++i)
        if (tokens[i].type == T::Digit)
            places.push_back(i);
    int position = 0; // digits written so far, from the right
    const int count = int(digits.size());
    auto put = [&](QString &into, char16_t digit) {
        QString piece(QChar{digit});
        if (grouping && position > 0 && position % 3 == 0)
            piece += separator;
        into.prepend(piece);
        ++position;
    };
    for (size_t k = places.size(); k-- > 0;) {
        QString &into = shown[places[k]];
        const char16_t kind = tokens[places[k]].ch;
        if (position < count) {
            put(into, char16_t(digits[count - 1 - position]));
        } else if (kind == u'0') {
            put(into, u'0');
        } else if (kind == u'?') {
            into.prepend(u' ');
            ++position;
        }
        if (k == 0)
            while (position < count)
                put(into, char16_t(digits[count - 1 - position]));
    }
}

// The fraction placeholders' texts: trailing zeros vanish under #, turn
// blank under ?.
void fractionPart(const std::vector<Token> &tokens, size_t begin, size_t end, const QByteArray &digits,
                  std::vector<QString> &shown)
{
    std::vector<size_t> places;
    for (size_t i = begin; i < end; ++i)
        if (tokens[i].type == T::Digit)
            places.push_back(i);
    bool trailing = true;
    for (size_t k = places.size(); k-- > 0;) {
        const char digit = k < size_t(digits.size()) ? digits[qsizetype(k)] : '0';
        const char16_t kind = tokens[places[k]].ch;
        if (trailing && digit == '0' && kind != u'0') {
            shown[places[k]] = kind == u'?' ? QStringLiteral(" ") : QString();
            continue;
        }
        trailing = false;
        shown[places[k]] = QChar(char16_t(digit));
    }
}

int countDigits(const std::vector<Token> &tokens, size_t begin, size_t end)
{
    int n = 0;
    for (size_t i = begin; i < end && i < tokens.size(); ++i)
        n += tokens[i].type == T::Digit;
    return n;
}

class Renderer {
public:
    Renderer(const RegionalSettings &regional) : m_regional(regional) {}

    void number(Output &out, const Section &s, double v, bool minus, const QString &text) const
    {
        switch (s.layout) {
        case Layout::Scientific: scientific(out, s, v, minus); return;
        case Layout::Fraction: fraction(out, s, v, minus); return;
        default: plainNumber(out, s, v, minus, text); return;
        }
    }

    void plainNumber(Output &out, const Section &s, double v, bool minus, const QString &text) const
    {
        const auto &tokens = s.tokens;
        double scaled = v * std::pow(100.0, s.percents) / std::pow(1000.0, s.scaleThousands);
        const size_t integerEnd = std::min(s.point, tokens.size());
        const int decimals = s.point == SIZE_MAX ? 0 : countDigits(tokens, s.point + 1, tokens.size());
        QByteArray integer, fraction;
        fixedDigits(decimalOf(scaled), decimals, integer, fraction);
        std::vector<QString> shown(tokens.size());
        integerPart(tokens, 0, integerEnd, integer, s.grouping, m_regional.thousandsSeparator, shown);
        if (s.point != SIZE_MAX)
            fractionPart(tokens, s.point + 1, tokens.size(), fraction, shown);
        if (minus)
            out.text(u'-');
        const bool hasDigits = countDigits(tokens, 0, tokens.size()) > 0;
        // Without integer places the integer digits still show, before the point.
        const bool integerPlaces = countDigits(tokens, 0, integerEnd) > 0;
        for (size_t i = 0; i < tokens.size(); ++i) {
            const Token &t = tokens[i];
            if (t.type == T::Digit)
                out.text(shown[i]);
            else if (t.type == T::Point)
                out.text((integerPlaces ? QString() : QString::fromLatin1(integer)) + m_regional.decimalSeparator);
            else if (t.type == T::General && hasDigits)
                continue;
            else
                plainToken(out, t, text, v, m_regional.decimalSeparator);
        }
    }

    void scientific(Output &out, const Section &s, double v, bool minus) const
    {
        const auto &tokens = s.tokens;
        const size_t mantissaEnd = s.exponent;
        const size_t integerEnd = std::min(s.point, mantissaEnd);
        const int integerPlaces = countDigits(tokens, 0, integerEnd);
        const int decimals = s.point == SIZE_MAX ? 0 : countDigits(tokens, s.point + 1, mantissaEnd);
        const int exponentPlaces = std::max(1, countDigits(tokens, mantissaEnd + 1, tokens.size()));
        double scaled = v * std::pow(100.0, s.percents);
        Decimal d = decimalOf(scaled);
        int exponent = 0;
        QByteArray integer, fraction;
        if (!d.digits.isEmpty()) {
            // With more than one integer place the exponent is a multiple of
            // their count (engineering notation for ##0.0E+0).
            const int step = std::max(1, integerPlaces);
            auto exponentFor = [&](int e) { return int(std::floor(double(e) / step)) * step; };
            exponent = exponentFor(d.exponent);
            Decimal m = d;
            m.exponent = d.exponent - exponent;
            fixedDigits(m, decimals, integer, fraction);
            // Rounding up can reach the next power of ten.
            if (integer.size() > std::max(1, step)) {
                exponent = exponentFor(d.exponent + 1);
                m.exponent = d.exponent - exponent;
                fixedDigits(m, decimals, integer, fraction);
            }
        } else {
            fraction = QByteArray(decimals, '0');
        }
        std::vector<QString> shown(tokens.size());
        integerPart(tokens, 0, integerEnd, integer, s.grouping, m_regional.thousandsSeparator, shown);
        if (s.point != SIZE_MAX)
            fractionPart(tokens, s.point + 1, mantissaEnd, fraction, shown);
        if (minus)
            out.text(u'-');
        for (size_t i = 0; i < tokens.size(); ++i) {
            const Token &t = tokens[i];
            if (i == s.exponent) {
                QString e = QStringLiteral("E");
                if (exponent < 0)
                    e += u'-';
                else if (t.ch == u'+')
                    e += u'+';
                e += QStringLiteral("%1").arg(std::abs(exponent), exponentPlaces, 10, QChar(u'0'));
                out.text(e);
                continue;
            }
            if (i > s.exponent && t.type == T::Digit)
                continue; // the exponent's places, written with it
            if (t.type == T::Digit)
                out.text(shown[i]);
            else if (t.type == T::Point)
                out.text(m_regional.decimalSeparator);
            else
                plainToken(out, t, {}, v, m_regional.decimalSeparator);
        }
    }

    // The numbers a fraction shows: the whole part (0 without integer
    // places) and the fraction of what is left. They are whole counts kept
    // as doubles: a number past the 64-bit range still shows its 15
    // significant digits and zeros.
    struct FractionParts {
        double whole = 0;
        double numerator = 0;
        double denominator = 1;
    };

    // The end of the denominator's tokens: the placeholders right after the
    // bar, or the one literal of a written denominator.
    static size_t denominatorEndOf(const Section &s)
    {
        size_t end = s.slash + 1;
        if (s.fixedDenominator)
            return end + 1;
        while (end < s.tokens.size() && s.tokens[end].type == T::Digit)
            ++end;
        return end;
    }

    // The closest fraction the denominator's places allow, or the nearest
    // count of a written denominator. A fraction that rounds to one whole
    // carries into the integer part.
    static FractionParts fractionParts(const Section &s, double v, bool hasInteger, size_t denominatorEnd)
    {
        const int denominatorPlaces = s.fixedDenominator ? 0 : countDigits(s.tokens, s.slash + 1, denominatorEnd);
        const double scaled = v * std::pow(100.0, s.percents);
        FractionParts f;
        f.whole = hasInteger ? std::floor(scaled) : 0;
        const double part = scaled - f.whole;
        if (s.fixedDenominator) {
            f.denominator = double(s.fixedDenominator);
            f.numerator = std::round(part * f.denominator);
        } else {
            const long long maxDen = std::max(1LL, std::llround(std::pow(10.0, std::min(denominatorPlaces, 7))) - 1);
            if (part < 1e18 / double(maxDen)) {
                long long numerator = 0, denominator = 1;
                bestFraction(part, maxDen, numerator, denominator);
                f.numerator = double(numerator);
                f.denominator = double(denominator);
            } else {
                // So large that a double holds no fraction of it: over 1.
                f.numerator = std::round(part);
            }
        }
        if (hasInteger && f.numerator == f.denominator) {
            f.whole += 1;
            f.numerator = 0;
        }
        return f;
    }

    // The width a fraction's token keeps when the fraction is zero and shows
    // as blanks: a denominator written as a number takes none.
    static qsizetype blankWidth(const Section &s, size_t i, const QString &shown)
    {
        if (s.fixedDenominator && i == s.slash + 1)
            return 0;
        return i == s.slash ? 1 : shown.size();
    }

    void fraction(Output &out, const Section &s, double v, bool minus) const
    {
        const auto &tokens = s.tokens;
        const size_t integerEnd = s.numeratorStart;
        const bool hasInteger = countDigits(tokens, 0, integerEnd) > 0;
        const size_t denominatorEnd = denominatorEndOf(s);
        const FractionParts f = fractionParts(s, v, hasInteger, denominatorEnd);
        const bool noFraction = hasInteger && f.numerator == 0;
        QByteArray integer = wholeDigits(f.whole);
        if (noFraction && integer.isEmpty())
            integer = "0"; // a value that is zero altogether shows one 0
        std::vector<QString> shown(tokens.size());
        integerPart(tokens, 0, integerEnd, integer, s.grouping, m_regional.thousandsSeparator, shown);
        integerPart(tokens, integerEnd, s.slash, countText(f.numerator), false, {}, shown);
        if (!s.fixedDenominator)
            denominatorPart(tokens, s.slash + 1, denominatorEnd, countText(f.denominator), shown);
        else
            shown[s.slash + 1] = tokens[s.slash + 1].text;
        if (minus)
            out.text(u'-');
        for (size_t i = 0; i < tokens.size(); ++i) {
            const Token &t = tokens[i];
            if (noFraction && i >= integerEnd && i < denominatorEnd)
                out.text(QString(blankWidth(s, i, shown[i]), u' ')); // the fraction's room stays blank
            else if (t.type == T::Digit || (s.fixedDenominator && i == s.slash + 1))
                out.text(shown[i]);
            else if (i == s.slash)
                out.text(u'/');
            else
                plainToken(out, t, {}, v, m_regional.decimalSeparator);
        }
    }

    // The denominator is left-aligned: ? places it does not need turn blank.
    static void denominatorPart(const std::vector<Token> &tokens, size_t begin, size_t end, const QByteArray &digits,
                                std::vector<QString> &shown)
    {
        std::vector<size_t> places;
        for (size_t i = begin; i < end; ++i)
            if (tokens[i].type == T::Digit)
                places.push_back(i);
        for (size_t k = 0; k < places.size(); ++k) {
            const char16_t kind = tokens[places[k]].ch;
            if (k < size_t(digits.size()))
                shown[places[k]] = QChar(char16_t(digits[qsizetype(k)]));
            else
                shown[places[k]] = kind == u'?' ? QStringLiteral(" ") : kind == u'0' ? QStringLiteral("0") : QString();
            if (k + 1 == places.size() && size_t(digits.size()) > places.size())
                shown[places[k]] += QString::fromLatin1(digits.mid(qsizetype(places.size())));
        }
    }

    // The fraction closest to x (0 <= x < 1 when there is an integer part)
    // with a denominator of at most maxDen, by continued fractions.
    static void bestFraction(double x, long long maxDen, long long &num, long long &den)
    {
        long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
        double r = x;
        long long bestP = std::llround(x), bestQ = 1;
        double bestError = std::fabs(x - double(bestP));
        for (int iteration = 0; iteration < 64; ++iteration) {
            const double a = std::floor(r);
            if (a > 1e15)
                break;
            const long long ai = (long long)a;
            // The next convergent's denominator ai * q1 + q0 is past the
            // limit (asked before the products are made, which could
            // overflow): the best semiconvergent within it.
            if (q1 > 0 && ai > (maxDen - q0) / q1) {
                const long long k = (maxDen - q0) / q1;
                const long long ps = k * p1 + p0, qs = k * q1 + q0;
                if (qs > 0 && std::fabs(x - double(ps) / double(qs)) < bestError) {
                    bestP = ps;
                    bestQ = qs;
                }
                break;
            }
            const long long p2 = ai * p1 + p0, q2 = ai * q1 + q0;
            p0 = p1;
            q0 = q1;
            p1 = p2;
            q1 = q2;
            const double error = std::fabs(x - double(p1) / double(q1));
            if (error < bestError) {
                bestError = error;
                bestP = p1;
                bestQ = q1;
            }
            const double rest = r - a;
            if (rest < 1e-12)
                break;
            r = 1 / rest;
        }
        num = bestP;
        den = bestQ;
    }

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

// The section of a format with conditions: sections with conditions are
// tried in order; the first without one takes what is left.
const Section *conditionalSection(const std::vector<const Section *> &numeric, double v, bool &minus)
{
    for (size_t i = 0; i < numeric.size() && i < 3; ++i) {
        const Section *section = numeric[i];
        if (section->condition) {
            if (section->condition->holds(v))
                return section;
            continue;
        }
        // Without a condition of its own, the first two sections hold the
        // positive and negative numbers by default.
        if (i == 0 && !(v >= 0))
            continue;
        if (i == 1 && numeric.size() > 2 && !(v < 0))
            continue;
        minus = v < 0 && i != 1;
        return section;
    }
    return nullptr;
}

// The section a number is shown in, and whether it writes a minus sign of
// its own.
const Section *sectionFor(const ParsedFormat &f, double v, bool &minus)
{
    std::vector<const Section *> numeric;
    for (const Section &section : f.sections)
        if (section.layout != Layout::Text)
            numeric.push_back(&section);
    minus = false;
    if (numeric.empty())
        return nullptr;
    if (f.conditional)
        return conditionalSection(numeric, v, minus);
    if (v > 0 || numeric.size() == 1 || (v == 0 && numeric.size() < 3)) {
        minus = v < 0;
        return numeric[0];
    }
    if (v < 0)
        return numeric[1];
    return numeric[2];
}

} // namespace

Argb paletteColor(int n)
{
    return n >= 1 && n <= 56 ? 0xFF000000 | kPalette[size_t(n - 1)] : 0xFF000000;
}

DisplayFormatter::DisplayFormatter(const RegionalSettings &regional) : m_regional(regional)
{}

DisplayFormatter::~DisplayFormatter() = default;

const ParsedFormat &DisplayFormatter::parsed(const QString &code) const
{
    auto it = m_cache.constFind(code);
    if (it == m_cache.constEnd())
        it = m_cache.insert(code, std::make_shared<const ParsedFormat>(parseFormat(code, m_regional)));
    return **it;
}

DisplayText DisplayFormatter::format(const DisplayValue &value, const QString &code, bool date1904) const
{
    Output out;
    switch (value.kind) {
    case DisplayValue::Kind::Empty: return {};
    case DisplayValue::Kind::Logical:
        out.text(value.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        return out.result();
    case DisplayValue::Kind::Error: out.text(value.text); return out.result();
    case DisplayValue::Kind::Text: {
        const ParsedFormat &f = parsed(code);
        const Section *section = nullptr;
        if (f.sections.size() == 4)
            section = &f.sections[3];
        else
            for (const Section &s : f.sections)
                if (s.layout == Layout::Text) {
                    section = &s;
                    break;
                }
        if (!section) {
            out.text(value.text);
            return out.result();
        }
        out.result().color = section->color;
        for (const Token &t : section->tokens)
            plainToken(out, t, value.text, 0, m_regional.decimalSeparator);
        return out.result();
    }
    case DisplayValue::Kind::Number: break;
    }
    const ParsedFormat &f = parsed(code);
    const double v = value.number;
    out.result().numeric = true;
    bool minus = false;
    // A value that is no finite number has no section: General shows it as
    // an error.
    const Section *section = std::isfinite(v) ? sectionFor(f, v, minus) : nullptr;
    if (!section) {
        // A text-only format, a number no condition takes, or no finite
        // number: General.
        out.text(generalText(v, m_regional.decimalSeparator));
        return out.result();
    }
    out.result().color = section->color;
    const Renderer render(m_regional);
    switch (section->layout) {
    case Layout::Date:
        if (!render.date(out, *section, v, date1904)) {
            DisplayText overflow;
            overflow.numeric = true;
            overflow.overflow = true;
            overflow.color = section->color;
            return overflow;
        }
        break;
    case Layout::GeneralOnly:
        if (minus)
            out.text(u'-');
        for (const Token &t : section->tokens)
            plainToken(out, t, {}, std::fabs(v), m_regional.decimalSeparator);
        break;
    default: render.number(out, *section, std::fabs(v), minus, {}); break;
    }
    return out.result();
}

DisplayText DisplayFormatter::format(const Workbook &book, const std::optional<Cell> &cell) const
{
    if (!cell)
        return {};
    const QString &code = book.format(*cell);
    switch (valueKind(*cell)) {
    case CellKind::Text: return format(DisplayValue::ofText(book.text(*cell)), code, book.date1904);
    case CellKind::Number: return format(DisplayValue::ofNumber(cell->number), code, book.date1904);
    case CellKind::Logical: return format(DisplayValue::ofLogical(cell->number != 0), code, book.date1904);
    case CellKind::Error: return format(DisplayValue::ofError(book.text(*cell)), code, book.date1904);
    default: return {};
    }
}

} // namespace wifv
