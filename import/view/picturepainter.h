#pragma once

#include "drawing.h"
#include "sheetgeometry.h"
#include "sheetlook.h"

#include <QRect>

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

// Draws the pictures of the sheet on display that meet `area` of the
// grid's viewport, in the file's order, over what is painted there: an
// image in its frame, cropped and scaled; a picture whose image is no
// format the view decodes as a framed placeholder with its name; one whose
// image does not decode (damaged, or too large) not at all.
void paintPictures(QPainter &painter, const SheetLook &look, const QTableView &view, const QRect &area);

} // namespace wifv
