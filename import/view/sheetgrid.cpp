#include "sheetgrid.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <climits>
#include <set>
#include <utility>

namespace wifv {

namespace {

constexpr int kPad = 2;            // pixels between a cell's side and its text
constexpr int kOverflowReach = 64; // columns looked at for a text running into the painted area
// The most characters a cell's painted text takes: what a spreadsheet
// program holds in a cell at most. A longer text (a file may hold
// megabytes in one cell) is cut for painting only; its value stays whole.
constexpr qsizetype kLongestPainted = 32767;
constexpr QRgb kPaper = 0xFFFFFFFF;
constexpr QRgb kGridLine = 0xFFD4D4D4;
constexpr QRgb kCurrentFrame = 0xFF217346;
constexpr QRgb kSelection = 0x40217346;

void registerSubstitutes()
{
    // Metric-compatible families, for machines without the originals;
    // a family that is installed is used as it is.
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));
        QFont::insertSubstitution(QStringLiteral("Cambria"), QStringLiteral("Caladea"));
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        return true;
    }();
    (void)done;
}

bool holdsValue(const std::optional<Cell> &cell)
{
    return cell && cell->kind != CellKind::Empty;
}

// The kind of value a cell shows: a formula shows its result, and is
// aligned as a text when the file keeps none.
CellKind shownKind(const Cell &cell)
{
    const CellKind kind = valueKind(cell);
    return kind == CellKind::Empty && cell.kind == CellKind::Formula ? CellKind::Text : kind;
}

int thickness(LineStyle style)
{
    switch (style) {
    case LineStyle::None: return 0;
    case LineStyle::Medium:
    case LineStyle::MediumDashed:
    case LineStyle::MediumDashDot:
    case LineStyle::MediumDashDotDot:
    case LineStyle::SlantDashDot: return 2;
    case LineStyle::Thick:
    case LineStyle::Double: return 3;
    default: return 1;
    }
}

QList<qreal> dashes(LineStyle style)
{
    switch (style) {
    case LineStyle::Dashed:
    case LineStyle::MediumDashed: return {3, 1};
    case LineStyle::Dotted:
    case LineStyle::Hair: return {1, 1};
    case LineStyle::DashDot:
    case LineStyle::MediumDashDot:
    case LineStyle::SlantDashDot: return {3, 1, 1, 1};
    case LineStyle::DashDotDot:
    case LineStyle::MediumDashDotDot: return {3, 1, 1, 1, 1, 1};
    default: return {};
    }
}

// Draws one border line along a cell's side. The line is centred on the
// grid line's pixel: `at` is that pixel's row (horizontal) or column
// (vertical), from..to the pixels it runs along.
void drawBorder(QPainter &painter, const BorderLine &line, bool horizontal, int at, int from, int to)
{
    const int width = thickness(line.style);
    if (width == 0)
        return;
    const QColor color = QColor::fromRgba(line.color);
    auto band = [&](int first, int count) {
        painter.fillRect(
            horizontal ? QRect(from, first, to - from + 1, count) : QRect(first, from, count, to - from + 1), color);
    };
    if (line.style == LineStyle::Double) {
        band(at - 1, 1);
        band(at + 1, 1);
        return;
    }
    const QList<qreal> pattern = dashes(line.style);
    if (pattern.isEmpty()) {
        // Wider lines grow by a pixel on either side of the grid line's.
        band(width > 1 ? at - 1 : at, width);
        return;
    }
    QPen pen(line.style == LineStyle::Hair ? color.lighter(130) : color);
    pen.setWidth(width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern(pattern);
    painter.setPen(pen);
    const qreal middle = width == 2 ? at : at + 0.5;
    if (horizontal)
        painter.drawLine(QPointF(from, middle), QPointF(to + 1, middle));
    else
        painter.drawLine(QPointF(middle, from), QPointF(middle, to + 1));
}

// Whether a shown text has room to leave (_x) or to fill (*x).
bool spaced(const DisplayText &shown)
{
    return std::any_of(shown.segments.begin(), shown.segments.end(),
                       [](const DisplaySegment &s) { return s.kind != DisplaySegment::Kind::Text; });
}

// Qt's flag for a horizontal alignment; `otherwise` for the alignments
// that have none of their own.
Qt::Alignment qtAlignment(HorizontalAlignment horizontal, Qt::Alignment otherwise)
{
    switch (horizontal) {
    case HorizontalAlignment::Left: return Qt::AlignLeft;
    case HorizontalAlignment::Right: return Qt::AlignRight;
    case HorizontalAlignment::Center:
    case HorizontalAlignment::Distributed: return Qt::AlignHCenter;
    case HorizontalAlignment::Justify: return Qt::AlignJustify;
    default: return otherwise;
    }
}

// `piece` repeated as often as it fits whole in `width`, at least `least`
// times: once when it takes no width (zero-width characters), and never
// more than kLongestPainted characters, however wide a merged area is.
QString repeatedToFit(const QString &piece, int width, const QFontMetrics &metrics, int least = 0)
{
    const int once = metrics.horizontalAdvance(piece);
    if (piece.isEmpty() || once <= 0)
        return piece;
    const qsizetype most = std::max<qsizetype>(1, kLongestPainted / piece.size());
    return piece.repeated(std::min<qsizetype>(std::max(least, width / once), most));
}

// The width of a shown text without its fill.
int segmentsWidth(const std::vector<DisplaySegment> &segments, const QFontMetrics &metrics)
{
    int width = 0;
    for (const DisplaySegment &s : segments)
        if (s.kind != DisplaySegment::Kind::Fill)
            width += metrics.horizontalAdvance(s.text);
    return width;
}

// Draws the pieces of a shown text in box: a Space as room of its
// character's width, the first Fill repeated over what the cell leaves
// free, which puts the text across the whole cell.
void drawSegments(QPainter &painter, const QRect &box, int flags, const std::vector<DisplaySegment> &segments,
                  const QFontMetrics &metrics)
{
    int total = segmentsWidth(segments, metrics);
    const auto fill = std::find_if(segments.begin(), segments.end(),
                                   [](const DisplaySegment &s) { return s.kind == DisplaySegment::Kind::Fill; });
    QString repeated;
    if (fill != segments.end() && !fill->text.isEmpty()) {
        repeated = repeatedToFit(fill->text, box.width() - total, metrics);
        total += metrics.horizontalAdvance(repeated);
    }
    int x = box.left();
    if (fill == segments.end()) {
        if (flags & Qt::AlignRight)
            x = box.right() + 1 - total;
        else if (flags & Qt::AlignHCenter)
            x = box.left() + (box.width() - total) / 2;
    }
    const int vertical = (flags & Qt::AlignVertical_Mask) | Qt::AlignLeft | Qt::TextSingleLine;
    for (auto it = segments.begin(); it != segments.end(); ++it) {
        const QString &text = it == fill ? repeated : it->text;
        const int width = metrics.horizontalAdvance(text);
        if (it->kind != DisplaySegment::Kind::Space && !text.isEmpty())
            painter.drawText(QRect(x, box.top(), width + 1, box.height()), vertical, text);
        x += width;
    }
}

QString htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

} // namespace

QFont sheetFont(const FontStyle &style)
{
    registerSubstitutes();
    QFont font(style.name.isEmpty() ? QStringLiteral("Calibri") : style.name);
    font.setPointSizeF(style.size > 0 ? style.size : 11);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline != FontStyle::Underline::None);
    font.setStrikeOut(style.strike);
    return font;
}

int maximumDigitWidth(const QFont &font, const QPaintDevice *device)
{
    // The fractional advance cut to whole pixels, as the spreadsheet programs
    // count it: Calibri 11 at 96 dpi, 7.6 pixels a digit, makes 7.
    const QFontMetricsF metrics(font, device);
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return int(widest);
}

void SheetLook::update(const QPaintDevice *device)
{
    const Workbook &book = m_model.workbook();
    m_fonts.clear();
    for (const FontStyle &style : book.fonts)
        m_fonts.push_back(sheetFont(style));
    const QFont normal = book.normalFont < m_fonts.size() ? m_fonts[book.normalFont] : sheetFont(FontStyle{});
    m_mdw = std::max(1, wifv::maximumDigitWidth(normal, device));
    const Sheet *s = sheet();
    m_geometry = s ? SheetGeometry(s->layout, m_mdw, device->logicalDpiY()) : SheetGeometry{};
}

const QFont &SheetLook::font(std::uint16_t index) const
{
    static const QFont fallback = sheetFont(FontStyle{});
    if (index < m_fonts.size())
        return m_fonts[index];
    return m_fonts.empty() ? fallback : m_fonts.front();
}

const CellStyle &SheetLook::style(const std::optional<Cell> &cell, std::uint32_t row, std::uint32_t column) const
{
    const Workbook &book = m_model.workbook();
    const Sheet *s = sheet();
    const std::uint16_t index = s ? effectiveStyle(s->layout, cell, row, column) : 0;
    return book.styles[index < book.styles.size() ? index : 0];
}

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

std::optional<QString> SheetGrid::fit(const Cell &cell, const DisplayText &shown, int width,
                                      const QFontMetrics &metrics) const
{
    if (!shown.numeric && !shown.overflow)
        return std::nullopt;
    if (!shown.overflow && segmentsWidth(shown.segments, metrics) <= width)
        return std::nullopt;
    const Workbook &book = m_look.model().workbook();
    const bool number = shownKind(cell) == CellKind::Number;
    if (!shown.overflow && number && book.format(cell).compare(u"General", Qt::CaseInsensitive) == 0) {
        // A General number gives up decimals, rounded, before it gives up.
        const QChar separator = m_look.model().regionalSettings().decimalSeparator;
        const qsizetype point = shown.text.indexOf(separator);
        if (point >= 0 && !shown.text.contains(u'E')) {
            const DisplayFormatter &formatter = m_look.model().formatter();
            for (auto decimals = int(shown.text.size() - point - 2); decimals >= 0; --decimals) {
                const QString code =
                    decimals > 0 ? QStringLiteral("0.") + QString(decimals, u'0') : QStringLiteral("0");
                QString text = formatter.format(DisplayValue::ofNumber(cell.number), code).text;
                if (decimals > 0) {
                    while (text.endsWith(u'0'))
                        text.chop(1);
                    if (text.endsWith(separator))
                        text.chop(1);
                }
                if (metrics.horizontalAdvance(text) <= width)
                    return text;
            }
        }
    }
    // A number is never cut: one too wide for its cell shows as #s.
    return repeatedToFit(QStringLiteral("#"), width, metrics, 1);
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
    const QFontMetrics metrics(m_look.font(style.font), viewport());
    const QRect rect = visualRect(model()->index(row, column));
    const int width = rect.width() - 2 * kPad - 1;
    if (const auto replaced = fit(*cell, shown, width, metrics))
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

void SheetGrid::keyPressEvent(QKeyEvent *event)
{
    WorkbookModel *book = sheetModel();
    const auto key = event->keyCombination();
    const bool ctrl = key.keyboardModifiers() == Qt::ControlModifier;
    const bool ctrlShift = key.keyboardModifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
    if (book && state() != EditingState) {
        if (ctrl && key.key() == Qt::Key_Z) {
            book->undo();
            return;
        }
        if ((ctrl && key.key() == Qt::Key_Y) || (ctrlShift && key.key() == Qt::Key_Z)) {
            book->redo();
            return;
        }
        if (ctrl && key.key() == Qt::Key_C) {
            copySelection();
            return;
        }
        if (key.key() == Qt::Key_Delete && key.keyboardModifiers() == Qt::NoModifier) {
            if (selectionModel())
                book->clearCells(selectionModel()->selection());
            return;
        }
        if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
            (key.keyboardModifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            moveCurrent(1, 0);
            return;
        }
        if (key.key() == Qt::Key_Tab && key.keyboardModifiers() == Qt::NoModifier) {
            moveCurrent(0, 1);
            return;
        }
    }
    QTableView::keyPressEvent(event);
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

struct SheetGrid::Area {
    struct Line {
        std::uint32_t index;
        int position; // in the viewport
        int size;
    };
    QRect rect;
    std::vector<Line> rows, columns;
};

struct SheetGrid::TextRun {
    QRect clip; // the cells the text may cover
    QRect box;  // where it is aligned
    int flags = 0;
    QString text;
    std::vector<DisplaySegment> segments; // when the text leaves room or fills
    std::uint16_t font = 0;
    QColor color;
};

void SheetGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    Area area;
    area.rect = event->rect();
    painter.fillRect(area.rect, QColor::fromRgba(kPaper));
    if (!model() || !m_look.sheet())
        return;
    const int rows = model()->rowCount(), columns = model()->columnCount();
    for (int r = std::max(0, rowAt(area.rect.top())); r >= 0 && r < rows; ++r) {
        const int y = rowViewportPosition(r);
        if (y > area.rect.bottom())
            break;
        if (!isRowHidden(r) && rowHeight(r) > 0)
            area.rows.push_back({std::uint32_t(r), y, rowHeight(r)});
    }
    for (int c = std::max(0, columnAt(area.rect.left())); c >= 0 && c < columns; ++c) {
        const int x = columnViewportPosition(c);
        if (x > area.rect.right())
            break;
        if (!isColumnHidden(c) && columnWidth(c) > 0)
            area.columns.push_back({std::uint32_t(c), x, columnWidth(c)});
    }
    if (!area.rows.empty() && !area.columns.empty())
        paintCells(painter, area);
}

void SheetGrid::paintCells(QPainter &painter, const Area &area)
{
    const Sheet &sheet = *m_look.sheet();
    const Workbook &book = m_look.model().workbook();
    const SheetGeometry &geometry = m_look.geometry();
    const auto columns = std::uint32_t(model()->columnCount());
    const auto rowsShown = std::uint32_t(model()->rowCount());
    const QFont &normalFont = m_look.font(book.normalFont);
    const int indentStep = 3 * QFontMetrics(normalFont, viewport()).horizontalAdvance(QLatin1Char(' '));

    auto columnRect = [&](std::uint32_t column, const Area::Line &row) {
        return QRect(columnViewportPosition(int(column)), row.position, columnWidth(int(column)), row.size);
    };
    auto mergeRect = [&](const CellRange &m) {
        const int lastRow = int(std::min(m.lastRow, rowsShown - 1));
        const int lastColumn = int(std::min(m.lastColumn, columns - 1));
        const int x = columnViewportPosition(int(m.firstColumn)), y = rowViewportPosition(int(m.firstRow));
        return QRect(x, y, columnViewportPosition(lastColumn) + columnWidth(lastColumn) - x,
                     rowViewportPosition(lastRow) + rowHeight(lastRow) - y);
    };

    std::set<std::pair<std::uint32_t, std::uint32_t>> merges;    // by first row and column
    std::set<std::pair<std::uint32_t, std::uint32_t>> openRight; // cells whose right grid line a text runs over
    std::vector<TextRun> texts;

    // Lays out the text of the cell at (row, column) in rect; cells lets it
    // look at the neighbours a text may run over.
    auto layText = [&](const Sheet::Row &cells, const Area::Line &row, std::uint32_t column, const Cell &cell,
                       QRect rect, bool merged) {
        const CellStyle &style = m_look.style(cell, row.index, column);
        const DisplayText shown = m_look.model().formatter().format(book, cell);
        QString text = shown.text.left(kLongestPainted);
        const bool laidOut = spaced(shown);
        if (text.isEmpty() && !shown.overflow && !laidOut)
            return;
        const FontStyle &fontStyle = book.fonts[style.font < book.fonts.size() ? style.font : 0];
        TextRun run;
        run.font = style.font;
        // The format section's colour comes before the font's.
        run.color = shown.color       ? QColor::fromRgba(*shown.color)
                    : fontStyle.color ? QColor::fromRgba(*fontStyle.color)
                                      : QColor(Qt::black);
        const QFontMetrics metrics(m_look.font(style.font), viewport());
        const CellKind kind = shownKind(cell);
        HorizontalAlignment horizontal = style.horizontal;
        if (horizontal == HorizontalAlignment::General)
            horizontal = kind == CellKind::Number                               ? HorizontalAlignment::Right
                         : kind == CellKind::Logical || kind == CellKind::Error ? HorizontalAlignment::Center
                                                                                : HorizontalAlignment::Left;
        switch (style.vertical) {
        case VerticalAlignment::Top: run.flags = Qt::AlignTop; break;
        case VerticalAlignment::Center:
        case VerticalAlignment::Justify:
        case VerticalAlignment::Distributed: run.flags = Qt::AlignVCenter; break;
        case VerticalAlignment::Bottom: run.flags = Qt::AlignBottom; break;
        }
        QRect box = rect.adjusted(kPad, 1, -kPad - 1, -1);
        const int indent = style.indent * indentStep;
        if (horizontal == HorizontalAlignment::Left)
            box.setLeft(box.left() + indent);
        if (horizontal == HorizontalAlignment::Right)
            box.setRight(box.right() - indent);
        run.clip = rect;
        const bool wraps =
            style.wrap || horizontal == HorizontalAlignment::Justify || horizontal == HorizontalAlignment::Distributed;
        if (wraps) {
            run.flags |= Qt::TextWordWrap | qtAlignment(horizontal, Qt::AlignLeft);
        } else if (horizontal == HorizontalAlignment::Fill) {
            // The text repeated as often as it fits whole in the cell.
            text = repeatedToFit(text, box.width(), metrics, 1);
            run.flags |= Qt::AlignLeft | Qt::TextSingleLine;
        } else if (shown.numeric || shown.overflow || laidOut) {
            // Numbers and dates stay in their cell, whole or as # signs;
            // room and fills are laid out over the cell's width.
            if (const auto replaced = fit(cell, shown, box.width(), metrics))
                text = *replaced;
            else if (laidOut)
                run.segments = shown.segments;
            run.flags |= qtAlignment(horizontal, Qt::AlignRight) | Qt::TextSingleLine;
        } else {
            run.flags |= Qt::TextSingleLine;
            const int width = metrics.horizontalAdvance(text);
            // A free neighbour: inside the grid, holding no value, not merged.
            auto free = [&](std::uint32_t c) {
                return c < columns && !holdsValue(cells.cell(c)) && !geometry.mergeAt(row.index, c);
            };
            if (horizontal == HorizontalAlignment::CenterContinuous) {
                // Centred over the run of empty cells to the right that are
                // centred across too.
                for (std::uint32_t c = column + 1; free(c) && c < column + 1 + kOverflowReach; ++c) {
                    if (m_look.style(cells.cell(c), row.index, c).horizontal != HorizontalAlignment::CenterContinuous)
                        break;
                    const QRect next = columnRect(c, row);
                    run.clip.setRight(next.right());
                    box.setRight(next.right() - kPad - 1);
                    openRight.insert({row.index, c - 1});
                }
                horizontal = HorizontalAlignment::Center;
            }
            const bool toRight = horizontal != HorizontalAlignment::Right;
            const bool toLeft = horizontal != HorizontalAlignment::Left;
            int missing = merged ? 0 : width - box.width();
            // Centred text needs half of what is missing on each side.
            int missingRight = toLeft && toRight ? (missing + 1) / 2 : missing;
            int missingLeft = toLeft && toRight ? missing / 2 : missing;
            for (std::uint32_t c = column + 1; toRight && missingRight > 0 && free(c); ++c) {
                const int w = columnWidth(int(c));
                run.clip.setRight(run.clip.right() + w);
                box.setRight(box.right() + w);
                missingRight -= w;
                openRight.insert({row.index, c - 1});
            }
            for (std::uint32_t c = column; toLeft && missingLeft > 0 && c > 0 && free(c - 1); --c) {
                const int w = columnWidth(int(c - 1));
                run.clip.setLeft(run.clip.left() - w);
                box.setLeft(box.left() - w);
                missingLeft -= w;
                openRight.insert({row.index, c - 1});
            }
            run.flags |= qtAlignment(horizontal, Qt::AlignLeft);
        }
        run.text = std::move(text);
        run.box = box;
        texts.push_back(std::move(run));
    };

    // The texts, and the merged areas in sight.
    const std::uint32_t firstColumn = area.columns.front().index, lastColumn = area.columns.back().index;
    for (const Area::Line &row : area.rows) {
        const Sheet::Row cells = sheet.row(row.index);
        for (const Area::Line &column : area.columns) {
            if (const auto merge = geometry.mergeAt(row.index, column.index)) {
                merges.insert({merge->firstRow, merge->firstColumn});
                continue;
            }
            const auto cell = cells.cell(column.index);
            if (holdsValue(cell))
                layText(cells, row, column.index, *cell, QRect(column.position, row.position, column.size, row.size),
                        false);
        }
        // A text from a cell outside the area that may run into it.
        for (std::uint32_t c = firstColumn; c > 0 && c + kOverflowReach > firstColumn; --c) {
            if (geometry.mergeAt(row.index, c - 1))
                break;
            if (const auto cell = cells.cell(c - 1); holdsValue(cell)) {
                layText(cells, row, c - 1, *cell, columnRect(c - 1, row), false);
                break;
            }
        }
        for (std::uint32_t c = lastColumn + 1; c < columns && c < lastColumn + 1 + kOverflowReach; ++c) {
            if (geometry.mergeAt(row.index, c))
                break;
            if (const auto cell = cells.cell(c); holdsValue(cell)) {
                layText(cells, row, c, *cell, columnRect(c, row), false);
                break;
            }
        }
    }

    // The grid lines: the right and bottom pixel of each cell.
    if (sheet.layout.showGridLines) {
        QList<QLine> lines;
        for (const Area::Line &row : area.rows) {
            const int bottom = row.position + row.size - 1;
            for (const Area::Line &column : area.columns) {
                const int right = column.position + column.size - 1;
                lines.append(QLine(column.position, bottom, right, bottom));
                if (!openRight.count({row.index, column.index}))
                    lines.append(QLine(right, row.position, right, bottom));
            }
        }
        painter.setPen(QColor::fromRgba(kGridLine));
        painter.drawLines(lines);
    }

    // The fills, over the cells' own grid lines; a merged area without a
    // fill still hides the lines inside it.
    auto fillOf = [&](const CellStyle &style) -> std::optional<Argb> {
        return style.fill < book.fills.size() ? book.fills[style.fill].color : std::nullopt;
    };
    for (const Area::Line &row : area.rows) {
        const Sheet::Row cells = sheet.row(row.index);
        for (const Area::Line &column : area.columns) {
            if (merges.empty() || !geometry.mergeAt(row.index, column.index)) {
                const auto cell = cells.cell(column.index);
                if (const auto fill = fillOf(m_look.style(cell, row.index, column.index)))
                    painter.fillRect(QRect(column.position, row.position, column.size, row.size),
                                     QColor::fromRgba(*fill));
            }
        }
    }
    for (const auto &[firstRow, firstColumn] : merges) {
        const auto merge = geometry.mergeAt(firstRow, firstColumn);
        const QRect rect = mergeRect(*merge);
        const auto cell = sheet.cell(firstRow, firstColumn);
        if (const auto fill = fillOf(m_look.style(cell, firstRow, firstColumn)))
            painter.fillRect(rect, QColor::fromRgba(*fill));
        else
            painter.fillRect(rect.adjusted(0, 0, -1, -1), QColor::fromRgba(kPaper));
        if (holdsValue(cell)) {
            const Area::Line row{firstRow, rect.top(), rect.height()};
            layText(sheet.row(firstRow), row, firstColumn, *cell, rect, true);
        }
    }

    for (const TextRun &run : texts) {
        painter.setClipRect(run.clip.intersected(area.rect));
        painter.setFont(m_look.font(run.font));
        painter.setPen(run.color);
        if (!run.segments.empty())
            drawSegments(painter, run.box, run.flags, run.segments, QFontMetrics(m_look.font(run.font), viewport()));
        else
            painter.drawText(run.box, run.flags, run.text);
    }
    painter.setClipping(false);

    // The borders, each cell drawing its own sides; inside a merged area
    // only the sides on its edge.
    for (const Area::Line &row : area.rows) {
        const Sheet::Row cells = sheet.row(row.index);
        for (const Area::Line &column : area.columns) {
            const auto cell = cells.cell(column.index);
            const CellStyle &style = m_look.style(cell, row.index, column.index);
            if (style.border == 0 || style.border >= book.borders.size())
                continue;
            const BorderStyle &border = book.borders[style.border];
            const auto merge = merges.empty() ? std::nullopt : geometry.mergeAt(row.index, column.index);
            const int left = column.position - 1, right = column.position + column.size - 1;
            const int top = row.position - 1, bottom = row.position + row.size - 1;
            if (!merge || column.index == merge->firstColumn)
                drawBorder(painter, border.left, false, left, top, bottom);
            if (!merge || column.index == merge->lastColumn)
                drawBorder(painter, border.right, false, right, top, bottom);
            if (!merge || row.index == merge->firstRow)
                drawBorder(painter, border.top, true, top, left, right);
            if (!merge || row.index == merge->lastRow)
                drawBorder(painter, border.bottom, true, bottom, left, right);
        }
    }

    paintMarks(painter, area);

    // The selection, over the cells; the current cell framed.
    const QItemSelectionModel *selection = selectionModel();
    if (!selection)
        return;
    const QModelIndex current = currentIndex();
    const QColor shade = QColor::fromRgba(kSelection);
    for (const Area::Line &row : area.rows)
        for (const Area::Line &column : area.columns) {
            const QModelIndex index = model()->index(int(row.index), int(column.index));
            if (index != current && !geometry.mergeAt(row.index, column.index) && selection->isSelected(index))
                painter.fillRect(QRect(column.position, row.position, column.size, row.size), shade);
        }
    for (const auto &[firstRow, firstColumn] : merges) {
        const QModelIndex index = model()->index(int(firstRow), int(firstColumn));
        if (index != current && selection->isSelected(index))
            painter.fillRect(mergeRect(*geometry.mergeAt(firstRow, firstColumn)), shade);
    }
    if (current.isValid()) {
        const auto merge = geometry.mergeAt(std::uint32_t(current.row()), std::uint32_t(current.column()));
        const QRect rect = merge ? mergeRect(*merge) : visualRect(current);
        if (rect.intersects(area.rect)) {
            painter.setPen(QPen(QColor::fromRgba(kCurrentFrame), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }
}

void SheetGrid::paintMarks(QPainter &painter, const Area &area)
{
    const CellMarks &marks = m_look.model().marks();
    using Mark = CellMarks::Mark;
    const QColor read = QColor::fromRgba(kMarkRead), total = QColor::fromRgba(kMarkTotal);
    constexpr int kLine = 2, kCorner = 7;
    for (const Area::Line &row : area.rows)
        for (const Area::Line &column : area.columns) {
            const Mark mark = marks.at(row.index, column.index);
            if (mark == Mark::None)
                continue;
            // Inside the cell, off its grid line: the cell's own looks stay
            // in sight around the mark.
            const QRect cell(column.position, row.position, column.size - 1, row.size - 1);
            if (mark == Mark::Corner) {
                const QPoint corner = cell.topLeft();
                const QPointF triangle[] = {corner, corner + QPoint(kCorner, 0), corner + QPoint(0, kCorner)};
                painter.setPen(Qt::NoPen);
                painter.setBrush(read);
                painter.drawPolygon(triangle, 3);
                continue;
            }
            // A frame round the block of lines, and round the marker row.
            const QColor color = mark == Mark::AccentFrame ? total : read;
            auto same = [&](std::int64_t r, std::int64_t c) {
                return r >= 0 && c >= 0 && marks.at(std::uint32_t(r), std::uint32_t(c)) == mark;
            };
            const std::int64_t r = row.index, c = column.index;
            if (!same(r, c - 1))
                painter.fillRect(QRect(cell.left(), cell.top(), kLine, cell.height()), color);
            if (!same(r, c + 1))
                painter.fillRect(QRect(cell.right() - kLine + 1, cell.top(), kLine, cell.height()), color);
            if (!same(r - 1, c))
                painter.fillRect(QRect(cell.left(), cell.top(), cell.width(), kLine), color);
            if (!same(r + 1, c))
                painter.fillRect(QRect(cell.left(), cell.bottom() - kLine + 1, cell.width(), kLine), color);
        }
    painter.setBrush(Qt::NoBrush);
}

} // namespace wifv
