#pragma once

// Writes invoice workbooks in the supplier's layout with libxlsxwriter: the
// demo's sample invoices, the load benchmark's big workbooks and the tests'
// fixture workbooks all come from here, so the layout is written once.
//
// The layout: the supplier's fiscal code in A8, the invoiced company's in
// A17, the invoice number in B22, its date in B23, the lines heading in A25,
// one line per row from row 26 (reservation, client, tour, date, price in
// columns A to E) and the "Grand TOTAL" row right below the last line.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct lxw_workbook;

namespace wifv::samples {

struct DateTime {
    int year = 1900;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    double second = 0;
};

// A formula, written with `result` as its cached result, or without one.
struct Formula {
    std::string text;
    std::optional<double> result;
};

using CellValue = std::variant<std::string, double, DateTime, Formula>;

// Caption: bold. Date and Price: the workbook's date and price formats.
enum class CellStyle { Plain, Caption, Date, Price };

// A cell by its zero-based row and column (A8 is row 7, column 0).
struct Cell {
    std::uint32_t row = 0;
    std::uint16_t column = 0;
    CellValue value;
    CellStyle style = CellStyle::Plain;
};

// The cell of a reference such as "A8".
Cell cellAt(const std::string &reference, CellValue value, CellStyle style = CellStyle::Plain);

struct InvoiceHeader {
    std::string supplierCode; // A8, e.g. "VKN: 4417209583"
    std::string customerCode; // A17
    std::string number;       // B22
    DateTime date;            // B23
};

struct InvoiceLine {
    std::string reservation;
    std::string client;
    std::string tour;
    DateTime tourDate;
    double price = 0;
};

enum class TotalRow {
    None,   // the lines run to the end of the sheet
    Marker, // "Grand TOTAL" in column A
    Sum,    // the marker and, in column E, the sum of the prices as a number
    Formula // the marker and, in column E, a SUM formula over the prices
};

struct InvoiceWorkbook {
    std::string sheetName = "Invoice";
    std::string dateFormat = "dd.mm.yyyy";
    std::string priceFormat;    // empty: prices in the General format
    bool inlineStrings = false; // texts inline (the writer's constant-memory mode) instead of shared
    // The supplier's name in A1, bold labels beside the header cells, a bold
    // heading over each line column, and column widths, as the supplier's
    // own files have them; without captions A25 holds the lines heading alone.
    bool captions = false;
    // Without a header no layout cell is written: neither header, lines nor total.
    std::optional<InvoiceHeader> header;
    long lineCount = 0;
    std::function<InvoiceLine(long index)> line;
    // When set: the formula a line's price cell holds instead of the number
    // ("=ROUND(F26*G26,2)"), written with the line's price as its result.
    std::function<std::string(long index)> priceFormula;
    // When set: numbers in the columns after a line's price (F, G, ...),
    // which the invoice does not read.
    std::function<std::vector<double>(long index)> afterPrice;
    TotalRow total = TotalRow::Marker;
    // A SUM total written with the prices' sum as its cached result.
    bool totalResult = false;
    // Rows and columns frozen in sight at the top and left (none: no panes).
    std::uint32_t frozenRows = 0;
    std::uint16_t frozenColumns = 0;
    // A three-colour scale (red, yellow, green) over the lines' prices.
    bool priceColorScale = false;
    // More cells, in any order; one on the position of a layout cell replaces it.
    std::vector<Cell> extraCells;
    // With captions: a picture at the right end of the title band (the bytes
    // of a PNG); none when empty.
    std::string logo;
    // Notes on cells, each with its author.
    struct Note {
        std::uint32_t row = 0;
        std::uint16_t column = 0;
        std::string text, author;
    };
    std::vector<Note> notes;
};

// Every cell of the workbook's sheet in row order, then column order.
void forEachCell(const InvoiceWorkbook &invoice, const std::function<void(const Cell &)> &visit);

// Adds the invoice's sheet, with its formats, to an open workbook.
void addInvoiceSheet(lxw_workbook *workbook, const InvoiceWorkbook &invoice);

// Writes the invoice workbook to a file; throws std::runtime_error when it
// cannot be written.
void writeInvoiceWorkbook(const std::string &path, const InvoiceWorkbook &invoice);

} // namespace wifv::samples
