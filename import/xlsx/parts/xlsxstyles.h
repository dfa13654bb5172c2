#pragma once

#include "xlsxcolors.h"
#include "xlsxpackage.h"

#include <cstdint>
#include <optional>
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
    // The theme's colours and the part's palette, for colours met elsewhere
    // (a sheet's tab colour).
    Palette palette;

    // The style of a cell without an s attribute: the first cell format's.
    std::uint16_t defaultFormat() const { return cellFormats.empty() ? 0 : cellFormats.front(); }
    // The workbook style of cell format `index`; none when there is no such format.
    std::optional<std::uint16_t> format(std::uint32_t index) const
    {
        if (index < cellFormats.size())
            return cellFormats[index];
        return std::nullopt;
    }
};

// An on/off element of a font such as <b/>: on unless its val says otherwise.
bool fontFlag(Attributes a);
// The underline a font's <u> element names by its val (single when it names none).
FontStyle::Underline underlineKind(const char *val);

// Reads the styles part, adding its cell formats with the fonts, fills,
// borders and number formats they use to `book`, colours resolved against
// `theme`. The Normal style's font becomes the book's normal font.
Styles readStyles(const Package &package, const QString &part, Workbook &book,
                  const ThemeColors &theme = defaultThemeColors());

} // namespace wifv::xlsx
