#include "xlsxcolors.h"

#include "unicodetext.h"
#include "xlsxvalues.h"

#include "palette.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace wifv::xlsx {

namespace {

constexpr Argb kOpaque = 0xFF000000;

// The legacy indexed colours, 64 of them: the eight basic colours, then the
// 56 of the palette (whose first eight are the same basic colours again).
constexpr std::array<Argb, 64> kIndexed = [] {
    std::array<Argb, 64> colors{};
    for (size_t i = 0; i < 8; ++i)
        colors[i] = kLegacyPalette[i];
    for (size_t i = 0; i < kLegacyPalette.size(); ++i)
        colors[8 + i] = kLegacyPalette[i];
    return colors;
}();

// The Office theme's scheme, in theme-index order (lt1, dk1, lt2, dk2, ...).
constexpr ThemeColors kOfficeTheme = {
    kOpaque | 0xFFFFFF, kOpaque | 0x000000, kOpaque | 0xEEECE1, kOpaque | 0x1F497D,
    kOpaque | 0x4F81BD, kOpaque | 0xC0504D, kOpaque | 0x9BBB59, kOpaque | 0x8064A2,
    kOpaque | 0x4BACC6, kOpaque | 0xF79646, kOpaque | 0x0000FF, kOpaque | 0x800080,
};

constexpr double kHlsMax = 255;

struct Hls {
    double h, l, s; // 0..1 each
};

Hls toHls(double r, double g, double b)
{
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    const double l = (max + min) / 2;
    if (max == min)
        return {0, l, 0};
    const double d = max - min;
    const double s = l <= 0.5 ? d / (max + min) : d / (2 - max - min);
    double h;
    if (max == r)
        h = (g - b) / d;
    else if (max == g)
        h = 2 + (b - r) / d;
    else
        h = 4 + (r - g) / d;
    h /= 6;
    if (h < 0)
        h += 1;
    return {h, l, s};
}

double hueChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

Argb fromHls(const Hls &c)
{
    auto channel = [](double v) { return Argb(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    if (c.s == 0) {
        const Argb v = channel(c.l);
        return kOpaque | v << 16 | v << 8 | v;
    }
    const double q = c.l <= 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const double p = 2 * c.l - q;
    return kOpaque | channel(hueChannel(p, q, c.h + 1.0 / 3)) << 16 | channel(hueChannel(p, q, c.h)) << 8 |
           channel(hueChannel(p, q, c.h - 1.0 / 3));
}

} // namespace

std::optional<Argb> parseArgb(std::string_view hex)
{
    if (hex.size() != 6 && hex.size() != 8)
        return std::nullopt;
    Argb value = 0;
    for (char c : hex) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        value = value << 4 | Argb(d);
    }
    return hex.size() == 6 ? kOpaque | value : value;
}

ColorRef parseColor(Attributes attrs)
{
    ColorRef ref;
    if (const char *t = attribute(attrs, "tint")) {
        const auto v = parseNumber(t);
        if (v && std::isfinite(*v))
            ref.tint = std::clamp(*v, -1.0, 1.0);
    }
    if (isTrue(attribute(attrs, "auto"))) {
        ref.kind = ColorRef::Kind::Automatic;
    } else if (const char *rgb = attribute(attrs, "rgb")) {
        if (const auto v = parseArgb(rgb)) {
            ref.kind = ColorRef::Kind::Rgb;
            ref.value = *v;
        }
    } else if (const char *theme = attribute(attrs, "theme")) {
        if (const auto v = parseIndex(theme)) {
            ref.kind = ColorRef::Kind::Theme;
            ref.value = *v;
        }
    } else if (const char *indexed = attribute(attrs, "indexed")) {
        if (const auto v = parseIndex(indexed)) {
            ref.kind = ColorRef::Kind::Indexed;
            ref.value = *v;
        }
    }
    return ref;
}

const ThemeColors &defaultThemeColors()
{
    return kOfficeTheme;
}

Argb legacyIndexedColor(std::uint32_t index)
{
    return index < kIndexed.size() ? kOpaque | kIndexed[index] : kOpaque;
}

Argb applyTint(Argb color, double tint)
{
    if (tint == 0 || !std::isfinite(tint))
        return color;
    tint = std::clamp(tint, -1.0, 1.0);
    const Hls hls = toHls(((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
    // The programs keep hue, luminance and saturation as whole numbers of
    // the 0..255 scale, and round the tinted luminance to one as well.
    const double h = std::round(hls.h * kHlsMax), l = std::round(hls.l * kHlsMax), s = std::round(hls.s * kHlsMax);
    const double tinted = tint < 0 ? l * (1 + tint) : l * (1 - tint) + (kHlsMax - kHlsMax * (1 - tint));
    return fromHls({h / kHlsMax, std::round(tinted) / kHlsMax, s / kHlsMax});
}

std::optional<Argb> Palette::resolve(const ColorRef &ref) const
{
    std::optional<Argb> color;
    switch (ref.kind) {
    case ColorRef::Kind::None:
    case ColorRef::Kind::Automatic: return std::nullopt;
    case ColorRef::Kind::Rgb:
        // Alpha is not drawn by the spreadsheet programs: a colour written
        // as 00RRGGBB shows opaque all the same.
        color = kOpaque | ref.value;
        break;
    case ColorRef::Kind::Indexed:
        if (ref.value < m_indexed.size())
            color = m_indexed[ref.value];
        else if (ref.value < kIndexed.size())
            color = legacyIndexedColor(ref.value);
        else if (ref.value == 65) // the system's background
            color = kOpaque | 0xFFFFFF;
        else
            return std::nullopt; // 64, the system's foreground: automatic
        break;
    case ColorRef::Kind::Theme:
        if (ref.value >= m_theme.size())
            return std::nullopt;
        color = m_theme[ref.value];
        break;
    }
    return applyTint(*color, ref.tint);
}

} // namespace wifv::xlsx
