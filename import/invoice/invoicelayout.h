#pragma once

#include <cstdint>
#include <string_view>

// The one fixed layout of a Vintra invoice sheet: where the reading finds
// each value, what it checks, and the document key each value goes to. The
// reading, the document writer and the invoice marks all take their
// positions from here. Rows and columns are 0-based, as the sheet stores
// them; the comments name the cells as the workbook shows them.
namespace wifv::invoicelayout {

enum Column : std::uint32_t { A, B, C, D, E };

struct Position {
    std::uint32_t row;
    Column column;
};

// The header cells the reading takes, in the order it checks them.
constexpr Position kSupplierCode{7, A};  // A8: the supplier's fiscal code
constexpr Position kCompanyCode{16, A};  // A17: the invoiced company's
constexpr Position kLinesHeading{24, A}; // A25: the lines table's heading
constexpr Position kNumber{21, B};       // B22: the invoice number
constexpr Position kDate{22, B};         // B23: the invoice date
constexpr Position kHeaderCells[] = {kSupplierCode, kCompanyCode, kLinesHeading, kNumber, kDate};

// The lines: from row 26 down to the row whose column A holds the end
// marker, columns A to E; the marker row is not a line.
constexpr std::uint32_t kFirstLineRow = 25;
constexpr std::uint32_t kLineColumns = 5;
constexpr Column kMarkerColumn = A;

// The texts the checks look for.
constexpr std::u16string_view kSupplierCodeText = u"4417209583"; // A8, prefix removed, equals it
constexpr std::u16string_view kFiscalPrefix = u"VKN: ";          // removed from A8 and A17
constexpr std::u16string_view kHeadingMarker = u"Reservation ";  // A25 contains it
constexpr std::string_view kEndMarker = "Grand TOTAL";           // ends the lines (ASCII)

// The document: its header members in their order, each with its cell,
// then the array of lines, each line's members in column order (A to E).
struct HeaderMember {
    std::string_view key;
    Position cell;
};
constexpr HeaderMember kHeaderMembers[] = {
    {"cuiVintra", kSupplierCode}, {"cuiEu", kCompanyCode}, {"dataFact", kDate}, {"nrFact", kNumber}};
constexpr std::string_view kLinesKey = "poz";
constexpr std::string_view kLineKeys[kLineColumns] = {"com_int", "client", "tour", "data_sf_tour", "pret"};

} // namespace wifv::invoicelayout
