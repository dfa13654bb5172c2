#pragma once

// The demo's sample invoice, described once: the sample writer saves it
// under a few variants, and the tests load the same workbook.

#include "invoiceworkbook.h"

#include <string>

namespace wifv::samples {

// The sample invoice of twelve lines with prices in euros, the supplier's
// fiscal code `fiscalCode` in A8 and the total row `total`, the supplier's
// logo in its title band and a note on the invoice number.
InvoiceWorkbook demoInvoice(const std::string &fiscalCode, TotalRow total);

} // namespace wifv::samples
