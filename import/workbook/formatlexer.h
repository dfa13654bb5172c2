#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace wifv {

// The pieces of a number-format code, as both the workbook's classification
// of a code and the display formatter read it.
enum class FormatTokenKind : std::uint8_t {
    Literal,   // a character that means nothing of its own (text: it)
    Quoted,    // "text" (text: between the quotes; an open quote runs to the end)
    Escaped,   // \x (text: x; empty at the end of the code)
    Space,     // _x, the width of x (ch: x; 0 at the end of the code)
    Fill,      // *x, x repeated (ch: x; 0 at the end of the code)
    Digit,     // 0 # ? (ch)
    Point,     // .
    Comma,     // ,
    Percent,   // %
    Slash,     // /
    Colon,     // :
    At,        // @, the text
    Exponent,  // E+ E- in either case (ch: the sign)
    General,   // General in any case
    Year,      // a run of y or e (ch: y or e, lower case; count: its length)
    Month,     // a run of m, months or minutes (count); see resolveMinutes
    Minute,    // m or mm that resolveMinutes found to be minutes
    Day,       // a run of d (count)
    Hour,      // a run of h (count)
    Second,    // a run of s (count)
    Era,       // a run of g (count)
    AmPm,      // AM/PM or A/P in any case (text: as written)
    Elapsed,   // [h] [mm] [sss] (ch: h, m or s; count: the letters)
    Color,     // [Red], [Color12] (text: as written; count: N of ColorN, 0 for a name)
    Condition, // [<100], [>=5] (text: inside the brackets)
    Locale,    // [$symbol-locale] (text: inside the brackets, after the $)
    Bracket,   // any other [...] (text: inside the brackets)
    Section,   // ; between sections
};

struct FormatToken {
    FormatTokenKind kind = FormatTokenKind::Literal;
    char16_t ch = 0;
    int count = 0;
    QString text;

    bool operator==(const FormatToken &) const = default;
};

// The tokens of a whole code, its sections parted by Section tokens.
// Every run of m comes out as Month: resolveMinutes decides per section.
std::vector<FormatToken> lexNumberFormat(const QString &code);

// m and mm are minutes right after an hour (h or [h]) or right before a
// second (s or [s]), counting only the date and time codes between them
// (literals do not count); months otherwise. mmm and longer stay months.
// tokens: one section.
void resolveMinutes(std::vector<FormatToken> &tokens);

// Whether a token is a date or time code: year, month, minute, day, hour,
// second, era, AM/PM or elapsed time.
bool isDateTimeToken(FormatTokenKind kind);

// The parts of a Locale token's text: the symbol before the first dash
// (after the $) and the locale after it, upper case ("" without a dash).
QString localeSymbol(const FormatToken &token);
QString localeCode(const FormatToken &token);

} // namespace wifv
