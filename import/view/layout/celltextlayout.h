#pragma once

#include "cellstyle.h"
#include "displayformat.h"
#include "workbook.h"

#include <QFontMetrics>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace wifv {

// Pixels between a cell's side and its text.
constexpr int kCellPadding = 2;
// Columns looked at for a text running into the painted area, and the most
// columns a text centred across the selection spans.
constexpr std::uint32_t kOverflowReach = 64;
// The most characters a cell's painted text takes: what a spreadsheet
// program holds in a cell at most. A longer text (a file may hold
// megabytes in one cell) is cut for painting only; its value stays whole.
constexpr qsizetype kLongestPainted = 32767;

// The widths of texts in the font a cell is drawn with, in whole pixels.
class TextWidths {
public:
    TextWidths() = default;
    TextWidths(const TextWidths &) = default;
    TextWidths &operator=(const TextWidths &) = default;
    virtual ~TextWidths() = default;
    virtual int width(const QString &text) const = 0;
};

// The widths a font gives on a paint device.
class FontTextWidths final : public TextWidths {
public:
    explicit FontTextWidths(const QFontMetrics &metrics) : m_metrics(metrics) {}
    int width(const QString &text) const override { return m_metrics.horizontalAdvance(text); }

private:
    QFontMetrics m_metrics;
};

// A column beside a cell, as a text running over it sees it.
struct NeighbourColumn {
    // Inside the grid, holding no value and not in a merged area: a text
    // may run over it.
    bool free = false;
    // Its format centres across the selection.
    bool centredAcross = false;
    int left = 0; // its first pixel
    int width = 0;
};
// The columns of a cell's row, as its text sees them.
class Neighbours {
public:
    Neighbours() = default;
    Neighbours(const Neighbours &) = default;
    Neighbours &operator=(const Neighbours &) = default;
    virtual ~Neighbours() = default;
    virtual NeighbourColumn at(std::uint32_t column) const = 0;
};

// What a number or date too wide for its cell needs: a number in the General
// format gives up decimals, rounded, before it shows as # signs.
struct NumberFit {
    bool general = false; // a number value shown in the General format
    double number = 0;
    const DisplayFormatter *formatter = nullptr; // shows the number with fewer decimals
    QChar separator = u'.';                      // the decimal separator of the shown texts
};

// One cell's text, with what its place in the sheet gives it.
struct CellText {
    const DisplayText &shown;
    CellKind kind;          // the kind of value shown (a formula's result)
    const CellStyle &style; // alignments, indent, wrap
    int indentStep = 0;     // pixels of one indent level
    QRect rect;             // the cell, or the merged area it starts
    bool merged = false;
    std::uint32_t column = 0;
    NumberFit fit;
};

// Where and how a cell's text is drawn.
struct CellTextLayout {
    QRect clip;    // the cells the text may cover
    QRect box;     // where it is aligned
    int flags = 0; // Qt's alignment and text flags for the box
    QString text;
    // When the text leaves room or fills: its pieces, laid out over box.
    std::vector<DisplaySegment> segments;
    // The columns whose right grid line the text runs over.
    std::vector<std::uint32_t> openRight;
    // A wrapped text's last line (or only line) spread over the box as well
    // as the others (distributed).
    bool distributed = false;
    // A wrapped text's lines spread from the box's top to its bottom
    // (vertically justified or distributed).
    bool spreadDown = false;
};

// Lays out a cell's text as a spreadsheet program does: aligned by its
// format (General by the kind of value), indented, wrapped, repeated to fill,
// a number or date too wide as # signs, and any other text running over the
// free neighbours on the side(s) it grows to. None when nothing is drawn.
std::optional<CellTextLayout> layOutCellText(const CellText &cell, const TextWidths &widths,
                                             const Neighbours &neighbours);

// What replaces a number's or date's text that does not fit `width` pixels:
// a General number with fewer decimals, or # signs; none when it fits or is
// not a number or date.
std::optional<QString> fittedNumberText(const DisplayText &shown, const NumberFit &fit, int width,
                                        const TextWidths &widths);

// `piece` repeated as often as it fits whole in `width`, at least `least`
// times: once when it takes no width (zero-width characters), and never
// more than kLongestPainted characters, however wide a merged area is.
QString repeatedToFit(const QString &piece, int width, const TextWidths &widths, int least = 0);

// The width of a shown text without its fill.
int segmentsWidth(const std::vector<DisplaySegment> &segments, const TextWidths &widths);

// The kind of value a cell shows: a formula shows its result, and is
// aligned as a text when the file keeps none.
CellKind shownKind(const Cell &cell);

} // namespace wifv
