/*
 * Lays an invoice out as a stream of cells and writes that stream with libxlsxwriter. forEachCell
 * drives putHeader, putLines and putTotal through a CellMerger, which folds the invoice's extra
 * cells in so that the visitor sees cells in row order, then column order. addInvoiceSheet writes
 * each cell with the format Formats picks for it, and sizes the header rows just before the first
 * cell at or past them. The colour scale, column widths, logo and notes are added after the cells.
 * writeInvoiceWorkbook opens the file, adds the sheet and closes the workbook.
 */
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
// Line i of the invoice goes on row 25 + i. The first line is row 26 in references; with twelve
// lines the last line is row 37 and the total row is row 38.
constexpr std::uint32_t kFirstLineRow = 25;
constexpr std::uint16_t kPriceColumn = 4; // E

// Written in A25 with or without captions; with captions it is the first of the five headings.
const char *const kLinesHeading = "Reservation №";
// Written in column A of the total row, which is the row right after the last line.
const char *const kEndMarker = "Grand TOTAL";

using Position = std::pair<std::uint32_t, std::uint16_t>;

// Hands the layout's cells on in row order, with the extra cells merged in
// at their places: an extra cell on a layout cell's position replaces it.
class CellMerger {
public:
    // Extra cells are keyed by position, so when two extra cells share a position the later one in
    // the vector wins. The map orders them by row, then column, the same order put is called in.
    // visit_ keeps only a reference to the caller's function, so the merger must not outlive it.
    CellMerger(const std::vector<Cell> &extra, const std::function<void(const Cell &)> &visit) : visit_(visit)
    {
        for (const Cell &cell : extra)
            extra_.insert_or_assign(Position(cell.row, cell.column), cell);
        next_ = extra_.begin();
    }

    // Calls must come in increasing (row, column) order; otherwise an extra cell could be handed
    // on after a later layout cell.
    void put(std::uint32_t row, std::uint16_t column, CellValue value, CellStyle style = CellStyle::Plain)
    {
        const Position at(row, column);
        // Every extra cell that comes before this position is handed on first.
        while (next_ != extra_.end() && next_->first < at)
            visit_((next_++)->second);
        // An extra cell on this very position is handed on in its place, and the layout value and
        // style are dropped.
        if (next_ != extra_.end() && next_->first == at)
            visit_((next_++)->second);
        else
            visit_(Cell{row, column, std::move(value), style});
    }

    // Hands on the extra cells that come after the last layout cell; without a header, these are
    // all the cells.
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

// Puts cells in increasing position: rows 1, 8, 16, 17, 22 (A, then B), 23 and 25 in references.
// Each caption sits left of, or just above, the value it labels.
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
    // Without captions, A25 holds the lines heading alone and B25 to E25 stay empty.
    if (!captions) {
        out.put(kHeadingRow, 0, std::string(kLinesHeading));
        return;
    }
    const char *const headings[] = {kLinesHeading, "Client", "Tour", "Date", "Price"};
    // One heading for each of columns A to E, matching the five cells of a line.
    for (std::uint16_t column = 0; column < 5; ++column)
        out.put(kHeadingRow, column, std::string(headings[column]), CellStyle::Caption);
}

// Writes the lines and returns the sum of their prices.
double putLines(CellMerger &out, const InvoiceWorkbook &invoice)
{
    double sum = 0;
    for (long i = 0; i < invoice.lineCount; ++i) {
        // line is called once for each index from 0 to lineCount - 1.
        const InvoiceLine line = invoice.line(i);
        // For example, index 0 lands on row 25 (A26) and index 11 on row 36 (A37).
        const auto row = std::uint32_t(kFirstLineRow + std::uint32_t(i));
        out.put(row, 0, line.reservation);
        out.put(row, 1, line.client);
        out.put(row, 2, line.tour);
        out.put(row, 3, line.tourDate, CellStyle::Date);
        // With a formula, the line's price is only its cached result; the sum below still adds
        // that price.
        if (invoice.priceFormula)
            out.put(row, kPriceColumn, Formula{invoice.priceFormula(i), line.price}, CellStyle::Price);
        else
            out.put(row, kPriceColumn, line.price, CellStyle::Price);
        const std::vector<double> after = invoice.afterPrice ? invoice.afterPrice(i) : std::vector<double>();
        for (size_t k = 0; k < after.size(); ++k)
            out.put(row, std::uint16_t(kPriceColumn + 1 + k), after[k]);
        sum += line.price;
    }
    return sum;
}

// The total row goes right below the last line: with twelve lines, row 37 (A38). Marker writes
// only column A, while Sum and Formula also fill column E.
void putTotal(CellMerger &out, const InvoiceWorkbook &invoice, double sum)
{
    if (invoice.total == TotalRow::None)
        return;
    const auto row = std::uint32_t(kFirstLineRow + std::uint32_t(invoice.lineCount));
    // The marker is bold only when there are captions.
    out.put(row, 0, std::string(kEndMarker), invoice.captions ? CellStyle::Caption : CellStyle::Plain);
    if (invoice.total == TotalRow::Sum)
        out.put(row, kPriceColumn, sum, CellStyle::Price);
    if (invoice.total == TotalRow::Formula) {
        // Rows are counted from 1 in references: the lines are rows 26 to row.
        const std::string range = "E" + std::to_string(kFirstLineRow + 1) + ":E" + std::to_string(row);
        // With twelve lines, row is 37 and the range is E26:E37. The lines' sum is written as the
        // cached result only when totalResult is set.
        out.put(row, kPriceColumn,
                Formula{"=SUM(" + range + ")", invoice.totalResult ? std::optional<double>(sum) : std::nullopt},
                CellStyle::Price);
    }
}

// The formats cells are written with, where null means no format. date and caption are made for
// every sheet; price is made only when a price format is given; the rest are made only by dress.
struct Formats {
    lxw_format *date = nullptr;
    lxw_format *price = nullptr;
    lxw_format *caption = nullptr;
    // The supplier's own look, with captions: a title band, a filled heading
    // over the lines, ruled lines and a total row set off by a rule; there
    // when its formats are made.
    std::uint32_t totalRow = 0;
    lxw_format *title = nullptr;
    lxw_format *heading = nullptr;
    lxw_format *headingRight = nullptr;
    lxw_format *line = nullptr;
    lxw_format *lineDate = nullptr;
    lxw_format *linePrice = nullptr;
    lxw_format *total = nullptr;
    lxw_format *totalPrice = nullptr;

    // dress always sets title, so a non-null title tells that the whole dressed set exists.
    bool dressed() const { return title != nullptr; }
    // When dressed, the position picks the format first: A1 gets the title, the heading row gets
    // the band (right-aligned in E), line rows get ruled formats chosen by style, and the total
    // row gets its own. Any other cell, such as a header value, falls back to its style, and Plain
    // gives null.
    lxw_format *of(const Cell &cell) const
    {
        if (dressed()) {
            if (cell.row == 0 && cell.column == 0)
                return title;
            if (cell.row == kHeadingRow)
                return cell.column == kPriceColumn ? headingRight : heading;
            // totalRow is zero until dress sets it; the dressed() check keeps it from being read
            // before then.
            if (cell.row >= kFirstLineRow && cell.row < totalRow)
                return cell.style == CellStyle::Date ? lineDate : cell.style == CellStyle::Price ? linePrice : line;
            if (cell.row == totalRow)
                return cell.style == CellStyle::Price ? totalPrice : total;
        }
        switch (cell.style) {
        case CellStyle::Date: return date;
        case CellStyle::Price: return price;
        case CellStyle::Caption: return caption;
        case CellStyle::Plain: break;
        }
        return nullptr;
    }
};

constexpr lxw_color_t kNavy = 0x1F4E78;
constexpr lxw_color_t kBand = 0x2F5597;
constexpr lxw_color_t kRule = 0xA6A6A6;
constexpr lxw_color_t kTotalFill = 0xDDEBF7;

// Makes a new format with a thin border on all sides in kRule's colour and, when one is given, a
// number format.
lxw_format *ruled(lxw_workbook *workbook, const char *numberFormat = nullptr)
{
    lxw_format *format = workbook_add_format(workbook);
    format_set_border(format, LXW_BORDER_THIN);
    format_set_border_color(format, kRule);
    if (numberFormat)
        format_set_num_format(format, numberFormat);
    return format;
}

// Makes the dressed formats for a captioned invoice with a header. totalRow is worked out the same
// way putTotal does: lineCount rows below the first line.
void dress(lxw_workbook *workbook, Formats &formats, const InvoiceWorkbook &invoice)
{
    formats.totalRow = std::uint32_t(kFirstLineRow + std::uint32_t(invoice.lineCount));
    formats.title = workbook_add_format(workbook);
    format_set_bold(formats.title);
    format_set_font_size(formats.title, 16);
    format_set_font_color(formats.title, LXW_COLOR_WHITE);
    format_set_bg_color(formats.title, kNavy);
    format_set_align(formats.title, LXW_ALIGN_VERTICAL_CENTER);

    // Called twice so that heading and headingRight are separate formats, and right-aligning one
    // leaves the other as it is.
    const auto heading = [workbook] {
        lxw_format *f = workbook_add_format(workbook);
        format_set_bold(f);
        format_set_font_color(f, LXW_COLOR_WHITE);
        format_set_bg_color(f, kBand);
        format_set_border(f, LXW_BORDER_THIN);
        format_set_border_color(f, kNavy);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        return f;
    };
    formats.heading = heading();
    formats.headingRight = heading();
    format_set_align(formats.headingRight, LXW_ALIGN_RIGHT);

    formats.line = ruled(workbook);
    formats.lineDate = ruled(workbook, invoice.dateFormat.c_str());
    format_set_align(formats.lineDate, LXW_ALIGN_CENTER);
    // An empty price format leaves line prices in General, as the plain price format does.
    formats.linePrice = ruled(workbook, invoice.priceFormat.empty() ? nullptr : invoice.priceFormat.c_str());

    // Called twice, like heading, so that only totalPrice gets the number format.
    const auto total = [workbook] {
        lxw_format *f = workbook_add_format(workbook);
        format_set_bold(f);
        format_set_bg_color(f, kTotalFill);
        format_set_top(f, LXW_BORDER_MEDIUM);
        format_set_top_color(f, kNavy);
        format_set_bottom(f, LXW_BORDER_DOUBLE);
        format_set_bottom_color(f, kNavy);
        return f;
    };
    formats.total = total();
    formats.totalPrice = total();
    if (!invoice.priceFormat.empty())
        format_set_num_format(formats.totalPrice, invoice.priceFormat.c_str());
}

// Writes the cell according to which alternative its value holds. The format comes from
// Formats::of, and the library's error code is returned for the caller to turn into an exception.
lxw_error writeCell(lxw_worksheet *sheet, const Cell &cell, const Formats &formats)
{
    lxw_format *format = formats.of(cell);
    if (const auto *text = std::get_if<std::string>(&cell.value))
        return worksheet_write_string(sheet, cell.row, cell.column, text->c_str(), format);
    if (const auto *number = std::get_if<double>(&cell.value))
        return worksheet_write_number(sheet, cell.row, cell.column, *number, format);
    if (const auto *formula = std::get_if<Formula>(&cell.value)) {
        // A formula with a result stores it as the cached value, so readers that do not
        // recalculate still see the price or the sum.
        if (formula->result)
            return worksheet_write_formula_num(sheet, cell.row, cell.column, formula->text.c_str(), format,
                                               *formula->result);
        return worksheet_write_formula(sheet, cell.row, cell.column, formula->text.c_str(), format);
    }
    // DateTime is the only alternative left, so std::get cannot throw here.
    const DateTime &d = std::get<DateTime>(cell.value);
    lxw_datetime when = {d.year, d.month, d.day, d.hour, d.minute, d.second};
    return worksheet_write_datetime(sheet, cell.row, cell.column, &when, format);
}

// Deleter for the unique_ptr in writeInvoiceWorkbook; it frees a workbook that was left unclosed
// because adding its sheet threw.
struct WorkbookFree {
    void operator()(lxw_workbook *workbook) const { lxw_workbook_free(workbook); }
};

} // namespace

// The library parses the reference: "A8" gives row 7, column 0, and "E26" gives row 25, column 4.
Cell cellAt(const std::string &reference, CellValue value, CellStyle style)
{
    return Cell{lxw_name_to_row(reference.c_str()), lxw_name_to_col(reference.c_str()), std::move(value), style};
}

// Layout cells are put only when there is a header, and putLines' sum feeds a Sum or Formula
// total. finish then hands on the extra cells past the last layout cell, or every extra cell when
// there is no header.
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

namespace {

// The logo in the title band's last column, near its right end (the column
// is 103 pixels wide, the band 40 high), and the notes.
void addLogoAndNotes(lxw_worksheet *sheet, const InvoiceWorkbook &invoice)
{
    // The logo is added only to a captioned sheet, anchored in E1 a few pixels in from the cell's
    // corner.
    if (invoice.captions && !invoice.logo.empty()) {
        lxw_image_options options{};
        options.x_offset = 4;
        options.y_offset = 3;
        // The options field is a plain char pointer, hence the cast from the literal.
        options.description = const_cast<char *>("Logo");
        const auto *bytes = reinterpret_cast<const unsigned char *>(invoice.logo.data());
        if (const lxw_error error =
                worksheet_insert_image_buffer_opt(sheet, 0, kPriceColumn, bytes, invoice.logo.size(), &options);
            error != LXW_NO_ERROR)
            throw std::runtime_error(std::string("cannot add the logo: ") + lxw_strerror(error));
    }
    // Notes are added whether or not there are captions. Each author string belongs to invoice, so
    // it outlives the call.
    for (const InvoiceWorkbook::Note &note : invoice.notes) {
        lxw_comment_options options{};
        options.author = const_cast<char *>(note.author.c_str());
        if (const lxw_error error =
                worksheet_write_comment_opt(sheet, note.row, note.column, note.text.c_str(), &options);
            error != LXW_NO_ERROR)
            throw std::runtime_error(std::string("cannot add a note: ") + lxw_strerror(error));
    }
}

} // namespace

// Adds the sheet, then its formats, then the cells in forEachCell's order. Any library error is
// thrown as std::runtime_error carrying the library's message.
void addInvoiceSheet(lxw_workbook *workbook, const InvoiceWorkbook &invoice)
{
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, invoice.sheetName.c_str());
    if (!sheet)
        throw std::runtime_error("cannot add the sheet " + invoice.sheetName);
    // When both are zero, no panes are made; otherwise the top frozenRows rows and the left
    // frozenColumns columns stay in sight.
    if (invoice.frozenRows > 0 || invoice.frozenColumns > 0)
        worksheet_freeze_panes(sheet, invoice.frozenRows, invoice.frozenColumns);
    Formats formats;
    // The plain formats are made for every sheet; a null price format writes prices in General.
    formats.date = workbook_add_format(workbook);
    format_set_num_format(formats.date, invoice.dateFormat.c_str());
    if (!invoice.priceFormat.empty()) {
        formats.price = workbook_add_format(workbook);
        format_set_num_format(formats.price, invoice.priceFormat.c_str());
    }
    formats.caption = workbook_add_format(workbook);
    format_set_bold(formats.caption);
    // The dressed look needs both captions and a header, because its rows follow the header's
    // layout.
    if (invoice.captions && invoice.header)
        dress(workbook, formats, invoice);
    // Row heights and the title band, set row by row ahead of the cells: in
    // the writer's constant-memory mode a row cannot be gone back to.
    lxw_row_t nextRow = 0;
    // nextRow remembers how far rows have been sized. Each call sizes every row up to the cell's
    // row, never past the heading row, and only when the sheet is dressed.
    auto dressRowsTo = [&](lxw_row_t last) {
        for (; formats.dressed() && nextRow <= last && nextRow <= kHeadingRow; ++nextRow) {
            const lxw_row_t row = nextRow;
            if (row == 0) {
                // Row 0 is the title band, 30 high. Blank cells in B1 to E1 carry the title format
                // so the band's fill reaches column E, where the logo sits.
                worksheet_set_row(sheet, 0, 30, nullptr);
                for (lxw_col_t column = 1; column <= kPriceColumn; ++column)
                    worksheet_write_blank(sheet, 0, column, formats.title);
            } else if (row == kHeadingRow) {
                worksheet_set_row(sheet, row, 20, nullptr);
            } else if (row != kSupplierRow && row != kCustomerRow - 1 && row != kCustomerRow && row != kNumberRow &&
                       row != kDateRow) {
                // The empty rows between the header's blocks are narrow
                // spacers, so the lines come into sight with the header.
                worksheet_set_row(sheet, row, 4.5, nullptr);
            }
        }
    };

    // A cell's row is sized before the cell is written, which the row order of forEachCell allows.
    forEachCell(invoice, [&](const Cell &cell) {
        dressRowsTo(cell.row);
        if (const lxw_error error = writeCell(sheet, cell, formats); error != LXW_NO_ERROR)
            throw std::runtime_error(std::string("cannot write a cell: ") + lxw_strerror(error));
        // The total row's rules run under the columns between its two cells.
        if (formats.dressed() && cell.row == formats.totalRow && cell.column == 0)
            for (lxw_col_t column = 1; column < kPriceColumn; ++column)
                worksheet_write_blank(sheet, cell.row, column, formats.total);
    });
    // Without lines, the range would end above its start, so no scale is added. With twelve lines
    // it covers E26:E37.
    if (invoice.priceColorScale && invoice.lineCount > 0) {
        lxw_conditional_format scale{};
        scale.type = LXW_CONDITIONAL_3_COLOR_SCALE;
        scale.min_color = 0xF8696B;
        scale.mid_color = 0xFFEB84;
        scale.max_color = 0x63BE7B;
        worksheet_conditional_format_range(sheet, kFirstLineRow, kPriceColumn,
                                           lxw_row_t(kFirstLineRow + invoice.lineCount - 1), kPriceColumn, &scale);
    }
    if (invoice.captions) {
        // Widths in character units: A is 18, B and C are 24, D and E are 14.
        worksheet_set_column(sheet, 0, 0, 18, nullptr);
        worksheet_set_column(sheet, 1, 2, 24, nullptr);
        worksheet_set_column(sheet, 3, 4, 14, nullptr);
    }
    addLogoAndNotes(sheet, invoice);
}

// inlineStrings turns on constant-memory mode, in which texts are written inline and rows must be
// written in order, which addInvoiceSheet keeps to.
void writeInvoiceWorkbook(const std::string &path, const InvoiceWorkbook &invoice)
{
    lxw_workbook_options options = {};
    options.constant_memory = invoice.inlineStrings ? LXW_TRUE : LXW_FALSE;
    // Held by a unique_ptr so that a throw from addInvoiceSheet still frees the workbook.
    std::unique_ptr<lxw_workbook, WorkbookFree> workbook(workbook_new_opt(path.c_str(), &options));
    if (!workbook)
        throw std::runtime_error("cannot write " + path);
    addInvoiceSheet(workbook.get(), invoice);
    // Closing writes the file and frees the workbook, whatever its outcome.
    if (const lxw_error error = workbook_close(workbook.release()); error != LXW_NO_ERROR)
        throw std::runtime_error("cannot write " + path + ": " + lxw_strerror(error));
}

} // namespace wifv::samples
