#include "sheetnavigation.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace wifv {

namespace {

using Sizes = std::vector<SheetGeometry::Size>;

bool holds(const std::optional<Cell> &cell)
{
    return cell && cell->kind != CellKind::Empty;
}

// The first shown index at `index` or past it going `direction` (+1 or -1),
// within [low, high]; hidden spans are passed over whole.
std::optional<std::uint32_t> shownWithin(const Sizes &sizes, std::int64_t index, int direction, std::uint32_t low,
                                         std::uint32_t high)
{
    while (index >= std::int64_t(low) && index <= std::int64_t(high)) {
        const auto it = std::upper_bound(sizes.begin(), sizes.end(), std::uint32_t(index),
                                         [](std::uint32_t at, const SheetGeometry::Size &s) { return at < s.first; });
        if (it == sizes.begin() || std::prev(it)->last < index || std::prev(it)->pixels != 0)
            return std::uint32_t(index);
        const SheetGeometry::Size &hidden = *std::prev(it);
        index = direction > 0 ? std::int64_t(hidden.last) + 1 : std::int64_t(hidden.first) - 1;
    }
    return std::nullopt;
}

// The rows of a sheet a few at a time, for reading cells up or down a
// column: a chunk of rows is found with one search and walked in order, so
// a million rows cost what their cells cost. Past the last stored row every
// row is empty.
class RowSource {
public:
    explicit RowSource(const Sheet &sheet) : m_sheet(sheet), m_empty(sheet.row(sheet.rowCount())) {}

    Sheet::Row at(std::uint32_t row)
    {
        if (row >= m_sheet.rowCount())
            return m_empty;
        if (row < m_first || row - m_first >= m_rows.size())
            load(row);
        return m_rows[row - m_first];
    }

private:
    static constexpr std::uint32_t kChunk = 1024;

    void load(std::uint32_t row)
    {
        // Going up, the chunk ends at the row; otherwise it starts there.
        const bool upwards = !m_rows.empty() && row < m_first;
        m_first = upwards ? row - std::min(row, kChunk - 1) : row;
        const std::uint32_t end = std::min(m_first + kChunk, m_sheet.rowCount());
        m_rows.clear();
        Sheet::RowCursor cursor = m_sheet.rows(m_first);
        for (std::uint32_t r = m_first; r < end; ++r)
            m_rows.push_back(cursor.at(r));
    }

    const Sheet &m_sheet;
    Sheet::Row m_empty;
    std::vector<Sheet::Row> m_rows;
    std::uint32_t m_first = 0;
};

// A walk along one row or column: `vertical` walks the rows of column
// `fixed`, otherwise the columns of row `fixed`; `direction` is +1 or -1.
struct Track {
    bool vertical = true;
    int direction = 1;
    std::uint32_t fixed = 0;

    static Track of(Heading heading, CellPlace from)
    {
        const bool vertical = heading == Heading::Up || heading == Heading::Down;
        const int direction = heading == Heading::Down || heading == Heading::Right ? 1 : -1;
        return {vertical, direction, vertical ? from.column : from.row};
    }
    CellPlace place(std::uint32_t index) const { return vertical ? CellPlace{index, fixed} : CellPlace{fixed, index}; }
    std::uint32_t index(CellPlace at) const { return vertical ? at.row : at.column; }
    std::uint32_t end() const { return vertical ? kSheetRows - 1 : kSheetColumns - 1; }
    // The side of a merged area the walk leaves it by.
    std::uint32_t farSide(const CellRange &area) const
    {
        if (vertical)
            return direction > 0 ? area.lastRow : area.firstRow;
        return direction > 0 ? area.lastColumn : area.firstColumn;
    }
};

// Reads which positions are filled and where walks along the sheet go.
class Reader {
public:
    Reader(const Sheet &sheet, const SheetGeometry &geometry)
        : m_sheet(sheet), m_geometry(geometry), m_rows(sheet), m_merged(!geometry.merges().empty())
    {
        // Past these nothing is filled: past the stored cells and the
        // merged areas, which are filled by their first cells.
        m_lastRow = sheet.rowCount();
        m_lastColumn = sheet.columnCount();
        for (const CellRange &area : geometry.merges()) {
            m_lastRow = std::max(m_lastRow, area.lastRow + 1);
            m_lastColumn = std::max(m_lastColumn, area.lastColumn + 1);
        }
        const auto hidden = [](const SheetGeometry::Size &size) { return size.pixels == 0; };
        m_rowsHidden = std::any_of(geometry.rowSizes().begin(), geometry.rowSizes().end(), hidden);
        m_columnsHidden = std::any_of(geometry.columnSizes().begin(), geometry.columnSizes().end(), hidden);
    }

    bool filled(CellPlace at)
    {
        if (at.row >= m_lastRow || at.column >= m_lastColumn)
            return false;
        if (m_merged)
            if (const auto area = m_geometry.mergeAt(at.row, at.column))
                return holds(m_sheet.cell(area->firstRow, area->firstColumn));
        return holds(m_rows.at(at.row).cell(at.column));
    }
    // Whether anything along the track past `index` can be filled.
    bool mayFollow(const Track &track, std::uint32_t index) const
    {
        return track.direction < 0 || index < (track.vertical ? m_lastRow : m_lastColumn);
    }
    const Sizes &sizes(const Track &track) const
    {
        return track.vertical ? m_geometry.rowSizes() : m_geometry.columnSizes();
    }
    // The next shown index along the track, out of a merged area past its
    // far side; none at the sheet's edge.
    std::optional<std::uint32_t> next(const Track &track, std::uint32_t index) const
    {
        if (m_merged) {
            const CellPlace at = track.place(index);
            if (const auto area = m_geometry.mergeAt(at.row, at.column))
                index = track.farSide(*area);
        }
        const std::int64_t next = std::int64_t(index) + track.direction;
        // Along an axis with nothing hidden, the next index is shown.
        if (!(track.vertical ? m_rowsHidden : m_columnsHidden))
            return next >= 0 && next <= track.end() ? std::optional<std::uint32_t>(std::uint32_t(next)) : std::nullopt;
        return shownWithin(sizes(track), next, track.direction, 0, track.end());
    }
    // The last shown index the track can reach.
    std::optional<std::uint32_t> edge(const Track &track) const
    {
        const std::int64_t from = track.direction > 0 ? track.end() : 0;
        return shownWithin(sizes(track), from, -track.direction, 0, track.end());
    }

private:
    const Sheet &m_sheet;
    const SheetGeometry &m_geometry;
    RowSource m_rows;
    bool m_merged;
    std::uint32_t m_lastRow = 0, m_lastColumn = 0; // one past
    bool m_rowsHidden = false, m_columnsHidden = false;
};

// The smallest range round a start with no filled position on its border,
// grown a side at a time. Each line along a side remembers the part of it
// found empty, so a side that only grows longer is read only where it grew.
class BlockGrower {
public:
    BlockGrower(const Sheet &sheet, const SheetGeometry &geometry, CellRange start)
        : m_reader(sheet, geometry), m_range(start)
    {}

    CellRange grow()
    {
        for (bool grown = true; grown;) {
            grown = false;
            while (growSide(m_below))
                grown = true;
            while (growSide(m_above))
                grown = true;
            while (growSide(m_right))
                grown = true;
            while (growSide(m_left))
                grown = true;
        }
        return m_range;
    }

private:
    // A side of the range, and the part of the line along it found empty:
    // [from, to) on line `line`.
    struct Side {
        Heading heading;
        std::uint32_t line = UINT32_MAX;
        std::uint32_t from = 0, to = 0;
    };

    bool growSide(Side &side)
    {
        const bool rows = side.heading == Heading::Up || side.heading == Heading::Down;
        const bool after = side.heading == Heading::Down || side.heading == Heading::Right;
        const std::uint32_t first = rows ? m_range.firstRow : m_range.firstColumn;
        const std::uint32_t last = rows ? m_range.lastRow : m_range.lastColumn;
        const std::uint32_t end = rows ? kSheetRows - 1 : kSheetColumns - 1;
        if (after ? last == end : first == 0)
            return false;
        const std::uint32_t line = after ? last + 1 : first - 1;
        // Along the side, one past each end: the corners touch diagonally.
        const std::uint32_t low = rows ? m_range.firstColumn : m_range.firstRow;
        const std::uint32_t high = rows ? m_range.lastColumn : m_range.lastRow;
        const std::uint32_t alongEnd = rows ? kSheetColumns - 1 : kSheetRows - 1;
        if (!lineHas(side, rows, line, low == 0 ? 0 : low - 1, std::min(high + 1, alongEnd)))
            return false;
        std::uint32_t &moved =
            rows ? (after ? m_range.lastRow : m_range.firstRow) : (after ? m_range.lastColumn : m_range.firstColumn);
        moved = line;
        return true;
    }

    // Whether line `line` (a row when `rows`) holds a filled position in
    // [from, to], reading only what the side has not found empty yet.
    bool lineHas(Side &side, bool rows, std::uint32_t line, std::uint32_t from, std::uint32_t to)
    {
        if (side.line != line)
            side = {side.heading, line, from, from};
        if (from < side.from && anyFilled(rows, line, from, side.from - 1))
            return true;
        side.from = std::min(side.from, from);
        if (to + 1 > side.to && anyFilled(rows, line, std::max(side.to, from), to))
            return true;
        side.to = std::max(side.to, to + 1);
        return false;
    }

    bool anyFilled(bool rows, std::uint32_t line, std::uint32_t from, std::uint32_t to)
    {
        // The position found last is tried first: down a block, it is
        // filled again on the next row.
        const std::uint32_t hint = rows ? m_hintColumn : m_hintRow;
        if (hint >= from && hint <= to && m_reader.filled(rows ? CellPlace{line, hint} : CellPlace{hint, line}))
            return true;
        for (std::uint32_t at = from; at <= to; ++at) {
            const CellPlace place = rows ? CellPlace{line, at} : CellPlace{at, line};
            if (m_reader.filled(place)) {
                (rows ? m_hintColumn : m_hintRow) = at;
                return true;
            }
            if (!m_reader.mayFollow(Track{!rows, 1, line}, at))
                break;
        }
        return false;
    }

    Reader m_reader;
    CellRange m_range;
    Side m_below{Heading::Down}, m_above{Heading::Up}, m_right{Heading::Right}, m_left{Heading::Left};
    std::uint32_t m_hintRow = UINT32_MAX, m_hintColumn = UINT32_MAX;
};

// The order Enter and Tab take through a range: down each column, then on
// to the next (by column), or along each row, then on to the next;
// `direction` -1 walks it backwards. Only shown rows and columns are
// visited, and a merged area is left past its far side.
class RangeOrder {
public:
    RangeOrder(const SheetGeometry &geometry, Heading heading)
        : m_geometry(geometry),
          m_byColumn(heading == Heading::Up || heading == Heading::Down),
          m_direction(heading == Heading::Down || heading == Heading::Right ? 1 : -1)
    {}

    bool forward() const { return m_direction > 0; }

    std::optional<CellPlace> first(const CellRange &range) const
    {
        const auto major = shownWithin(majorSizes(), forward() ? low(range, true) : high(range, true), m_direction,
                                       low(range, true), high(range, true));
        const auto minor = minorStart(range);
        if (!major || !minor)
            return std::nullopt;
        return place(*major, *minor);
    }

    std::optional<CellPlace> next(const CellRange &range, CellPlace at) const
    {
        std::uint32_t minor = m_byColumn ? at.row : at.column;
        if (const auto area = m_geometry.mergeAt(at.row, at.column)) {
            const CellRange &a = *area;
            minor = m_byColumn ? (forward() ? a.lastRow : a.firstRow) : (forward() ? a.lastColumn : a.firstColumn);
        }
        if (const auto along = shownWithin(minorSizes(), std::int64_t(minor) + m_direction, m_direction,
                                           low(range, false), high(range, false)))
            return place(m_byColumn ? at.column : at.row, *along);
        const std::uint32_t major = m_byColumn ? at.column : at.row;
        const auto nextMajor = shownWithin(majorSizes(), std::int64_t(major) + m_direction, m_direction,
                                           low(range, true), high(range, true));
        const auto start = minorStart(range);
        if (!nextMajor || !start)
            return std::nullopt;
        return place(*nextMajor, *start);
    }

private:
    const Sizes &majorSizes() const { return m_byColumn ? m_geometry.columnSizes() : m_geometry.rowSizes(); }
    const Sizes &minorSizes() const { return m_byColumn ? m_geometry.rowSizes() : m_geometry.columnSizes(); }
    // The range's first and last index on the major or the minor axis.
    std::uint32_t low(const CellRange &range, bool major) const
    {
        return major == m_byColumn ? range.firstColumn : range.firstRow;
    }
    std::uint32_t high(const CellRange &range, bool major) const
    {
        return major == m_byColumn ? range.lastColumn : range.lastRow;
    }
    std::optional<std::uint32_t> minorStart(const CellRange &range) const
    {
        return shownWithin(minorSizes(), forward() ? low(range, false) : high(range, false), m_direction,
                           low(range, false), high(range, false));
    }
    CellPlace place(std::uint32_t major, std::uint32_t minor) const
    {
        return m_byColumn ? CellPlace{minor, major} : CellPlace{major, minor};
    }

    const SheetGeometry &m_geometry;
    bool m_byColumn;
    int m_direction;
};

} // namespace

std::optional<Heading> arrowHeading(int key)
{
    switch (key) {
    case Qt::Key_Up: return Heading::Up;
    case Qt::Key_Down: return Heading::Down;
    case Qt::Key_Left: return Heading::Left;
    case Qt::Key_Right: return Heading::Right;
    default: return std::nullopt;
    }
}

bool sameRange(const CellRange &a, const CellRange &b)
{
    return a.firstRow == b.firstRow && a.firstColumn == b.firstColumn && a.lastRow == b.lastRow &&
           a.lastColumn == b.lastColumn;
}

std::optional<CellRange> boundsOf(const std::vector<CellRange> &ranges)
{
    std::optional<CellRange> round;
    for (const CellRange &range : ranges) {
        if (!round)
            round = range;
        round->firstRow = std::min(round->firstRow, range.firstRow);
        round->firstColumn = std::min(round->firstColumn, range.firstColumn);
        round->lastRow = std::max(round->lastRow, range.lastRow);
        round->lastColumn = std::max(round->lastColumn, range.lastColumn);
    }
    return round;
}

bool SheetNavigation::filled(CellPlace at) const
{
    return Reader(m_sheet, m_geometry).filled(at);
}

CellRange SheetNavigation::areaAt(CellPlace at) const
{
    if (const auto area = m_geometry.mergeAt(at.row, at.column))
        return *area;
    return {at.row, at.column, at.row, at.column};
}

CellPlace SheetNavigation::anchor(CellPlace at) const
{
    const CellRange area = areaAt(at);
    return {area.firstRow, area.firstColumn};
}

CellRange SheetNavigation::covering(CellRange range) const
{
    for (bool grown = true; grown;) {
        grown = false;
        for (const CellRange &area : m_geometry.merges()) {
            const bool touches = area.firstRow <= range.lastRow && area.lastRow >= range.firstRow &&
                                 area.firstColumn <= range.lastColumn && area.lastColumn >= range.firstColumn;
            if (!touches)
                continue;
            const CellRange before = range;
            range.firstRow = std::min(range.firstRow, area.firstRow);
            range.firstColumn = std::min(range.firstColumn, area.firstColumn);
            range.lastRow = std::max(range.lastRow, area.lastRow);
            range.lastColumn = std::max(range.lastColumn, area.lastColumn);
            grown = grown || before.firstRow != range.firstRow || before.firstColumn != range.firstColumn ||
                    before.lastRow != range.lastRow || before.lastColumn != range.lastColumn;
        }
    }
    return range;
}

CellRange SheetNavigation::span(CellPlace anchor, CellPlace current) const
{
    return covering({std::min(anchor.row, current.row), std::min(anchor.column, current.column),
                     std::max(anchor.row, current.row), std::max(anchor.column, current.column)});
}

CellPlace SheetNavigation::selectionAnchor(const std::vector<CellRange> &selected, CellPlace kept,
                                           CellPlace current) const
{
    if (selected.size() != 1)
        return current;
    const CellRange &range = selected.front();
    if (sameRange(range, span(kept, current)))
        return kept;
    const bool top = current.row == range.firstRow, bottom = current.row == range.lastRow;
    const bool left = current.column == range.firstColumn, right = current.column == range.lastColumn;
    if (!(top || bottom) || !(left || right))
        return current;
    return {top ? range.lastRow : range.firstRow, left ? range.lastColumn : range.firstColumn};
}

CellPlace SheetNavigation::step(CellPlace from, Heading heading) const
{
    const Reader reader(m_sheet, m_geometry);
    const Track track = Track::of(heading, from);
    const auto next = reader.next(track, track.index(from));
    return next ? anchor(track.place(*next)) : from;
}

CellPlace SheetNavigation::steps(CellPlace from, Heading heading, std::uint32_t count) const
{
    const Reader reader(m_sheet, m_geometry);
    const Track track = Track::of(heading, from);
    std::uint32_t index = track.index(from);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto next = reader.next(track, index);
        if (!next)
            break;
        index = *next;
    }
    return index == track.index(from) ? from : anchor(track.place(index));
}

CellPlace SheetNavigation::jump(CellPlace from, Heading heading) const
{
    Reader reader(m_sheet, m_geometry);
    const Track track = Track::of(heading, from);
    const auto first = reader.next(track, track.index(from));
    if (!first)
        return from;
    if (reader.filled(from) && reader.filled(track.place(*first))) {
        // Along the run of filled cells to its last one.
        std::uint32_t last = *first;
        for (auto after = reader.next(track, last); after && reader.filled(track.place(*after));
             after = reader.next(track, last))
            last = *after;
        return anchor(track.place(last));
    }
    // On to the next filled cell; past the last that can be one, the edge.
    for (auto at = first; at && reader.mayFollow(track, *at); at = reader.next(track, *at))
        if (reader.filled(track.place(*at)))
            return anchor(track.place(*at));
    const auto edge = reader.edge(track);
    return edge ? anchor(track.place(*edge)) : from;
}

CellPlace SheetNavigation::rowStart(CellPlace from) const
{
    const auto column = shownWithin(m_geometry.columnSizes(), 0, 1, 0, kSheetColumns - 1);
    return column ? anchor({from.row, *column}) : from;
}

CellPlace SheetNavigation::origin() const
{
    return firstShownFrom(0, 0);
}

CellPlace SheetNavigation::home() const
{
    return firstShownFrom(m_sheet.layout.frozenRows, m_sheet.layout.frozenColumns);
}

CellPlace SheetNavigation::firstShownFrom(std::uint32_t row, std::uint32_t column) const
{
    const std::uint32_t top = std::min(row, kSheetRows - 1);
    const std::uint32_t left = std::min(column, kSheetColumns - 1);
    const auto shownRow = shownWithin(m_geometry.rowSizes(), top, 1, 0, kSheetRows - 1);
    const auto shownColumn = shownWithin(m_geometry.columnSizes(), left, 1, 0, kSheetColumns - 1);
    return anchor({shownRow.value_or(top), shownColumn.value_or(left)});
}

CellPlace SheetNavigation::lastUsed() const
{
    std::uint32_t row = m_sheet.rowCount() > 0 ? m_sheet.rowCount() - 1 : 0;
    std::uint32_t column = m_sheet.columnCount() > 0 ? m_sheet.columnCount() - 1 : 0;
    for (const CellRange &area : m_geometry.merges()) {
        row = std::max(row, area.lastRow);
        column = std::max(column, area.lastColumn);
    }
    // A hidden last row or column: the shown one before it.
    const auto shownRow = shownWithin(m_geometry.rowSizes(), row, -1, 0, kSheetRows - 1);
    const auto shownColumn = shownWithin(m_geometry.columnSizes(), column, -1, 0, kSheetColumns - 1);
    return anchor({shownRow.value_or(row), shownColumn.value_or(column)});
}

CellRange SheetNavigation::block(CellPlace at) const
{
    // Merged areas the block touches are taken in whole, which may bring
    // new neighbours: grown until neither adds anything.
    CellRange range = areaAt(at);
    for (;;) {
        const CellRange grown = covering(BlockGrower(m_sheet, m_geometry, range).grow());
        if (sameRange(grown, range))
            return range;
        range = grown;
    }
}

bool SheetNavigation::movesWithin(const std::vector<CellRange> &ranges, CellPlace from) const
{
    const bool held = std::any_of(ranges.begin(), ranges.end(),
                                  [from](const CellRange &range) { return range.contains(from.row, from.column); });
    return held && !(ranges.size() == 1 && sameRange(covering(ranges.front()), areaAt(from)));
}

CellPlace SheetNavigation::cycle(const std::vector<CellRange> &ranges, CellPlace from, Heading heading) const
{
    if (!movesWithin(ranges, from))
        return step(from, heading);
    const auto holder = std::find_if(ranges.begin(), ranges.end(),
                                     [from](const CellRange &range) { return range.contains(from.row, from.column); });
    const RangeOrder order(m_geometry, heading);
    const size_t count = ranges.size();
    auto index = size_t(holder - ranges.begin());
    std::optional<CellPlace> at = from;
    // Each range is entered at most once more than there are ranges: a
    // selection with nowhere to land leaves the place as it is.
    for (size_t entered = 0; entered <= count;) {
        at = at ? order.next(ranges[index], *at) : std::nullopt;
        if (!at) {
            index = order.forward() ? (index + 1) % count : (index + count - 1) % count;
            ++entered;
            at = order.first(ranges[index]);
            if (!at)
                continue;
        }
        // The hidden part of a merged area is passed over.
        if (anchor(*at) == *at)
            return *at;
    }
    return from;
}

} // namespace wifv
