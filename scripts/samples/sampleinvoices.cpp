// Writes the sample invoice workbooks of the demo in the supplier's layout:
//   factura-vintra.xlsx       a valid invoice with twelve lines
//   factura-cod-gresit.xlsx   the same with another supplier's fiscal code
//   factura-fara-total.xlsx   the same without its "Grand TOTAL" row
// Usage: wifv_sample_invoices OUTPUT_FOLDER
#include "demoinvoice.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

using wifv::samples::TotalRow;

void write(const std::string &path, const char *fiscalCode, TotalRow total)
{
    wifv::samples::writeInvoiceWorkbook(path, wifv::samples::demoInvoice(fiscalCode, total));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    try {
        write(folder + "factura-vintra.xlsx", "4417209583", TotalRow::Formula);
        write(folder + "factura-cod-gresit.xlsx", "1234567890", TotalRow::Formula);
        write(folder + "factura-fara-total.xlsx", "4417209583", TotalRow::None);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "could not write the sample invoices into %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
