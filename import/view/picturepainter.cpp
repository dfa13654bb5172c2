/*
 * Works out where a sheet's drawing objects lie in a grid's viewport and paints pictures, shapes
 * and charts over the cells. GridPlaces gives the pixel place of any column or row. For the
 * model's own columns and rows it asks the QTableView, which already accounts for scrolling and
 * hidden sections. Past them it continues from the last one, using the sheet geometry's sizes.
 * pictureRect turns an anchor into a rectangle with it, and objectRect takes a frame's share of
 * that rectangle. paintDrawing collects the objects that meet the painted area, orders them by
 * their order in the file, and paints them clipped to that area.
 */
#include "picturepainter.h"

#include "picturecache.h"
#include "shapepainter.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QPainter>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace wifv {

namespace {

constexpr QRgb kPlaceholderFill = 0xFFF2F2F2;
constexpr QRgb kPlaceholderFrame = 0xFF808080;
constexpr QRgb kPlaceholderText = 0xFF404040;
// Places are kept within this many pixels of the viewport's origin, so
// sums of them stay whole numbers a QRect takes.
constexpr std::int64_t kFarthest = std::int64_t(1) << 28;

// Pixels of the sections [first, last) of the sheet's geometry.
std::int64_t span(const std::vector<SheetGeometry::Size> &sizes, int otherwise, std::uint32_t first, std::uint32_t last)
{
    // Counts every section at the default size first, then corrects each stretch a size entry
    // overlaps by its difference. Example: first 10, last 14, otherwise 20 and one entry {12..20,
    // 30 px} give 4*20 = 80, plus the overlap 12..14 adding 2*10, for 100.
    std::int64_t pixels = std::int64_t(otherwise) * (last - first);
    for (const SheetGeometry::Size &size : sizes) {
        const std::uint32_t from = std::max(first, size.first), to = std::min(last, size.last + 1);
        if (from < to)
            pixels += std::int64_t(size.pixels - otherwise) * (to - from);
    }
    return pixels;
}

// The places of a grid's columns and rows in its viewport, reaching past
// the grid's last ones.
class GridPlaces {
public:
    // Dereferences view.model(), so the view must have a model; negative counts become 0. The zoom
    // is folded into the DPI, so pixelsX and pixelsY already give zoomed pixels.
    GridPlaces(const QTableView &view, const SheetGeometry &geometry)
        : m_view(view),
          m_geometry(geometry),
          m_columns(std::uint32_t(std::max(0, view.model()->columnCount()))),
          m_rows(std::uint32_t(std::max(0, view.model()->rowCount()))),
          m_dpiX(view.viewport()->logicalDpiX() * geometry.zoom()),
          m_dpiY(view.viewport()->logicalDpiY() * geometry.zoom())
    {}

    // With no column or no row, left and top would read section -1, so callers check this first.
    bool empty() const { return m_columns == 0 || m_rows == 0; }

    // Inside the model the view's own position is used; beyond it, the end of the last model
    // column plus the geometry's widths of the columns from there to `column`.
    std::int64_t left(std::uint32_t column) const
    {
        if (column < m_columns)
            return m_view.columnViewportPosition(int(column));
        const int last = int(m_columns) - 1;
        return m_view.columnViewportPosition(last) + m_view.columnWidth(last) +
               span(m_geometry.columnSizes(), m_geometry.defaultColumnWidth(), m_columns, column);
    }
    // Past the model's columns the width comes from the sheet geometry rather than the view.
    std::int64_t width(std::uint32_t column) const
    {
        return column < m_columns ? m_view.columnWidth(int(column)) : m_geometry.columnWidth(column);
    }
    // Same scheme as left(), for rows.
    std::int64_t top(std::uint32_t row) const
    {
        if (row < m_rows)
            return m_view.rowViewportPosition(int(row));
        const int last = int(m_rows) - 1;
        return m_view.rowViewportPosition(last) + m_view.rowHeight(last) +
               span(m_geometry.rowSizes(), m_geometry.defaultRowHeight(), m_rows, row);
    }
    std::int64_t height(std::uint32_t row) const
    {
        return row < m_rows ? m_view.rowHeight(int(row)) : m_geometry.rowHeight(row);
    }

    // EMU to pixels at the zoomed DPI, rounded to the nearest pixel.
    std::int64_t pixelsX(std::int64_t emu) const { return std::llround(double(emu) * m_dpiX / kEmuPerInch); }
    std::int64_t pixelsY(std::int64_t emu) const { return std::llround(double(emu) * m_dpiY / kEmuPerInch); }

    // A cell point: the cell's corner and the offset, at most across the cell.
    QPoint place(const CellPoint &point) const
    {
        // The offset is capped at the cell's width, so a hidden (zero-wide) cell adds nothing
        // however large its offset.
        const std::int64_t x = left(point.column) + std::min(pixelsX(point.columnOffset), width(point.column));
        const std::int64_t y = top(point.row) + std::min(pixelsY(point.rowOffset), height(point.row));
        return {near(x), near(y)};
    }

    // Keeps a 64-bit place within ±kFarthest before narrowing it to int.
    static int near(std::int64_t pixels) { return int(std::clamp(pixels, -kFarthest, kFarthest)); }

private:
    const QTableView &m_view;
    const SheetGeometry &m_geometry;
    std::uint32_t m_columns, m_rows;
    double m_dpiX, m_dpiY;
};

// Paints a picture the view cannot decode as a filled, framed box with the picture's name, elided
// to fit.
void paintPlaceholder(QPainter &painter, const QTableView &view, const Picture &picture, const QRect &frame)
{
    painter.fillRect(frame, QColor::fromRgba(kPlaceholderFill));
    painter.setPen(QColor::fromRgba(kPlaceholderFrame));
    painter.setBrush(Qt::NoBrush);
    // The rectangle is pulled in by one pixel at the right and bottom because QRect::drawRect with
    // a one-pixel pen reaches one pixel past width and height.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    // The name keeps 4 pixels from the sides and 2 from the top and bottom; if nothing is left, or
    // there is no name, only the box is drawn.
    const QRect inside = frame.adjusted(4, 2, -4, -2);
    if (inside.isEmpty() || picture.name.isEmpty())
        return;
    painter.setFont(view.font());
    painter.setPen(QColor::fromRgba(kPlaceholderText));
    const QString name = QFontMetrics(view.font()).elidedText(picture.name, Qt::ElideRight, inside.width());
    painter.drawText(inside, Qt::AlignCenter | Qt::TextSingleLine, name);
}

void paintPicture(QPainter &painter, const QTableView &view, const Picture &picture, const QRect &frame)
{
    // A missing image, or one in a format isRaster rejects, gets the placeholder rather than an
    // attempt to decode.
    if (!picture.media || !isRaster(mediaFormat(picture.media->bytes))) {
        paintPlaceholder(painter, view, picture, frame);
        return;
    }
    const CropPlan plan = cropPlan(picture.crop);
    // A crop that leaves nothing draws nothing, not even a placeholder.
    if (plan.frame.isEmpty())
        return;
    // Maps the plan's fractions onto the frame. Example: a 100x50 frame at (10,20) with plan left
    // 0.1 and width 0.5 gives x 20 and width 50.
    const QRectF target(frame.left() + plan.frame.left() * frame.width(),
                        frame.top() + plan.frame.top() * frame.height(), plan.frame.width() * frame.width(),
                        plan.frame.height() * frame.height());
    const qreal ratio = view.viewport()->devicePixelRatioF();
    // The cache is asked for device pixels, so on a screen with ratio 2 a 50-wide target fetches a
    // 100-wide image and stays sharp.
    const QSize device(int(std::lround(target.width() * ratio)), int(std::lround(target.height() * ratio)));
    const QImage image = PictureCache::shared().image(picture.media, picture.crop, device);
    // A null image means the picture did not decode or exceeds the size limit, and it is then left
    // undrawn.
    if (!image.isNull())
        painter.drawImage(target, image);
}

} // namespace

QRect pictureRect(const PictureAnchor &anchor, const QTableView &view, const SheetGeometry &geometry)
{
    const GridPlaces places(view, geometry);
    if (places.empty())
        return {};
    switch (anchor.kind) {
    // QRect(point, point) includes both corners, so dropping one pixel makes the width exactly the
    // distance between the points. Example: x from 100 to 150 gives width 50.
    case AnchorKind::TwoCell: return QRect(places.place(anchor.from), places.place(anchor.to)).adjusted(0, 0, -1, -1);
    // The top-left corner follows its cell; the size is the anchor's own EMU size, unaffected by
    // hidden columns or rows.
    case AnchorKind::OneCell:
        return {places.place(anchor.from),
                QSize(GridPlaces::near(places.pixelsX(anchor.width)), GridPlaces::near(places.pixelsY(anchor.height)))};
    case AnchorKind::Absolute: break;
    }
    // An absolute anchor is measured from the place of a default CellPoint, so it scrolls with the
    // grid like the other kinds.
    const QPoint origin = places.place(CellPoint{});
    return {origin + QPoint(GridPlaces::near(places.pixelsX(anchor.x)), GridPlaces::near(places.pixelsY(anchor.y))),
            QSize(GridPlaces::near(places.pixelsX(anchor.width)), GridPlaces::near(places.pixelsY(anchor.height)))};
}

QRectF objectRect(const PictureAnchor &anchor, const DrawingFrame &frame, const QTableView &view,
                  const SheetGeometry &geometry)
{
    const QRect rect = pictureRect(anchor, view, geometry);
    // The default frame means the object has the whole anchor rectangle. Otherwise the fractions
    // apply: a 200-wide rect at left 100 with frame left 0.25 and width 0.5 gives left 150 and
    // width 100.
    if (frame == DrawingFrame{})
        return rect;
    // The share of the anchor's rectangle, kept within the same far bounds.
    auto near = [](double pixels) { return std::clamp(pixels, -double(kFarthest), double(kFarthest)); };
    const double width = rect.width(), height = rect.height();
    return {near(rect.left() + frame.left * width), near(rect.top() + frame.top * height), near(frame.width * width),
            near(frame.height * height)};
}

void paintDrawing(QPainter &painter, const SheetLook &look, const QTableView &view, const QRect &area)
{
    const Sheet *sheet = look.sheet();
    // Nothing to draw without a sheet, without objects, or without a model for GridPlaces to read.
    if (!sheet || (sheet->pictures.empty() && sheet->shapes.empty() && sheet->charts.empty()) || !view.model())
        return;
    // The objects that meet the area, by their order in the file.
    struct Placed {
        std::uint32_t order;
        const void *object;
        QRectF box;
        int kind; // 0 picture, 1 shape, 2 chart
    };
    std::vector<Placed> placed;
    const QPaintDevice &device = *view.viewport();
    for (const Picture &picture : sheet->pictures) {
        const QRectF box = objectRect(picture.anchor, picture.frame, view, look.geometry());
        if (!box.isEmpty() && box.intersects(area))
            placed.push_back({picture.order, &picture, box, 0});
    }
    for (const Shape &shape : sheet->shapes) {
        const QRectF box = objectRect(shape.anchor, shape.frame, view, look.geometry());
        // Shapes are tested by shapeBounds, which covers rotation and the outline's width, and are
        // not skipped for an empty box, so a zero-wide line still draws.
        if (shapeBounds(shape, box, device, look.geometry().zoom()).intersects(area))
            placed.push_back({shape.order, &shape, box, 1});
    }
    for (const Chart &chart : sheet->charts) {
        const QRectF box = objectRect(chart.anchor, chart.frame, view, look.geometry());
        if (!box.isEmpty() && box.intersects(area))
            placed.push_back({chart.order, &chart, box, 2});
    }
    // A stable sort keeps objects with equal order in the order they were gathered: pictures, then
    // shapes, then charts.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) { return a.order < b.order; });
    // The clip and render hint are set only inside save/restore, so the caller's painter state
    // comes back unchanged.
    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The workbook's normal font serves as the base for shape text and chart labels.
    const QFont &font = look.font(look.model().workbook().normalFont);
    for (const Placed &object : placed) {
        if (object.kind == 0)
            paintPicture(painter, view, *static_cast<const Picture *>(object.object), object.box.toRect());
        else if (object.kind == 1)
            paintShape(painter, *static_cast<const Shape *>(object.object), object.box, font, device,
                       look.geometry().zoom());
        else
            paintChart(painter, *static_cast<const Chart *>(object.object), object.box, font);
    }
    painter.restore();
}

} // namespace wifv
