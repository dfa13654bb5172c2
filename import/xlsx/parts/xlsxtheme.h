#pragma once

#include "xlsxcolors.h"
#include "xlsxpackage.h"

namespace wifv::xlsx {

// Reads the colour scheme of a theme part (a:clrScheme): each colour as an
// srgbClr value, or a sysClr's last colour. Colours the part does not give
// keep the default Office theme's.
ThemeColors readTheme(const Package &package, const QString &part);

} // namespace wifv::xlsx
