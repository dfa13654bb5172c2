/*
 * Draws a drawing's shapes and charts. paintShape turns and mirrors the painter about the box's
 * centre, then strokes and fills the geometry with the outline pen and fill. It then draws the
 * text through paintText, which lays the text out in a QTextDocument built by fillDocument, turned
 * but not mirrored and clipped to the box. shapeBounds gives the rectangle a shape may cover, so
 * callers can skip shapes outside the area being repainted. A chart is drawn only as a framed box
 * with its title and the name of its kind, not its data.
 */
#include "shapepainter.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wifv {

namespace {

constexpr QRgb kChartFill = 0xFFFFFFFF;
constexpr QRgb kChartFrame = 0xFF808080;
constexpr QRgb kChartKind = 0xFF595959;

// Example: a quarter of kEmuPerInch at 96 DPI gives 24 pixels.
double pixels(std::int64_t emu, double dpi)
{
    return double(emu) * dpi / double(kEmuPerInch);
}

// The pen of a shape's outline: at least a pixel wide, as spreadsheet
// programs draw a hairline.
QPen outlinePen(const Shape &shape, const QPaintDevice &device, double zoom)
{
    // A shape without an outline colour has no outline at all.
    if (!shape.outline.color)
        return Qt::NoPen;
    QPen pen(QColor::fromRgba(*shape.outline.color));
    pen.setWidthF(std::max(1.0, pixels(shape.outline.width, device.logicalDpiX() * zoom)));
    // Miter joins keep the corners of rectangles and triangles sharp.
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// The transformation that turns a shape about its box's centre and mirrors
// it; `mirror` false leaves the mirroring out (the text is never mirrored).
QTransform turning(const Shape &shape, const QRectF &box, bool mirror)
{
    const QPointF centre = box.center();
    QTransform transform;
    // QTransform applies these steps to points in reverse order: move the centre to the origin,
    // mirror, rotate, then move back, so the box turns in place.
    transform.translate(centre.x(), centre.y());
    transform.rotate(shape.rotation);
    if (mirror)
        transform.scale(shape.flipH ? -1 : 1, shape.flipV ? -1 : 1);
    transform.translate(-centre.x(), -centre.y());
    return transform;
}

// An arrow head at `tip` of a line coming from `from`.
void paintLineEnd(QPainter &painter, LineEnd end, QPointF from, QPointF tip, const QPen &pen)
{
    // Nothing is drawn for no end, or for a zero-length line, which has no direction.
    if (end == LineEnd::None || from == tip)
        return;
    // The head is at least 6 pixels long, and 3 pen widths for thicker pens.
    const double length = std::max(6.0, 3 * pen.widthF());
    const double angle = std::atan2(tip.y() - from.y(), tip.x() - from.x());
    // `back` lies the head's length behind the tip along the line; `side` is half that length
    // across it. Example: a line pointing right gives back = tip - (length, 0) and side = (0,
    // length/2).
    const QPointF back(tip.x() - length * std::cos(angle), tip.y() - length * std::sin(angle));
    const QPointF side(length / 2 * -std::sin(angle), length / 2 * std::cos(angle));
    painter.save();
    painter.setBrush(pen.color());
    switch (end) {
    // The brush is the pen colour, so a plain arrow stays an open polyline while the triangle and
    // stealth kinds are drawn as the same filled triangle.
    case LineEnd::Arrow: painter.drawPolyline(QPolygonF{back + side, tip, back - side}); break;
    case LineEnd::Triangle:
    case LineEnd::Stealth: painter.drawPolygon(QPolygonF{back + side, tip, back - side}); break;
    case LineEnd::Diamond: {
        const QPointF middle = (back + tip) / 2;
        painter.drawPolygon(QPolygonF{back, middle + side, tip, middle - side});
        break;
    }
    // The oval is a circle centred halfway between back and tip.
    case LineEnd::Oval: painter.drawEllipse((back + tip) / 2, length / 2, length / 2); break;
    case LineEnd::None: break;
    }
    painter.restore();
}

void paintOutline(QPainter &painter, const Shape &shape, const QRectF &box, const QPen &pen)
{
    switch (shape.geometry) {
    case ShapeGeometry::Rect: painter.drawRect(box); break;
    case ShapeGeometry::RoundRect: {
        // The corner is a fraction of the shorter side; 0.1 on an 80x200 box gives a radius of 8.
        const double radius = shape.corner * std::min(box.width(), box.height());
        painter.drawRoundedRect(box, radius, radius);
        break;
    }
    case ShapeGeometry::Ellipse: painter.drawEllipse(box); break;
    case ShapeGeometry::Triangle:
        // The apex is at the top middle and the base along the bottom edge.
        painter.drawPolygon(QPolygonF{QPointF(box.center().x(), box.top()), box.bottomRight(), box.bottomLeft()});
        break;
    case ShapeGeometry::Line:
        // The line always runs from the top-left to the bottom-right corner of the box; the
        // mirroring set by paintShape produces the other diagonals. The head is drawn at the start
        // and the tail at the end.
        painter.drawLine(box.topLeft(), box.bottomRight());
        paintLineEnd(painter, shape.outline.head, box.bottomRight(), box.topLeft(), pen);
        paintLineEnd(painter, shape.outline.tail, box.topLeft(), box.bottomRight(), pen);
        break;
    }
}

Qt::Alignment alignmentOf(ShapeAlign align)
{
    switch (align) {
    case ShapeAlign::Center: return Qt::AlignHCenter;
    case ShapeAlign::Right: return Qt::AlignRight;
    case ShapeAlign::Justify: return Qt::AlignJustify;
    // Left alignment also serves as the fallback for any other value.
    case ShapeAlign::Left: break;
    }
    return Qt::AlignLeft;
}

// The shape's text as a document: one block a paragraph, a character
// format a run.
void fillDocument(QTextDocument &document, const ShapeText &text, const QFont &font, double zoom)
{
    QTextCursor cursor(&document);
    bool first = true;
    for (const ShapeParagraph &paragraph : text.paragraphs) {
        // The first paragraph uses the block the document already has; each later one inserts a
        // new block.
        if (!first)
            cursor.insertBlock();
        first = false;
        QTextBlockFormat block;
        block.setAlignment(alignmentOf(paragraph.align));
        cursor.setBlockFormat(block);
        for (const ShapeRun &run : paragraph.runs) {
            QTextCharFormat format;
            // A run without a face of its own takes the given font's family.
            format.setFontFamilies({run.face.isEmpty() ? font.family() : run.face});
            // Points are scaled by the zoom, as the shape's geometry is.
            format.setFontPointSize(run.points * zoom);
            format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.italic);
            format.setFontUnderline(run.underline);
            format.setForeground(QColor::fromRgba(run.color.value_or(text.color)));
            // A run of just "\n" becomes a line separator, which breaks the line inside the
            // paragraph instead of starting a new block.
            cursor.insertText(run.text == u"\n" ? QString(QChar::LineSeparator) : run.text, format);
        }
    }
}

void paintText(QPainter &painter, const Shape &shape, const QRectF &box, const QFont &font, const QPaintDevice &device,
               double zoom)
{
    const ShapeText &text = shape.text;
    const double dpiX = device.logicalDpiX() * zoom, dpiY = device.logicalDpiY() * zoom;
    // The insets are in EMU and are converted per axis at the zoomed DPI.
    const QRectF inner = box.adjusted(pixels(text.left, dpiX), pixels(text.top, dpiY), -pixels(text.right, dpiX),
                                      -pixels(text.bottom, dpiY));
    // Insets that use up the box leave no room, and the text is skipped.
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    QTextDocument document;
    // Laying out on the target device keeps font metrics consistent with the grid's other text.
    document.documentLayout()->setPaintDevice(const_cast<QPaintDevice *>(&device));
    // With no document margin the text starts exactly at the inset edge.
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    QTextOption option;
    option.setWrapMode(text.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    document.setDefaultTextOption(option);
    fillDocument(document, text, font, zoom);
    // The width is set after filling so the height read next reflects wrapping.
    document.setTextWidth(inner.width());
    const double height = document.size().height();
    double top = inner.top();
    // Example: an inner height of 100 and text 40 high move the text down 30 for middle and 60 for
    // bottom. Taller text gets a negative shift and is cut off by the clip.
    if (text.anchor == ShapeAnchor::Middle)
        top += (inner.height() - height) / 2;
    else if (text.anchor == ShapeAnchor::Bottom)
        top += inner.height() - height;
    painter.save();
    // The transform is turned but not mirrored, so the text rotates with the shape but never reads
    // backwards.
    painter.setTransform(turning(shape, box, false), true);
    painter.setClipRect(box, Qt::IntersectClip);
    painter.translate(inner.left(), top);
    document.drawContents(&painter);
    painter.restore();
}

} // namespace

QRectF shapeBounds(const Shape &shape, const QRectF &box, const QPaintDevice &device, double zoom)
{
    // With an outline the margin is its pixel width plus 6; without one it is a single pixel.
    const double margin = shape.outline.color ? pixels(shape.outline.width, device.logicalDpiX() * zoom) + 6 : 1;
    // mapRect gives the axis-aligned bounding rectangle of the turned box.
    return turning(shape, box, true).mapRect(box).adjusted(-margin, -margin, margin, margin);
}

void paintShape(QPainter &painter, const Shape &shape, const QRectF &box, const QFont &font, const QPaintDevice &device,
                double zoom)
{
    painter.save();
    // Antialiasing is used only for rotated or non-rectangular shapes, so an upright rectangle
    // keeps crisp pixel edges.
    painter.setRenderHint(QPainter::Antialiasing, shape.rotation != 0 || shape.geometry != ShapeGeometry::Rect);
    painter.setTransform(turning(shape, box, true), true);
    const QPen pen = outlinePen(shape, device, zoom);
    painter.setPen(pen);
    // A line is never filled, even when the shape has a fill.
    if (shape.fill && shape.geometry != ShapeGeometry::Line)
        painter.setBrush(QColor::fromRgba(*shape.fill));
    else
        painter.setBrush(Qt::NoBrush);
    paintOutline(painter, shape, box, pen);
    // The state is restored before the text so paintText can apply its own transform without the
    // mirroring.
    painter.restore();
    if (!shape.text.empty())
        paintText(painter, shape, box, font, device, zoom);
}

QString chartKindName(ChartKind kind)
{
    switch (kind) {
    case ChartKind::Bar: return QStringLiteral("Bar chart");
    case ChartKind::Column: return QStringLiteral("Column chart");
    case ChartKind::Line: return QStringLiteral("Line chart");
    case ChartKind::Pie: return QStringLiteral("Pie chart");
    case ChartKind::Doughnut: return QStringLiteral("Doughnut chart");
    case ChartKind::Area: return QStringLiteral("Area chart");
    case ChartKind::Scatter: return QStringLiteral("Scatter chart");
    case ChartKind::Radar: return QStringLiteral("Radar chart");
    case ChartKind::Bubble: return QStringLiteral("Bubble chart");
    case ChartKind::Stock: return QStringLiteral("Stock chart");
    case ChartKind::Surface: return QStringLiteral("Surface chart");
    case ChartKind::Unknown: break;
    }
    // Unknown, or any value not listed, shows as the generic name.
    return QStringLiteral("Chart");
}

void paintChart(QPainter &painter, const Chart &chart, const QRectF &box, const QFont &font)
{
    painter.save();
    painter.fillRect(box, QColor::fromRgba(kChartFill));
    painter.setPen(QColor::fromRgba(kChartFrame));
    painter.setBrush(Qt::NoBrush);
    // The frame is drawn one pixel inside the box, as in the picture placeholder.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setClipRect(box, Qt::IntersectClip);
    const QRectF inside = box.adjusted(6, 6, -6, -6);
    QFont titleFont = font;
    titleFont.setBold(true);
    // The title is 1.3 times the font's point size, or 14 points when the font has no point size
    // (pointSizeF is not positive).
    titleFont.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 1.3 : 14);
    const QFontMetricsF titleMetrics(titleFont, painter.device());
    // The title's height allows one line per line break, plus one; an empty title takes no room.
    const double titleHeight = chart.title.isEmpty() ? 0 : titleMetrics.height() * (chart.title.count(u'\n') + 1);
    if (!chart.title.isEmpty()) {
        painter.setFont(titleFont);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(inside.left(), inside.top(), inside.width(), titleHeight),
                         Qt::AlignHCenter | Qt::AlignTop, chart.title);
    }
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(kChartKind));
    // The kind's name is centred in the space left under the title.
    painter.drawText(inside.adjusted(0, titleHeight, 0, 0), Qt::AlignCenter, chartKindName(chart.kind));
    painter.restore();
}

} // namespace wifv
