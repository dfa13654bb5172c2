/*
 * Steps a zoom along multiples of the step, turns a sheet's saved layout into a view place, and
 * looks up a sheet's place: a kept place first, else its file's layout, else the defaults.
 */
#include "sheetplaces.h"

#include <algorithm>

namespace wifv {

int steppedZoom(int zoom, int steps)
{
    zoom = std::clamp(zoom, kLeastZoom, kMostZoom);
    // A zoom between two multiples of the step reaches the nearer one in
    // the direction asked first.
    const int below = zoom / kZoomStep * kZoomStep;
    int next = zoom;
    if (steps > 0)
        next = below + steps * kZoomStep;
    else if (steps < 0)
        next = (below == zoom ? below : below + kZoomStep) + steps * kZoomStep;
    return std::clamp(next, kLeastZoom, kMostZoom);
}

ViewPlace savedPlace(const SheetLayout &layout)
{
    ViewPlace place;
    place.zoom = std::clamp(layout.zoom, kLeastZoom, kMostZoom);
    if (!layout.selection.empty())
        place.current = CellPlace{layout.activeRow, layout.activeColumn};
    place.selection = layout.selection;
    place.topRow = layout.topRow;
    place.leftColumn = layout.leftColumn;
    return place;
}

ViewPlace SheetPlaces::at(const Workbook &book, int sheet) const
{
    if (const auto kept = m_places.find(sheet); kept != m_places.end())
        return kept->second;
    // A sheet index outside the workbook gets the default place.
    if (sheet >= 0 && size_t(sheet) < book.sheets.size())
        return savedPlace(book.sheets[size_t(sheet)].layout);
    return {};
}

} // namespace wifv
