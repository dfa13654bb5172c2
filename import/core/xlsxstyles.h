#pragma once

#include "xlsxpackage.h"

#include <cstdint>
#include <vector>

namespace wifv {
struct Workbook;
}

namespace wifv::xlsx {

// What the styles part says of the cells' looks, by cell format (the index
// a cell's s attribute gives).
struct Styles {
    // The workbook style (an index into Workbook::styles) of each cell format.
    std::vector<std::uint16_t> cellFormats;

    // The style of a cell without an s attribute: the first cell format's.
    std::uint16_t defaultFormat() const { return cellFormats.empty() ? 0 : cellFormats.front(); }
};

// Reads the styles part, adding its cell formats and the number formats
// they use to `book`.
Styles readStyles(const Package &package, const QString &part, Workbook &book);

} // namespace wifv::xlsx
