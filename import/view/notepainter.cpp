/*
 * Paints the note markers and the boxes of shown notes over the visible area of a sheet grid.
 * paint() leaves at once when there is no sheet, no note, or no row or column in the area.
 * Otherwise it draws the corner markers first, then each note that is shown and has a box.
 * Positions come from the view's viewport coordinates; merged cells are sized through the sheet's
 * geometry.
 */
#include "notepainter.h"

#include <QFont>
#include <QPainter>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace wifv {

NotePainter::NotePainter(QPainter &painter, const SheetLook &look, const QTableView &view, const SheetArea &area)
    : m_painter(painter), m_look(look), m_view(view), m_area(area)
{}

void NotePainter::paint()
{
    const Sheet *sheet = m_look.sheet();
    // The empty checks guard the front() and back() calls in paintMarkers.
    if (!sheet || sheet->notes.empty() || m_area.rows.empty() || m_area.columns.empty())
        return;
    paintMarkers();
    for (const Note &note : sheet->notes.all())
        if (note.shown && note.box)
            paintBox(note);
}

QRect NotePainter::cellRect(std::uint32_t row, std::uint32_t column) const
{
    if (const auto merge = m_look.geometry().mergeAt(row, column)) {
        // The merge may reach past the grid the model reports, so its end is clamped. For example,
        // a merge to row 200 over a 100-row grid ends at row 99.
        const int lastRow = std::min(int(merge->lastRow), m_view.model()->rowCount() - 1);
        const int lastColumn = std::min(int(merge->lastColumn), m_view.model()->columnCount() - 1);
        const QPoint topLeft(m_view.columnViewportPosition(int(merge->firstColumn)),
                             m_view.rowViewportPosition(int(merge->firstRow)));
        const QPoint bottomRight(m_view.columnViewportPosition(lastColumn) + m_view.columnWidth(lastColumn),
                                 m_view.rowViewportPosition(lastRow) + m_view.rowHeight(lastRow));
        // QRect counts its bottom-right corner as inside, so the point one past the last cell
        // steps back by a pixel.
        return {topLeft, bottomRight - QPoint(1, 1)};
    }
    return {m_view.columnViewportPosition(int(column)), m_view.rowViewportPosition(int(row)),
            m_view.columnWidth(int(column)), m_view.rowHeight(int(row))};
}

// The notes of the rows in sight are found by their first row: the cost
// follows the notes on screen, not the notes of the sheet.
void NotePainter::paintMarkers()
{
    const std::vector<Note> &notes = m_look.sheet()->notes.all();
    const std::uint32_t first = m_area.rows.front().index, last = m_area.rows.back().index;
    const std::uint32_t left = m_area.columns.front().index, right = m_area.columns.back().index;
    // This relies on the note list being sorted by row: it finds the first note at or below the
    // first row in sight.
    auto note = std::lower_bound(notes.begin(), notes.end(), first,
                                 [](const Note &n, std::uint32_t row) { return n.row < row; });
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(QColor::fromRgba(kMarker));
    for (; note != notes.end() && note->row <= last; ++note) {
        if (note->column < left || note->column > right || m_view.isRowHidden(int(note->row)) ||
            m_view.isColumnHidden(int(note->column)))
            continue;
        // On the cell's top right, inside its grid lines.
        const QRect cell = cellRect(note->row, note->column);
        // The marker stays one pixel inside the right edge. A corner at (99,20) gives the triangle
        // (94,20), (99,20), (99,25).
        const QPoint corner(cell.right() - 1, cell.top());
        const QPoint triangle[] = {corner - QPoint(kMarkerSize, 0), corner, corner + QPoint(0, kMarkerSize)};
        m_painter.drawPolygon(triangle, 3);
    }
    m_painter.setBrush(Qt::NoBrush);
}

void NotePainter::paintBox(const Note &note)
{
    const NoteBox &box = *note.box;
    // The offsets into the anchor cells, and the text, scale with the zoom.
    const double zoom = m_look.zoom();
    // For example, an offset of 7 pixels at zoom 1.5 gives 10.5, which rounds to 11.
    const auto zoomed = [zoom](int pixels) { return int(std::lround(pixels * zoom)); };
    const QPoint topLeft(m_view.columnViewportPosition(int(box.firstColumn)) + zoomed(box.left),
                         m_view.rowViewportPosition(int(box.firstRow)) + zoomed(box.top));
    const QPoint bottomRight(m_view.columnViewportPosition(int(box.lastColumn)) + zoomed(box.right),
                             m_view.rowViewportPosition(int(box.lastRow)) + zoomed(box.bottom));
    // The box's last pixels lie just before its far anchor point.
    const QRect rect(topLeft, bottomRight - QPoint(1, 1));
    const QRect cell = cellRect(note.row, note.column);
    const QPoint from(cell.right(), cell.top());
    // The test area holds the box and the start of its line, widened by a pixel. A box is painted
    // when either one reaches the area.
    const QRect reach = rect.united(QRect(from, from)).adjusted(-1, -1, 1, 1);
    if (!rect.isValid() || !reach.intersects(m_area.rect))
        return;
    m_painter.setPen(QPen(Qt::black, 1));
    m_painter.drawLine(from, QPoint(rect.left(), rect.top()));
    m_painter.setBrush(QColor::fromRgba(kBoxFill));
    m_painter.drawRect(rect.adjusted(0, 0, -1, -1)); // a frame one pixel wide inside the box
    m_painter.setBrush(Qt::NoBrush);
    QFont font = m_view.font();
    // The text is 9 points at zoom 1, so it is 13.5 points at zoom 1.5.
    font.setPointSizeF(9 * zoom);
    m_painter.setFont(font);
    constexpr int kInset = 3;
    m_painter.drawText(rect.adjusted(kInset, kInset, -kInset, -kInset), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       note.text);
}

} // namespace wifv
