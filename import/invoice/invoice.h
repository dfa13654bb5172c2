#pragma once

#include "regional.h"
#include "workbook.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace wifv {

// Removes every "VKN: " (letters in any case) in one left-to-right scan.
QString removeFiscalPrefix(const QString &text);

// The 1-based row of the active sheet's "Grand TOTAL" marker: the first row
// from the lines' first (26) on whose column A text holds it; none without
// a sheet or a marker.
std::optional<int> grandTotalRow(const Workbook &book, const RegionalSettings &regional);

// Reads the active sheet as a Vintra invoice (the layout in
// invoicelayout.h) and writes its JSON document as UTF-8, straight from the
// cells: checks A8, A25, B22 and B23 and the "Grand TOTAL" row in that
// order, a failed check raising its message, then writes the header members
// and the lines from row 26 down to the marker row. This is what Importa
// sends.
QByteArray invoiceDocument(const Workbook &book, const RegionalSettings &regional);

} // namespace wifv
