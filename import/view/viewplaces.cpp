// Where the operator is on each sheet of the view, and the zoom: a sheet
// shown again is found as it was left, a new workbook starts at the places
// its file saved.

#include "spreadsheetview.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace wifv {

void SpreadsheetView::keepPlace()
{
    if (m_shown >= 0 && m_model.activeSheet())
        m_places.keep(m_shown, m_table->place());
}

void SpreadsheetView::showSheet()
{
    const int sheet = m_model.workbook().activeSheet;
    m_zoom = m_model.activeSheet() ? m_places.at(m_model.workbook(), sheet).zoom : 100;
    applyLayout();
    restorePlace();
}

void SpreadsheetView::restorePlace()
{
    if (!m_model.activeSheet()) {
        m_shown = -1;
        m_table->horizontalScrollBar()->setValue(0);
        m_table->verticalScrollBar()->setValue(0);
        return;
    }
    m_shown = m_model.workbook().activeSheet;
    m_table->setPlace(m_places.at(m_model.workbook(), m_shown));
}

void SpreadsheetView::setZoom(int percent)
{
    percent = std::clamp(percent, kLeastZoom, kMostZoom);
    if (!m_model.activeSheet() || percent == m_zoom)
        return;
    ViewPlace place = m_table->place();
    m_zoom = percent;
    applyLayout();
    m_table->setPlace(place);
}

void SpreadsheetView::zoomHeaders()
{
    // The row numbers and column letters grow and shrink with the cells.
    QFont font = m_headerFont;
    const double zoom = m_zoom / 100.0;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * zoom);
    else
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * zoom))));
    for (SheetGrid *grid : {m_table, m_frozen[0], m_frozen[1], m_frozen[2]})
        for (QHeaderView *header : {grid->horizontalHeader(), grid->verticalHeader()})
            header->setFont(font);
}

} // namespace wifv
