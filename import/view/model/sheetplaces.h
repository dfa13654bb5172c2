#pragma once

#include "sheetnavigation.h"
#include "workbook.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace wifv {

// Where the operator is on a sheet: its zoom in per cent, the current cell,
// the selected areas and the first row and column scrolled to (past the
// frozen ones).
struct ViewPlace {
    int zoom = 100;
    std::optional<CellPlace> current; // none: no cell is current yet
    std::vector<CellRange> selection; // none: the current cell alone
    std::uint32_t topRow = 0, leftColumn = 0;
};

// The zooms the view offers, in per cent, and the step of Ctrl with the
// wheel or with plus and minus: ten points, as the spreadsheet programs'
// zoom slider steps.
constexpr int kLeastZoom = 10, kMostZoom = 400, kZoomStep = 10;
// The zoom `steps` steps away from `zoom` (negative: smaller), on the
// multiples of the step: 75 % one step up is 80 %, one down 70 %; never past
// the least or the most.
int steppedZoom(int zoom, int steps);

// The place a sheet's file saved it at; a file that saved no selection
// leaves no cell current, as a sheet shown for the first time is.
ViewPlace savedPlace(const SheetLayout &layout);

// The places of an open workbook's sheets: a sheet shown before is found as
// it was left, one not shown yet at the place its file saved.
class SheetPlaces {
public:
    // Forgets every place: another workbook is shown.
    void clear() { m_places.clear(); }
    ViewPlace at(const Workbook &book, int sheet) const;
    void keep(int sheet, ViewPlace place) { m_places[sheet] = std::move(place); }

private:
    std::map<int, ViewPlace> m_places;
};

} // namespace wifv
