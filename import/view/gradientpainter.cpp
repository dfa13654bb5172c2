/*
 * Fills a rectangle with a cell's gradient fill. gradientColorAt mixes between the stops on either
 * side of a place, in the order the stops are stored. paintGradient skips empty rectangles and
 * fills without stops. It sends linear kinds to a QLinearGradient laid along the angle, and path
 * kinds to a per-pixel image built from a 257-entry colour table. Only the part inside the clip is
 * painted, but positions are measured against the whole rectangle, so an area drawn in pieces
 * stays continuous.
 */
#include "gradientpainter.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace wifv {

namespace {

QColor mixed(Argb from, Argb to, double share)
{
    const QColor a = QColor::fromRgba(from), b = QColor::fromRgba(to);
    // Each channel, alpha included, moves `share` of the way and is rounded: going from 0 to 255
    // at 0.5 gives 128.
    auto mix = [&](int x, int y) { return int(std::lround(x + (y - x) * share)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

// How far from the inner range [low, high] of 0..1 the place `u` is: 0
// inside it, 1 at the outer edge (0 or 1).
double outwards(double u, double low, double high)
{
    // For example, u 0.1 with low 0.4 gives (0.4 - 0.1) / 0.4 = 0.75.
    if (u < low)
        return (low - u) / low;
    if (u > high)
        return (u - high) / (1 - high);
    return 0;
}

void paintLinear(QPainter &painter, const QRect &rect, const GradientFill &gradient, const QRect &clip)
{
    // The gradient's line through the rectangle's centre, long enough for
    // its ends to meet the corners first and last met along the angle.
    const double radians = gradient.degree * std::numbers::pi / 180;
    const double dx = std::cos(radians), dy = std::sin(radians);
    // This is half the rectangle's extent along the direction: half the width at 0 degrees, half
    // the height at 90, and about 70.7 at 45 on a 100 by 100 cell.
    const double half = (std::abs(dx) * rect.width() + std::abs(dy) * rect.height()) / 2;
    const QPointF centre(rect.left() + rect.width() / 2.0, rect.top() + rect.height() / 2.0);
    QLinearGradient line(centre - QPointF(dx, dy) * half, centre + QPointF(dx, dy) * half);
    for (const GradientStop &stop : gradient.stops)
        line.setColorAt(stop.position, QColor::fromRgba(stop.color));
    painter.fillRect(rect.intersected(clip), line);
}

void paintPath(QPainter &painter, const QRect &rect, const GradientFill &gradient, const QRect &clip)
{
    const QRect shown = rect.intersected(clip);
    if (shown.isEmpty())
        return;
    // The colours along the path once, then each pixel by its distance.
    constexpr int kSteps = 256;
    std::array<QRgb, kSteps + 1> colors{};
    for (int i = 0; i <= kSteps; ++i)
        colors[size_t(i)] = gradientColorAt(gradient, double(i) / kSteps).rgba();
    QImage image(shown.size(), QImage::Format_ARGB32);
    for (int y = 0; y < shown.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Taken at pixel centres, hence the 0.5, and against the whole rectangle rather than the
        // shown part.
        const double v = (shown.top() + y - rect.top() + 0.5) / rect.height();
        const double down = outwards(v, gradient.top, gradient.bottom);
        for (int x = 0; x < shown.width(); ++x) {
            const double u = (shown.left() + x - rect.left() + 0.5) / rect.width();
            // The larger of the horizontal and vertical distances, so equal colours form
            // rectangles around the inner rectangle.
            const double t = std::max(outwards(u, gradient.left, gradient.right), down);
            // t is mapped to the nearest table entry: 0.5 picks entry 128 of 256.
            line[x] = colors[size_t(std::lround(std::clamp(t, 0.0, 1.0) * kSteps))];
        }
    }
    painter.drawImage(shown.topLeft(), image);
}

} // namespace

QColor gradientColorAt(const GradientFill &gradient, double t)
{
    const std::vector<GradientStop> &stops = gradient.stops;
    if (stops.empty())
        return {};
    if (t <= stops.front().position)
        return QColor::fromRgba(stops.front().color);
    for (size_t i = 1; i < stops.size(); ++i) {
        const GradientStop &before = stops[i - 1], &after = stops[i];
        if (t <= after.position) {
            const double span = after.position - before.position;
            // Stops at the same position (span 0) take the later stop's colour.
            return mixed(before.color, after.color, span > 0 ? (t - before.position) / span : 1);
        }
    }
    return QColor::fromRgba(stops.back().color);
}

void paintGradient(QPainter &painter, const QRect &rect, const GradientFill &gradient, const QRect &clip)
{
    if (rect.isEmpty() || gradient.stops.empty())
        return;
    if (gradient.kind == GradientFill::Kind::Path)
        paintPath(painter, rect, gradient, clip);
    else
        paintLinear(painter, rect, gradient, clip);
}

} // namespace wifv
