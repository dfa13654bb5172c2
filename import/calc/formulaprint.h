#pragma once

#include "formulaast.h"

#include <QString>

#include <cstdint>

namespace wifv::calc {

// Pieces of a reference as a formula writes them.
QString columnName(std::uint32_t column);         // 0 is "A", 26 is "AA"
QString refEndText(const RefEnd &end);            // $A$1, $A (a column), 1 (a row)
QString sheetPrefix(const QString &sheet);        // Sheet1! or 'My sheet'!
QString referenceText(const Node &referenceNode); // 'My sheet'!$A$1:B2

} // namespace wifv::calc
