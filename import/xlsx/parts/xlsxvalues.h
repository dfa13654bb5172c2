#pragma once

#include <QString>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// The values a workbook writes as text: numbers, indexes, cell references,
// ISO dates and the _xHHHH_ escapes. The ones met for every cell are defined
// here, so the sheet reader's per-cell code can inline them.
namespace wifv::xlsx {

// Decodes, in place, the _xHHHH_ escapes that workbooks use for characters
// XML cannot carry (UTF-16 code units: a pair makes one character, and a
// unit left alone becomes U+FFFD, as it has no UTF-8 form). _x005F_ stands
// for the underscore itself, so _x005F_x0041_ is the literal "_x0041_".
void unescapeEscapes(std::string &s);
inline void unescape(std::string &s)
{
    if (s.find("_x") != std::string::npos)
        unescapeEscapes(s);
}

// A number as a cell's value writes it: decimal or exponent form, one
// leading sign, white space around it ignored. None for anything else
// ("nan", "inf" and a second sign included).
inline std::optional<double> parseNumber(std::string_view text)
{
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    // from_chars takes a '-' and the words nan and inf(inity) itself: after
    // one sign only a digit or a point may come.
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    const size_t first = !plus && !text.empty() && text.front() == '-' ? 1 : 0;
    if (text.size() <= first || !((text[first] >= '0' && text[first] <= '9') || text[first] == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A whole number such as an index or row number; a number with a zero
// fraction ("3.0") counts too. None for anything else or beyond 2^32 - 1.
inline std::optional<std::uint32_t> parseIndex(std::string_view text)
{
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty())
        return value;
    const auto v = parseNumber(text);
    if (!v || *v < 0 || *v > 4294967295.0 || *v != std::floor(*v))
        return std::nullopt;
    return std::uint32_t(*v);
}

// An on/off attribute's value: on for "1" or "true", off for anything else
// and for a missing attribute (a null pointer).
inline bool isTrue(const char *v)
{
    return v && (std::string_view(v) == "1" || std::string_view(v) == "true");
}

// "A1" to 0-based row and column, within A1:XFD1048576.
inline bool parseReference(const char *ref, std::uint32_t &row, std::uint32_t &column)
{
    std::uint64_t c = 0, r = 0;
    const char *p = ref;
    while (*p >= 'A' && *p <= 'Z') {
        c = c * 26 + std::uint64_t(*p - 'A' + 1);
        if (c > 16384)
            return false;
        ++p;
    }
    const char *digits = p;
    while (*p >= '0' && *p <= '9') {
        r = r * 10 + std::uint64_t(*p - '0');
        if (r > 1048576)
            return false;
        ++p;
    }
    if (c == 0 || p == digits || r == 0 || *p)
        return false;
    row = std::uint32_t(r - 1);
    column = std::uint32_t(c - 1);
    return true;
}

// An ISO 8601 date, date-time or time as the serial number it stands for,
// counted from 1900 or, with `date1904`, from 1904.
std::optional<double> isoToSerial(const QString &text, bool date1904);

} // namespace wifv::xlsx
