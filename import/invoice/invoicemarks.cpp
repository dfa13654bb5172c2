/*
 * Locates the row that ends the invoice lines once per workbook, then answers each cell from that
 * stored row. A workbook without a valid active sheet marks no cell at all.
 */
#include "invoicemarks.h"

#include "invoice.h"
#include "invoicelayout.h"

namespace wifv {

InvoiceMarks InvoiceMarks::find(const Workbook &book, const RegionalSettings &regional)
{
    InvoiceMarks marks;
    if (book.activeSheet < 0 || size_t(book.activeSheet) >= book.sheets.size())
        return marks;
    marks.m_sheet = true;
    // The row grandTotalRow gives is stored as one less; when it gives none, only the header cells
    // are marked.
    if (const auto total = grandTotalRow(book, regional))
        marks.m_total = std::uint32_t(*total - 1);
    return marks;
}

InvoiceMarks::Mark InvoiceMarks::at(std::uint32_t row, std::uint32_t column) const
{
    if (!m_sheet)
        return Mark::None;
    for (const invoicelayout::Position &p : invoicelayout::kHeaderCells)
        if (p.row == row && p.column == column)
            return Mark::Checked;
    if (!m_total || column >= kLineColumns)
        return Mark::None;
    if (row == *m_total)
        return Mark::Total;
    if (row >= kFirstLineRow && row < *m_total)
        return Mark::Line;
    return Mark::None;
}

std::uint32_t InvoiceMarks::lineCount() const
{
    return m_total ? *m_total - kFirstLineRow : 0;
}

} // namespace wifv
