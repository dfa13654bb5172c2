#pragma once

#include "drawing.h"
#include "sheetgeometry.h"
#include "sheetlook.h"

#include <QRect>
#include <QRectF>

class QPainter;
class QTableView;

namespace wifv {

// Where a picture lies in a grid's viewport: its anchor's points turned into
// pixels by the grid's own column widths and row heights (a hidden one has
// none), past the grid's end by the sheet's geometry. An offset reaches at
// most across its cell; EMU become pixels at the viewport's DPI and the
// geometry's zoom. So a two-cell picture spans from its first point to its
// second, and shrinks with the hidden rows and columns between them, to
// nothing when all are hidden; a one-cell or absolute one keeps its own size.
QRect pictureRect(const PictureAnchor &anchor, const QTableView &view, const SheetGeometry &geometry);

// Where an object of the drawing lies: the share `frame` of its anchor's
// rectangle (all of it for an object anchored alone).
QRectF objectRect(const PictureAnchor &anchor, const DrawingFrame &frame, const QTableView &view,
                  const SheetGeometry &geometry);

// Draws the objects of the sheet's drawing on display that meet `area` of
// the grid's viewport, in the file's order, over what is painted there:
// pictures, shapes and charts. A picture is an image in its frame, cropped
// and scaled; a picture whose image is no format the view decodes a framed
// placeholder with its name; one whose image does not decode (damaged, or
// too large) is not drawn. Shapes and charts as shapepainter draws them.
void paintDrawing(QPainter &painter, const SheetLook &look, const QTableView &view, const QRect &area);

} // namespace wifv
