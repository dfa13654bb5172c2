#pragma once

#include "regional.h"
#include "workbook.h"

#include <QString>

#include <vector>

// A second reading of the invoice, written apart from the program's, for the
// tests to hold the program's document against: the invoice read into texts
// (cell by cell, with the cell texts), then written as JSON text by its own
// escaping. It shares no code with the program's reading and document
// writer.
namespace wifv::test {

struct InvoiceLine {
    QString com_int, client, tour, data_sf_tour, pret;
};

// The invoice's five members, every value text.
struct Invoice {
    QString cuiVintra, cuiEu, dataFact, nrFact;
    std::vector<InvoiceLine> poz;
};

// Reads the active sheet as an invoice: the checks of A8, A25, B22, B23
// and the "Grand TOTAL" row in that order, a failed one raising its
// message, then the lines from row 26 down to the marker row.
Invoice oracleInvoice(const Workbook &book, const RegionalSettings &regional);

// The document's text: no whitespace; \" \\ \/ \b \t \n \f \r escaped, the
// other control characters as \u00XX, a lone surrogate as U+FFFD, every
// other character as itself.
QString oracleJson(const Invoice &invoice);
// One text as a JSON string, quotes included, by the same escaping.
QString oracleJsonString(const QString &text);

} // namespace wifv::test
