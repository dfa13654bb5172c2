/*
 * Converts between the tests' reference-to-QVariant cell maps and the shared workbook description.
 * validInvoice describes a two-line invoice and collects every cell the writer would emit, keyed
 * by its reference. invoiceWorkbook goes the other way: it places each map entry as an extra cell
 * on an otherwise empty fixture sheet, then builds the workbook bytes. variantOf and valueOf
 * translate the values in each direction.
 */
#include "invoicefixture.h"

#include "invoiceworkbook.h"
#include "xlsxfixtures.h"

#include <QDateTime>

#include <xlsxwriter.h>

#include <iterator>
#include <stdexcept>

namespace wifv::test {

namespace {

using samples::Cell;
using samples::CellValue;
using samples::DateTime;
using samples::InvoiceLine;
using samples::InvoiceWorkbook;

// The fixture's sheet: named "Factura", dates as dd/mm/yyyy, prices in the
// General format, texts shared.
InvoiceWorkbook fixtureSheet()
{
    InvoiceWorkbook invoice;
    invoice.sheetName = "Factura";
    invoice.dateFormat = "dd/mm/yyyy";
    return invoice;
}

QVariant variantOf(const CellValue &value)
{
    // Only text, number and date alternatives are converted. Any other alternative throws.
    if (const auto *text = std::get_if<std::string>(&value))
        return QString::fromStdString(*text);
    if (const auto *number = std::get_if<double>(&value))
        return *number;
    if (const auto *d = std::get_if<DateTime>(&value))
        return QDateTime(QDate(d->year, d->month, d->day), QTime(d->hour, d->minute, int(d->second)));
    throw std::invalid_argument("the fixture's cells hold no formulas");
}

CellValue valueOf(const QVariant &v)
{
    // Anything that is neither a double nor a QDateTime becomes text, so an int QVariant 5 is
    // written as the text "5", not as a number.
    if (v.typeId() == QMetaType::Double)
        return v.toDouble();
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime t = v.toDateTime();
        return DateTime{t.date().year(), t.date().month(),  t.date().day(),
                        t.time().hour(), t.time().minute(), double(t.time().second())};
    }
    return v.toString().toStdString();
}

QString reference(const Cell &cell)
{
    char name[LXW_MAX_CELL_NAME_LENGTH];
    // Takes zero-based row and column: (7, 0) gives "A8".
    lxw_rowcol_to_cell(name, cell.row, cell.column);
    return QString::fromLatin1(name);
}

} // namespace

InvoiceCells validInvoice()
{
    // Static storage, so the capture-less lambda below can index it and it outlives this call
    // along with invoice.line.
    static const InvoiceLine lines[] = {
        {"R-1001", "Ioana Ștefănescu", "Istanbul / Cappadocia", {2025, 8, 1}, 1234.5},
        {"R-1002", "Mihai \"Mișu\" Pop", "Antalya", {2025, 8, 2, 14, 30}, 99.0},
    };
    InvoiceWorkbook invoice = fixtureSheet();
    invoice.header = {"VKN: 4417209583", "VKN: RO1234567", "VNT-2025-0042", {2025, 7, 28}};
    invoice.lineCount = long(std::size(lines));
    invoice.line = [](long i) { return lines[i]; };
    invoice.total = samples::TotalRow::Sum;
    InvoiceCells cells;
    // QMap::insert overwrites, so if a reference is visited twice, its last value wins.
    samples::forEachCell(invoice, [&](const Cell &cell) { cells.insert(reference(cell), variantOf(cell.value)); });
    return cells;
}

QByteArray invoiceWorkbook(const InvoiceCells &cells)
{
    InvoiceWorkbook invoice = fixtureSheet();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const CellValue value = valueOf(it.value());
        // Date values get the date style, so they carry the sheet's dd/mm/yyyy format.
        const bool date = std::holds_alternative<DateTime>(value);
        invoice.extraCells.push_back(samples::cellAt(it.key().toStdString(), value,
                                                     date ? samples::CellStyle::Date : samples::CellStyle::Plain));
    }
    return buildWorkbook([&](lxw_workbook *wb) { samples::addInvoiceSheet(wb, invoice); });
}

} // namespace wifv::test
