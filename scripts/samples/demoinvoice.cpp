/*
 * Builds the demo invoice from a fixed table of twelve lines, a fixed customer code, invoice
 * number and date, and the caller's fiscal code and total row.
 */
#include "demoinvoice.h"

#include "demologo.h"

#include <iterator>

namespace wifv::samples {

namespace {

// Line i of the invoice is kLines[i], and the writer puts it on row 26 + i.
const InvoiceLine kLines[] = {
    {"R-24001", "Ioana Ștefănescu", "Istanbul / Cappadocia", {2025, 8, 1}, 1234.50},
    {"R-24002", "Mihai Țăranu", "Antalya - Side", {2025, 8, 2}, 899.90},
    {"R-24003", "Ana Pop", "Istanbul / Bursa", {2025, 8, 3}, 455.00},
    {"R-24004", "Radu Ionescu", "Izmir & Efes", {2025, 8, 4}, 1020.75},
    {"R-24005", "Elena Dumitrașcu", "Bodrum", {2025, 8, 5}, 780.00},
    {"R-24006", "Andrei Vlad", "Cappadocia (balon)", {2025, 8, 6}, 312.40},
    {"R-24007", "Maria Șerban", "Istanbul / Cappadocia", {2025, 8, 7}, 1234.50},
    {"R-24008", "George Enache", "Pamukkale", {2025, 8, 8}, 265.10},
    {"R-24009", "Cristina Munteanu", "Antalya - Kemer", {2025, 8, 9}, 940.00},
    {"R-24010", "Ștefan Lungu", "Trabzon", {2025, 8, 10}, 610.65},
    {"R-24011", "Irina Bălan", "Istanbul 3 nopți", {2025, 8, 11}, 389.99},
    {"R-24012", "Dan Preda", "Marmaris", {2025, 8, 12}, 702.30},
};

} // namespace

InvoiceWorkbook demoInvoice(const std::string &fiscalCode, TotalRow total)
{
    InvoiceWorkbook invoice;
    invoice.priceFormat = "#,##0.00 \"EUR\"";
    invoice.captions = true;
    // Supplier code, customer code, number, date: the supplier's code comes from the caller, with
    // the same prefix the customer's has.
    invoice.header = {"VKN: " + fiscalCode, "VKN: RO12345678", "VNT-2025-0728", {2025, 7, 28}};
    // Taken from the table's size, so line is only ever asked for indices the table holds.
    invoice.lineCount = long(std::size(kLines));
    invoice.line = [](long i) { return kLines[i]; };
    invoice.total = total;
    // The logo is only drawn because captions is set above.
    invoice.logo = demoLogoPng();
    // On the invoice number, B22.
    invoice.notes.push_back({21, 1, "Please quote this number with your payment.", "Vintra Accounting"});
    return invoice;
}

} // namespace wifv::samples
