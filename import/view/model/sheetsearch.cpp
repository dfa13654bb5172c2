#include "sheetsearch.h"

#include "formatlexer.h"
#include "numberdigits.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

namespace wifv {

namespace {

// The last key a sheet can hold, plus one.
constexpr std::uint64_t kPastTheEnd = std::uint64_t(kSheetRows) << 16;

// Every character a number in the General format can show besides the
// decimal separator: digits, signs, the exponent, and the error a value
// that is no finite number shows. Any format falls back to General for a
// number none of its sections takes.
const QString &generalCharacters()
{
    static const QString characters = QStringLiteral("0123456789-+E#NUM!");
    return characters;
}

// The characters of the calendar's names and the patterns of the regional
// dates and times, which a date format can show.
QString calendarCharacters(const RegionalSettings &r)
{
    QString all = r.monthNames.join(QString()) + r.abbreviatedMonthNames.join(QString()) + r.dayNames.join(QString()) +
                  r.abbreviatedDayNames.join(QString());
    return all + r.amDesignator + r.pmDesignator + r.longDate + r.longTime + r.shortDate;
}

// Every character a number shown in the format `code` can hold, more
// rather than fewer; none: any character. Only the tokens that write
// something add theirs: digits and signs, separators, literal texts, the
// currency of a locale, the regional names a date code writes.
std::optional<QString> numberCharacters(const QString &code, const RegionalSettings &r)
{
    using K = FormatTokenKind;
    QString out = generalCharacters() + r.decimalSeparator + u' ' + u'.' + u',' + r.thousandsSeparator;
    bool calendar = false;
    for (const FormatToken &t : lexNumberFormat(code)) {
        switch (t.kind) {
        case K::Literal:
        case K::Quoted:
        case K::Escaped: out += t.text; break;
        case K::Percent: out += u'%'; break;
        case K::Slash: out += u'/'; break;
        case K::Colon: out += u':'; break;
        case K::Exponent: out += QStringLiteral("eE"); break;
        case K::Month:
        case K::Day: calendar = calendar || t.count >= 3; break; // the names
        case K::AmPm:                                            // the designators, or A and P as written
            out += t.text;
            calendar = true;
            break;
        case K::Era: return std::nullopt; // written as the platform's era
        case K::Locale:
            out += localeSymbol(t);
            calendar = calendar || !localeCode(t).isEmpty();
            break;
        default: break;
        }
    }
    if (calendar)
        out += calendarCharacters(r);
    return out;
}

bool holdsDigit(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Whether a token of a number's section writes no digit of its own and
// leaves the number as it is.
bool writesNoDigit(const FormatToken &t)
{
    using K = FormatTokenKind;
    switch (t.kind) {
    case K::Literal:
    case K::Quoted:
    case K::Escaped: return !holdsDigit(t.text);
    case K::Fill: return t.ch < u'0' || t.ch > u'9';
    case K::Locale: return !holdsDigit(localeSymbol(t));
    case K::Space:
    case K::Color: return true;
    default: return false;
    }
}

// The decimal places of one section of a number format whose digits are
// those of the number alone: '0' places before the point (which pad the
// integer with zeros), any places after it. None when the section can show
// digits of other origin (literal digits, exponents, fractions, dates,
// percent or thousands scaling, conditions, other numeral forms).
std::optional<std::pair<int, int>> plainPlaces(const std::vector<FormatToken> &tokens, size_t begin, size_t end)
{
    using K = FormatTokenKind;
    if (begin == end) // an empty section: left to the formatter
        return std::nullopt;
    int zeros = 0, places = 0;
    bool point = false;
    for (size_t i = begin; i < end; ++i) {
        const FormatToken &t = tokens[i];
        if (t.kind == K::Digit) {
            places += point ? 1 : 0;
            zeros += !point && t.ch == u'0' ? 1 : 0;
        } else if (t.kind == K::Point) {
            if (point)
                return std::nullopt;
            point = true;
        } else if (t.kind == K::Comma) {
            // Grouping between placeholders; anywhere else it scales.
            if (point || i == begin || i + 1 >= end || tokens[i - 1].kind != K::Digit || tokens[i + 1].kind != K::Digit)
                return std::nullopt;
        } else if (!writesNoDigit(t)) {
            return std::nullopt;
        }
    }
    if (zeros > 255 || places > 255)
        return std::nullopt;
    return std::pair(zeros, places);
}

// The digits General writes of a whole number a double holds exactly, as
// generalText writes them, into `out`; false for any other number.
bool wholeDigits(double v, std::string &out)
{
    const double magnitude = std::fabs(v);
    if (!(magnitude < 9007199254740992.0) || magnitude != std::floor(magnitude))
        return false;
    char buffer[24];
    const char *end = std::to_chars(buffer, buffer + sizeof buffer, std::int64_t(magnitude)).ptr;
    out.assign(buffer, size_t(end - buffer));
    return true;
}

// The digits a plain decimal format writes of |v| with `places` places, the
// integer padded with zeros to `zeros` digits, into `out`, when v lies so
// close to a number of `places` decimals (as amounts and counts do) that
// no rounding can move them: read off the scaled whole number, as
// fixedDigits would give them. False otherwise, `out` then unset.
bool closeDigits(double v, int zeros, int places, std::string &out)
{
    constexpr std::array<double, 10> kTens{1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (places >= int(kTens.size()))
        return false;
    const double scaled = std::fabs(v) * kTens[size_t(places)];
    if (!(scaled < 1e12))
        return false;
    const double whole = std::nearbyint(scaled);
    if (std::fabs(scaled - whole) > 0.01)
        return false;
    char buffer[24];
    const char *end = std::to_chars(buffer, buffer + sizeof buffer, std::int64_t(whole)).ptr;
    const std::string_view written(buffer, size_t(end - buffer));
    const size_t integerLength = written.size() > size_t(places) ? written.size() - size_t(places) : 0;
    std::string_view integer = written.substr(0, integerLength);
    if (integer == "0") // a zero integer part has no digits
        integer = {};
    out.assign(size_t(std::max(0, zeros - int(integer.size()))), '0');
    out += integer;
    out.append(size_t(places) - (written.size() - integerLength), '0');
    out += written.substr(integerLength);
    return true;
}

} // namespace

SheetSearch::SheetSearch(const Workbook &book, const DisplayFormatter &formatter, SearchQuery query)
    : m_book(book),
      m_formatter(formatter),
      m_query(std::move(query)),
      m_case(m_query.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive),
      m_numberMayMatch(book.styles.size(), -1),
      m_digitShapes(book.styles.size()),
      m_strings(book.strings.size(), 0)
{
    const QString general = QStringLiteral("General");
    m_plainText.reserve(book.styles.size());
    for (size_t style = 0; style < book.styles.size(); ++style) {
        Cell cell;
        cell.style = std::uint16_t(style);
        const QString &code = book.format(cell);
        m_plainText.push_back(code == general || code == u"@");
    }
    const RegionalSettings &r = formatter.regional();
    if (!holdsDigit(r.thousandsSeparator) && !holdsDigit(QString(r.decimalSeparator)))
        for (const QChar c : std::as_const(m_query.text))
            if (c >= u'0' && c <= u'9')
                m_digits += char(c.unicode());
    m_true = formatter.format(DisplayValue::ofLogical(true), general).text;
    m_false = formatter.format(DisplayValue::ofLogical(false), general).text;
}

std::vector<int> SheetSearch::sheetOrder(int start) const
{
    std::vector<int> order{start};
    const int count = int(m_book.sheets.size());
    for (int step = 1; step < count; ++step) {
        const int sheet = (start + step) % count;
        if (m_book.sheets[size_t(sheet)].layout.state == SheetState::Visible)
            order.push_back(sheet);
    }
    return order;
}

std::optional<SheetPlace> SheetSearch::find(const SheetPlace &start, Direction direction) const
{
    if (m_query.text.isEmpty() || start.sheet < 0 || size_t(start.sheet) >= m_book.sheets.size())
        return std::nullopt;
    const Key at = keyOf(start.row, start.column);
    const bool forward = direction == Direction::Forward;
    // The starting sheet after (before) the starting cell.
    if (auto found =
            forward ? findIn(start.sheet, at + 1, kPastTheEnd, direction) : findIn(start.sheet, 0, at, direction))
        return found;
    // The other sheets whole, in order or in reverse.
    std::vector<int> order = sheetOrder(start.sheet);
    if (!forward)
        std::reverse(order.begin() + 1, order.end());
    for (size_t i = 1; i < order.size(); ++i)
        if (auto found = findIn(order[i], 0, kPastTheEnd, direction))
            return found;
    // Round to the starting sheet's other end, the starting cell last.
    return forward ? findIn(start.sheet, 0, at + 1, direction) : findIn(start.sheet, at, kPastTheEnd, direction);
}

std::optional<SheetPlace> SheetSearch::findIn(int sheet, Key from, Key to, Direction direction) const
{
    const Sheet &cells = m_book.sheets[size_t(sheet)];
    if (from >= to || cells.cellCount() == 0)
        return std::nullopt;
    std::optional<SheetPlace> found;
    if (direction == Direction::Forward) {
        // The cells come in order: the first match ends the looking; the
        // cells after it are passed over.
        cells.forEachCell([&](std::uint32_t row, std::uint32_t column, const Cell &cell) {
            if (found)
                return;
            const Key key = keyOf(row, column);
            if (key >= from && key < to && matches(cell))
                found = SheetPlace{sheet, row, column};
        });
        return found;
    }
    // Backwards: the cells of the range are gathered, then looked at from
    // the last one, so only those after the match are tested.
    struct Stored {
        std::uint32_t row, column;
        Cell cell;
    };
    std::vector<Stored> range;
    cells.forEachCell([&](std::uint32_t row, std::uint32_t column, const Cell &cell) {
        const Key key = keyOf(row, column);
        if (key >= from && key < to)
            range.push_back({row, column, cell});
    });
    for (auto it = range.rbegin(); it != range.rend(); ++it)
        if (matches(it->cell))
            return SheetPlace{sheet, it->row, it->column};
    return std::nullopt;
}

bool SheetSearch::matches(const Cell &cell) const
{
    switch (valueKind(cell)) {
    case CellKind::Text:
        if (m_plainText[cell.style])
            return storedTextMatches(cell.text);
        return textMatches(m_formatter.format(m_book, cell).text);
    case CellKind::Error: return storedTextMatches(cell.text); // shown whatever the format
    case CellKind::Logical: return textMatches(cell.number != 0 ? m_true : m_false);
    case CellKind::Number: return numberMatches(cell);
    default: return false;
    }
}

bool SheetSearch::numberMatches(const Cell &cell) const
{
    std::int8_t &possible = m_numberMayMatch[cell.style];
    if (possible < 0)
        possible = mayShow(m_book.format(cell)) ? 1 : 0;
    if (possible == 0)
        return false;
    // Sheets repeat their dates and amounts: a value in a format is
    // formatted once (up to a bound on what is kept).
    const std::pair<std::uint16_t, double> key(cell.style, cell.number);
    if (const auto known = m_numbers.constFind(key); known != m_numbers.constEnd())
        return *known;
    const bool match = digitsMayShow(cell) && textMatches(m_formatter.format(m_book, cell).text);
    if (m_numbers.size() < kKeptNumbers)
        m_numbers.insert(key, match);
    return match;
}

bool SheetSearch::digitsMayShow(const Cell &cell) const
{
    using Kind = DigitShape::Kind;
    if (m_digits.empty() || !std::isfinite(cell.number))
        return true;
    DigitShape &shape = m_digitShapes[cell.style];
    if (shape.kind == Kind::Unknown)
        shape = digitShapeOf(m_book.format(cell));
    if (shape.kind == Kind::Any)
        return true;
    std::string &digits = m_scratch;
    const auto holds = [&] { return digits.find(m_digits) != std::string::npos; };
    if (shape.kind == Kind::General) {
        if (!wholeDigits(cell.number, digits)) {
            digits.clear();
            for (const QChar c : display::generalText(cell.number, u'.'))
                if (c >= u'0' && c <= u'9')
                    digits += char(c.unicode());
        }
        return holds();
    }
    std::optional<display::Decimal> decimal; // worked out only when needed
    QByteArray integer, fraction;
    for (size_t i = 0; i < shape.count; ++i) {
        const auto [zeros, places] = shape.sections[i];
        if (!closeDigits(cell.number, zeros, places, digits)) {
            if (!decimal)
                decimal = display::decimalOf(std::fabs(cell.number));
            display::fixedDigits(*decimal, places, integer, fraction);
            digits.assign(size_t(std::max<qsizetype>(0, qsizetype(zeros) - integer.size())), '0');
            digits.append(integer.constData(), size_t(integer.size()));
            digits.append(fraction.constData(), size_t(fraction.size()));
        }
        if (holds())
            return true;
    }
    return false;
}

SheetSearch::DigitShape SheetSearch::digitShapeOf(const QString &code)
{
    using Kind = DigitShape::Kind;
    const std::vector<FormatToken> tokens = lexNumberFormat(code);
    DigitShape shape;
    if (tokens.size() == 1 && tokens[0].kind == FormatTokenKind::General) {
        shape.kind = Kind::General;
        return shape;
    }
    // A number takes one of the first three sections; the fourth is for texts.
    size_t begin = 0;
    for (size_t end = 0; end <= tokens.size() && shape.count < shape.sections.size(); ++end) {
        if (end < tokens.size() && tokens[end].kind != FormatTokenKind::Section)
            continue;
        const std::optional<std::pair<int, int>> places = plainPlaces(tokens, begin, end);
        if (!places)
            return DigitShape{Kind::Any};
        shape.sections[shape.count++] = {std::uint8_t(places->first), std::uint8_t(places->second)};
        begin = end + 1;
    }
    shape.kind = Kind::Fixed;
    return shape;
}

bool SheetSearch::mayShow(const QString &code) const
{
    const std::optional<QString> characters = numberCharacters(code, m_formatter.regional());
    if (!characters)
        return true;
    for (const QChar c : std::as_const(m_query.text)) {
        if (c.isSurrogate()) // folded as a pair: not judged by halves
            return true;
        if (!characters->contains(c, m_case))
            return false;
    }
    return true;
}

bool SheetSearch::storedTextMatches(std::uint32_t string) const
{
    std::uint8_t &known = m_strings[string];
    if (known == 0)
        known = textMatches(m_book.strings.text(string)) ? 2 : 1;
    return known == 2;
}

bool SheetSearch::textMatches(const QString &shown) const
{
    if (m_query.wholeCell)
        return shown.compare(m_query.text, m_case) == 0;
    return shown.contains(m_query.text, m_case);
}

} // namespace wifv
