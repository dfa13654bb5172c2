#include "linkopener.h"

#include "sheetgrid.h"
#include "spreadsheetview.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QTabBar>

#include <algorithm>

namespace wifv {

namespace {

OpenUrlSeam &openUrlSeam()
{
    static OpenUrlSeam seam;
    return seam;
}

void openUrl(const QUrl &url)
{
    if (openUrlSeam())
        openUrlSeam()(url);
    else
        QDesktopServices::openUrl(url);
}

} // namespace

void setOpenUrlSeam(OpenUrlSeam seam)
{
    openUrlSeam() = std::move(seam);
}

LinkOpener::LinkOpener(SpreadsheetView &view) : QObject(&view), m_view(view)
{
    watch(view.table());
    for (QTableView *grid : {view.frozenRows(), view.frozenColumns(), view.frozenCorner()})
        watch(grid);
}

void LinkOpener::watch(QTableView *grid)
{
    grid->viewport()->installEventFilter(this);
    // A viewport going before the opener is watched no more.
    connect(grid->viewport(), &QObject::destroyed, this, [this](QObject *viewport) {
        if (m_swallowRelease == viewport)
            m_swallowRelease = nullptr;
    });
}

bool LinkOpener::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonRelease && watched == m_swallowRelease) {
        // The release of the press that opened a link: the grid never saw
        // the press, so it must not see its end either.
        m_swallowRelease = nullptr;
        return true;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ControlModifier))
        return false;
    auto *grid = qobject_cast<QTableView *>(watched->parent());
    const Hyperlink *link = grid ? linkAt(grid, mouse->position().toPoint()) : nullptr;
    if (!link)
        return false;
    // The second press of a double click opened the link already with its
    // first: it is swallowed, not opened again.
    if (type == QEvent::MouseButtonDblClick) {
        m_swallowRelease = watched;
        return true;
    }
    // A copy: a place on another sheet replaces the sheet on display. A
    // place the workbook lacks, or one on a sheet without a tab, leads
    // nowhere: the click selects instead.
    const Hyperlink opened = *link;
    if (!open(opened))
        return false;
    m_swallowRelease = watched;
    return true;
}

const Hyperlink *LinkOpener::linkAt(QTableView *grid, const QPoint &position) const
{
    const QModelIndex index = grid->indexAt(position);
    const Sheet *sheet = m_view.model().activeSheet();
    if (!index.isValid() || !sheet)
        return nullptr;
    const Hyperlink *link = sheet->hyperlinks.at(std::uint32_t(index.row()), std::uint32_t(index.column()));
    return link && linkKind(*link) != LinkKind::Unsafe ? link : nullptr;
}

bool LinkOpener::open(const Hyperlink &link)
{
    switch (linkKind(link)) {
    case LinkKind::Web:
    case LinkKind::Mail: openUrl(QUrl(linkAddress(link).trimmed())); return true;
    case LinkKind::Place: break;
    case LinkKind::Unsafe: return false;
    }
    const Workbook &book = m_view.workbook();
    const auto place = linkPlace(book, book.activeSheet, link.location);
    return place && goTo(*place);
}

bool LinkOpener::goTo(const LinkPlace &place)
{
    // The sheet comes on display through its tab, so the tab follows; a
    // sheet without a tab (hidden) is not shown.
    const std::vector<int> &sheets = m_view.tabSheets();
    const auto tab = std::find(sheets.begin(), sheets.end(), place.sheet);
    if (tab != sheets.end())
        m_view.tabs()->setCurrentIndex(int(tab - sheets.begin()));
    auto *grid = qobject_cast<SheetGrid *>(m_view.table());
    if (!grid || m_view.workbook().activeSheet != place.sheet)
        return false;
    // The grid grows to hold the place's first cell; a place reaching past
    // it (whole columns or rows) is selected as far as the grid reaches, as
    // the headers select them.
    const CellRange &range = place.range;
    grid->makeRoomFor(int(range.firstRow), int(range.firstColumn));
    grid->select({range.firstRow, range.firstColumn}, {range});
    grid->scrollTo(m_view.model().index(int(range.firstRow), int(range.firstColumn)));
    return true;
}

} // namespace wifv
