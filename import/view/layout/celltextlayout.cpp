#include "celltextlayout.h"

#include <algorithm>
#include <utility>

namespace wifv {

namespace {

// Whether a shown text has room to leave (_x) or to fill (*x).
bool spaced(const DisplayText &shown)
{
    return std::any_of(shown.segments.begin(), shown.segments.end(),
                       [](const DisplaySegment &s) { return s.kind != DisplaySegment::Kind::Text; });
}

// Qt's flag for a horizontal alignment; `otherwise` for the alignments
// that have none of their own.
Qt::Alignment qtAlignment(HorizontalAlignment horizontal, Qt::Alignment otherwise)
{
    switch (horizontal) {
    case HorizontalAlignment::Left: return Qt::AlignLeft;
    case HorizontalAlignment::Right: return Qt::AlignRight;
    case HorizontalAlignment::Center: return Qt::AlignHCenter;
    case HorizontalAlignment::Justify:
    case HorizontalAlignment::Distributed: return Qt::AlignJustify;
    default: return otherwise;
    }
}

// The General alignment by the kind of value: numbers to the right,
// logicals and errors centred, texts to the left.
HorizontalAlignment resolvedHorizontal(HorizontalAlignment horizontal, CellKind kind)
{
    if (horizontal != HorizontalAlignment::General)
        return horizontal;
    if (kind == CellKind::Number)
        return HorizontalAlignment::Right;
    if (kind == CellKind::Logical || kind == CellKind::Error)
        return HorizontalAlignment::Center;
    return HorizontalAlignment::Left;
}

int verticalFlags(VerticalAlignment vertical)
{
    switch (vertical) {
    // Justified lines spread down from the top; a single distributed line
    // is centred.
    case VerticalAlignment::Top:
    case VerticalAlignment::Justify: return Qt::AlignTop;
    case VerticalAlignment::Center:
    case VerticalAlignment::Distributed: return Qt::AlignVCenter;
    case VerticalAlignment::Bottom: return Qt::AlignBottom;
    }
    return 0;
}

// A text centred across the selection: centred over the run of free cells
// to its right that are centred across too.
void centreAcross(CellTextLayout &layout, std::uint32_t column, const Neighbours &neighbours)
{
    for (std::uint32_t c = column + 1; c < column + 1 + kOverflowReach; ++c) {
        const NeighbourColumn next = neighbours.at(c);
        if (!next.free || !next.centredAcross)
            break;
        const int right = next.left + next.width - 1;
        layout.clip.setRight(right);
        layout.box.setRight(right - kCellPadding - 1);
        layout.openRight.push_back(c - 1);
    }
}

// A text that is neither a number nor wrapped: it runs over the free
// neighbours on the side(s) it grows to, as far as it needs.
void overflow(CellTextLayout &layout, const CellText &cell, HorizontalAlignment horizontal, const TextWidths &widths,
              const Neighbours &neighbours)
{
    layout.flags |= Qt::TextSingleLine;
    const int width = widths.width(layout.text);
    if (horizontal == HorizontalAlignment::CenterContinuous) {
        centreAcross(layout, cell.column, neighbours);
        horizontal = HorizontalAlignment::Center;
    }
    const bool toRight = horizontal != HorizontalAlignment::Right;
    const bool toLeft = horizontal != HorizontalAlignment::Left;
    const int missing = cell.merged ? 0 : width - layout.box.width();
    // Centred text needs half of what is missing on each side.
    int missingRight = toLeft && toRight ? (missing + 1) / 2 : missing;
    int missingLeft = toLeft && toRight ? missing / 2 : missing;
    for (std::uint32_t c = cell.column + 1; toRight && missingRight > 0; ++c) {
        const NeighbourColumn next = neighbours.at(c);
        if (!next.free)
            break;
        layout.clip.setRight(layout.clip.right() + next.width);
        layout.box.setRight(layout.box.right() + next.width);
        missingRight -= next.width;
        layout.openRight.push_back(c - 1);
    }
    for (std::uint32_t c = cell.column; toLeft && missingLeft > 0 && c > 0; --c) {
        const NeighbourColumn previous = neighbours.at(c - 1);
        if (!previous.free)
            break;
        layout.clip.setLeft(layout.clip.left() - previous.width);
        layout.box.setLeft(layout.box.left() - previous.width);
        missingLeft -= previous.width;
        layout.openRight.push_back(c - 1);
    }
    layout.flags |= qtAlignment(horizontal, Qt::AlignLeft);
}

// A General number with as many decimals as fit, rounded; none when even
// without decimals it does not fit.
std::optional<QString> fewerDecimals(const DisplayText &shown, const NumberFit &fit, int width,
                                     const TextWidths &widths)
{
    const qsizetype point = shown.text.indexOf(fit.separator);
    if (point < 0 || shown.text.contains(u'E'))
        return std::nullopt;
    for (auto decimals = int(shown.text.size() - point - 2); decimals >= 0; --decimals) {
        const QString code = decimals > 0 ? QStringLiteral("0.") + QString(decimals, u'0') : QStringLiteral("0");
        QString text = fit.formatter->format(DisplayValue::ofNumber(fit.number), code).text;
        if (decimals > 0) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(fit.separator))
                text.chop(1);
        }
        if (widths.width(text) <= width)
            return text;
    }
    return std::nullopt;
}

} // namespace

CellKind shownKind(const Cell &cell)
{
    const CellKind kind = valueKind(cell);
    return kind == CellKind::Empty && cell.kind == CellKind::Formula ? CellKind::Text : kind;
}

QString repeatedToFit(const QString &piece, int width, const TextWidths &widths, int least)
{
    const int once = widths.width(piece);
    if (piece.isEmpty() || once <= 0)
        return piece;
    const qsizetype most = std::max<qsizetype>(1, kLongestPainted / piece.size());
    return piece.repeated(std::min<qsizetype>(std::max(least, width / once), most));
}

int segmentsWidth(const std::vector<DisplaySegment> &segments, const TextWidths &widths)
{
    int width = 0;
    for (const DisplaySegment &s : segments)
        if (s.kind != DisplaySegment::Kind::Fill)
            width += widths.width(s.text);
    return width;
}

std::optional<QString> fittedNumberText(const DisplayText &shown, const NumberFit &fit, int width,
                                        const TextWidths &widths)
{
    if (!shown.numeric && !shown.overflow)
        return std::nullopt;
    if (!shown.overflow && segmentsWidth(shown.segments, widths) <= width)
        return std::nullopt;
    if (!shown.overflow && fit.general && fit.formatter)
        if (auto shorter = fewerDecimals(shown, fit, width, widths))
            return shorter;
    // A number is never cut: one too wide for its cell shows as #s.
    return repeatedToFit(QStringLiteral("#"), width, widths, 1);
}

std::optional<CellTextLayout> layOutCellText(const CellText &cell, const TextWidths &widths,
                                             const Neighbours &neighbours)
{
    const DisplayText &shown = cell.shown;
    CellTextLayout layout;
    layout.text = shown.text.left(kLongestPainted);
    const bool laidOut = spaced(shown);
    if (layout.text.isEmpty() && !shown.overflow && !laidOut)
        return std::nullopt;
    const HorizontalAlignment horizontal = resolvedHorizontal(cell.style.horizontal, cell.kind);
    layout.flags = verticalFlags(cell.style.vertical);
    layout.box = cell.rect.adjusted(kCellPadding, 1, -kCellPadding - 1, -1);
    const int indent = cell.style.indent * cell.indentStep;
    if (horizontal == HorizontalAlignment::Left)
        layout.box.setLeft(layout.box.left() + indent);
    if (horizontal == HorizontalAlignment::Right || horizontal == HorizontalAlignment::Distributed)
        layout.box.setRight(layout.box.right() - indent);
    if (horizontal == HorizontalAlignment::Distributed)
        layout.box.setLeft(layout.box.left() + indent);
    layout.clip = cell.rect;
    const bool spreadDown =
        cell.style.vertical == VerticalAlignment::Justify || cell.style.vertical == VerticalAlignment::Distributed;
    const bool wraps = cell.style.wrap || spreadDown || horizontal == HorizontalAlignment::Justify ||
                       horizontal == HorizontalAlignment::Distributed;
    if (wraps) {
        layout.flags |= Qt::TextWordWrap | qtAlignment(horizontal, Qt::AlignLeft);
        layout.distributed = horizontal == HorizontalAlignment::Distributed;
        layout.spreadDown = spreadDown;
    } else if (horizontal == HorizontalAlignment::Fill) {
        // The text repeated as often as it fits whole in the cell.
        layout.text = repeatedToFit(layout.text, layout.box.width(), widths, 1);
        layout.flags |= Qt::AlignLeft | Qt::TextSingleLine;
    } else if (shown.numeric || shown.overflow || laidOut) {
        // Numbers and dates stay in their cell, whole or as # signs;
        // room and fills are laid out over the cell's width.
        if (auto replaced = fittedNumberText(shown, cell.fit, layout.box.width(), widths))
            layout.text = std::move(*replaced);
        else if (laidOut)
            layout.segments = shown.segments;
        layout.flags |= qtAlignment(horizontal, Qt::AlignRight) | Qt::TextSingleLine;
    } else {
        overflow(layout, cell, horizontal, widths, neighbours);
    }
    return layout;
}

} // namespace wifv
