#pragma once

#include "conditionalstyle.h"

#include <QFont>
#include <QRect>

class QPainter;

namespace wifv {

// Draws a data bar in a cell: from the cell's left edge, as long as the
// bar's share of the cell's width, inset from its top and bottom.
void paintDataBar(QPainter &painter, const QRect &cell, const ConditionalLook::Bar &bar);
// The rectangle a data bar takes in a cell.
QRect dataBarRect(const QRect &cell, double length);
// A cell's font with a differential format's bold, italic, underline and strike.
QFont conditionalFont(QFont font, const DifferentialFormat &format);
// A cell's borders with the sides a conditional format gives replacing its own.
BorderStyle withConditionalBorder(BorderStyle border, const ConditionalLook *conditional);
// Draws an icon of a built-in icon set at a cell's left.
void paintConditionalIcon(QPainter &painter, const QRect &cell, const ConditionalLook::Icon &icon);

} // namespace wifv
