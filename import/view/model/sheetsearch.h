#pragma once

#include "displayformat.h"
#include "workbook.h"

#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wifv {

// A cell of the workbook: its sheet, 0-based row and column.
struct SheetPlace {
    int sheet = 0;
    std::uint32_t row = 0;
    std::uint32_t column = 0;

    bool operator==(const SheetPlace &) const = default;
};

// What the operator looks for: a text in the cells' shown texts.
struct SearchQuery {
    QString text;
    // Letters compare as typed; otherwise case-insensitively, folded as
    // QString::compare folds them.
    bool matchCase = false;
    // The shown text must be the searched text whole, not merely hold it.
    bool wholeCell = false;
};

// Finds cells by the text they show, what the operator sees: the text the
// display formatter gives each cell in its number format. The search goes
// as spreadsheet programs go by rows: from the cell after the starting one,
// row by row to the sheet's end, then through the other sheets in order,
// round to the starting sheet's first cell and on to the starting cell
// itself; backwards the other way. Hidden sheets, which have no tab, are
// passed over (the starting sheet is searched whatever its state).
//
// Only the cells stored are looked at, never every position, and a text
// cell's shown text is its text unless its format says otherwise: a sheet
// of a million rows is searched in a fraction of a second.
class SheetSearch {
public:
    enum class Direction { Forward, Backward };

    SheetSearch(const Workbook &book, const DisplayFormatter &formatter, SearchQuery query);

    // The first matching cell from `start` on in `direction`, `start`
    // itself coming last; none when no cell matches (or the text is empty).
    std::optional<SheetPlace> find(const SheetPlace &start, Direction direction) const;
    // Whether a cell's shown text matches.
    bool matches(const Cell &cell) const;
    // The sheets in the order the search visits them from `start`: the
    // starting sheet first, then the visible ones after it, wrapping round.
    std::vector<int> sheetOrder(int start) const;

private:
    // Cells of a sheet by position: row, then column.
    using Key = std::uint64_t;
    static Key keyOf(std::uint32_t row, std::uint32_t column) { return Key(row) << 16 | column; }
    // The first (Forward) or last (Backward) matching cell of `sheet` with
    // a key in [from, to).
    std::optional<SheetPlace> findIn(int sheet, Key from, Key to, Direction direction) const;
    bool textMatches(const QString &shown) const;
    // A text the cell shows as it is stored: the result for its string is
    // worked out once.
    bool storedTextMatches(std::uint32_t string) const;
    bool numberMatches(const Cell &cell) const;
    // Whether the digits a number shows can hold the searched digits, told
    // from its decimal digits without formatting it: true when they can, or
    // when its format is not one whose digits are known so.
    bool digitsMayShow(const Cell &cell) const;
    struct DigitShape;
    static DigitShape digitShapeOf(const QString &code);
    // Whether a number in the format `code` can show the searched text.
    bool mayShow(const QString &code) const;

    const Workbook &m_book;
    const DisplayFormatter &m_formatter;
    SearchQuery m_query;
    Qt::CaseSensitivity m_case;
    // Per cell format: its number format shows a text as it is stored.
    std::vector<bool> m_plainText;
    // Per cell format: whether a number it shows can hold the searched
    // text, by the characters its format can write (-1: not yet known).
    // A number whose format cannot is not formatted at all.
    mutable std::vector<std::int8_t> m_numberMayMatch;
    // Per cell format: the digits a number shows in it, as far as they are
    // known without formatting: any (not known), the General digits, or for
    // each section of plain decimal placeholders, the integer padded with
    // zeros to its '0' places, then its fraction places.
    struct DigitShape {
        enum class Kind : std::uint8_t { Unknown, Any, General, Fixed };
        Kind kind = Kind::Unknown;
        std::uint8_t count = 0;                                          // Fixed: sections
        std::array<std::pair<std::uint8_t, std::uint8_t>, 3> sections{}; // zeros, places
    };
    mutable std::vector<DigitShape> m_digitShapes;
    // The searched text's ASCII digits in order; empty when it has none, or
    // when the regional separators hold digits themselves.
    std::string m_digits;
    mutable std::string m_scratch; // a number's digits, reused
    // Numbers formatted so far, by cell format and value: whether they match.
    static constexpr qsizetype kKeptNumbers = 1 << 16;
    mutable QHash<std::pair<std::uint16_t, double>, bool> m_numbers;
    // Per string of the workbook: 0 not yet known, 1 no match, 2 match.
    mutable std::vector<std::uint8_t> m_strings;
    QString m_true, m_false;
};

} // namespace wifv
