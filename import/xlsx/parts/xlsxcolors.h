#pragma once

#include "cellstyle.h"
#include "xlsxxml.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The colours of a workbook: how a part writes one (an rgb value, an entry
// of the legacy indexed palette, a theme colour, each with an optional tint)
// and how it resolves to the colour drawn.
namespace wifv::xlsx {

// A colour element's attributes, as written.
struct ColorRef {
    enum class Kind : std::uint8_t { None, Automatic, Rgb, Indexed, Theme };
    Kind kind = Kind::None;
    std::uint32_t value = 0; // Rgb: 0xAARRGGBB; Indexed, Theme: the index
    double tint = 0;         // -1 (black) .. 1 (white)
};

// The colour an element's attributes describe: auto, then rgb, theme and
// indexed in that order, as a writer may give more than one. Attributes that
// cannot be read leave the kind None.
ColorRef parseColor(Attributes attrs);

// An ARGB colour from 6 (RGB) or 8 (ARGB) hex digits; none for anything else.
std::optional<Argb> parseArgb(std::string_view hex);

// The theme's colours by the index a theme attribute gives: 0 lt1, 1 dk1,
// 2 lt2, 3 dk2, 4..9 accent1..6, 10 hlink, 11 folHlink.
using ThemeColors = std::array<Argb, 12>;

// The colours of the default Office theme, for a workbook without a theme.
const ThemeColors &defaultThemeColors();

// The legacy palette's entry 0..63.
Argb legacyIndexedColor(std::uint32_t index);

// A colour with a tint applied to its luminance, worked in hue, luminance and
// saturation on a 0..255 scale as the spreadsheet programs do.
Argb applyTint(Argb color, double tint);

// Resolves colour references against a workbook's theme and palette.
class Palette {
public:
    explicit Palette(const ThemeColors &theme = defaultThemeColors()) : m_theme(theme) {}

    // The styles part's own indexed palette (colors/indexedColors), which
    // replaces the legacy one entry by entry.
    void setIndexed(std::vector<Argb> colors) { m_indexed = std::move(colors); }

    // The theme's colours, which drawings name by their own scheme names.
    const ThemeColors &theme() const { return m_theme; }

    // The colour drawn; none for the automatic colour (indexed 64, the
    // system's foreground, included) and for what names no colour.
    std::optional<Argb> resolve(const ColorRef &ref) const;

private:
    ThemeColors m_theme;
    std::vector<Argb> m_indexed;
};

} // namespace wifv::xlsx
