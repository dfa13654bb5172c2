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
    // The workbook number format (Workbook::addFormat) of each cell format.
    std::vector<std::uint16_t> cellFormats;

    // The number format of a cell without a style: the first cell format's.
    std::uint16_t defaultFormat() const { return cellFormats.empty() ? 0 : cellFormats.front(); }
};

// Reads the styles part, adding the number formats it uses to `book`.
Styles readStyles(const Package &package, const QString &part, Workbook &book);

} // namespace wifv::xlsx
