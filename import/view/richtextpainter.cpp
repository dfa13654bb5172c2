/*
 * Prepares a cell's rich text for painting, with one font and set of metrics per distinct run
 * font. of() accepts a cell only when its displayed text is exactly its stored characters. It then
 * takes runs covering the whole text and builds a Face for each font index, measured on the grid's
 * device at the zoom. The shared layout code measures through width() and metrics() (the
 * RunMeasures interface). layOut() stores the resulting fragments, and paint() draws each fragment
 * in its face's font and colour, with a drawn second line for double underlines. paint draws only
 * what the last layOut produced.
 */
#include "richtextpainter.h"

#include "sheetlook.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace wifv {

namespace {

// Superscripts and subscripts are drawn at two thirds of their size; a
// superscript's baseline rises by a third of the full font's ascent, a
// subscript's drops by a fifth of it.
constexpr double kScriptScale = 2.0 / 3.0;
constexpr double kSuperscriptRise = 1.0 / 3.0;
constexpr double kSubscriptDrop = 1.0 / 5.0;

// Both double-underline kinds get the extra line that paint() draws under the font's own
// underline.
bool isDouble(FontStyle::Underline underline)
{
    return underline == FontStyle::Underline::Double || underline == FontStyle::Underline::DoubleAccounting;
}

} // namespace

RichCellText::RichCellText(std::vector<TextRun> runs, std::vector<Face> faces)
    : m_runs(std::move(runs)), m_faces(std::move(faces))
{}

std::unique_ptr<RichCellText> RichCellText::of(const Workbook &book, const Cell &cell, const DisplayText &shown,
                                               const FontStyle &cellFont, const QPaintDevice *device, double zoom)
{
    // A workbook without rich texts, or a cell that is not a stored text, is drawn plain.
    if (book.richTexts.empty() || cell.kind != CellKind::Text)
        return nullptr;
    const std::span<const TextRun> runs = book.richTexts.runs(cell.text);
    if (runs.empty())
        return nullptr;
    // A number format may show a text inside other characters: the runs
    // then stand nowhere, and the cell draws it in its own font.
    const bool plainShown = std::all_of(shown.segments.begin(), shown.segments.end(),
                                        [](const DisplaySegment &s) { return s.kind == DisplaySegment::Kind::Text; });
    // A number format that adds characters, or a shown text that differs from the cell's text,
    // leaves the runs meaningless, so the cell is drawn plain.
    if (!plainShown || shown.text != book.text(cell))
        return nullptr;
    // After this every character belongs to a run; stretches that no run covers carry kCellFont.
    std::vector<TextRun> covering = coveringRuns(runs, shown.text.size(), kCellFont);
    std::vector<Face> faces;
    for (const TextRun &run : covering) {
        const auto known = std::find_if(faces.begin(), faces.end(), [&](const Face &f) { return f.index == run.font; });
        // Runs that share a font index share one face, so each font is built and measured once.
        if (known != faces.end())
            continue;
        // The cell's own stretches take an empty RunFont, so their style is cellFont unchanged.
        const RunFont runFont = run.font == kCellFont ? RunFont{} : book.richTexts.font(run.font);
        const FontStyle style = runFont.over(cellFont);
        QFont font = sheetFont(style);
        font.setPointSizeF(font.pointSizeF() * zoom);
        // Measured before any shrinking, so a script's rise follows the full-size font's ascent.
        const QFontMetrics full(font, device);
        int rise = 0;
        if (runFont.script != RunFont::Script::Baseline) {
            font.setPointSizeF(font.pointSizeF() * kScriptScale);
            const bool super = runFont.script == RunFont::Script::Superscript;
            // Example: a full ascent of 12 gives a superscript rise of lround(4) = 4 and a
            // subscript rise of -lround(2.4) = -2.
            rise = int(std::lround(full.ascent() * (super ? kSuperscriptRise : -kSubscriptDrop)));
        }
        const QFontMetrics metrics(font, device);
        std::optional<QColor> color;
        if (runFont.sets(RunFont::Color))
            color = style.color ? QColor::fromRgba(*style.color) : QColor(Qt::black);
        faces.push_back(
            {run.font, font, metrics, {metrics.ascent(), metrics.descent(), rise}, color, isDouble(style.underline)});
    }
    return std::unique_ptr<RichCellText>(new RichCellText(std::move(covering), std::move(faces)));
}

const RichCellText::Face &RichCellText::face(std::uint32_t index) const
{
    const auto found = std::find_if(m_faces.begin(), m_faces.end(), [&](const Face &f) { return f.index == index; });
    // An index with no face falls back to the first face.
    return found != m_faces.end() ? *found : m_faces.front();
}

int RichCellText::width(std::uint32_t font, QStringView text) const
{
    return face(font).fontMetrics.horizontalAdvance(text.toString());
}

RunMetrics RichCellText::metrics(std::uint32_t font) const
{
    return face(font).metrics;
}

void RichCellText::layOut(const CellTextLayout &layout, const QColor &color)
{
    // Each call replaces the previous layout.
    m_layout = layOutRuns(layout, m_runs, *this);
    m_color = color;
}

void RichCellText::paint(QPainter &painter) const
{
    for (const RunFragment &fragment : m_layout.fragments) {
        const Face &f = face(fragment.font);
        // The face's own colour wins over the cell colour given to layOut.
        const QColor color = f.color.value_or(m_color);
        painter.setFont(f.font);
        painter.setPen(color);
        painter.drawText(QPoint(fragment.x, fragment.baseline), m_layout.text.mid(fragment.start, fragment.length));
        if (f.doubleUnderline) {
            // The font draws the first line; the second lies two line widths under it.
            const int thickness = std::max(1, f.fontMetrics.lineWidth());
            // Example: baseline 20, underline position 2 and line width 1 put the second line's
            // top at y 24.
            const int y = fragment.baseline + f.fontMetrics.underlinePos() + 2 * thickness;
            painter.fillRect(QRect(fragment.x, y, fragment.width, thickness), color);
        }
    }
}

} // namespace wifv
