#include "sheetgrid.h"

#include "notepainter.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace wifv {

namespace {

QString htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

} // namespace

SheetGrid::SheetGrid(const SheetLook &look, QWidget *parent) : QTableView(parent), m_look(look)
{
    // The grid lines are drawn with the cells, as the sheet asks.
    setShowGrid(false);
}

void SheetGrid::setModel(QAbstractItemModel *model)
{
    m_settingModel = true;
    QTableView::setModel(model);
    m_settingModel = false;
    deleteUnusedSelectionModels();
}

void SheetGrid::setSelectionModel(QItemSelectionModel *selectionModel)
{
    QTableView::setSelectionModel(selectionModel);
    // Within setModel, Qt still works with the previous one after this
    // call; setModel deletes it once it is done.
    if (!m_settingModel)
        deleteUnusedSelectionModels();
}

void SheetGrid::deleteUnusedSelectionModels()
{
    // A selection model may be shared: the frozen grids use the main
    // grid's. One still in use by any view of the window stays.
    QSet<const QItemSelectionModel *> used;
    for (const QAbstractItemView *view : window()->findChildren<QAbstractItemView *>())
        used.insert(view->selectionModel());
    for (QAbstractItemView *owner :
         std::initializer_list<QAbstractItemView *>{this, horizontalHeader(), verticalHeader()})
        for (QItemSelectionModel *selection : owner->findChildren<QItemSelectionModel *>(Qt::FindDirectChildrenOnly))
            if (!used.contains(selection))
                delete selection;
}

void SheetGrid::commitOpenEdit()
{
    if (state() != EditingState)
        return;
    QWidget *editor = indexWidget(currentIndex());
    if (!editor)
        editor = QApplication::focusWidget();
    if (editor && isAncestorOf(editor)) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

WorkbookModel *SheetGrid::sheetModel() const
{
    return qobject_cast<WorkbookModel *>(model());
}

QString SheetGrid::fittedText(int row, int column) const
{
    const Sheet *sheet = m_look.sheet();
    if (!sheet)
        return {};
    const auto cell = sheet->cell(std::uint32_t(row), std::uint32_t(column));
    if (!cell)
        return {};
    const DisplayText shown = m_look.model().formatter().format(m_look.model().workbook(), cell);
    const CellStyle &style = m_look.style(cell, std::uint32_t(row), std::uint32_t(column));
    const FontTextWidths widths(QFontMetrics(m_look.font(style.font), viewport()));
    const QRect rect = visualRect(model()->index(row, column));
    const int width = rect.width() - 2 * kCellPadding - 1;
    if (auto replaced = fittedNumberText(shown, m_look.numberFit(*cell), width, widths))
        return *replaced;
    return shown.text;
}

void SheetGrid::copySelection() const
{
    const QItemSelectionModel *selection = selectionModel();
    if (!model() || !selection || !selection->hasSelection())
        return;
    // The rectangle round the selection; cells in it but not selected give
    // empty texts.
    int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
    for (const QItemSelectionRange &range : selection->selection()) {
        top = std::min(top, range.top());
        left = std::min(left, range.left());
        bottom = std::max(bottom, range.bottom());
        right = std::max(right, range.right());
    }
    // Past the last row and column that hold a value inside the rectangle
    // every text is empty: a whole selected sheet copies its values, not a
    // million empty rows, even when a format alone is stored far away.
    if (const Sheet *sheet = m_look.sheet()) {
        int lastRow = -1, lastColumn = -1;
        sheet->forEachCell([&](std::uint32_t r, std::uint32_t c, const Cell &cell) {
            if (holdsValue(cell) && int(r) >= top && int(r) <= bottom && int(c) >= left && int(c) <= right) {
                lastRow = std::max(lastRow, int(r));
                lastColumn = std::max(lastColumn, int(c));
            }
        });
        bottom = lastRow;
        right = lastColumn;
    }
    if (bottom < top || right < left)
        return;
    QStringList lines;
    QString html = QStringLiteral("<table>");
    for (int r = top; r <= bottom; ++r) {
        QStringList cells;
        html += QStringLiteral("<tr>");
        for (int c = left; c <= right; ++c) {
            const QModelIndex index = model()->index(r, c);
            const QString text = selection->isSelected(index) ? index.data(Qt::DisplayRole).toString() : QString();
            cells << text;
            html += QStringLiteral("<td>") + htmlEscaped(text) + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
        lines << cells.join(u'\t');
    }
    html += QStringLiteral("</table>");
    auto *data = new QMimeData;
    data->setText(lines.join(u'\n'));
    data->setHtml(html);
    QApplication::clipboard()->setMimeData(data);
}

QSize SheetGrid::screenCells() const
{
    const int width = std::max(1, horizontalHeader()->defaultSectionSize());
    const int height = std::max(1, verticalHeader()->defaultSectionSize());
    return {viewport()->width() / width + 1, viewport()->height() / height + 1};
}

void SheetGrid::makeRoomFor(int row, int column)
{
    WorkbookModel *book = sheetModel();
    if (!book)
        return;
    const QSize screen = screenCells();
    book->reach(row + 1 + screen.height(), column + 1 + screen.width());
}

void SheetGrid::wheelEvent(QWheelEvent *event)
{
    // A notch scrolls the system's lines per notch (three by default) of
    // rows, or of columns with Shift held or a sideways wheel; fine-grained
    // wheels add up until they make a notch. Ctrl with it zooms.
    if (zoomWheel(event))
        return;
    if (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) {
        event->ignore();
        return;
    }
    constexpr int kNotch = 120;
    QPoint turned = m_wheelRest + event->angleDelta();
    if (event->modifiers() & Qt::ShiftModifier)
        turned = QPoint(turned.x() + turned.y(), 0);
    const int lines = QApplication::wheelScrollLines();
    const QPoint notches(turned.x() / kNotch, turned.y() / kNotch);
    m_wheelRest = turned - notches * kNotch;
    QScrollBar *across = m_wheelTarget->horizontalScrollBar();
    QScrollBar *down = m_wheelTarget->verticalScrollBar();
    across->setValue(across->value() - notches.x() * lines);
    down->setValue(down->value() - notches.y() * lines);
    event->accept();
}

void SheetGrid::keyPressEvent(QKeyEvent *event)
{
    // End mode lasts for the one key after End, the modifiers pressed for
    // it aside.
    const QKeyCombination key = event->keyCombination();
    const bool modifier = event->key() == Qt::Key_Shift || event->key() == Qt::Key_Control ||
                          event->key() == Qt::Key_Alt || event->key() == Qt::Key_Meta;
    const bool endMode = modifier ? m_endMode : std::exchange(m_endMode, false);
    if (state() != EditingState && (sheetKey(key) || moveKey(key, endMode) || zoomKey(key)))
        return;
    QTableView::keyPressEvent(event);
}

bool SheetGrid::sheetKey(QKeyCombination key)
{
    WorkbookModel *book = sheetModel();
    if (!book)
        return false;
    const bool ctrl = key.keyboardModifiers() == Qt::ControlModifier;
    const bool ctrlShift = key.keyboardModifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
    const bool plain = key.keyboardModifiers() == Qt::NoModifier;
    if (ctrl && key.key() == Qt::Key_Z) {
        book->undo();
    } else if ((ctrl && key.key() == Qt::Key_Y) || (ctrlShift && key.key() == Qt::Key_Z)) {
        book->redo();
    } else if (ctrl && key.key() == Qt::Key_C) {
        copySelection();
    } else if (plain && key.key() == Qt::Key_Delete) {
        if (selectionModel())
            book->clearCells(selectionModel()->selection());
    } else {
        return false;
    }
    return true;
}

bool SheetGrid::moveKey(QKeyCombination key, bool endMode)
{
    if (!model() || !selectionModel() || !m_look.sheet() || !sheetModel())
        return false;
    return arrowKey(key, endMode) || pageKey(key) || selectKey(key) || enterKey(key);
}

namespace {

// The modifiers of a key but Shift and the keypad's mark.
Qt::KeyboardModifiers baseModifiers(QKeyCombination key)
{
    return key.keyboardModifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
}

bool withShift(QKeyCombination key)
{
    return key.keyboardModifiers().testFlag(Qt::ShiftModifier);
}

} // namespace

bool SheetGrid::arrowKey(QKeyCombination key, bool endMode)
{
    const Qt::KeyboardModifiers base = baseModifiers(key);
    const SheetNavigation nav = navigation();
    const CellPlace current = currentPlace();
    // Arrows step, with Ctrl (or after End) they jump along the data; Home
    // goes to the row's start, Ctrl+Home to the sheet's, Ctrl+End (or End,
    // Home) to its last used cell. Shift extends the selection with any of
    // them. End alone waits for the next key.
    if (const auto heading = arrowHeading(key.key())) {
        if (base == Qt::NoModifier && !endMode)
            goTo(nav.step(current, *heading), withShift(key));
        else if (base == Qt::ControlModifier || base == Qt::NoModifier)
            goTo(nav.jump(current, *heading), withShift(key));
        else
            return false;
    } else if (key.key() == Qt::Key_Home && base == Qt::NoModifier) {
        goTo(endMode ? nav.lastUsed() : nav.rowStart(current), withShift(key));
    } else if (key.key() == Qt::Key_Home && base == Qt::ControlModifier) {
        goTo(nav.home(), withShift(key));
    } else if (key.key() == Qt::Key_End && base == Qt::ControlModifier) {
        goTo(nav.lastUsed(), withShift(key));
    } else if (key.key() == Qt::Key_End && base == Qt::NoModifier) {
        m_endMode = !endMode;
    } else {
        return false;
    }
    return true;
}

bool SheetGrid::pageKey(QKeyCombination key)
{
    if (key.key() != Qt::Key_PageUp && key.key() != Qt::Key_PageDown)
        return false;
    const int direction = key.key() == Qt::Key_PageDown ? 1 : -1;
    const Qt::KeyboardModifiers base = baseModifiers(key);
    if (base == Qt::NoModifier)
        page(Qt::Vertical, direction, withShift(key));
    else if (base == Qt::AltModifier)
        page(Qt::Horizontal, direction, withShift(key));
    else if (base == Qt::ControlModifier && !withShift(key))
        stepSheet(direction);
    else
        return false;
    return true;
}

void SheetGrid::stepSheet(int step)
{
    emit sheetStepRequested(step);
    // Another sheet on display without a current cell starts at its first
    // cell, scrolled where its file left it.
    if (!currentIndex().isValid() && m_look.sheet() && model()->rowCount() > 0 && model()->columnCount() > 0)
        select(navigation().origin(), {});
}

bool SheetGrid::selectKey(QKeyCombination key)
{
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_A && modifiers == Qt::ControlModifier)
        selectBlock();
    else if (key.key() == Qt::Key_Space && modifiers == Qt::ControlModifier)
        selectWhole(Qt::Vertical);
    else if (key.key() == Qt::Key_Space && modifiers == Qt::ShiftModifier)
        selectWhole(Qt::Horizontal);
    else
        return false;
    return true;
}

bool SheetGrid::enterKey(QKeyCombination key)
{
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers() & ~Qt::KeypadModifier;
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    // Shift+Tab reaches the grid as Backtab.
    if (enter && modifiers == Qt::NoModifier)
        moveOn(Heading::Down);
    else if (enter && modifiers == Qt::ShiftModifier)
        moveOn(Heading::Up);
    else if (key.key() == Qt::Key_Tab && modifiers == Qt::NoModifier)
        moveOn(Heading::Right);
    else if (key.key() == Qt::Key_Backtab && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier)
        moveOn(Heading::Left);
    else
        return false;
    return true;
}

CellPlace SheetGrid::currentPlace() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    return {std::uint32_t(current.row()), std::uint32_t(current.column())};
}

namespace {

CellRange rangeOf(const QItemSelectionRange &range)
{
    return {std::uint32_t(range.top()), std::uint32_t(range.left()), std::uint32_t(range.bottom()),
            std::uint32_t(range.right())};
}

} // namespace

std::vector<CellRange> SheetGrid::selectedRanges() const
{
    std::vector<CellRange> ranges;
    for (const QItemSelectionRange &range : selectionModel()->selection())
        ranges.push_back(rangeOf(range));
    return ranges;
}

CellPlace SheetGrid::selectionAnchor() const
{
    return navigation().selectionAnchor(selectedRanges(), m_anchor, currentPlace());
}

void SheetGrid::goTo(CellPlace target, bool extend)
{
    const SheetNavigation nav = navigation();
    target = nav.anchor(target);
    const CellPlace anchor = extend ? selectionAnchor() : target;
    const CellRange span = nav.span(anchor, target);
    makeRoomFor(int(span.lastRow), int(span.lastColumn));
    // The scroll bars reach the rows and columns the grid grew by before
    // the cell is scrolled to.
    executeDelayedItemsLayout();
    const QModelIndex index = model()->index(int(target.row), int(target.column));
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(model()->index(int(span.firstRow), int(span.firstColumn)),
                                            model()->index(int(span.lastRow), int(span.lastColumn))),
                             QItemSelectionModel::ClearAndSelect);
    if (!extend)
        m_anchor = target;
    scrollTo(index);
    revealCurrent();
}

void SheetGrid::selectRange(const CellRange &range)
{
    selectionModel()->select(QItemSelection(model()->index(int(range.firstRow), int(range.firstColumn)),
                                            model()->index(int(range.lastRow), int(range.lastColumn))),
                             QItemSelectionModel::ClearAndSelect);
}

void SheetGrid::page(Qt::Orientation orientation, int direction, bool extend)
{
    const bool rows = orientation == Qt::Vertical;
    QHeaderView *header = rows ? verticalHeader() : horizontalHeader();
    const int length = rows ? viewport()->height() : viewport()->width();
    // A screen: the shown rows (columns) wholly in view past the frozen ones.
    const int first = std::max(0, header->logicalIndexAt(frozenPixels(orientation)));
    std::uint32_t screen = 0;
    for (int i = first; i < header->count(); ++i) {
        if (header->isSectionHidden(i) || header->sectionSize(i) == 0)
            continue;
        if (header->sectionViewportPosition(i) + header->sectionSize(i) > length)
            break;
        ++screen;
    }
    screen = std::max<std::uint32_t>(screen, 1);
    const Heading heading =
        rows ? (direction > 0 ? Heading::Down : Heading::Up) : (direction > 0 ? Heading::Right : Heading::Left);
    const CellPlace current = currentPlace();
    const CellPlace target = navigation().steps(current, heading, screen);
    // The sheet scrolls by the shown rows the current cell moved by, so
    // that it keeps its place on the screen.
    int moved = 0;
    const std::uint32_t from = rows ? current.row : current.column, to = rows ? target.row : target.column;
    for (std::uint32_t i = std::min(from, to); i < std::max(from, to); ++i)
        moved += header->isSectionHidden(int(i)) ? 0 : 1;
    QScrollBar *bar = rows ? verticalScrollBar() : horizontalScrollBar();
    const bool perItem = (rows ? verticalScrollMode() : horizontalScrollMode()) == ScrollPerItem;
    makeRoomFor(int(target.row), int(target.column));
    const int by = perItem ? moved : std::abs(header->sectionPosition(int(to)) - header->sectionPosition(int(from)));
    const int value = bar->value() + direction * by;
    goTo(target, extend);
    bar->setValue(value);
    revealCurrent();
}

void SheetGrid::selectBlock()
{
    const SheetNavigation nav = navigation();
    const CellPlace current = currentPlace();
    const CellRange block = nav.block(current);
    const auto selected = boundsOf(selectedRanges());
    // A cell touching no data, or its block selected already: the sheet.
    if (sameRange(block, nav.areaAt(current)) || (selected && sameRange(*selected, block)))
        selectAll();
    else {
        makeRoomFor(int(block.lastRow), int(block.lastColumn));
        selectRange(block);
    }
}

void SheetGrid::selectWhole(Qt::Orientation orientation)
{
    const CellPlace current = currentPlace();
    CellRange range = boundsOf(selectedRanges()).value_or(navigation().areaAt(current));
    if (orientation == Qt::Vertical) {
        range.firstRow = 0;
        range.lastRow = std::uint32_t(model()->rowCount() - 1);
    } else {
        range.firstColumn = 0;
        range.lastColumn = std::uint32_t(model()->columnCount() - 1);
    }
    selectRange(range);
}

void SheetGrid::moveOn(Heading heading)
{
    if (!model() || !selectionModel() || !m_look.sheet() || !currentIndex().isValid())
        return;
    const SheetNavigation nav = navigation();
    const std::vector<CellRange> ranges = selectedRanges();
    const CellPlace current = currentPlace();
    if (!nav.movesWithin(ranges, current)) {
        goTo(nav.step(current, heading), false);
        return;
    }
    const CellPlace target = nav.cycle(ranges, current, heading);
    const QModelIndex index = model()->index(int(target.row), int(target.column));
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
    revealCurrent();
}

int SheetGrid::frozenPixels(Qt::Orientation orientation) const
{
    const Sheet *sheet = m_look.sheet();
    if (!sheet)
        return 0;
    const bool rows = orientation == Qt::Vertical;
    const QHeaderView *header = rows ? verticalHeader() : horizontalHeader();
    const int frozen = int(std::min<std::uint32_t>(rows ? sheet->layout.frozenRows : sheet->layout.frozenColumns,
                                                   std::uint32_t(header->count())));
    return frozen > 0 ? header->sectionPosition(frozen - 1) + header->sectionSize(frozen - 1) : 0;
}

void SheetGrid::revealCurrent()
{
    const Sheet *sheet = m_look.sheet();
    const QModelIndex current = currentIndex();
    if (!sheet || !current.isValid())
        return;
    // The frozen panes lie over the grid's first rows and columns: a cell
    // past them but under them scrolls back out, a step at a time.
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        const bool rows = orientation == Qt::Vertical;
        const QHeaderView *header = rows ? verticalHeader() : horizontalHeader();
        QScrollBar *bar = rows ? verticalScrollBar() : horizontalScrollBar();
        const int index = rows ? current.row() : current.column();
        const std::uint32_t frozen = rows ? sheet->layout.frozenRows : sheet->layout.frozenColumns;
        const int pixels = frozenPixels(orientation);
        while (std::uint32_t(index) >= frozen && header->sectionViewportPosition(index) < pixels &&
               bar->value() > bar->minimum())
            bar->setValue(bar->value() - 1);
    }
}

bool SheetGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool opened = QTableView::edit(index, trigger, event);
    // F2 and a double click edit the value from its end; a typed key
    // replaces it (the editor starts with it all selected).
    if (opened && (trigger == EditKeyPressed || trigger == DoubleClicked))
        if (auto *line = qobject_cast<QLineEdit *>(indexWidget(index)))
            line->end(false);
    return opened;
}

void SheetGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter stores and moves down, Tab stores and moves right (within a
    // selection of more than one cell, on through it), as in a spreadsheet
    // program; the editor does not open on the next cell.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        moveOn(Heading::Down);
    else if (hint == QAbstractItemDelegate::EditNextItem)
        moveOn(Heading::Right);
    else if (hint == QAbstractItemDelegate::EditPreviousItem)
        moveOn(Heading::Left);
}

void SheetGrid::updateGeometries()
{
    QTableView::updateGeometries();
    emit geometriesUpdated();
}

SheetArea SheetGrid::areaIn(const QRect &rect) const
{
    SheetArea area;
    area.rect = rect;
    const int rows = model()->rowCount(), columns = model()->columnCount();
    for (int r = std::max(0, rowAt(rect.top())); r >= 0 && r < rows; ++r) {
        const int y = rowViewportPosition(r);
        if (y > rect.bottom())
            break;
        if (!isRowHidden(r) && rowHeight(r) > 0)
            area.rows.push_back({std::uint32_t(r), y, rowHeight(r)});
    }
    for (int c = std::max(0, columnAt(rect.left())); c >= 0 && c < columns; ++c) {
        const int x = columnViewportPosition(c);
        if (x > rect.right())
            break;
        if (!isColumnHidden(c) && columnWidth(c) > 0)
            area.columns.push_back({std::uint32_t(c), x, columnWidth(c)});
    }
    return area;
}

void SheetGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), QColor::fromRgba(SheetPainter::kPaper));
    if (!model() || !m_look.sheet())
        return;
    const SheetArea area = areaIn(event->rect());
    if (!area.rows.empty() && !area.columns.empty()) {
        SheetPainter(painter, m_look, *this, area).paint();
        NotePainter(painter, m_look, *this, area).paint();
    }
}

} // namespace wifv
