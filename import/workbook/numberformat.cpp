#include "numberformat.h"

#include <QHash>

#include <optional>
#include <vector>

namespace wifv {

namespace {

enum class Code { Year, Month, Day, Era, Hour, Minute, Second, AmPm, MonthOrMinute };

bool startsWithNoCase(const QString &s, qsizetype at, QLatin1String word)
{
    return s.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Reads the first section of a number-format code into the date and time
// codes it holds, in order.
class CodeScanner {
public:
    explicit CodeScanner(const QString &code) : m_code(code), m_size(code.size()) {}

    std::vector<Code> scan()
    {
        while (m_at < m_size && m_code.at(m_at) != u';') // only the first section decides
            step();
        return std::move(m_codes);
    }

private:
    // Reads the token at m_at and moves past it.
    void step()
    {
        const QChar c = m_code.at(m_at);
        if (c == u'"')
            m_at = closing(u'"');
        else if (c == u'\\' || c == u'_' || c == u'*')
            m_at += 2; // an escaped, padding or fill character
        else if (c == u'[')
            bracket();
        else if (!word())
            letters(c.toLower().unicode());
    }

    // Past the next `close` after m_at, or the end.
    qsizetype closing(char16_t close) const
    {
        const qsizetype at = m_code.indexOf(close, m_at + 1);
        return at < 0 ? m_size : at + 1;
    }

    // [h], [mm], [ss]: elapsed time; other brackets (colours, conditions,
    // locales) hold no codes.
    void bracket()
    {
        const qsizetype close = m_code.indexOf(u']', m_at + 1);
        const QString inside = m_code.mid(m_at + 1, (close < 0 ? m_size : close) - m_at - 1).toLower();
        if (!inside.isEmpty() && inside.count(inside.front()) == inside.size()) {
            if (inside.front() == u'h')
                m_codes.push_back(Code::Hour);
            else if (inside.front() == u'm')
                m_codes.push_back(Code::Minute);
            else if (inside.front() == u's')
                m_codes.push_back(Code::Second);
        }
        m_at = close < 0 ? m_size : close + 1;
    }

    // General, AM/PM, A/P and an exponent's E+ or E-: whether one stands here.
    bool word()
    {
        if (startsWithNoCase(m_code, m_at, QLatin1String("general"))) {
            m_at += 7;
        } else if (startsWithNoCase(m_code, m_at, QLatin1String("am/pm"))) {
            m_codes.push_back(Code::AmPm);
            m_at += 5;
        } else if (startsWithNoCase(m_code, m_at, QLatin1String("a/p"))) {
            m_codes.push_back(Code::AmPm);
            m_at += 3;
        } else if (m_code.at(m_at).toLower() == u'e' && m_at + 1 < m_size &&
                   (m_code.at(m_at + 1) == u'+' || m_code.at(m_at + 1) == u'-')) {
            m_at += 2; // scientific exponent
        } else {
            return false;
        }
        return true;
    }

    // A run of one date or time letter, or any other character (digits,
    // separators, literals), which holds no code.
    void letters(char16_t lower)
    {
        const auto code = letterCode(lower);
        if (!code) {
            ++m_at;
            return;
        }
        qsizetype run = m_at + 1;
        while (run < m_size && m_code.at(run).toLower().unicode() == lower)
            ++run;
        // mmm and longer are month names: never minutes.
        m_codes.push_back(*code == Code::MonthOrMinute && run - m_at >= 3 ? Code::Month : *code);
        m_at = run;
    }

    static std::optional<Code> letterCode(char16_t lower)
    {
        switch (lower) {
        case u'y': return Code::Year;
        case u'd': return Code::Day;
        case u'g':
        case u'e': return Code::Era;
        case u'h': return Code::Hour;
        case u's': return Code::Second;
        case u'm': return Code::MonthOrMinute;
        default: return std::nullopt;
        }
    }

    const QString &m_code;
    const qsizetype m_size;
    qsizetype m_at = 0;
    std::vector<Code> m_codes;
};

// m and mm are minutes right after an hour code or right before a seconds
// code (literals between codes do not count), months otherwise.
void resolveMonthsAndMinutes(std::vector<Code> &codes)
{
    for (size_t k = 0; k < codes.size(); ++k) {
        if (codes[k] != Code::MonthOrMinute)
            continue;
        const bool afterHour = k > 0 && codes[k - 1] == Code::Hour;
        const bool beforeSecond = k + 1 < codes.size() && codes[k + 1] == Code::Second;
        codes[k] = afterHour || beforeSecond ? Code::Minute : Code::Month;
    }
}

bool isDateCode(Code c)
{
    return c == Code::Year || c == Code::Month || c == Code::Day || c == Code::Era;
}

} // namespace

FormatClass classifyNumberFormat(const QString &code)
{
    std::vector<Code> codes = CodeScanner(code).scan();
    resolveMonthsAndMinutes(codes);
    if (codes.empty())
        return FormatClass::Other;
    for (Code c : codes)
        if (isDateCode(c))
            return FormatClass::DateTime;
    return FormatClass::TimeOnly;
}

QString builtinNumberFormat(int id)
{
    // As spreadsheet programs show them: 37 to 40 leave room for the
    // bracket of negatives, 47 has the colon between minutes and seconds.
    static const QHash<int, QString> codes = {
        {0, "General"},
        {1, "0"},
        {2, "0.00"},
        {3, "#,##0"},
        {4, "#,##0.00"},
        {5, "\"$\"#,##0_);(\"$\"#,##0)"},
        {6, "\"$\"#,##0_);[Red](\"$\"#,##0)"},
        {7, "\"$\"#,##0.00_);(\"$\"#,##0.00)"},
        {8, "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)"},
        {9, "0%"},
        {10, "0.00%"},
        {11, "0.00E+00"},
        {12, "# ?/?"},
        {13, "# ?\?/??"},
        {14, "mm-dd-yy"},
        {15, "d-mmm-yy"},
        {16, "d-mmm"},
        {17, "mmm-yy"},
        {18, "h:mm AM/PM"},
        {19, "h:mm:ss AM/PM"},
        {20, "h:mm"},
        {21, "h:mm:ss"},
        {22, "m/d/yy h:mm"},
        {37, "#,##0_);(#,##0)"},
        {38, "#,##0_);[Red](#,##0)"},
        {39, "#,##0.00_);(#,##0.00)"},
        {40, "#,##0.00_);[Red](#,##0.00)"},
        {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
        {42, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
        {43, "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"},
        {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
        {45, "mm:ss"},
        {46, "[h]:mm:ss"},
        {47, "mm:ss.0"},
        {48, "##0.0E+0"},
        {49, "@"},
    };
    return codes.value(id, QStringLiteral("General"));
}

} // namespace wifv
