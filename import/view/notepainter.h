#pragma once

#include "sheetlook.h"
#include "sheetpainter.h"

class QPainter;
class QTableView;

namespace wifv {

// Paints the notes of the sheet over an area of a grid: a red corner marker
// on each cell with a note, and the boxes of the notes the sheet always
// shows, with a line from their cell, over the cells and the selection.
class NotePainter {
public:
    static constexpr Argb kMarker = 0xFFFF0000;
    static constexpr Argb kBoxFill = 0xFFFFFFE1;
    static constexpr int kMarkerSize = 5;

    NotePainter(QPainter &painter, const SheetLook &look, const QTableView &view, const SheetArea &area);
    void paint();

private:
    void paintMarkers();
    void paintBox(const Note &note);
    // The cell's rectangle on the viewport, or its merged area's.
    QRect cellRect(std::uint32_t row, std::uint32_t column) const;

    QPainter &m_painter;
    const SheetLook &m_look;
    const QTableView &m_view;
    const SheetArea &m_area;
};

} // namespace wifv
