#include "invoicemarks.h"

#include "invoice.h"

namespace wifv {

namespace {

struct Position {
    std::uint32_t row, column;
};
// A8, A17, A25, B22 and B23.
constexpr Position kChecked[] = {{7, 0}, {16, 0}, {24, 0}, {21, 1}, {22, 1}};

} // namespace

InvoiceMarks InvoiceMarks::find(const Workbook &book, const RegionalSettings &regional)
{
    InvoiceMarks marks;
    if (book.activeSheet < 0 || size_t(book.activeSheet) >= book.sheets.size())
        return marks;
    marks.m_sheet = true;
    if (const auto total = grandTotalRow(book, regional))
        marks.m_total = std::uint32_t(*total - 1);
    return marks;
}

InvoiceMarks::Mark InvoiceMarks::at(std::uint32_t row, std::uint32_t column) const
{
    if (!m_sheet)
        return Mark::None;
    for (const Position &p : kChecked)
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
