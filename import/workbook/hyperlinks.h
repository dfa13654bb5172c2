#pragma once

#include "cellstyle.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace wifv {

struct Workbook;

// A link on a cell or a range of cells: an address outside the workbook, a
// place in it, or both (the place then being the address's part after '#').
struct Hyperlink {
    CellRange range;
    QString target;   // the address outside the workbook as the file gives it; empty for a place
    QString location; // the place in the workbook: "Sheet2!B5", "'My sheet'!A1", a defined name
    QString display;  // the text the file says the cell shows
    QString tooltip;  // the file's own tip for the link
};

// What opening a link does. Only web and mail addresses go to the desktop;
// any other address (a file, a script, a network share, a program) is kept
// to be read in the tip and never opened.
enum class LinkKind : std::uint8_t { Web, Mail, Place, Unsafe };

LinkKind linkKind(const Hyperlink &link);
// The address the desktop is given for a web or mail link, and what the tip
// tells of any link: the target with its place after '#', or the place.
QString linkAddress(const Hyperlink &link);

// Where a place in the workbook leads: a sheet and the range on it.
struct LinkPlace {
    int sheet = 0;
    CellRange range;
};
// The place `location` names, seen from sheet `fromSheet` (a reference
// without a sheet is on it; a defined name of that sheet comes before one of
// the workbook); none when the workbook has no such sheet, cell or name.
std::optional<LinkPlace> linkPlace(const Workbook &book, int fromSheet, const QString &location);

// A sheet's links, found by cell with a binary search: ordered by their
// first row then first column, each with the largest last row of itself
// and those before it, so a look-up walks back only over the links that
// may still reach the row.
class Hyperlinks {
public:
    const std::vector<Hyperlink> &all() const { return m_links; }
    bool empty() const { return m_links.empty(); }
    // The link on a cell; null when none covers it. Of two that cover it,
    // the one starting later (nearer the cell) wins.
    const Hyperlink *at(std::uint32_t row, std::uint32_t column) const;
    // Takes the links read from a file, in any order.
    void assign(std::vector<Hyperlink> links);

private:
    std::vector<Hyperlink> m_links;
    std::vector<std::uint32_t> m_reach; // per link: the largest last row of it and those before it
};

} // namespace wifv
