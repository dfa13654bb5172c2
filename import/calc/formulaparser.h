#pragma once

#include "formulaast.h"

#include <QString>

#include <memory>

namespace wifv::calc {

// A formula parsed from its stored form: the root node, or why it could not
// be read (then the cell shows the error `error`).
struct ParsedFormula {
    std::unique_ptr<Node> root;
    QString message;                   // empty when parsed
    ErrorCode error = ErrorCode::Name; // the value of a formula that cannot be read
};

// The deepest formula read: nodes nested deeper are refused, so that
// evaluating and freeing a formula recurse a bounded number of levels.
constexpr int kMaxFormulaDepth = 200;
// The longest formula text read, in UTF-16 code units.
constexpr int kMaxFormulaLength = 16384;

// Parses a formula as a workbook file stores it: no leading "=", "," between
// arguments, "." as the decimal point, A1 references, function names as
// stored (_xlfn. prefixes included).
ParsedFormula parseFormula(const QString &text);

} // namespace wifv::calc
