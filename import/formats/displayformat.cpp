/*
 * Turns a value and its number-format code into the text a cell shows. format() picks the route by
 * kind: logicals and errors ignore the code, texts go through textValue() and numbers through
 * numberValue(). Both of these work on a ParsedFormat that parsed() builds once per distinct code
 * and keeps in m_cache. numberValue() hands the magnitude and a separate sign flag to the date,
 * fraction or number renderer chosen by the section's layout.
 */
#include "displayformat.h"

#include "displayoutput.h"
#include "formatsection.h"
#include "numberdigits.h"

#include <cmath>

namespace wifv {

using namespace display;

namespace {

// A text in the fourth section, or else the first with @; as it is without one.
DisplayText textValue(const ParsedFormat &f, const QString &text, const RegionalSettings &regional)
{
    Output out;
    const Section *section = nullptr;
    // With four sections the fourth takes every text, even without @; otherwise it is the first
    // section whose layout is Text.
    if (f.sections.size() == 4)
        section = &f.sections[3];
    else
        for (const Section &s : f.sections)
            if (s.layout == Layout::Text) {
                section = &s;
                break;
            }
    // No such section: the text shows unchanged, without a section colour.
    if (!section) {
        out.text(text);
        return out.result();
    }
    out.result().color = section->color;
    for (const Token &t : section->tokens)
        plainToken(out, t, text, 0, regional.decimalSeparator);
    return out.result();
}

// A number in the section that takes it.
DisplayText numberValue(const ParsedFormat &f, double v, bool date1904, const RegionalSettings &regional)
{
    Output out;
    out.result().numeric = true;
    bool minus = false;
    // A value that is no finite number has no section: General shows it as
    // an error.
    const Section *section = std::isfinite(v) ? sectionFor(f, v, minus) : nullptr;
    if (!section) {
        // A text-only format, a number no condition takes, or no finite
        // number: General.
        out.text(generalText(v, regional.decimalSeparator));
        return out.result();
    }
    out.result().color = section->color;
    switch (section->layout) {
    case Layout::Date:
        if (!renderDate(out, *section, v, date1904, regional)) {
            // Out of the calendar: a fresh result with no text, so anything written into out is
            // dropped while the colour and the numeric flag are kept.
            DisplayText overflow;
            overflow.numeric = true;
            overflow.overflow = true;
            overflow.color = section->color;
            return overflow;
        }
        break;
    case Layout::GeneralOnly:
        // General sections write their own sign, since their tokens get fabs(v).
        if (minus)
            out.text(u'-');
        for (const Token &t : section->tokens)
            plainToken(out, t, {}, std::fabs(v), regional.decimalSeparator);
        break;
    case Layout::Fraction: renderFraction(out, *section, std::fabs(v), minus, regional); break;
    default: renderNumber(out, *section, std::fabs(v), minus, regional); break;
    }
    return out.result();
}

} // namespace

DisplayFormatter::DisplayFormatter(const RegionalSettings &regional) : m_regional(regional)
{}

DisplayFormatter::~DisplayFormatter() = default;

const ParsedFormat &DisplayFormatter::parsed(const QString &code) const
{
    // m_cache is mutable so const callers can fill it; the shared_ptr keeps each ParsedFormat at
    // one heap address, so the returned reference survives later inserts.
    auto it = m_cache.constFind(code);
    if (it == m_cache.constEnd())
        it = m_cache.insert(code, std::make_shared<const ParsedFormat>(parseFormat(code, m_regional)));
    return **it;
}

DisplayText DisplayFormatter::format(const DisplayValue &value, const QString &code, bool date1904) const
{
    Output out;
    switch (value.kind) {
    // Empty gives a default DisplayText: null text, no segments, not numeric.
    case DisplayValue::Kind::Empty: return {};
    // Logicals and errors never parse the code.
    case DisplayValue::Kind::Logical:
        out.text(value.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        return out.result();
    case DisplayValue::Kind::Error: out.text(value.text); return out.result();
    case DisplayValue::Kind::Text: return textValue(parsed(code), value.text, m_regional);
    case DisplayValue::Kind::Number: break;
    }
    return numberValue(parsed(code), value.number, date1904, m_regional);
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
