#pragma once

#include "drawing.h"
#include "xlsxpackage.h"

namespace wifv::xlsx {

// Reads what the view shows of chart part `part` into `chart`: its title
// (the rich text of the chart's own title, or the text its reference
// caches) and its kind (the first plot of its plot area).
void readChart(const Package &package, const QString &part, Chart &chart);

} // namespace wifv::xlsx
