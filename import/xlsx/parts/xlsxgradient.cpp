#include "xlsxgradient.h"

#include "xlsxvalues.h"

#include <algorithm>
#include <cmath>

namespace wifv::xlsx {

namespace {

// A number attribute; `otherwise` when missing, malformed or not finite.
double numberOf(Attributes a, const char *name, double otherwise)
{
    const char *v = attribute(a, name);
    const auto number = v ? parseNumber(v) : std::nullopt;
    return number && std::isfinite(*number) ? *number : otherwise;
}

double fraction(Attributes a, const char *name)
{
    return std::clamp(numberOf(a, name, 0), 0.0, 1.0);
}

} // namespace

void GradientReader::begin(Attributes a)
{
    const char *type = attribute(a, "type");
    m_fill.kind = type && std::string_view(type) == "path" ? GradientFill::Kind::Path : GradientFill::Kind::Linear;
    // Any angle, turned into 0..360.
    const double degree = std::fmod(numberOf(a, "degree", 0), 360.0);
    m_fill.degree = degree < 0 ? degree + 360 : degree;
    m_fill.left = fraction(a, "left");
    m_fill.right = std::max(m_fill.left, fraction(a, "right"));
    m_fill.top = fraction(a, "top");
    m_fill.bottom = std::max(m_fill.top, fraction(a, "bottom"));
}

void GradientReader::child(std::string_view name, Attributes a, int depth)
{
    // A stop past the most kept is left out with its colour, which must
    // not land on the last stop kept.
    if (depth == 1) {
        m_inStop = name == "stop" && m_stops.size() < kMostStops;
        if (m_inStop)
            m_stops.emplace_back(fraction(a, "position"), ColorRef{});
    } else if (depth == 2 && name == "color" && m_inStop) {
        m_stops.back().second = parseColor(a);
    }
}

std::optional<FillStyle> GradientReader::resolve(const Palette &palette) const
{
    if (m_stops.empty())
        return std::nullopt;
    FillStyle style;
    GradientFill fill = m_fill;
    for (const auto &[position, color] : m_stops)
        fill.stops.push_back({position, palette.resolve(color).value_or(0xFF000000)});
    // Stops at the same place keep their order: the colour changes there at once.
    std::stable_sort(fill.stops.begin(), fill.stops.end(),
                     [](const GradientStop &a, const GradientStop &b) { return a.position < b.position; });
    if (fill.stops.size() == 1)
        style.color = fill.stops.front().color;
    else
        style.gradient = std::move(fill);
    return style;
}

} // namespace wifv::xlsx
