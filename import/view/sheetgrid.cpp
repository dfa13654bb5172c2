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

void SheetGrid::moveCurrent(int rows, int columns)
{
    const QModelIndex current = currentIndex();
    if (!model() || !current.isValid())
        return;
    int row = current.row(), column = current.column();
    // Out of a merged area, past its far side.
    if (const auto merge = m_look.geometry().mergeAt(std::uint32_t(row), std::uint32_t(column))) {
        if (rows > 0)
            row = int(merge->lastRow);
        if (columns > 0)
            column = int(merge->lastColumn);
    }
    row = std::clamp(row + rows, 0, model()->rowCount() - 1);
    column = std::clamp(column + columns, 0, model()->columnCount() - 1);
    setCurrentIndex(model()->index(row, column));
}

void SheetGrid::wheelEvent(QWheelEvent *event)
{
    // A notch scrolls the system's lines per notch (three by default) of
    // rows, or of columns with Shift held or a sideways wheel; fine-grained
    // wheels add up until they make a notch.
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
    if (state() != EditingState && sheetKey(event->keyCombination()))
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
    } else if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
               (key.keyboardModifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        moveCurrent(1, 0);
    } else if (plain && key.key() == Qt::Key_Tab) {
        moveCurrent(0, 1);
    } else {
        return false;
    }
    return true;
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
    // Enter stores and moves down, Tab stores and moves right, as in a
    // spreadsheet program; the editor does not open on the next cell.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        moveCurrent(1, 0);
    else if (hint == QAbstractItemDelegate::EditNextItem)
        moveCurrent(0, 1);
    else if (hint == QAbstractItemDelegate::EditPreviousItem)
        moveCurrent(0, -1);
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
