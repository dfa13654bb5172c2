// Where the operator is on the grid's sheet, taken and given back: the view
// keeps it for each sheet while the workbook is open.

#include "sheetgrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>

namespace wifv {

ViewPlace SheetGrid::place() const
{
    ViewPlace place;
    place.zoom = int(std::lround(m_look.zoom() * 100));
    if (!model() || !selectionModel() || !m_look.sheet())
        return place;
    if (currentIndex().isValid())
        place.current = currentPlace();
    place.selection = selectedRanges();
    const int top = verticalHeader()->logicalIndexAt(frozenPixels(Qt::Vertical));
    const int left = horizontalHeader()->logicalIndexAt(frozenPixels(Qt::Horizontal));
    place.topRow = std::uint32_t(std::max(0, top));
    place.leftColumn = std::uint32_t(std::max(0, left));
    return place;
}

void SheetGrid::setPlace(const ViewPlace &place)
{
    if (!model() || !selectionModel() || !m_look.sheet())
        return;
    const CellPlace current = place.current ? navigation().anchor(*place.current) : CellPlace{};
    makeRoomFor(int(std::max(current.row, place.topRow)), int(std::max(current.column, place.leftColumn)));
    executeDelayedItemsLayout();
    if (place.current)
        select(current, place.selection);
    else
        selectionModel()->clear();
    scrollToFirst(Qt::Vertical, int(place.topRow));
    scrollToFirst(Qt::Horizontal, int(place.leftColumn));
}

void SheetGrid::select(CellPlace current, const std::vector<CellRange> &areas)
{
    // Areas reaching past the grid (a whole column, the whole sheet) are
    // cut to it: the grid does not grow to a million rows for a selection.
    const auto lastRow = std::uint32_t(model()->rowCount() - 1);
    const auto lastColumn = std::uint32_t(model()->columnCount() - 1);
    QItemSelection selection;
    for (CellRange area : areas) {
        if (area.firstRow > lastRow || area.firstColumn > lastColumn)
            continue;
        area.lastRow = std::min(area.lastRow, lastRow);
        area.lastColumn = std::min(area.lastColumn, lastColumn);
        selection.select(model()->index(int(area.firstRow), int(area.firstColumn)),
                         model()->index(int(area.lastRow), int(area.lastColumn)));
    }
    const QModelIndex index = model()->index(int(current.row), int(current.column));
    if (selection.isEmpty())
        selection.select(index, index);
    // The grid stays where it is scrolled: the current cell may lie out of
    // sight, as the file left it.
    const int down = verticalScrollBar()->value(), across = horizontalScrollBar()->value();
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    verticalScrollBar()->setValue(down);
    horizontalScrollBar()->setValue(across);
    m_anchor = current;
}

void SheetGrid::scrollToFirst(Qt::Orientation orientation, int index)
{
    const bool rows = orientation == Qt::Vertical;
    const QHeaderView *header = rows ? verticalHeader() : horizontalHeader();
    QScrollBar *bar = rows ? verticalScrollBar() : horizontalScrollBar();
    const int frozenCount = int(rows ? m_look.sheet()->layout.frozenRows : m_look.sheet()->layout.frozenColumns);
    index = std::clamp(index, 0, header->count() - 1);
    // A first guess from the sections' places, or when the grid scrolls by
    // sections, a step per shown section between the frozen ones and
    // `index`; then a step at a time to the exact place.
    const bool perItem = (rows ? verticalScrollMode() : horizontalScrollMode()) == ScrollPerItem;
    const int frozen = frozenPixels(orientation);
    int guess = header->sectionPosition(index) - frozen;
    if (perItem) {
        guess = 0;
        for (int i = std::min(frozenCount, header->count()); i < index; ++i)
            guess += header->isSectionHidden(i) || header->sectionSize(i) == 0 ? 0 : 1;
    }
    bar->setValue(std::max(bar->minimum(), guess));
    while (header->sectionViewportPosition(index) > frozen && bar->value() < bar->maximum())
        bar->setValue(bar->value() + 1);
    while (header->sectionViewportPosition(index) < frozen && bar->value() > bar->minimum())
        bar->setValue(bar->value() - 1);
}

} // namespace wifv
