#pragma once

#include "cellstyle.h"

#include <array>

namespace wifv {

// The 56 colours of the spreadsheet programs' legacy palette, as 0xRRGGBB
// (no alpha): entry n - 1 is the colour of [ColorN] in a number-format code,
// and of indexed colour n + 7 in a workbook's styles (whose first eight
// indexes repeat the palette's first eight, the basic colours).
inline constexpr std::array<Argb, 56> kLegacyPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, // 1
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, // 9
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, // 17
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, // 25
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, // 33
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, // 41
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333, // 49
};

// The colour of palette entry n (1 to 56), opaque, as 0xAARRGGBB; opaque
// black for any other n.
Argb paletteColor(int n);

} // namespace wifv
