#pragma once

#include "xlsxpackage.h"

#include <cstddef>

namespace wifv {
struct Workbook;
class Sheet;
} // namespace wifv

namespace wifv::xlsx {

struct Styles;

// Reads the worksheet `part` into `sheet`, streaming: the cells grow as they
// are read, and no size the package declares decides what memory is taken.
// Texts go into the book's string pool after its `sharedCount` shared
// strings; the cells read count against `budget`. Returns the id of the
// relationship that names the sheet's drawing; empty when it has none.
QString readSheet(const Package &package, const QString &part, Workbook &book, Sheet &sheet, const Styles &styles,
                  size_t sharedCount, ReadBudget &budget);

} // namespace wifv::xlsx
