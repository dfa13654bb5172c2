#pragma once

#include "cellstyle.h"

#include <QColor>
#include <QRect>

class QPainter;

namespace wifv {

// The colour of a gradient at `t` (0 its start, 1 its end): its stops'
// colours mixed between the stops on either side, the first and last
// stop's colour before and after them.
QColor gradientColorAt(const GradientFill &gradient, double t);

// Paints `gradient` over a cell or a merged area `rect`, only where it
// meets `clip`, as spreadsheet programs do: a linear gradient runs along its
// angle from the rectangle's corner first met to the one met last; a path
// gradient runs from its inner rectangle out to the rectangle's edges.
void paintGradient(QPainter &painter, const QRect &rect, const GradientFill &gradient, const QRect &clip);

} // namespace wifv
