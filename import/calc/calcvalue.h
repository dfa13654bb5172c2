#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace wifv::calc {

// The error values a formula can give, in the order of their codes.
enum class ErrorCode : std::uint8_t { Null, Div0, Value, Ref, Name, Num, NA };

QString errorText(ErrorCode code);
// The error a text such as "#DIV/0!" names; none for any other text.
std::optional<ErrorCode> errorFromText(const QString &text);

// A rectangle of cells on one sheet, 0-based and inclusive.
struct Area {
    int sheet = 0;
    std::uint32_t row = 0, column = 0, lastRow = 0, lastColumn = 0;

    std::uint32_t rows() const { return lastRow - row + 1; }
    std::uint32_t columns() const { return lastColumn - column + 1; }
};

class Value;
struct Array;

// One value of a formula: a scalar (empty, number, text, logical, error), an
// array of scalars, or a reference to cells, read when needed.
class Value {
public:
    enum class Kind : std::uint8_t { Empty, Number, Text, Logical, Error, Array, Area };

    Value() = default;
    static Value number(double value);
    static Value text(QString value);
    static Value logical(bool value);
    static Value error(ErrorCode code);
    static Value array(std::shared_ptr<const Array> array);
    static Value area(const Area &area);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isNumber() const { return m_kind == Kind::Number; }
    bool isText() const { return m_kind == Kind::Text; }
    bool isLogical() const { return m_kind == Kind::Logical; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isArray() const { return m_kind == Kind::Array; }
    bool isArea() const { return m_kind == Kind::Area; }
    bool isScalar() const { return m_kind != Kind::Array && m_kind != Kind::Area; }

    double asNumber() const { return m_number; } // number; logical as 0 or 1
    bool asLogical() const { return m_number != 0; }
    const QString &asText() const { return m_text; }
    ErrorCode asError() const { return m_error; }
    const Array &asArray() const { return *m_array; }
    const Area &asArea() const { return m_area; }

    bool operator==(const Value &other) const;

private:
    Kind m_kind = Kind::Empty;
    ErrorCode m_error = ErrorCode::Value;
    double m_number = 0;
    QString m_text;
    std::shared_ptr<const Array> m_array;
    Area m_area;
};

// A rectangle of scalars, row by row.
struct Array {
    std::uint32_t rows = 0, columns = 0;
    std::vector<Value> values;

    const Value &at(std::uint32_t row, std::uint32_t column) const { return values[size_t(row) * columns + column]; }
};

// A number, or the error that stands in its place.
struct NumberOrError {
    double number = 0;
    std::optional<ErrorCode> error;
};

// The coercions of arithmetic on one scalar: empty is 0, a logical 0 or 1, a
// text its number when it reads as one (else #VALUE!), an error stays.
NumberOrError toNumber(const Value &scalar);
// A text that reads as a number: blanks around it, an optional sign, digits
// with an optional decimal point and exponent, an optional trailing %.
std::optional<double> numberFromText(const QString &text);
// The text of a scalar as a formula joins it: numbers in the general form
// with up to 15 significant digits, logicals TRUE or FALSE, empty "".
// Errors give their text; callers propagate them first.
QString toText(const Value &scalar);
QString numberToText(double value);
// A scalar as a condition: numbers by being non-zero, texts TRUE or FALSE
// (any case), empty FALSE; other texts give #VALUE!.
struct LogicalOrError {
    bool value = false;
    std::optional<ErrorCode> error;
};
LogicalOrError toLogical(const Value &scalar);

// Orders two scalars as comparisons do: an empty value takes the kind of the
// other side (0, "" or FALSE); numbers come before texts, texts before
// logicals; texts compare without regard to case. Returns -1, 0 or 1.
int compareValues(const Value &left, const Value &right);

} // namespace wifv::calc
