#pragma once

#include "drawing.h"

#include <QFont>
#include <QRectF>

class QPainter;
class QPaintDevice;

namespace wifv {

// Draws a shape of the drawing in `box` (its rectangle in the viewport,
// before rotation): its outline filled and stroked, turned about its centre
// and mirrored as the file asks, then its text within the insets, wrapped or
// not, placed at the top, middle or bottom; a run without a face of its own
// takes `font`'s. EMU and points become pixels at `device`'s DPI times the
// sheet's zoom.
void paintShape(QPainter &painter, const Shape &shape, const QRectF &box, const QFont &font, const QPaintDevice &device,
                double zoom = 1);

// Where a shape draws: its box, turned, with room for its outline.
QRectF shapeBounds(const Shape &shape, const QRectF &box, const QPaintDevice &device, double zoom = 1);

// Draws a chart as a framed white area with its title, and its kind under
// it, in `font`.
void paintChart(QPainter &painter, const Chart &chart, const QRectF &box, const QFont &font);

// The words a chart's kind is shown as.
QString chartKindName(ChartKind kind);

} // namespace wifv
