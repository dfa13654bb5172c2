#pragma once

#include "displayformat.h"
#include "richtextlayout.h"
#include "workbook.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

namespace wifv {

// A cell's text formatted in parts, as the grid draws it: each run in its
// own font (the cell's, with what the run sets over it; superscripts and
// subscripts smaller, raised and lowered), measured on the grid's device.
// It measures the text for the cell's layout, then lays it out run by run
// and paints it.
class RichCellText final : public RunMeasures {
public:
    // The text of `cell`, whose font is `cellFont`, with its runs; none for a
    // text the cell shows plain: one without runs, a formula's result, or a
    // text its number format shows otherwise than as its characters. The
    // fonts are drawn at `zoom` (1: 100 %).
    static std::unique_ptr<RichCellText> of(const Workbook &book, const Cell &cell, const DisplayText &shown,
                                            const FontStyle &cellFont, const QPaintDevice *device, double zoom = 1);

    RichCellText(const RichCellText &) = delete;
    RichCellText &operator=(const RichCellText &) = delete;
    ~RichCellText() override = default;

    // The widths of the cell's text, for layOutCellText.
    const TextWidths &widths() const { return m_widths; }
    int width(std::uint32_t font, QStringView text) const override;
    RunMetrics metrics(std::uint32_t font) const override;

    // Lays the text out where `layout` places it; `color` is the cell's
    // colour, for the runs that set none of their own.
    void layOut(const CellTextLayout &layout, const QColor &color);
    void paint(QPainter &painter) const;

private:
    // The font of the stretches outside every run: the cell's.
    static constexpr std::uint32_t kCellFont = 0xFFFFFFFF;
    struct Face {
        std::uint32_t index = kCellFont; // into the book's run fonts
        QFont font;
        QFontMetrics fontMetrics;
        RunMetrics metrics;
        std::optional<QColor> color; // none: the cell's
        bool doubleUnderline = false;
    };

    RichCellText(std::vector<TextRun> runs, std::vector<Face> faces);
    const Face &face(std::uint32_t index) const;

    std::vector<TextRun> m_runs; // covering the cell's text
    std::vector<Face> m_faces;
    RunTextWidths m_widths{m_runs, *this};
    RunLayout m_layout;
    QColor m_color;
};

} // namespace wifv
