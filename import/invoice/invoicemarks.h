#pragma once

#include "invoicelayout.h"
#include "regional.h"
#include "workbook.h"

#include <cstdint>
#include <optional>

namespace wifv {

// Where Importa reads the active sheet, to mark it in the view: the header
// cells it checks, the invoice lines it collects and the "Grand TOTAL" row
// that ends them. Rows and columns are 0-based, as the sheet stores them.
class InvoiceMarks {
public:
    enum class Mark : std::uint8_t { None, Checked, Line, Total };

    // Finds the rows as the invoice reading does: from row 26 down to the
    // first row whose column A text contains "Grand TOTAL", among the rows
    // that hold a cell. Without a sheet or a marker no lines are marked.
    static InvoiceMarks find(const Workbook &book, const RegionalSettings &regional);

    Mark at(std::uint32_t row, std::uint32_t column) const;
    // The row of the marker; none when the sheet has none.
    std::optional<std::uint32_t> totalRow() const { return m_total; }
    // How many invoice lines Importa would collect.
    std::uint32_t lineCount() const;

    // The first invoice line row and the columns of a line (A to E); the
    // marker row is marked over the same columns.
    static constexpr std::uint32_t kFirstLineRow = invoicelayout::kFirstLineRow;
    static constexpr std::uint32_t kLineColumns = invoicelayout::kLineColumns;

private:
    bool m_sheet = false;
    std::optional<std::uint32_t> m_total;
};

} // namespace wifv
