#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace wifv {

// A colour as 0xAARRGGBB, worked out when the workbook is read (an rgb value,
// an entry of the legacy indexed palette, or a theme colour with its tint).
using Argb = std::uint32_t;

struct FontStyle {
    enum class Underline : std::uint8_t { None, Single, Double, SingleAccounting, DoubleAccounting };
    QString name = QStringLiteral("Calibri");
    double size = 11; // points
    bool bold = false;
    bool italic = false;
    bool strike = false;
    Underline underline = Underline::None;
    std::optional<Argb> color; // none: the automatic colour (window text)
    // The kind of face, for a machine without the font: 1 roman (serif),
    // 2 swiss (sans), 3 modern (fixed pitch), 4 script, 5 decorative; 0 not said.
    std::uint8_t family = 0;
};

// A colour of a gradient at a place along it: 0 its start, 1 its end.
struct GradientStop {
    double position = 0;
    Argb color = 0xFF000000;
};

// A fill whose colour changes over the cell (or the merged area) by its stops.
struct GradientFill {
    enum class Kind : std::uint8_t { Linear, Path };
    Kind kind = Kind::Linear;
    // Linear: the direction in degrees, clockwise from left to right (90:
    // top to bottom).
    double degree = 0;
    // Path: the rectangle the first stop's colour covers, as fractions of
    // the cell's width (left, right) and height (top, bottom) from its
    // top-left corner; the colours run from it out to the cell's edges.
    double left = 0, right = 0, top = 0, bottom = 0;
    std::vector<GradientStop> stops; // ordered by position, at least two
};

struct FillStyle {
    // The colour the cell is painted with: a solid fill's foreground colour;
    // other patterns show as their foreground colour too. None: no fill.
    std::optional<Argb> color;
    // A gradient, painted instead of the colour.
    std::optional<GradientFill> gradient;
};

enum class LineStyle : std::uint8_t {
    None,
    Thin,
    Medium,
    Thick,
    Dashed,
    Dotted,
    Double,
    Hair,
    MediumDashed,
    DashDot,
    MediumDashDot,
    DashDotDot,
    MediumDashDotDot,
    SlantDashDot,
};

struct BorderLine {
    LineStyle style = LineStyle::None;
    Argb color = 0xFF000000; // automatic: black
};

struct BorderStyle {
    BorderLine left, right, top, bottom;
};

enum class HorizontalAlignment : std::uint8_t {
    General,
    Left,
    Center,
    Right,
    Fill,
    Justify,
    CenterContinuous,
    Distributed
};
enum class VerticalAlignment : std::uint8_t { Bottom, Top, Center, Justify, Distributed };

// One cell format of the workbook: the tables' entries it uses and its
// alignment. A cell holds the index of its format.
struct CellStyle {
    std::uint16_t numberFormat = 0; // index into the workbook's number formats (0: "General")
    std::uint16_t font = 0;         // index into Workbook::fonts
    std::uint16_t fill = 0;         // index into Workbook::fills
    std::uint16_t border = 0;       // index into Workbook::borders
    HorizontalAlignment horizontal = HorizontalAlignment::General;
    VerticalAlignment vertical = VerticalAlignment::Bottom;
    bool wrap = false;
    std::uint8_t indent = 0; // in steps of three spaces' width of the default font

    bool operator==(const CellStyle &) const = default;
};

// A rectangle of cells, 0-based and inclusive.
struct CellRange {
    std::uint32_t firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
    bool contains(std::uint32_t row, std::uint32_t column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
};

// Columns first..last (0-based, inclusive) as a cols entry sets them.
struct ColumnSpan {
    std::uint32_t first = 0, last = 0;
    std::optional<double> width; // in characters of the default font's maximum digit width; none: the default
    bool hidden = false;
    std::uint16_t style = 0; // the format of the span's empty cells
};

// A row whose height, visibility or format differs from the sheet's default.
struct RowFormat {
    std::uint32_t row = 0;        // 0-based
    std::optional<double> height; // points; none: the default
    bool hidden = false;
    std::optional<std::uint16_t> style; // the format of the row's empty cells (customFormat)
};

enum class SheetState : std::uint8_t { Visible, Hidden, VeryHidden };

// How a sheet is laid out and shown, apart from its cells.
struct SheetLayout {
    std::optional<double> defaultColumnWidth; // characters (sheetFormatPr defaultColWidth)
    double baseColumnWidth = 8;               // characters (sheetFormatPr baseColWidth)
    double defaultRowHeight = 15;             // points
    std::vector<ColumnSpan> columns;          // ordered by first column, not overlapping
    std::vector<RowFormat> rows;              // ordered by row
    std::vector<CellRange> merges;
    // The format of a position that stores no cell and whose row and column
    // have none: the file's first cell format.
    std::uint16_t defaultStyle = 0;
    std::uint32_t frozenRows = 0, frozenColumns = 0; // a frozen pane's split
    // Where the first view was left: its zoom in per cent (10 to 400), the
    // first row and column scrolled to (past the frozen ones), the current
    // cell and the selected areas (none: the file saved no selection).
    int zoom = 100;
    std::uint32_t topRow = 0, leftColumn = 0;
    std::uint32_t activeRow = 0, activeColumn = 0;
    std::vector<CellRange> selection;
    bool showGridLines = true;
    std::optional<Argb> tabColor;
    SheetState state = SheetState::Visible;
};

} // namespace wifv
