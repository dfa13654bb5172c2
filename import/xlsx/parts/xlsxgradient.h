#pragma once

#include "cellstyle.h"
#include "xlsxcolors.h"
#include "xlsxxml.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace wifv::xlsx {

// A fill's gradientFill element as it is read: its kind and geometry, and
// its stops with their colours as written.
class GradientReader {
public:
    // The most stops kept: a file listing more is cut there.
    static constexpr size_t kMostStops = 64;

    // The gradientFill element itself.
    void begin(Attributes a);
    // An element inside it, `depth` levels down (1: a stop, 2: its colour).
    void child(std::string_view name, Attributes a, int depth);

    // The fill drawn: the gradient with its stops ordered, or one colour
    // when it has a single stop; none when it has no stop.
    std::optional<FillStyle> resolve(const Palette &palette) const;

private:
    GradientFill m_fill;
    std::vector<std::pair<double, ColorRef>> m_stops;
    bool m_inStop = false; // in a stop that is kept
};

} // namespace wifv::xlsx
