#pragma once

#include "celltextlayout.h"
#include "richtext.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>
#include <vector>

namespace wifv {

// How a font of a cell's runs stands on a line, in whole pixels.
struct RunMetrics {
    int ascent = 0;  // above its own baseline
    int descent = 0; // below it
    int rise = 0;    // how far its baseline is raised above the line's (a superscript); lowered when negative
};

// The measures of the fonts of a cell's runs, by the font a run names.
class RunMeasures {
public:
    RunMeasures() = default;
    RunMeasures(const RunMeasures &) = default;
    RunMeasures &operator=(const RunMeasures &) = default;
    virtual ~RunMeasures() = default;
    virtual int width(std::uint32_t font, QStringView text) const = 0;
    virtual RunMetrics metrics(std::uint32_t font) const = 0;
};

// The runs of a text of `length` UTF-16 units, cut to it, with every
// stretch no run covers given font `fill`: runs that cover the text from
// its first character to its last, in order.
std::vector<TextRun> coveringRuns(std::span<const TextRun> runs, qsizetype length, std::uint32_t fill);

// The widths of texts made of a cell's characters, each character in the
// font of its run: the cell's text from its first character, or repeated
// (the runs repeat with it), as the layout of the cell's text measures it.
class RunTextWidths final : public TextWidths {
public:
    // `runs` cover the cell's text (coveringRuns) and outlive this.
    RunTextWidths(std::span<const TextRun> runs, const RunMeasures &measures) : m_runs(runs), m_measures(measures) {}
    int width(const QString &text) const override;

private:
    std::span<const TextRun> m_runs;
    const RunMeasures &m_measures;
};

// One piece of a laid-out text drawn in one font.
struct RunFragment {
    int x = 0;           // its left end
    int baseline = 0;    // the baseline it is drawn on, its font's rise applied
    qsizetype start = 0; // into RunLayout::text
    qsizetype length = 0;
    std::uint32_t font = 0;
    int width = 0;
};

struct RunLayout {
    QString text; // what is drawn: the layout's text, blanks for the white space of a single line
    std::vector<RunFragment> fragments;
};

// Lays a cell's text out run by run, in the place and by the alignment that
// layOutCellText gave it (`cell`: its box, flags and text): on one line, or
// wrapped with lines broken across runs at blanks (a word longer than the
// line at a character) and at line feeds, each line as tall as its tallest
// run. `runs` cover the cell's text (coveringRuns); a text repeated to fill
// the cell repeats them.
RunLayout layOutRuns(const CellTextLayout &cell, std::span<const TextRun> runs, const RunMeasures &measures);

} // namespace wifv
