#pragma once

#include "cellstyle.h"
#include "palette.h" // paletteColor, the [ColorN] colours
#include "regional.h"
#include "workbook.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace wifv {

// A value as a cell holds it, to be shown in a number format.
struct DisplayValue {
    enum class Kind : std::uint8_t { Empty, Number, Text, Logical, Error };
    Kind kind = Kind::Empty;
    double number = 0; // numbers; logicals as 0 or 1
    QString text;      // texts and errors

    static DisplayValue ofNumber(double v) { return {Kind::Number, v, {}}; }
    static DisplayValue ofText(const QString &t) { return {Kind::Text, 0, t}; }
    static DisplayValue ofLogical(bool v) { return {Kind::Logical, v ? 1.0 : 0.0, {}}; }
    static DisplayValue ofError(const QString &t) { return {Kind::Error, 0, t}; }
};

// One piece of a shown text, in order. A Space stands for the width of its
// character (the code's _x) and shows as blank; a Fill repeats its
// character (the code's *x) as often as the cell's width leaves room for.
struct DisplaySegment {
    enum class Kind : std::uint8_t { Text, Space, Fill };
    Kind kind = Kind::Text;
    QString text; // Space and Fill: the one character

    bool operator==(const DisplaySegment &) const = default;
};

// What a cell shows for its value and number format.
struct DisplayText {
    // The text as one line: a blank for each Space, nothing for a Fill.
    QString text;
    std::vector<DisplaySegment> segments;
    std::optional<Argb> color; // the section's colour; none: the cell's font colour
    // A number or a date: shown as # signs when it does not fit its column.
    bool numeric = false;
    // A date or time out of the calendar's range (negative, past the year
    // 9999): no text, the cell shows # signs whatever its width.
    bool overflow = false;
};

struct ParsedFormat;

// Shows values by ECMA-376 number-format codes as a spreadsheet program
// does, in given regional settings (separators, month and day names, AM and
// PM). Each distinct code is parsed once and kept: a workbook has few codes
// and many cells.
class DisplayFormatter {
public:
    explicit DisplayFormatter(const RegionalSettings &regional = {});
    ~DisplayFormatter();
    DisplayFormatter(const DisplayFormatter &) = delete;
    DisplayFormatter &operator=(const DisplayFormatter &) = delete;

    const RegionalSettings &regional() const { return m_regional; }
    // How many distinct codes have been parsed and kept.
    size_t cachedFormats() const { return size_t(m_cache.size()); }

    // The value in the number format `code`; date1904: the workbook counts
    // days from 1 January 1904.
    DisplayText format(const DisplayValue &value, const QString &code, bool date1904 = false) const;
    // A cell of a workbook in its number format (none: nothing shown); a
    // formula shows its cached result.
    DisplayText format(const Workbook &book, const std::optional<Cell> &cell) const;

private:
    const ParsedFormat &parsed(const QString &code) const;

    RegionalSettings m_regional;
    mutable QHash<QString, std::shared_ptr<const ParsedFormat>> m_cache;
};

} // namespace wifv
