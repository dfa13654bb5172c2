#include "richtextlayout.h"

#include <algorithm>

namespace wifv {

namespace {

// Calls piece(start, end, font) for the stretches of [from, to) of a text
// whose characters take the fonts of covering runs, which repeat after
// their last.
template <class Piece>
void forEachPiece(std::span<const TextRun> runs, qsizetype from, qsizetype to, Piece &&piece)
{
    if (runs.empty())
        return;
    const auto period = qsizetype(runs.back().start) + qsizetype(runs.back().length);
    if (period <= 0)
        return;
    for (qsizetype at = from; at < to;) {
        const qsizetype offset = at % period;
        auto run = std::upper_bound(runs.begin(), runs.end(), offset,
                                    [](qsizetype o, const TextRun &r) { return o < qsizetype(r.start); });
        if (run != runs.begin())
            --run;
        const qsizetype left = qsizetype(run->start) + qsizetype(run->length) - offset;
        const qsizetype end = std::min(to, at + std::max<qsizetype>(left, 1));
        piece(at, end, run->font);
        at = end;
    }
}

int measured(const QString &text, std::span<const TextRun> runs, const RunMeasures &measures, qsizetype from,
             qsizetype to)
{
    int width = 0;
    forEachPiece(runs, from, to, [&](qsizetype a, qsizetype b, std::uint32_t font) {
        width += measures.width(font, QStringView(text).mid(a, b - a));
    });
    return width;
}

struct Line {
    qsizetype start = 0, end = 0; // its characters, without the blanks it ends in
};

// Breaks a text into lines of at most `width` pixels, as a wrapped cell
// shows it: at blanks, a blank run staying on the line it ends; at line
// feeds; and inside a word wider than the line.
class LineBreaker {
public:
    LineBreaker(const QString &text, std::span<const TextRun> runs, const RunMeasures &measures, int width)
        : m_text(text), m_runs(runs), m_measures(measures), m_width(width)
    {}

    std::vector<Line> lines()
    {
        for (qsizetype i = 0; i < m_text.size();) {
            if (m_text.at(i) == u'\n') {
                close(i + 1);
                ++i;
            } else {
                i = word(i);
            }
        }
        m_lines.push_back(m_line);
        return std::move(m_lines);
    }

private:
    int measure(qsizetype from, qsizetype to) const { return measured(m_text, m_runs, m_measures, from, to); }

    void close(qsizetype next)
    {
        m_lines.push_back(m_line);
        m_line = {next, next};
        m_x = 0;
        m_any = false;
    }

    // The word at `i` with the blanks after it; where the next one starts.
    qsizetype word(qsizetype i)
    {
        const qsizetype size = m_text.size();
        qsizetype wordEnd = i;
        while (wordEnd < size && m_text.at(wordEnd) != u' ' && m_text.at(wordEnd) != u'\n')
            ++wordEnd;
        qsizetype blanksEnd = wordEnd;
        while (blanksEnd < size && m_text.at(blanksEnd) == u' ')
            ++blanksEnd;
        if (wordEnd == i) { // blanks that begin a line show
            m_x += measure(i, blanksEnd);
            m_line.end = blanksEnd;
            m_any = true;
            return blanksEnd;
        }
        const int width = measure(i, wordEnd);
        if (m_any && m_x + width > m_width)
            close(i);
        if (!m_any && width > m_width) {
            const qsizetype fit = fitting(i, wordEnd);
            if (fit < wordEnd) {
                m_line.end = fit;
                close(fit);
                return fit;
            }
        }
        m_x += width + measure(wordEnd, blanksEnd);
        m_line.end = wordEnd;
        m_any = true;
        return blanksEnd;
    }

    // Where the characters from `from` that fit a line end: one at least.
    qsizetype fitting(qsizetype from, qsizetype to) const
    {
        int x = 0;
        qsizetype at = from;
        while (at < to) {
            const bool pair = m_text.at(at).isHighSurrogate() && at + 1 < to && m_text.at(at + 1).isLowSurrogate();
            const qsizetype next = at + (pair ? 2 : 1);
            const int width = measure(at, next);
            if (at > from && x + width > m_width)
                break;
            x += width;
            at = next;
        }
        return at;
    }

    const QString &m_text;
    std::span<const TextRun> m_runs;
    const RunMeasures &m_measures;
    int m_width;
    std::vector<Line> m_lines;
    Line m_line;
    int m_x = 0;        // the width taken on the line, the blanks after its last word included
    bool m_any = false; // the line holds a word or leading blanks
};

// A line's fragments at x from 0, each with its font's rise in baseline,
// and how far the line reaches above and below its baseline.
struct PlacedLine {
    std::vector<RunFragment> fragments;
    int width = 0;
    int ascent = 0;
    int descent = 0;
};

PlacedLine placeLine(const QString &text, const Line &line, std::span<const TextRun> runs, const RunMeasures &measures)
{
    PlacedLine placed;
    auto take = [&](const RunMetrics &m) {
        placed.ascent = std::max(placed.ascent, m.ascent + m.rise);
        placed.descent = std::max(placed.descent, m.descent - m.rise);
    };
    forEachPiece(runs, line.start, line.end, [&](qsizetype a, qsizetype b, std::uint32_t font) {
        const int width = measures.width(font, QStringView(text).mid(a, b - a));
        const RunMetrics m = measures.metrics(font);
        take(m);
        placed.fragments.push_back({placed.width, m.rise, a, b - a, font, width});
        placed.width += width;
    });
    if (placed.fragments.empty()) {
        // An empty line is as tall as the font at its place.
        const qsizetype at = std::max<qsizetype>(0, std::min(line.start, text.size() - 1));
        forEachPiece(runs, at, at + 1, [&](qsizetype, qsizetype, std::uint32_t font) { take(measures.metrics(font)); });
    }
    return placed;
}

// The text as drawn: on a single line every line feed, carriage return and
// tab is a blank; a wrapped text keeps its line feeds.
QString drawnText(const QString &text, bool wrapped)
{
    QString out = text;
    for (QChar &c : out)
        if (c == u'\r' || c == u'\t' || (c == u'\n' && !wrapped))
            c = u' ';
    return out;
}

} // namespace

std::vector<TextRun> coveringRuns(std::span<const TextRun> runs, qsizetype length, std::uint32_t fill)
{
    std::vector<TextRun> out;
    qsizetype at = 0;
    for (const TextRun &run : runs) {
        const qsizetype start = std::max(at, qsizetype(run.start));
        const qsizetype end = std::min(length, qsizetype(run.start) + qsizetype(run.length));
        if (end <= start)
            continue;
        if (start > at)
            out.push_back({std::uint32_t(at), std::uint32_t(start - at), fill});
        out.push_back({std::uint32_t(start), std::uint32_t(end - start), run.font});
        at = end;
    }
    if (at < length)
        out.push_back({std::uint32_t(at), std::uint32_t(length - at), fill});
    return out;
}

int RunTextWidths::width(const QString &text) const
{
    return measured(text, m_runs, m_measures, 0, text.size());
}

RunLayout layOutRuns(const CellTextLayout &cell, std::span<const TextRun> runs, const RunMeasures &measures)
{
    RunLayout out;
    const bool wrapped = (cell.flags & Qt::TextWordWrap) != 0;
    out.text = drawnText(cell.text, wrapped);
    if (out.text.isEmpty() || runs.empty())
        return out;
    const std::vector<Line> lines = wrapped ? LineBreaker(out.text, runs, measures, cell.box.width()).lines()
                                            : std::vector<Line>{{0, out.text.size()}};
    std::vector<PlacedLine> placed;
    int height = 0;
    for (const Line &line : lines) {
        placed.push_back(placeLine(out.text, line, runs, measures));
        height += placed.back().ascent + placed.back().descent;
    }
    const QRect &box = cell.box;
    int top = box.top();
    if (cell.flags & Qt::AlignBottom)
        top = box.bottom() + 1 - height;
    else if (cell.flags & Qt::AlignVCenter)
        top = box.top() + (box.height() - height) / 2;
    for (PlacedLine &line : placed) {
        int left = box.left();
        if (cell.flags & Qt::AlignRight)
            left = box.right() + 1 - line.width;
        else if (cell.flags & Qt::AlignHCenter)
            left = box.left() + (box.width() - line.width) / 2;
        const int baseline = top + line.ascent;
        for (RunFragment &f : line.fragments) {
            f.x += left;
            f.baseline = baseline - f.baseline; // the rise it held
            out.fragments.push_back(f);
        }
        top += line.ascent + line.descent;
    }
    return out;
}

} // namespace wifv
