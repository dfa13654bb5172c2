#pragma once

#include "formulaast.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace wifv::calc {

// A token of a formula's text.
struct Token {
    enum class Type : std::uint8_t {
        Number,
        Text,
        Error,
        Reference, // a cell, an area, a whole column or row, with its sheet
        Name,      // a name or TRUE/FALSE, not followed by "("
        Function,  // a name followed by "(" (the "(" is taken with it)
        Operator,  // text: + - * / ^ & = <> < <= > >= % :
        Open,
        Close,
        Comma,
        Semicolon,
        OpenBrace,
        CloseBrace,
        End,
    };
    Type type = Type::End;
    bool spaceBefore = false; // blanks stood before it (the intersection operator)
    double number = 0;
    QString text; // texts unquoted; names, operators; the sheet of a reference
    ErrorCode error = ErrorCode::Value;
    bool sheetGiven = false;
    bool range = false;
    RefEnd first, last;
};

struct TokenList {
    std::vector<Token> tokens; // ends with an End token
    QString message;           // empty when the whole text was read
};

TokenList tokenize(const QString &text);

} // namespace wifv::calc
