#pragma once

#include "xlsxxml.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wifv {
struct SheetLayout;
}

namespace wifv::xlsx {

struct Styles;
class Palette;

// Reads what a worksheet part says around its cells into the sheet's
// layout: the column spans, the rows' heights, visibility and formats, the
// merged areas, the default sizes, what the first view was left at (grid
// lines, frozen pane, zoom, scroll place, current cell and selection), and
// the tab colour. The sheet reader hands it every element that is not part
// of a cell.
class SheetLayoutReader {
public:
    SheetLayoutReader(SheetLayout &layout, const Styles &styles);

    // An element outside the cells and rows, and the end of one.
    void start(std::string_view name, Attributes a);
    void end(std::string_view name);
    // The <row> element of 0-based row `row`: its height, visibility and
    // format, kept when one differs from the default.
    void row(std::uint32_t row, Attributes a);

    // The style an empty cell shows without one of its own: its row's, its
    // column's (the spans ordered first, as the view takes them), or the
    // default.
    std::uint16_t inheritedStyle(std::uint32_t row, std::uint32_t column);

    // Orders the spans, rows and merged areas once the part is read.
    void finish();

private:
    std::optional<std::uint16_t> styleOf(const char *s) const;
    void column(Attributes a);
    void sheetFormat(Attributes a);
    void sheetView(Attributes a);
    void pane(Attributes a);
    void selection(Attributes a);
    // The first row and column a topLeftCell names, when it names a cell.
    void topLeft(const char *ref);

    SheetLayout &m_layout;
    const std::vector<std::uint16_t> &m_styles;
    const Palette &m_palette;
    std::uint16_t m_defaultFormat;

    std::uint32_t m_row = 0;                 // the last <row> met
    std::optional<std::uint16_t> m_rowStyle; // its format (customFormat)
    bool m_columnsOrdered = true, m_rowsOrdered = true;
    bool m_viewSeen = false, m_inFirstView = false;
    std::string m_activePane = "topLeft"; // the first view's pane the operator works in
    bool m_selectionSeen = false;
};

} // namespace wifv::xlsx
