/*
 * Tells whether any of a conditional format's ranges holds a cell, and gives the cell its formulas
 * are relative to: (0, 0) when there are no ranges.
 */
#include "conditionalformat.h"

#include <algorithm>

namespace wifv {

bool ConditionalFormat::covers(std::uint32_t row, std::uint32_t column) const
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const CellRange &range) { return range.contains(row, column); });
}

std::pair<std::uint32_t, std::uint32_t> ConditionalFormat::origin() const
{
    if (ranges.empty())
        return {0, 0};
    return {ranges.front().firstRow, ranges.front().firstColumn};
}

} // namespace wifv
