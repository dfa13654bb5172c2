#pragma once

#include "xlsxpackage.h"
#include "xlsxxml.h"

#include <QString>

#include <vector>

namespace wifv {
class Sheet;
} // namespace wifv

namespace wifv::xlsx {

// The <hyperlink> elements of a worksheet, taken while the sheet is read,
// then given their addresses from the sheet's relationships. Links never
// fail the load: one with a reference that cannot be read is left out, one
// whose relationship cannot be found keeps only its place, and beyond the
// most a sheet may hold the rest are left out.
class HyperlinkReader {
public:
    // Takes a <hyperlink> element's attributes.
    void start(Attributes attrs);
    // Gives `sheet` the links read, their addresses from the relationships
    // of the worksheet `part` (external targets, which the package's own
    // relationships leave out).
    void finish(const Package &package, const QString &part, Sheet &sheet);

    // The most links a sheet keeps, as many as spreadsheet programs allow.
    static constexpr size_t kMostLinks = 65530;

private:
    struct Found {
        std::uint32_t firstRow, firstColumn, lastRow, lastColumn;
        QString relationship, location, display, tooltip;
    };
    std::vector<Found> m_found;
};

} // namespace wifv::xlsx
