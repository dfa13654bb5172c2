/*
 * Paints one area of a sheet shown in a table view, in layers drawn one over the other. A first
 * pass lays out the texts, which records the merged areas in sight (m_merges) and the cells whose
 * right grid line a text runs over (m_openRight). The grid lines, fills, merged texts, texts,
 * borders, marks and selection are then painted, and the drawing goes on top. The first pass must
 * come first, because the grid lines and fills read those two sets. m_conditional caches each
 * position's conditional look, so the fill, border and text passes work it out only once.
 */
#include "sheetpainter.h"

#include "conditionalpainter.h"
#include "gradientpainter.h"
#include "picturepainter.h"
#include "wrappedtext.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QPainter>
#include <QTableView>

#include <algorithm>

namespace wifv {

namespace {

// Colours in 0xAARRGGBB form; the selection's alpha is below 0xFF, so the cells show through its
// shade.
constexpr QRgb kGridLine = 0xFFD4D4D4;
constexpr QRgb kCurrentFrame = 0xFF217346;
constexpr QRgb kSelection = 0x40217346;

// The width in pixels that drawBorder gives a line style; 0 makes it draw nothing, and every style
// not listed is 1 pixel wide. Double counts as 3 because its two lines and the gap between them
// span three pixels.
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

// The dash pattern of a style, in units of the pen's width as Qt counts them: Dashed {3, 1} on a
// 1-pixel pen is 3 pixels on and 1 off, and on MediumDashed's 2-pixel pen it is 6 on and 2 off. An
// empty list marks a solid style, which drawBorder fills as bands instead.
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
    // The two lines of a Double sit on either side of the grid line's pixel and leave that pixel
    // between them.
    if (line.style == LineStyle::Double) {
        band(at - 1, 1);
        band(at + 1, 1);
        return;
    }
    const QList<qreal> pattern = dashes(line.style);
    // A solid line at pixel 10 covers 10 alone when 1 wide, pixels 9 and 10 when 2 wide, and 9 to
    // 11 when 3 wide.
    if (pattern.isEmpty()) {
        // Wider lines grow by a pixel on either side of the grid line's.
        band(width > 1 ? at - 1 : at, width);
        return;
    }
    // A Hair line is drawn dotted in a lighter tint of its colour.
    QPen pen(line.style == LineStyle::Hair ? color.lighter(130) : color);
    pen.setWidth(width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern(pattern);
    painter.setPen(pen);
    // Only widths 1 and 2 get here. A 1-pixel pen centred at at + 0.5 fills exactly pixel at. A
    // 2-pixel pen centred on at covers at - 1 and at, the same pixels as a solid Medium line.
    const qreal middle = width == 2 ? at : at + 0.5;
    // With flat caps the line ends at the far edge of pixel to, hence to + 1.
    if (horizontal)
        painter.drawLine(QPointF(from, middle), QPointF(to + 1, middle));
    else
        painter.drawLine(QPointF(middle, from), QPointF(middle, to + 1));
}

// Draws the pieces of a shown text in box: a Space as room of its
// character's width, the first Fill repeated over what the cell leaves
// free, which puts the text across the whole cell.
void drawSegments(QPainter &painter, const QRect &box, int flags, const std::vector<DisplaySegment> &segments,
                  const QFontMetrics &metrics)
{
    // total starts as the width of every segment. The fill text is then repeated over what the box
    // has left, and its repeated width is added in.
    const FontTextWidths widths(metrics);
    int total = segmentsWidth(segments, widths);
    const auto fill = std::find_if(segments.begin(), segments.end(),
                                   [](const DisplaySegment &s) { return s.kind == DisplaySegment::Kind::Fill; });
    QString repeated;
    if (fill != segments.end() && !fill->text.isEmpty()) {
        repeated = repeatedToFit(fill->text, box.width() - total, widths);
        total += metrics.horizontalAdvance(repeated);
    }
    int x = box.left();
    // Only a text without a Fill is aligned; with one, the pieces fill the box from its left edge.
    // For a box at x 100, 80 wide, with a total of 50: AlignRight starts at 180 - 50 = 130 and
    // AlignHCenter at 100 + 15 = 115.
    if (fill == segments.end()) {
        if (flags & Qt::AlignRight)
            x = box.right() + 1 - total;
        else if (flags & Qt::AlignHCenter)
            x = box.left() + (box.width() - total) / 2;
    }
    // Each piece is drawn left-aligned in a rect of its own with the box's vertical alignment,
    // since x already places it across.
    const int vertical = (flags & Qt::AlignVertical_Mask) | Qt::AlignLeft | Qt::TextSingleLine;
    for (auto it = segments.begin(); it != segments.end(); ++it) {
        const QString &text = it == fill ? repeated : it->text;
        const int width = metrics.horizontalAdvance(text);
        // A Space segment only moves x on; an empty piece draws nothing but still adds its width.
        if (it->kind != DisplaySegment::Kind::Space && !text.isEmpty())
            painter.drawText(QRect(x, box.top(), width + 1, box.height()), vertical, text);
        x += width;
    }
}

} // namespace

// The columns of a row of the sheet, for a text running over them.
class SheetPainter::RowNeighbours final : public Neighbours {
public:
    // Holds references to the painter and to the row's cells, so it is only used while layOutText
    // runs.
    RowNeighbours(const SheetPainter &painter, const Sheet::Row &cells, std::uint32_t row)
        : m_painter(painter), m_cells(cells), m_row(row)
    {}

    // A column past the model's last one comes back as a default NeighbourColumn. A column is free
    // only when its cell holds no value and no merged area covers it. Only a free column gets its
    // alignment, left edge and width filled in.
    NeighbourColumn at(std::uint32_t column) const override
    {
        NeighbourColumn next;
        if (column >= m_painter.m_columns)
            return next;
        const auto cell = m_cells.cell(column);
        next.free = !holdsValue(cell) && !m_painter.m_geometry.mergeAt(m_row, column);
        if (next.free) {
            const CellStyle &style = m_painter.m_look.style(cell, m_row, column);
            next.centredAcross = style.horizontal == HorizontalAlignment::CenterContinuous;
            next.left = m_painter.m_view.columnViewportPosition(int(column));
            next.width = m_painter.m_view.columnWidth(int(column));
        }
        return next;
    }

private:
    const SheetPainter &m_painter;
    const Sheet::Row &m_cells;
    std::uint32_t m_row;
};

// The active sheet is dereferenced here, so one must be active. The indent step is three spaces of
// the workbook's Normal font, measured on the viewport.
SheetPainter::SheetPainter(QPainter &painter, const SheetLook &look, const QTableView &view, const SheetArea &area)
    : m_painter(painter),
      m_look(look),
      m_view(view),
      m_area(area),
      m_book(look.model().workbook()),
      m_sheet(*look.sheet()),
      m_geometry(look.geometry()),
      m_columns(std::uint32_t(view.model()->columnCount())),
      m_rowsShown(std::uint32_t(view.model()->rowCount())),
      m_indentStep(3 * QFontMetrics(look.font(m_book.normalFont), view.viewport()).horizontalAdvance(QLatin1Char(' ')))
{}

// Each pass reads what the passes before it recorded: the texts laid out, the merged areas and the
// open right edges.
void SheetPainter::paint()
{
    layOutTexts();
    paintGridLines();
    paintFills();
    layOutMergedTexts();
    paintTexts();
    paintBorders();
    paintMarks();
    paintSelection();
    // The drawing lies over the cells and the selection, as in spreadsheet
    // programs.
    paintDrawing(m_painter, m_look, m_view, m_area.rect);
}

QRect SheetPainter::columnRect(std::uint32_t column, int top, int height) const
{
    return {m_view.columnViewportPosition(int(column)), top, m_view.columnWidth(int(column)), height};
}

// The last row and column are clamped to those the view's model has, so a merge over rows 5 to 20
// in a model of 10 rows ends at row 9.
QRect SheetPainter::mergeRect(const CellRange &merge) const
{
    const int lastRow = int(std::min(merge.lastRow, m_rowsShown - 1));
    const int lastColumn = int(std::min(merge.lastColumn, m_columns - 1));
    const int x = m_view.columnViewportPosition(int(merge.firstColumn));
    const int y = m_view.rowViewportPosition(int(merge.firstRow));
    return {x, y, m_view.columnViewportPosition(lastColumn) + m_view.columnWidth(lastColumn) - x,
            m_view.rowViewportPosition(lastRow) + m_view.rowHeight(lastRow) - y};
}

// Null when the fill index is out of range or the fill has no solid colour.
std::optional<Argb> SheetPainter::fillOf(const CellStyle &style) const
{
    return style.fill < m_book.fills.size() ? m_book.fills[style.fill].color : std::nullopt;
}

// A gradient fill painted over rect (a cell or a merged area as one); false
// when the style's fill is no gradient.
bool SheetPainter::paintGradientFill(const CellStyle &style, const QRect &rect)
{
    if (style.fill >= m_book.fills.size() || !m_book.fills[style.fill].gradient)
        return false;
    paintGradient(m_painter, rect, *m_book.fills[style.fill].gradient, m_area.rect);
    return true;
}

// Lays out the text of the cell at (row, column) in rect; cells lets it look
// at the neighbours a text may run over.
void SheetPainter::layOutText(const Sheet::Row &cells, std::uint32_t row, std::uint32_t column, const Cell &cell,
                              QRect rect, bool merged)
{
    // The style and conditional look of the cell come first. A conditional look that hides the
    // value leaves the cell with no text, so its right grid line stays.
    const CellStyle &style = m_look.style(cell, row, column);
    const ConditionalLook *conditional = conditionalAt(row, column, cell);
    if (conditional && conditional->hideValue)
        return;
    const DisplayText shown = shownText(cell, conditional);
    const RowNeighbours neighbours(*this, cells, row);
    const FontStyle &fontStyle = m_book.fonts[style.font < m_book.fonts.size() ? style.font : 0];
    // Without a rich text, the widths are measured in the cell's plain font, or in the conditional
    // format's own font when it has one.
    std::shared_ptr<RichCellText> rich =
        RichCellText::of(m_book, cell, shown, fontStyle, m_view.viewport(), m_look.zoom());
    // A conditional format's font style makes a font of the cell's own.
    std::optional<QFont> ownFont;
    if (conditional && conditional->format.changesFont())
        ownFont = conditionalFont(m_look.font(style.font), conditional->format);
    const FontTextWidths plainWidths(QFontMetrics(ownFont ? *ownFont : m_look.font(style.font), m_view.viewport()));
    const TextWidths &widths = rich ? rich->widths() : plainWidths;
    const CellText text{shown, shownKind(cell), style, m_indentStep, rect, merged, column, m_look.numberFit(cell)};
    auto layout = layOutCellText(text, widths, neighbours);
    if (!layout)
        return;
    // Columns whose right grid line this text covers; paintGridLines leaves those lines out.
    for (const std::uint32_t c : layout->openRight)
        m_openRight.insert({row, c});
    // The colour starts black and is replaced by the format section's colour or else the font's. A
    // conditional font colour overrides both.
    TextRun run{std::move(*layout), style.font, QColor(Qt::black), nullptr, ownFont};
    // The format section's colour comes before the font's.
    if (shown.color)
        run.color = QColor::fromRgba(*shown.color);
    else if (fontStyle.color)
        run.color = QColor::fromRgba(*fontStyle.color);
    if (conditional && conditional->format.fontColor)
        run.color = QColor::fromRgba(*conditional->format.fontColor);
    // A rich text lays itself out in the run's box and colour, and paintTexts then lets it paint
    // itself.
    if (rich) {
        rich->layOut(run.layout, run.color);
        run.rich = std::move(rich);
    }
    m_texts.push_back(std::move(run));
}

// The texts of the cells in the area, and the merged areas in sight.
void SheetPainter::layOutTexts()
{
    for (const SheetArea::Line &row : m_area.rows)
        layOutRowTexts(row);
}

// A merged cell is skipped, and only its area's first cell is recorded. Because m_merges is a set,
// each merged area is laid out once, by layOutMergedTexts, however many of its cells are in sight.
void SheetPainter::layOutRowTexts(const SheetArea::Line &row)
{
    const Sheet::Row cells = m_sheet.row(row.index);
    for (const SheetArea::Line &column : m_area.columns) {
        if (const auto merge = m_geometry.mergeAt(row.index, column.index)) {
            m_merges.insert({merge->firstRow, merge->firstColumn});
            continue;
        }
        const auto cell = cells.cell(column.index);
        if (holdsValue(cell))
            layOutText(cells, row.index, column.index, *cell,
                       QRect(column.position, row.position, column.size, row.size), false);
    }
    // A text from a cell outside the area that may run into it.
    const std::uint32_t firstColumn = m_area.columns.front().index, lastColumn = m_area.columns.back().index;
    // Looks left over columns firstColumn - 1 down to firstColumn - kOverflowReach, or to column
    // 0. It stops at the first merged cell, or at the first cell with a value, whose text is laid
    // out. A text further left could not run past that cell.
    for (std::uint32_t c = firstColumn; c > 0 && c + kOverflowReach > firstColumn; --c) {
        if (m_geometry.mergeAt(row.index, c - 1))
            break;
        if (const auto cell = cells.cell(c - 1); holdsValue(cell)) {
            layOutText(cells, row.index, c - 1, *cell, columnRect(c - 1, row.position, row.size), false);
            break;
        }
    }
    // The same on the right, over columns lastColumn + 1 to lastColumn + kOverflowReach within the
    // model, for texts that run leftward, such as right-aligned or centred ones.
    for (std::uint32_t c = lastColumn + 1; c < m_columns && c < lastColumn + 1 + kOverflowReach; ++c) {
        if (m_geometry.mergeAt(row.index, c))
            break;
        if (const auto cell = cells.cell(c); holdsValue(cell)) {
            layOutText(cells, row.index, c, *cell, columnRect(c, row.position, row.size), false);
            break;
        }
    }
}

// The texts of the merged areas in sight, each laid out in its whole area.
void SheetPainter::layOutMergedTexts()
{
    // Each merged area's text comes from its first cell and is laid out in the whole area. mergeAt
    // finds the area again, since the position came from it.
    for (const auto &[firstRow, firstColumn] : m_merges) {
        const auto cell = m_sheet.cell(firstRow, firstColumn);
        if (holdsValue(cell))
            layOutText(m_sheet.row(firstRow), firstRow, firstColumn, *cell,
                       mergeRect(*m_geometry.mergeAt(firstRow, firstColumn)), true);
    }
}

// The first call for a position stores an empty entry and fills it only when the look has
// something. Later calls for that position, from any pass, return the stored result without
// working it out again.
const ConditionalLook *SheetPainter::conditionalAt(std::uint32_t row, std::uint32_t column,
                                                   const std::optional<Cell> &cell)
{
    const ConditionalStyles *styles = m_look.conditional();
    if (!styles)
        return nullptr;
    auto [at, added] = m_conditional.try_emplace({row, column});
    if (added) {
        ConditionalLook look = styles->at(row, column, cell);
        if (look.any())
            at->second = std::move(look);
    }
    return at->second ? &*at->second : nullptr;
}

// A conditional number format replaces the cell's own only for a cell whose value is a number;
// every other cell is formatted by the workbook's formats.
DisplayText SheetPainter::shownText(const Cell &cell, const ConditionalLook *conditional) const
{
    const DisplayFormatter &formatter = m_look.model().formatter();
    if (conditional && conditional->format.numberFormat && valueKind(cell) == CellKind::Number)
        return formatter.format(DisplayValue::ofNumber(cell.number), *conditional->format.numberFormat,
                                m_book.date1904);
    return formatter.format(m_book, cell);
}

// A data bar or an icon over a cell's fill, under its text.
void SheetPainter::paintConditionalMarks(const QRect &rect, const ConditionalLook *conditional)
{
    if (!conditional)
        return;
    if (conditional->bar)
        paintDataBar(m_painter, rect, *conditional->bar);
    if (conditional->icon)
        paintConditionalIcon(m_painter, rect, *conditional->icon);
}

// The grid lines: the right and bottom pixel of each cell, but for the right
// ones a text runs over.
void SheetPainter::paintGridLines()
{
    // A cell's right and bottom pixels are its grid lines; drawBorder later draws right and bottom
    // borders on those same pixels.
    if (!m_sheet.layout.showGridLines)
        return;
    QList<QLine> lines;
    for (const SheetArea::Line &row : m_area.rows) {
        const int bottom = row.position + row.size - 1;
        for (const SheetArea::Line &column : m_area.columns) {
            const int right = column.position + column.size - 1;
            lines.append(QLine(column.position, bottom, right, bottom));
            if (!m_openRight.count({row.index, column.index}))
                lines.append(QLine(right, row.position, right, bottom));
        }
    }
    m_painter.setPen(QColor::fromRgba(kGridLine));
    m_painter.drawLines(lines);
}

// The fills, over the cells' own grid lines; a merged area without a fill
// still hides the lines inside it.
void SheetPainter::paintFills()
{
    // Cells of a merged area are skipped here and painted with their area below; the emptiness
    // check avoids a merge lookup on sheets without merges in sight. A conditional fill comes
    // before a gradient, and a gradient before a solid fill. A cell with none of them is left as
    // it is, so its grid lines stay.
    for (const SheetArea::Line &row : m_area.rows) {
        const Sheet::Row cells = m_sheet.row(row.index);
        for (const SheetArea::Line &column : m_area.columns) {
            if (!m_merges.empty() && m_geometry.mergeAt(row.index, column.index))
                continue;
            const auto cell = cells.cell(column.index);
            const CellStyle &style = m_look.style(cell, row.index, column.index);
            const ConditionalLook *conditional = conditionalAt(row.index, column.index, cell);
            const QRect rect(column.position, row.position, column.size, row.size);
            if (conditional && conditional->format.fill)
                m_painter.fillRect(rect, QColor::fromRgba(*conditional->format.fill));
            else if (!paintGradientFill(style, rect))
                if (const auto fill = fillOf(style))
                    m_painter.fillRect(rect, QColor::fromRgba(*fill));
            paintConditionalMarks(rect, conditional);
        }
    }
    for (const auto &[firstRow, firstColumn] : m_merges) {
        const QRect rect = mergeRect(*m_geometry.mergeAt(firstRow, firstColumn));
        const auto cell = m_sheet.cell(firstRow, firstColumn);
        const CellStyle &style = m_look.style(cell, firstRow, firstColumn);
        // A merged area takes the conditional look of its first cell.
        const ConditionalLook *conditional = conditionalAt(firstRow, firstColumn, cell);
        if (conditional && conditional->format.fill)
            m_painter.fillRect(rect, QColor::fromRgba(*conditional->format.fill));
        else if (!paintGradientFill(style, rect)) {
            // Without a fill, paper still hides the grid lines inside the area.
            const auto fill = fillOf(style);
            // Paper stops one pixel short on the right and bottom, so the area's outer grid lines
            // stay: a rect at x 100, 80 wide, paints x 100 to 178 and leaves the line at 179.
            m_painter.fillRect(fill ? rect : rect.adjusted(0, 0, -1, -1), QColor::fromRgba(fill.value_or(kPaper)));
        }
        paintConditionalMarks(rect, conditional);
    }
}

void SheetPainter::paintTexts()
{
    for (const TextRun &run : m_texts) {
        const CellTextLayout &layout = run.layout;
        // Clipping to the area as well keeps a text that runs in from outside the area within it.
        m_painter.setClipRect(layout.clip.intersected(m_area.rect));
        if (run.rich) {
            run.rich->paint(m_painter);
            continue;
        }
        const QFont &font = run.ownFont ? *run.ownFont : m_look.font(run.font);
        m_painter.setFont(font);
        m_painter.setPen(run.color);
        if (!layout.segments.empty())
            drawSegments(m_painter, layout.box, layout.flags, layout.segments, QFontMetrics(font, m_view.viewport()));
        else if (layout.flags & Qt::TextWordWrap)
            WrappedText(layout.text, font, m_view.viewport(), layout).draw(m_painter);
        else
            m_painter.drawText(layout.box, layout.flags, layout.text);
    }
    // Clipping is switched off so the passes after this one are not clipped to the last text.
    m_painter.setClipping(false);
}

// The borders, each cell drawing its own sides; inside a merged area only
// the sides on its edge.
void SheetPainter::paintBorders()
{
    for (const SheetArea::Line &row : m_area.rows) {
        const Sheet::Row cells = m_sheet.row(row.index);
        for (const SheetArea::Line &column : m_area.columns)
            paintCellBorders(cells, row, column);
    }
}

void SheetPainter::paintCellBorders(const Sheet::Row &cells, const SheetArea::Line &row, const SheetArea::Line &column)
{
    const auto cell = cells.cell(column.index);
    const CellStyle &style = m_look.style(cell, row.index, column.index);
    const ConditionalLook *conditional = conditionalAt(row.index, column.index, cell);
    // Border index 0 counts as no border, as does an index past the workbook's borders. Without
    // one, only a conditional border change draws anything.
    const bool ownBorder = style.border != 0 && style.border < m_book.borders.size();
    if (!ownBorder && !(conditional && conditional->format.changesBorder()))
        return;
    const BorderStyle border =
        withConditionalBorder(ownBorder ? m_book.borders[style.border] : BorderStyle{}, conditional);
    const auto merge = m_merges.empty() ? std::nullopt : m_geometry.mergeAt(row.index, column.index);
    // The left and top sides lie on the neighbour's grid line, one pixel before the cell. A column
    // at x 100, 64 wide, has its left side at 99 and its right side at 163, so two neighbouring
    // cells' borders share a pixel column.
    const int left = column.position - 1, right = column.position + column.size - 1;
    const int top = row.position - 1, bottom = row.position + row.size - 1;
    // Inside a merged area only the sides on the area's own edges are drawn.
    if (!merge || column.index == merge->firstColumn)
        drawBorder(m_painter, border.left, false, left, top, bottom);
    if (!merge || column.index == merge->lastColumn)
        drawBorder(m_painter, border.right, false, right, top, bottom);
    if (!merge || row.index == merge->firstRow)
        drawBorder(m_painter, border.top, true, top, left, right);
    if (!merge || row.index == merge->lastRow)
        drawBorder(m_painter, border.bottom, true, bottom, left, right);
}

CellMarks::Mark SheetPainter::markAt(std::uint32_t row, std::uint32_t column) const
{
    return m_look.model().marks().at(row, column);
}

void SheetPainter::paintMarks()
{
    // The corner mark's triangle has legs of this many pixels, from the cell's top-left.
    constexpr int kCorner = 7;
    for (const SheetArea::Line &row : m_area.rows)
        for (const SheetArea::Line &column : m_area.columns) {
            const CellMarks::Mark mark = markAt(row.index, column.index);
            if (mark == CellMarks::Mark::None)
                continue;
            // Inside the cell, off its grid line: the cell's own looks stay
            // in sight around the mark.
            const QRect cell(column.position, row.position, column.size - 1, row.size - 1);
            if (mark != CellMarks::Mark::Corner) {
                paintMarkFrame(mark, cell, row.index, column.index);
                continue;
            }
            const QPoint corner = cell.topLeft();
            const QPointF triangle[] = {corner, corner + QPoint(kCorner, 0), corner + QPoint(0, kCorner)};
            m_painter.setPen(Qt::NoPen);
            m_painter.setBrush(QColor::fromRgba(kMarkRead));
            m_painter.drawPolygon(triangle, 3);
        }
    // The brush is reset so the brush used for the triangles fills nothing drawn later.
    m_painter.setBrush(Qt::NoBrush);
}

// A frame round the block of lines, and round the marker row: each cell
// draws the sides where its neighbour has another mark.
void SheetPainter::paintMarkFrame(CellMarks::Mark mark, const QRect &cell, std::uint32_t row, std::uint32_t column)
{
    // Bands kLine pixels wide, inside the cell, along each side where the neighbour has a
    // different mark or lies off the sheet. A block of cells with the same mark thus gets one
    // outer frame.
    constexpr int kLine = 2;
    const QColor color = QColor::fromRgba(mark == CellMarks::Mark::AccentFrame ? kMarkTotal : kMarkRead);
    // Signed positions let column 0 minus one become -1 and be refused, instead of wrapping round
    // to a huge column.
    auto same = [&](std::int64_t r, std::int64_t c) {
        return r >= 0 && c >= 0 && markAt(std::uint32_t(r), std::uint32_t(c)) == mark;
    };
    const std::int64_t r = row, c = column;
    if (!same(r, c - 1))
        m_painter.fillRect(QRect(cell.left(), cell.top(), kLine, cell.height()), color);
    if (!same(r, c + 1))
        m_painter.fillRect(QRect(cell.right() - kLine + 1, cell.top(), kLine, cell.height()), color);
    if (!same(r - 1, c))
        m_painter.fillRect(QRect(cell.left(), cell.top(), cell.width(), kLine), color);
    if (!same(r + 1, c))
        m_painter.fillRect(QRect(cell.left(), cell.bottom() - kLine + 1, cell.width(), kLine), color);
}

// The selection, over the cells; the current cell framed.
void SheetPainter::paintSelection()
{
    // The current cell is not shaded, since its frame marks it. A merged area is shaded as a whole
    // when its first cell is selected.
    const QItemSelectionModel *selection = m_view.selectionModel();
    if (!selection)
        return;
    const QAbstractItemModel *model = m_view.model();
    const QModelIndex current = m_view.currentIndex();
    const QColor shade = QColor::fromRgba(kSelection);
    for (const SheetArea::Line &row : m_area.rows)
        for (const SheetArea::Line &column : m_area.columns) {
            const QModelIndex index = model->index(int(row.index), int(column.index));
            if (index != current && !m_geometry.mergeAt(row.index, column.index) && selection->isSelected(index))
                m_painter.fillRect(QRect(column.position, row.position, column.size, row.size), shade);
        }
    for (const auto &[firstRow, firstColumn] : m_merges) {
        const QModelIndex index = model->index(int(firstRow), int(firstColumn));
        if (index != current && selection->isSelected(index))
            m_painter.fillRect(mergeRect(*m_geometry.mergeAt(firstRow, firstColumn)), shade);
    }
    paintCurrentFrame();
}

void SheetPainter::paintCurrentFrame()
{
    // A current cell inside a merged area is framed round the whole area.
    const QModelIndex current = m_view.currentIndex();
    if (!current.isValid())
        return;
    const auto merge = m_geometry.mergeAt(std::uint32_t(current.row()), std::uint32_t(current.column()));
    const QRect rect = merge ? mergeRect(*merge) : m_view.visualRect(current);
    // The frame is drawn only when it reaches into the area being painted.
    if (rect.intersects(m_area.rect)) {
        m_painter.setPen(QPen(QColor::fromRgba(kCurrentFrame), 2));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

} // namespace wifv
