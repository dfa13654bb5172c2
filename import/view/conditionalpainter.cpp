/*
 * Paints what conditional formats give a cell: fonts and borders merged from a differential
 * format, data bars, and icons of built-in sets drawn as simple shapes. A differential field that
 * is set overrides the cell's own, and an unset one leaves it. An icon's shape is chosen by a
 * substring of its set's name and its colour by its rank among the set's icons. The painter state
 * is saved and restored around each icon.
 */
#include "conditionalpainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace wifv {

namespace {

constexpr QRgb kIconRed = 0xFFE0403A, kIconYellow = 0xFFF2C12E, kIconGreen = 0xFF3FA34D, kIconGrey = 0xFF8C8C8C;

// The colour of icon `index` of `count`, lowest red, highest green.
QColor iconColor(int index, int count)
{
    // A single icon has no rank to show, so it is grey. With two icons, index 0 is red and 1 is
    // green; with five, 1 to 3 are yellow.
    if (count <= 1)
        return QColor::fromRgba(kIconGrey);
    if (index == 0)
        return QColor::fromRgba(kIconRed);
    if (index == count - 1)
        return QColor::fromRgba(kIconGreen);
    return QColor::fromRgba(kIconYellow);
}

// An arrow in box: up for the highest, down for the lowest, sideways (or
// slanted, with more icons) between.
void paintArrow(QPainter &painter, const QRectF &box, int index, int count)
{
    // The index is spread evenly from -90 to 90 degrees: with three icons, 0 gives -90, 1 gives 0
    // and 2 gives 90. Rotating by the negated angle turns a positive angle upward, since y grows
    // downward.
    const double angle = count > 1 ? 180.0 * index / (count - 1) - 90.0 : 0; // -90 down .. 90 up
    painter.save();
    painter.translate(box.center());
    painter.rotate(-angle);
    const double h = box.width() / 2;
    // Before rotation the arrow points right: its tip is at (h, 0), its head's half-width is h and
    // its shaft's half-width is h/2.
    const QPolygonF arrow({QPointF(h, 0), QPointF(0, -h), QPointF(0, -h / 2), QPointF(-h, -h / 2), QPointF(-h, h / 2),
                           QPointF(0, h / 2), QPointF(0, h)});
    painter.drawPolygon(arrow);
    painter.restore();
}

// A five-pointed star, filled as far as the icon's rank.
void paintStar(QPainter &painter, const QRectF &box, int index, int count)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        // Even points lie on the outer radius (half the box) and odd points on the inner one (a
        // fifth). They start straight up and step 36 degrees.
        const double r = (i % 2 == 0 ? 0.5 : 0.2) * box.width();
        const double a = M_PI / 5 * i - M_PI / 2;
        star << box.center() + QPointF(r * std::cos(a), r * std::sin(a));
    }
    // The lowest icon is hollow (white), the highest is full yellow, and those between are pale
    // yellow.
    painter.setBrush(index == 0           ? QColor(Qt::white)
                     : index + 1 == count ? QColor::fromRgba(kIconYellow)
                                          : QColor::fromRgba(kIconYellow).lighter(140));
    painter.setPen(QColor::fromRgba(kIconYellow).darker(130));
    painter.drawPolygon(star);
}

// Bars rising with the rank, as the rating and signal sets show.
void paintRating(QPainter &painter, const QRectF &box, int index, int count)
{
    const int bars = 4;
    // Four bars with equal gaps between them make seven slots across the box.
    const double w = box.width() / (bars * 2 - 1);
    // The index is scaled to 0..4 and rounded up. With three icons, index 0 lights 0 bars, 1
    // lights (4+1)/2 = 2, and 2 lights (8+1)/2 = 4; a lone icon lights all of them.
    const int lit = count > 1 ? (index * bars + count - 2) / (count - 1) : bars;
    for (int i = 0; i < bars; ++i) {
        const double h = box.height() * (i + 1) / bars;
        painter.setBrush(i < lit ? QColor(0x2F, 0x6F, 0xDE) : QColor(0xD0, 0xD0, 0xD0));
        // Bar i starts at slot 2i and rises from the box's bottom to (i+1)/4 of its height.
        painter.drawRect(QRectF(box.left() + i * 2 * w, box.bottom() - h, w, h));
    }
}

} // namespace

QFont conditionalFont(QFont font, const DifferentialFormat &format)
{
    if (format.bold)
        font.setBold(*format.bold);
    if (format.italic)
        font.setItalic(*format.italic);
    if (format.strike)
        font.setStrikeOut(*format.strike);
    // Any underline kind other than None counts as underlined, because QFont has only on or off.
    if (format.underline)
        font.setUnderline(*format.underline != FontStyle::Underline::None);
    return font;
}

BorderStyle withConditionalBorder(BorderStyle border, const ConditionalLook *conditional)
{
    if (!conditional)
        return border;
    const DifferentialFormat &f = conditional->format;
    border.left = f.left.value_or(border.left);
    border.right = f.right.value_or(border.right);
    border.top = f.top.value_or(border.top);
    border.bottom = f.bottom.value_or(border.bottom);
    return border;
}

QRect dataBarRect(const QRect &cell, double length)
{
    // The length is clamped to 0..1 and applied to the width less 3 pixels. The bar is inset one
    // pixel at the left and two at the top, and is at least one pixel high. A 103-pixel cell at
    // length 0.5 gives a 50-pixel bar.
    const int width = int(std::lround((cell.width() - 3) * std::clamp(length, 0.0, 1.0)));
    return {cell.left() + 1, cell.top() + 2, width, std::max(1, cell.height() - 5)};
}

void paintDataBar(QPainter &painter, const QRect &cell, const ConditionalLook::Bar &bar)
{
    const QRect rect = dataBarRect(cell, bar.length);
    // A zero-width bar draws nothing, not even the gradient's frame.
    if (rect.width() <= 0)
        return;
    const QColor color = QColor::fromRgba(bar.color);
    if (!bar.gradient) {
        painter.fillRect(rect, color);
        return;
    }
    // A gradient bar fades towards white at its end and keeps a frame of its
    // colour, so its length shows.
    QLinearGradient gradient(rect.topLeft(), rect.topRight());
    gradient.setColorAt(0, color);
    // The end colour lies 90% of the way to white: each channel becomes 0.9 plus a tenth of its
    // own value.
    gradient.setColorAt(
        1, QColor::fromRgbF(0.9f + 0.1f * color.redF(), 0.9f + 0.1f * color.greenF(), 0.9f + 0.1f * color.blueF()));
    painter.fillRect(rect, gradient);
    painter.setPen(color);
    painter.setBrush(Qt::NoBrush);
    // Shrunk by one so that the pen's outline stays within the bar's rectangle.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

void paintConditionalIcon(QPainter &painter, const QRect &cell, const ConditionalLook::Icon &icon)
{
    // The icon's side is the cell height less 4, at most 12 and at least 4. The icon is centred
    // vertically, two pixels from the left.
    const int size = std::max(4, std::min(cell.height() - 4, 12));
    const QRectF box(cell.left() + 2, cell.top() + (cell.height() - size) / 2.0, size, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = iconColor(icon.index, icon.count);
    painter.setPen(color.darker(120));
    painter.setBrush(color);
    // Set names are matched by substring in this order, so a name that matches several takes the
    // first branch. Any other name gets a filled circle.
    if (icon.set.contains(u"Arrows"))
        paintArrow(painter, box, icon.index, icon.count);
    else if (icon.set.contains(u"Stars"))
        paintStar(painter, box, icon.index, icon.count);
    else if (icon.set.contains(u"Rating") || icon.set.contains(u"Quarters") || icon.set.contains(u"Boxes"))
        paintRating(painter, box, icon.index, icon.count);
    else if (icon.set.contains(u"Flags"))
        painter.drawPolygon(QPolygonF(
            {box.topLeft(), box.topRight() - QPointF(0, -size / 4.0), QPointF(box.left(), box.top() + size / 2.0)}));
    else
        painter.drawEllipse(box);
    painter.restore();
}

} // namespace wifv
