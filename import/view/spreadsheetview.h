#pragma once

#include "sheetgrid.h"
#include "sheetplaces.h"
#include "workbookmodel.h"

#include <QFont>
#include <QWidget>

#include <vector>

class QLabel;
class QTabBar;
class QTableView;

namespace wifv {

class FindBar;

// The spreadsheet view: the active sheet as an editable grid drawn with the
// workbook's looks, with the sheet tabs along the bottom to switch the
// active sheet. A frozen pane's rows and columns are grids of their own laid
// over the main one, scrolling with it in the other direction only.
class SpreadsheetView : public QWidget {
    Q_OBJECT
public:
    explicit SpreadsheetView(QWidget *parent);
    ~SpreadsheetView() override;

    WorkbookModel &model() { return m_model; }
    const Workbook &workbook() const { return m_model.workbook(); }
    QTableView *table() const { return m_table; }
    QTabBar *tabs() const { return m_tabs; }
    // The figures of the selection (Sum, Count, Average), right of the tabs.
    QLabel *figures() const { return m_figures; }
    // The find bar over the grid, hidden until Ctrl+F (findbar.h).
    FindBar *findBar() const { return m_find; }
    const SheetLook &look() const { return m_look; }
    // The sheet each tab stands for: hidden sheets have no tab.
    const std::vector<int> &tabSheets() const { return m_tabSheets; }
    // The grids over the main one holding the frozen rows, the frozen
    // columns and the corner of both; hidden while the sheet freezes none.
    QTableView *frozenRows() const { return m_frozen[0]; }
    QTableView *frozenColumns() const { return m_frozen[1]; }
    QTableView *frozenCorner() const { return m_frozen[2]; }

    // Reads the file whole, then parses it with the wait cursor on; the
    // workbook on display is replaced only when all of that succeeds.
    void loadFromFile(const QString &path);
    // Removes every sheet.
    void clear();
    // Stores the text of a cell editor still open, so it is what gets read.
    void commitOpenEdit();
    // The zoom of the sheet shown, in per cent; each sheet keeps its own
    // while the workbook is open, and starts at the one its file saved.
    int zoom() const { return m_zoom; }
    // Draws the sheet shown at `percent` (10 to 400), everything scaled
    // together; the first row and column shown and the selection stay.
    void setZoom(int percent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeGrids();
    void makeBars();
    void connectSheets();
    void connectGrowth();
    void showTabs();
    void applyLayout();
    void applyLayout(SheetGrid *grid);
    // Sizes the rows or columns a grid grew by, from `first` on.
    void applyGrowth(SheetGrid *grid, Qt::Orientation orientation, int first);
    // Whole rows or columns selected reach the grid's new end.
    void keepWholeSelected(Qt::Orientation orientation, int first);
    // Each sheet found as it was left (viewplaces.cpp): the place of the
    // sheet shown is kept before the model is reset, and the sheet shown
    // after it is laid out at its zoom, then brought to its place.
    void keepPlace();
    void showSheet();
    void restorePlace();
    // The headers' font at the zoom.
    void zoomHeaders();
    // Grows the grid to a screen past the sheet's used area.
    void reachUsedArea();
    void placeFrozen();
    // The frozen grids scroll with the main one, each the other way, and
    // take the sizes the operator drags on it.
    void linkFrozen();
    WorkbookModel m_model;
    SheetLook m_look{m_model};
    SheetGrid *m_table;
    QWidget *m_gridViewport = nullptr; // watched for its size
    SheetGrid *m_frozen[3];
    QTabBar *m_tabs;
    QLabel *m_figures;
    FindBar *m_find;
    std::vector<int> m_tabSheets;
    bool m_applying = false; // sizes being set from the sheet or reset, not dragged
    SheetPlaces m_places;
    int m_shown = -1; // the sheet whose place the grid holds; -1: none
    int m_zoom = 100;
    QFont m_headerFont; // at 100 %
};

} // namespace wifv
