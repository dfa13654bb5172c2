#pragma once

// The parsed form of a number-format code, private to the display
// formatter: the sections with their tokens, read from the lexer's tokens.

#include "cellstyle.h"
#include "regional.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace wifv {

namespace display {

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
    Era,            // g, gg, ggg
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
    bool holds(double v) const;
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

// A literal joins the literal before it, so that texts stay whole; an empty
// one adds nothing.
void addLiteral(std::vector<Token> &tokens, const QString &text);
void appendMerged(std::vector<Token> &out, Token t);

// The last steps of a date or time section: minutes, the second's fraction,
// separators as the regional settings write them.
void finishDate(Section &s, const RegionalSettings &regional);
// The last steps of a number or text section: its layout, the decimal point,
// the exponent, the fraction and what the commas do.
void finishNumber(Section &s);

} // namespace display

struct ParsedFormat {
    std::vector<display::Section> sections;
    bool conditional = false; // some section has a condition of its own
};

namespace display {

// The sections of a code (four at most), in the given regional settings.
ParsedFormat parseFormat(const QString &code, const RegionalSettings &regional);

// The section a number is shown in, and whether it writes a minus sign of
// its own; none when no section takes it.
const Section *sectionFor(const ParsedFormat &f, double v, bool &minus);

// The colour of a [colour] bracket's name: the eight named colours and
// ColorN.
std::optional<Argb> namedColor(const QString &name);

// The condition of a [condition] bracket's inside, like ">=100"; none when
// it does not read as one.
std::optional<Condition> parseCondition(const QString &inside);

} // namespace display

} // namespace wifv
