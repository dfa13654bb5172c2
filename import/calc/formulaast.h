#pragma once

#include "calcvalue.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace wifv::calc {

// One end of a reference: a cell, or a whole column (no row) or a whole
// row (no column). Rows and columns are 0-based; `$` markers are kept.
struct RefEnd {
    std::int32_t row = -1;    // -1: a whole column
    std::int32_t column = -1; // -1: a whole row
    bool rowAbsolute = false;
    bool columnAbsolute = false;
};

enum class Operator : std::uint8_t {
    Add,
    Subtract,
    Multiply,
    Divide,
    Power,
    Concat,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Range,
    Intersect,
    Union,
    Negate,
    Plus,
    Percent,
};

// A node of a parsed formula.
struct Node {
    enum class Type : std::uint8_t {
        Number,    // number
        Text,      // text
        Logical,   // logical
        Error,     // error
        Reference, // sheet (empty: the formula's sheet), first, last (when `range`)
        Name,      // text: a defined name
        Function,  // text: the name as written; children: the arguments
        Missing,   // an argument left out, as in IF(A1,,1)
        Unary,     // op (Negate, Plus, Percent); children[0]
        Binary,    // op; children[0], children[1]
        Array,     // children row by row, arrayColumns wide
    };

    Type type = Type::Missing;
    Operator op = Operator::Add;
    bool logical = false;
    bool range = false;      // a reference to an area, first:last
    bool sheetGiven = false; // a reference with a sheet name
    ErrorCode error = ErrorCode::Value;
    std::uint16_t depth = 1; // levels of nodes from here down
    std::uint32_t arrayColumns = 0;
    double number = 0;
    QString text;
    RefEnd first, last;
    std::vector<std::unique_ptr<Node>> children;
};

// The node as text with every operation in parentheses, for tests and
// diagnostics: (1+(2*3)), (-(2^2)), SUM(Sheet1!$A$1:B2,'My sheet'!C3).
QString printNode(const Node &node);

} // namespace wifv::calc
