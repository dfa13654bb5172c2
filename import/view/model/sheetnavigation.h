#pragma once

#include "sheetgeometry.h"
#include "workbook.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace wifv {

// A position on a sheet, 0-based.
struct CellPlace {
    std::uint32_t row = 0, column = 0;
    bool operator==(const CellPlace &) const = default;
};

// The way a key moves: towards the sheet's first or last row or column.
enum class Heading : std::uint8_t { Up, Down, Left, Right };

// The heading of an arrow key (a Qt::Key); none for any other key.
std::optional<Heading> arrowHeading(int key);

bool sameRange(const CellRange &a, const CellRange &b);
// The rectangle round every range; none for none.
std::optional<CellRange> boundsOf(const std::vector<CellRange> &ranges);

// Where the keys of a spreadsheet take the current cell on one sheet, from
// its cells and its layout in pixels: hidden rows and columns (0 pixels)
// are never landed on, a merged area is one cell, landed on at its first
// cell. A position is filled when a cell holding a value is stored there (a
// cell stored only for its format is not); a position in a merged area is
// filled when the area's first cell is. The cells are read in their row
// order, a few rows at a time: a walk down a million rows costs what the
// cells stored in them cost, never a look at every position of the sheet.
class SheetNavigation {
public:
    SheetNavigation(const Sheet &sheet, const SheetGeometry &geometry) : m_sheet(sheet), m_geometry(geometry) {}

    bool filled(CellPlace at) const;
    // The merged area holding a position, or the position alone.
    CellRange areaAt(CellPlace at) const;
    // The first cell of the merged area holding a position, or the position.
    CellPlace anchor(CellPlace at) const;
    // The smallest range holding `range` and every merged area it touches.
    CellRange covering(CellRange range) const;
    // The range from `anchor` to `current`, either corner first, grown over
    // the merged areas it touches.
    CellRange span(CellPlace anchor, CellPlace current) const;

    // The corner a selection grows from with Shift, the current cell being
    // its other end: `kept` (where the last move without Shift left the
    // current cell) while the selection is still the one span from there
    // to `current`; else the selected range's corner facing `current`
    // when that is a corner of it; else `current`.
    CellPlace selectionAnchor(const std::vector<CellRange> &selected, CellPlace kept, CellPlace current) const;

    // An arrow: the next shown row or column, out of a merged area past its
    // far side; at the sheet's edge the place stays.
    CellPlace step(CellPlace from, Heading heading) const;
    // `count` arrows at once, stopping at the sheet's edge.
    CellPlace steps(CellPlace from, Heading heading, std::uint32_t count) const;
    // Ctrl with an arrow: from a filled cell whose neighbour that way is
    // filled too, the last filled cell of that run; otherwise the next
    // filled cell that way; with none, the sheet's last shown row or column
    // that way.
    CellPlace jump(CellPlace from, Heading heading) const;
    // Home: the row's first shown column.
    CellPlace rowStart(CellPlace from) const;
    // The sheet's first shown cell, A1 unless hidden.
    CellPlace origin() const;
    // Ctrl+Home: the first shown cell below and right of the frozen panes.
    CellPlace home() const;
    // Ctrl+End: the last row and the last column that hold a stored cell
    // (formatted empty cells included) or a merged area, as one place; A1
    // on a sheet with none.
    CellPlace lastUsed() const;
    // Ctrl+A: the data block round a position: the smallest range holding
    // it with no filled position touching it from outside, diagonally
    // included (grown until its border is empty).
    CellRange block(CellPlace at) const;
    // Whether selected ranges hold `from` and more than it (or its merged
    // area): Enter and Tab then move within them.
    bool movesWithin(const std::vector<CellRange> &ranges, CellPlace from) const;
    // Enter and Tab within selected ranges: the next position of the range
    // holding `from`, down the column then on to the next column's top for
    // Down (Enter), along the row then on to the next row's start for Right
    // (Tab), backwards for Up and Left; past a range's end on to the next
    // range, past the last back to the first. Hidden rows and columns and
    // the hidden part of merged areas are passed over. When the ranges do
    // not move within (movesWithin), an arrow step.
    CellPlace cycle(const std::vector<CellRange> &ranges, CellPlace from, Heading heading) const;

private:
    // The first shown cell at or below and right of a position.
    CellPlace firstShownFrom(std::uint32_t row, std::uint32_t column) const;

    const Sheet &m_sheet;
    const SheetGeometry &m_geometry;
};

} // namespace wifv
