#include "invoiceworkbook.h"

#include <xlsxwriter.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace wifv::samples {

namespace {

constexpr std::uint32_t kSupplierRow = 7;  // A8
constexpr std::uint32_t kCustomerRow = 16; // A17
constexpr std::uint32_t kNumberRow = 21;   // B22
constexpr std::uint32_t kDateRow = 22;     // B23
constexpr std::uint32_t kHeadingRow = 24;  // A25
constexpr std::uint32_t kFirstLineRow = 25;
constexpr std::uint16_t kPriceColumn = 4; // E

const char *const kLinesHeading = "Reservation №";
const char *const kEndMarker = "Grand TOTAL";

using Position = std::pair<std::uint32_t, std::uint16_t>;

// Hands the layout's cells on in row order, with the extra cells merged in
// at their places: an extra cell on a layout cell's position replaces it.
class CellMerger {
public:
    CellMerger(const std::vector<Cell> &extra, const std::function<void(const Cell &)> &visit) : visit_(visit)
    {
        for (const Cell &cell : extra)
            extra_.insert_or_assign(Position(cell.row, cell.column), cell);
        next_ = extra_.begin();
    }

    void put(std::uint32_t row, std::uint16_t column, CellValue value, CellStyle style = CellStyle::Plain)
    {
        const Position at(row, column);
        while (next_ != extra_.end() && next_->first < at)
            visit_((next_++)->second);
        if (next_ != extra_.end() && next_->first == at)
            visit_((next_++)->second);
        else
            visit_(Cell{row, column, std::move(value), style});
    }

    void finish()
    {
        while (next_ != extra_.end())
            visit_((next_++)->second);
    }

private:
    const std::function<void(const Cell &)> &visit_;
    std::map<Position, Cell> extra_;
    std::map<Position, Cell>::const_iterator next_;
};

void putHeader(CellMerger &out, const InvoiceHeader &header, bool captions)
{
    if (captions)
        out.put(0, 0, std::string("VINTRA TURİZM A.Ş."), CellStyle::Caption);
    out.put(kSupplierRow, 0, header.supplierCode);
    if (captions)
        out.put(kCustomerRow - 1, 0, std::string("Bill to:"), CellStyle::Caption);
    out.put(kCustomerRow, 0, header.customerCode);
    if (captions)
        out.put(kNumberRow, 0, std::string("Invoice No"), CellStyle::Caption);
    out.put(kNumberRow, 1, header.number);
    if (captions)
        out.put(kDateRow, 0, std::string("Invoice Date"), CellStyle::Caption);
    out.put(kDateRow, 1, header.date, CellStyle::Date);
    if (!captions) {
        out.put(kHeadingRow, 0, std::string(kLinesHeading));
        return;
    }
    const char *const headings[] = {kLinesHeading, "Client", "Tour", "Date", "Price"};
    for (std::uint16_t column = 0; column < 5; ++column)
        out.put(kHeadingRow, column, std::string(headings[column]), CellStyle::Caption);
}

// Writes the lines and returns the sum of their prices.
double putLines(CellMerger &out, const InvoiceWorkbook &invoice)
{
    double sum = 0;
    for (long i = 0; i < invoice.lineCount; ++i) {
        const InvoiceLine line = invoice.line(i);
        const auto row = std::uint32_t(kFirstLineRow + std::uint32_t(i));
        out.put(row, 0, line.reservation);
        out.put(row, 1, line.client);
        out.put(row, 2, line.tour);
        out.put(row, 3, line.tourDate, CellStyle::Date);
        out.put(row, kPriceColumn, line.price, CellStyle::Price);
        sum += line.price;
    }
    return sum;
}

void putTotal(CellMerger &out, const InvoiceWorkbook &invoice, double sum)
{
    if (invoice.total == TotalRow::None)
        return;
    const auto row = std::uint32_t(kFirstLineRow + std::uint32_t(invoice.lineCount));
    out.put(row, 0, std::string(kEndMarker), invoice.captions ? CellStyle::Caption : CellStyle::Plain);
    if (invoice.total == TotalRow::Sum)
        out.put(row, kPriceColumn, sum, CellStyle::Price);
    if (invoice.total == TotalRow::Formula) {
        // Rows are counted from 1 in references: the lines are rows 26 to row.
        const std::string range = "E" + std::to_string(kFirstLineRow + 1) + ":E" + std::to_string(row);
        out.put(row, kPriceColumn, Formula{"=SUM(" + range + ")"}, CellStyle::Price);
    }
}

struct Formats {
    lxw_format *date = nullptr;
    lxw_format *price = nullptr;
    lxw_format *caption = nullptr;

    lxw_format *of(CellStyle style) const
    {
        switch (style) {
        case CellStyle::Date: return date;
        case CellStyle::Price: return price;
        case CellStyle::Caption: return caption;
        case CellStyle::Plain: break;
        }
        return nullptr;
    }
};

lxw_error writeCell(lxw_worksheet *sheet, const Cell &cell, const Formats &formats)
{
    lxw_format *format = formats.of(cell.style);
    if (const auto *text = std::get_if<std::string>(&cell.value))
        return worksheet_write_string(sheet, cell.row, cell.column, text->c_str(), format);
    if (const auto *number = std::get_if<double>(&cell.value))
        return worksheet_write_number(sheet, cell.row, cell.column, *number, format);
    if (const auto *formula = std::get_if<Formula>(&cell.value))
        return worksheet_write_formula(sheet, cell.row, cell.column, formula->text.c_str(), format);
    const DateTime &d = std::get<DateTime>(cell.value);
    lxw_datetime when = {d.year, d.month, d.day, d.hour, d.minute, d.second};
    return worksheet_write_datetime(sheet, cell.row, cell.column, &when, format);
}

struct WorkbookFree {
    void operator()(lxw_workbook *workbook) const { lxw_workbook_free(workbook); }
};

} // namespace

Cell cellAt(const std::string &reference, CellValue value, CellStyle style)
{
    return Cell{lxw_name_to_row(reference.c_str()), lxw_name_to_col(reference.c_str()), std::move(value), style};
}

void forEachCell(const InvoiceWorkbook &invoice, const std::function<void(const Cell &)> &visit)
{
    CellMerger out(invoice.extraCells, visit);
    if (invoice.header) {
        putHeader(out, *invoice.header, invoice.captions);
        const double sum = putLines(out, invoice);
        putTotal(out, invoice, sum);
    }
    out.finish();
}

void addInvoiceSheet(lxw_workbook *workbook, const InvoiceWorkbook &invoice)
{
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, invoice.sheetName.c_str());
    if (!sheet)
        throw std::runtime_error("cannot add the sheet " + invoice.sheetName);
    Formats formats;
    formats.date = workbook_add_format(workbook);
    format_set_num_format(formats.date, invoice.dateFormat.c_str());
    if (!invoice.priceFormat.empty()) {
        formats.price = workbook_add_format(workbook);
        format_set_num_format(formats.price, invoice.priceFormat.c_str());
    }
    formats.caption = workbook_add_format(workbook);
    format_set_bold(formats.caption);

    forEachCell(invoice, [&](const Cell &cell) {
        if (const lxw_error error = writeCell(sheet, cell, formats); error != LXW_NO_ERROR)
            throw std::runtime_error(std::string("cannot write a cell: ") + lxw_strerror(error));
    });
    if (invoice.captions) {
        worksheet_set_column(sheet, 0, 0, 18, nullptr);
        worksheet_set_column(sheet, 1, 2, 24, nullptr);
        worksheet_set_column(sheet, 3, 4, 14, nullptr);
    }
}

void writeInvoiceWorkbook(const std::string &path, const InvoiceWorkbook &invoice)
{
    lxw_workbook_options options = {};
    options.constant_memory = invoice.inlineStrings ? LXW_TRUE : LXW_FALSE;
    std::unique_ptr<lxw_workbook, WorkbookFree> workbook(workbook_new_opt(path.c_str(), &options));
    if (!workbook)
        throw std::runtime_error("cannot write " + path);
    addInvoiceSheet(workbook.get(), invoice);
    // Closing writes the file and frees the workbook, whatever its outcome.
    if (const lxw_error error = workbook_close(workbook.release()); error != LXW_NO_ERROR)
        throw std::runtime_error("cannot write " + path + ": " + lxw_strerror(error));
}

} // namespace wifv::samples
