#include "spreadsheetview.h"

#include "errors.h"
#include "findbar.h"
#include "linkopener.h"
#include "selectionfigures.h"
#include "workbookfile.h"
#include "xlsxreader.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>
#include <climits>

namespace wifv {

namespace {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Sheet tabs with the workbook's tab colours as a band along each tab's edge.
class SheetTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;
    static constexpr int kBand = 4;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QTabBar::paintEvent(event);
        QPainter painter(this);
        for (int i = 0; i < count(); ++i) {
            const QVariant color = tabData(i);
            if (color.isValid()) {
                const QRect tab = tabRect(i).adjusted(2, 0, -2, -2);
                painter.fillRect(QRect(tab.left(), tab.bottom() - kBand + 1, tab.width(), kBand),
                                 QColor::fromRgba(color.value<QRgb>()));
            }
        }
    }
};

// The label of the figures tells those of the main grid's selection, over
// the sheet on display as the view lays it out (hidden rows, merges).
void followSelection(SpreadsheetView &view)
{
    auto *tracker = new SelectionFiguresTracker(
        view.model(), *view.table()->selectionModel(),
        [&view]() -> const SheetGeometry & { return view.look().geometry(); }, &view);
    QObject::connect(tracker, &SelectionFiguresTracker::textChanged, view.figures(), &QLabel::setText);
}

} // namespace

SpreadsheetView::SpreadsheetView(QWidget *parent) : QWidget(parent)
{
    makeGrids();
    makeBars();
    connectSheets();
    connectGrowth();
    m_gridViewport = m_table->viewport();
    m_headerFont = m_table->horizontalHeader()->font();
    m_gridViewport->installEventFilter(this);
    new LinkOpener(*this); // Ctrl + click on a link opens it
    showTabs();
    applyLayout();
}

// The main grid and the frozen panes' grids over it.
void SpreadsheetView::makeGrids()
{
    m_table = new SheetGrid(m_look, this);
    m_table->setObjectName(QStringLiteral("dxSpreadSheet1Grid"));
    m_table->setModel(&m_model);
    const char *const frozenNames[] = {"dxSpreadSheet1FrozenRows", "dxSpreadSheet1FrozenColumns",
                                       "dxSpreadSheet1FrozenCorner"};
    for (int i = 0; i < 3; ++i) {
        SheetGrid *grid = new SheetGrid(m_look, m_table);
        grid->setObjectName(QLatin1String(frozenNames[i]));
        grid->setFocusPolicy(Qt::NoFocus);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setFrameShape(QFrame::NoFrame);
        // The current cell is the main grid's to scroll to: a frozen grid
        // shares its selection but always shows the frozen rows or columns.
        grid->setAutoScroll(false);
        grid->setWheelTarget(m_table);
        grid->hide();
        m_frozen[i] = grid;
    }
    // The rows' grid keeps the row numbers, the columns' and the corner's
    // the column letters; each scrolls with the main grid the other way.
    m_frozen[0]->horizontalHeader()->hide();
    m_frozen[1]->verticalHeader()->hide();
    m_frozen[2]->verticalHeader()->hide();
    linkFrozen();

    // Row heights are set only for the rows that differ from the sheet's
    // default: a sheet of a million rows stays cheap to show and scroll.
    for (SheetGrid *grid : {m_table, m_frozen[0], m_frozen[1], m_frozen[2]}) {
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grid->verticalHeader()->setMinimumSectionSize(0);
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        grid->horizontalHeader()->setMinimumSectionSize(0);
    }
}

// The find bar over the grid; the sheet tabs and the selection's figures
// under it.
void SpreadsheetView::makeBars()
{
    m_tabs = new SheetTabBar(this);
    m_tabs->setObjectName(QStringLiteral("dxSpreadSheet1Tabs"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    // The figures of the selection at the right end of the tabs' row.
    m_figures = new QLabel(this);
    m_figures->setObjectName(QStringLiteral("dxSpreadSheet1Figures"));
    m_figures->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    followSelection(*this);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(m_tabs, 0, Qt::AlignLeft);
    bottom->addStretch(1);
    bottom->addWidget(m_figures);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_find = new FindBar(*this);
    layout->addWidget(m_find);
    layout->addWidget(m_table, 1);
    layout->addLayout(bottom);
}

// The tabs and the sheet on display follow each other.
void SpreadsheetView::connectSheets()
{
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab >= 0 && size_t(tab) < m_tabSheets.size())
            m_model.setActiveSheet(m_tabSheets[size_t(tab)]);
    });
    // Ctrl+PgUp and Ctrl+PgDn in the grid: the tab before or after.
    connect(m_table, &SheetGrid::sheetStepRequested, this, [this](int step) {
        m_tabs->setCurrentIndex(std::max(0, std::min(m_tabs->currentIndex() + step, m_tabs->count() - 1)));
    });
    connect(&m_model, &WorkbookModel::workbookChanged, this, &SpreadsheetView::showTabs);
    // Another workbook starts at the places its file saved; a sheet shown
    // again is as it was left.
    connect(&m_model, &WorkbookModel::workbookAboutToChange, this, [this] {
        m_places.clear();
        m_shown = -1;
    });
    connect(&m_model, &QAbstractItemModel::modelAboutToBeReset, this, &SpreadsheetView::keepPlace);
    connect(m_table, &SheetGrid::zoomRequested, this, &SpreadsheetView::setZoom);
    connect(&m_model, &QAbstractItemModel::dataChanged, this, [this] {
        m_look.cellsChanged();
        // A conditional look can follow from other cells (ranks, scales,
        // repeated values, formulas): every cell on display may change, not
        // only the edited ones the grids repaint by themselves.
        const Sheet *sheet = m_model.activeSheet();
        if (sheet && !sheet->conditionalFormats.empty())
            for (SheetGrid *grid : {m_table, m_frozen[0], m_frozen[1], m_frozen[2]})
                grid->viewport()->update();
    });
    // An undo brings the sheet of its edit on display: its tab follows.
    connect(&m_model, &WorkbookModel::activeSheetChanged, this, [this](int sheet) {
        const QSignalBlocker blocker(m_tabs);
        for (size_t tab = 0; tab < m_tabSheets.size(); ++tab)
            if (m_tabSheets[tab] == sheet)
                m_tabs->setCurrentIndex(int(tab));
    });
    // A new sheet on display (a load, a tab, Clear) brings its own layout
    // and place.
    connect(&m_model, &QAbstractItemModel::modelReset, this, &SpreadsheetView::showSheet);
}

void SpreadsheetView::connectGrowth()
{
    // Rows and columns the grid grows by take the sheet's sizes too.
    // Each grid's headers say when they have grown, after the grid's own
    // handling of the new rows; a reset sizes every section anew instead.
    connect(&m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_applying = true; });
    for (SheetGrid *grid : {m_table, m_frozen[0], m_frozen[1], m_frozen[2]})
        for (QHeaderView *header : {grid->verticalHeader(), grid->horizontalHeader()})
            connect(header, &QHeaderView::sectionCountChanged, this, [this, grid, header](int before, int now) {
                if (!m_applying && now > before && grid->model() == &m_model)
                    applyGrowth(grid, header->orientation(), before);
            });
    connect(m_table, &SheetGrid::geometriesUpdated, this, &SpreadsheetView::placeFrozen);
    // The grid reaches a screen past the used area, past the current cell,
    // and grows by a screen whenever it is scrolled to its end.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_applying && value > 0 && value == m_table->verticalScrollBar()->maximum())
            m_table->makeRoomFor(m_model.rowCount() - 1, 0);
    });
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_applying && value > 0 && value == m_table->horizontalScrollBar()->maximum())
            m_table->makeRoomFor(0, m_model.columnCount() - 1);
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            m_table->makeRoomFor(current.row(), current.column());
    });
}

SpreadsheetView::~SpreadsheetView()
{
    // The grids go before the model and the looks they draw from; the
    // grid's viewport is no longer watched while it goes.
    m_gridViewport->removeEventFilter(this);
    m_gridViewport = nullptr;
    delete m_table;
}

void SpreadsheetView::linkFrozen()
{
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, m_frozen[0]->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, m_frozen[1]->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_frozen[0]->horizontalScrollBar(), &QScrollBar::valueChanged, m_table->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(m_frozen[1]->verticalScrollBar(), &QScrollBar::valueChanged, m_table->verticalScrollBar(),
            &QScrollBar::setValue);
    // A width or height the operator drags follows in the frozen grids.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (m_applying)
            return;
        for (SheetGrid *grid : m_frozen)
            grid->horizontalHeader()->resizeSection(section, size);
        placeFrozen();
    });
    connect(m_table->verticalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (m_applying)
            return;
        for (SheetGrid *grid : m_frozen)
            grid->verticalHeader()->resizeSection(section, size);
        placeFrozen();
    });
}

void SpreadsheetView::showTabs()
{
    const QSignalBlocker blocker(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    m_tabSheets.clear();
    const Workbook &book = m_model.workbook();
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        const Sheet &sheet = book.sheets[i];
        if (sheet.layout.state != SheetState::Visible && int(i) != book.activeSheet)
            continue;
        const int tab = m_tabs->addTab(sheet.name);
        if (sheet.layout.tabColor)
            m_tabs->setTabData(tab, QVariant::fromValue<QRgb>(*sheet.layout.tabColor));
        m_tabSheets.push_back(int(i));
        if (int(i) == book.activeSheet)
            m_tabs->setCurrentIndex(tab);
    }
}

void SpreadsheetView::applyLayout()
{
    m_look.update(m_table->viewport(), m_zoom / 100.0);
    zoomHeaders();
    m_applying = true;
    applyLayout(m_table);
    // A frozen grid holds the model only while the sheet freezes its part:
    // each grid's headers keep an entry per row, which a million-row sheet
    // should pay for once.
    const Sheet *sheet = m_model.activeSheet();
    const bool rows = sheet && sheet->layout.frozenRows > 0, columns = sheet && sheet->layout.frozenColumns > 0;
    const bool wanted[3] = {rows, columns, rows && columns};
    for (int i = 0; i < 3; ++i) {
        SheetGrid *grid = m_frozen[i];
        const bool holds = grid->model() == &m_model;
        if (wanted[i] && !holds) {
            grid->setModel(&m_model);
            grid->setSelectionModel(m_table->selectionModel());
        } else if (!wanted[i] && holds) {
            grid->setModel(nullptr);
        }
        if (wanted[i])
            applyLayout(grid);
    }
    m_applying = false;
    placeFrozen();
    reachUsedArea();
}

void SpreadsheetView::reachUsedArea()
{
    if (const Sheet *sheet = m_model.activeSheet())
        m_table->makeRoomFor(int(sheet->rowCount()) - 1, int(sheet->columnCount()) - 1);
}

namespace {

// Sizes the sections from `first` on that differ from the default; hidden
// ones at 0 pixels.
void sizeSections(QHeaderView *header, const std::vector<SheetGeometry::Size> &sizes, int first, int count)
{
    for (const SheetGeometry::Size &size : sizes)
        for (auto i = std::max(first, int(size.first)); i <= int(size.last) && i < count; ++i) {
            if (size.pixels == 0)
                header->hideSection(i);
            else
                header->resizeSection(i, size.pixels);
        }
}

// Spans the merged areas reaching row `fromRow` or column `fromColumn` or
// past them, cut at the grid's end.
void spanMerges(SheetGrid *grid, const SheetGeometry &geometry, int fromRow, int fromColumn)
{
    const int rows = grid->model()->rowCount(), columns = grid->model()->columnCount();
    for (const CellRange &merge : geometry.merges()) {
        if (int(merge.firstRow) >= rows || int(merge.firstColumn) >= columns)
            continue;
        if (int(merge.lastRow) < fromRow && int(merge.lastColumn) < fromColumn)
            continue;
        const int height = std::min(int(merge.lastRow), rows - 1) - int(merge.firstRow) + 1;
        const int width = std::min(int(merge.lastColumn), columns - 1) - int(merge.firstColumn) + 1;
        if (height > 1 || width > 1)
            grid->setSpan(int(merge.firstRow), int(merge.firstColumn), height, width);
    }
}

} // namespace

void SpreadsheetView::applyLayout(SheetGrid *grid)
{
    const SheetGeometry &geometry = m_look.geometry();
    grid->horizontalHeader()->setDefaultSectionSize(geometry.defaultColumnWidth());
    grid->verticalHeader()->setDefaultSectionSize(geometry.defaultRowHeight());
    sizeSections(grid->horizontalHeader(), geometry.columnSizes(), 0, m_model.columnCount());
    sizeSections(grid->verticalHeader(), geometry.rowSizes(), 0, m_model.rowCount());
    grid->clearSpans();
    spanMerges(grid, geometry, 0, 0);
    grid->viewport()->update();
}

void SpreadsheetView::applyGrowth(SheetGrid *grid, Qt::Orientation orientation, int first)
{
    // Only the sections the grid grew by are sized, and only the merged
    // areas the old end cut are spanned anew: growing a grid of a million
    // rows costs what it adds.
    const bool rows = orientation == Qt::Vertical;
    const SheetGeometry &geometry = m_look.geometry();
    m_applying = true;
    if (rows)
        sizeSections(grid->verticalHeader(), geometry.rowSizes(), first, m_model.rowCount());
    else
        sizeSections(grid->horizontalHeader(), geometry.columnSizes(), first, m_model.columnCount());
    spanMerges(grid, geometry, rows ? first - 1 : INT_MAX, rows ? INT_MAX : first - 1);
    m_applying = false;
    if (grid == m_table) {
        placeFrozen();
        keepWholeSelected(orientation, first);
    }
}

void SpreadsheetView::keepWholeSelected(Qt::Orientation orientation, int first)
{
    // Whole rows or columns selected (by a header, Ctrl+Space or the
    // corner) take in the rows or columns the grid grew by, which are past
    // the used area and empty. A selection being dragged is the drag's.
    QItemSelectionModel *selection = m_table->selectionModel();
    const bool rows = orientation == Qt::Vertical;
    const int end = rows ? m_model.rowCount() : m_model.columnCount();
    if (!selection || first <= 0 || end <= first || QApplication::mouseButtons() != Qt::NoButton)
        return;
    QItemSelection grown;
    bool changed = false;
    for (const QItemSelectionRange &range : selection->selection()) {
        const bool whole =
            rows ? range.top() == 0 && range.bottom() == first - 1 : range.left() == 0 && range.right() == first - 1;
        changed = changed || whole;
        if (!whole)
            grown.append(range);
        else if (rows)
            grown.select(range.topLeft(), m_model.index(end - 1, range.right()));
        else
            grown.select(range.topLeft(), m_model.index(range.bottom(), end - 1));
    }
    if (changed)
        selection->select(grown, QItemSelectionModel::ClearAndSelect);
}

bool SpreadsheetView::eventFilter(QObject *watched, QEvent *event)
{
    // A taller or wider grid reaches a screen past the used area.
    if (event->type() == QEvent::Resize && watched == m_gridViewport)
        reachUsedArea();
    return QWidget::eventFilter(watched, event);
}

void SpreadsheetView::placeFrozen()
{
    const Sheet *sheet = m_model.activeSheet();
    const int rows =
        sheet ? int(std::min<std::uint32_t>(sheet->layout.frozenRows, std::uint32_t(m_model.rowCount()))) : 0;
    const int columns =
        sheet ? int(std::min<std::uint32_t>(sheet->layout.frozenColumns, std::uint32_t(m_model.columnCount()))) : 0;
    QHeaderView *across = m_table->horizontalHeader();
    QHeaderView *down = m_table->verticalHeader();
    const int frame = m_table->frameWidth();
    // Pixels the frozen rows and columns take, from the top and left.
    const int height = rows > 0 ? down->sectionPosition(rows - 1) + down->sectionSize(rows - 1) : 0;
    const int width = columns > 0 ? across->sectionPosition(columns - 1) + across->sectionSize(columns - 1) : 0;
    const int left = frame + down->width(), top = frame + across->height();
    const QRect viewport = m_table->viewport()->geometry();

    m_frozen[0]->setVisible(rows > 0);
    m_frozen[1]->setVisible(columns > 0);
    m_frozen[2]->setVisible(rows > 0 && columns > 0);
    if (rows > 0) {
        m_frozen[0]->verticalHeader()->setFixedWidth(down->width());
        m_frozen[0]->setGeometry(frame, top, down->width() + viewport.width(), height);
        m_frozen[0]->horizontalScrollBar()->setValue(m_table->horizontalScrollBar()->value());
    }
    if (columns > 0) {
        m_frozen[1]->horizontalHeader()->setFixedHeight(across->height());
        m_frozen[1]->setGeometry(left, frame, width, across->height() + viewport.height());
        m_frozen[1]->verticalScrollBar()->setValue(m_table->verticalScrollBar()->value());
    }
    if (rows > 0 && columns > 0) {
        m_frozen[2]->horizontalHeader()->setFixedHeight(across->height());
        m_frozen[2]->setGeometry(left, frame, width, across->height() + height);
    }
    for (SheetGrid *grid : m_frozen)
        grid->raise();
}

void SpreadsheetView::loadFromFile(const QString &path)
{
    const QByteArray bytes = readWorkbookFile(path);
    Workbook book;
    {
        const WaitCursor wait;
        book = readXlsx(bytes);
    }
    m_model.setWorkbook(std::move(book));
}

void SpreadsheetView::commitOpenEdit()
{
    m_table->commitOpenEdit();
}

void SpreadsheetView::clear()
{
    m_model.clear();
}

} // namespace wifv
