#pragma once

#include "hyperlinks.h"

#include <QObject>
#include <QUrl>

#include <functional>

class QTableView;

namespace wifv {

class SpreadsheetView;

// How a web or mail address is opened: by the desktop's own program for it.
using OpenUrlSeam = std::function<void(const QUrl &url)>;
void setOpenUrlSeam(OpenUrlSeam seam); // empty restores the real one

// Ctrl + click on a cell with a link opens the link: a web or mail address
// through the desktop, a place in the workbook by bringing its sheet on
// display and selecting it there. A click without Ctrl, and Ctrl + click on
// a cell with no link or one that is never opened (linkKind()), select as
// ever. Watches the viewports of the view's grid and its frozen panes.
class LinkOpener : public QObject {
public:
    explicit LinkOpener(SpreadsheetView &view);

    // Opens `link` as Ctrl + click does, from the sheet on display; whether
    // it led anywhere.
    bool open(const Hyperlink &link);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QTableView *grid);
    // The link under a press of the mouse on `grid`; null when there is none
    // that opens.
    const Hyperlink *linkAt(QTableView *grid, const QPoint &position) const;
    // Shows the place and selects it; false when its sheet has no tab.
    bool goTo(const LinkPlace &place);

    SpreadsheetView &m_view;
    QObject *m_swallowRelease = nullptr; // the viewport whose press opened a link
};

} // namespace wifv
