#include "palette.h"

namespace wifv {

Argb paletteColor(int n)
{
    constexpr Argb opaque = 0xFF000000;
    return n >= 1 && n <= int(kLegacyPalette.size()) ? opaque | kLegacyPalette[size_t(n - 1)] : opaque;
}

} // namespace wifv
