#include "calcvalue.h"

#include <QLocale>

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace wifv::calc {

namespace {

constexpr std::array<const char16_t *, 7> kErrorTexts = {u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!",
                                                         u"#NAME?", u"#NUM!",   u"#N/A"};

// The rank of a kind in comparisons: numbers, then texts, then logicals.
int rank(Value::Kind kind)
{
    switch (kind) {
    case Value::Kind::Text: return 1;
    case Value::Kind::Logical: return 2;
    default: return 0;
    }
}

// An empty side takes the kind of the other side.
Value emptyLike(const Value &other)
{
    if (other.isText())
        return Value::text(QString());
    if (other.isLogical())
        return Value::logical(false);
    return Value::number(0);
}

int sign(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

} // namespace

QString errorText(ErrorCode code)
{
    return QString::fromUtf16(kErrorTexts[size_t(code)]);
}

std::optional<ErrorCode> errorFromText(const QString &text)
{
    for (size_t i = 0; i < kErrorTexts.size(); ++i) {
        if (text.compare(QString::fromUtf16(kErrorTexts[i]), Qt::CaseInsensitive) == 0)
            return ErrorCode(i);
    }
    return std::nullopt;
}

Value Value::number(double value)
{
    Value v;
    if (!std::isfinite(value)) {
        v.m_kind = Kind::Error;
        v.m_error = ErrorCode::Num;
        return v;
    }
    v.m_kind = Kind::Number;
    v.m_number = value == 0 ? 0.0 : value; // no negative zero
    return v;
}

Value Value::text(QString value)
{
    Value v;
    v.m_kind = Kind::Text;
    v.m_text = std::move(value);
    return v;
}

Value Value::logical(bool value)
{
    Value v;
    v.m_kind = Kind::Logical;
    v.m_number = value ? 1 : 0;
    return v;
}

Value Value::error(ErrorCode code)
{
    Value v;
    v.m_kind = Kind::Error;
    v.m_error = code;
    return v;
}

Value Value::array(std::shared_ptr<const Array> array)
{
    Value v;
    v.m_kind = Kind::Array;
    v.m_array = std::move(array);
    return v;
}

Value Value::area(const Area &area)
{
    Value v;
    v.m_kind = Kind::Area;
    v.m_area = area;
    return v;
}

bool Value::operator==(const Value &other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Empty: return true;
    case Kind::Number:
    case Kind::Logical: return m_number == other.m_number;
    case Kind::Text: return m_text == other.m_text;
    case Kind::Error: return m_error == other.m_error;
    case Kind::Array:
        return m_array->rows == other.m_array->rows && m_array->columns == other.m_array->columns &&
               m_array->values == other.m_array->values;
    case Kind::Area: {
        const Area &a = m_area, &b = other.m_area;
        return a.sheet == b.sheet && a.row == b.row && a.column == b.column && a.lastRow == b.lastRow &&
               a.lastColumn == b.lastColumn;
    }
    }
    return false;
}

std::optional<double> numberFromText(const QString &text)
{
    QString t = text.trimmed();
    double scale = 1;
    if (t.endsWith(u'%')) {
        t.chop(1);
        t = t.trimmed();
        scale = 0.01;
    }
    if (t.isEmpty())
        return std::nullopt;
    for (const QChar c : t) {
        // Only the plain form: no hexadecimal, infinities or NaN.
        if (!(c.isDigit() || c == u'.' || c == u'+' || c == u'-' || c == u'e' || c == u'E') || c.unicode() > 127)
            return std::nullopt;
    }
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(d * scale))
        return std::nullopt;
    return d * scale;
}

NumberOrError toNumber(const Value &scalar)
{
    switch (scalar.kind()) {
    case Value::Kind::Number:
    case Value::Kind::Logical: return {scalar.asNumber(), std::nullopt};
    case Value::Kind::Empty: return {0, std::nullopt};
    case Value::Kind::Error: return {0, scalar.asError()};
    case Value::Kind::Text: {
        if (const auto d = numberFromText(scalar.asText()))
            return {*d, std::nullopt};
        return {0, ErrorCode::Value};
    }
    default: return {0, ErrorCode::Value};
    }
}

QString numberToText(double value)
{
    // 15 significant digits, trailing zeros dropped; the exponent form for
    // very large and very small magnitudes, as the general format writes it.
    if (value == 0)
        return QStringLiteral("0");
    std::array<char, 64> buffer{};
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-9 && magnitude < 1e15) {
        std::snprintf(buffer.data(), buffer.size(), "%.15g", value);
        QString s = QString::fromLatin1(buffer.data());
        if (!s.contains(u'e'))
            return s;
        // %g chose the exponent form for a small number: write it out.
        const int exponent = int(std::floor(std::log10(magnitude)));
        std::snprintf(buffer.data(), buffer.size(), "%.*f", std::max(0, 14 - exponent), value);
        s = QString::fromLatin1(buffer.data());
        while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
            s.chop(1);
        return s;
    }
    std::snprintf(buffer.data(), buffer.size(), "%.14E", value);
    QString s = QString::fromLatin1(buffer.data());
    const qsizetype e = s.indexOf(u'E');
    QString mantissa = s.left(e);
    while (mantissa.contains(u'.') && (mantissa.endsWith(u'0') || mantissa.endsWith(u'.')))
        mantissa.chop(1);
    const int exponent = s.mid(e + 1).toInt();
    return mantissa + (exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) +
           QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
}

QString toText(const Value &scalar)
{
    switch (scalar.kind()) {
    case Value::Kind::Number: return numberToText(scalar.asNumber());
    case Value::Kind::Text: return scalar.asText();
    case Value::Kind::Logical: return scalar.asLogical() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Value::Kind::Error: return errorText(scalar.asError());
    default: return QString();
    }
}

LogicalOrError toLogical(const Value &scalar)
{
    switch (scalar.kind()) {
    case Value::Kind::Number:
    case Value::Kind::Logical: return {scalar.asNumber() != 0, std::nullopt};
    case Value::Kind::Empty: return {false, std::nullopt};
    case Value::Kind::Error: return {false, scalar.asError()};
    case Value::Kind::Text:
        if (scalar.asText().compare(u"TRUE", Qt::CaseInsensitive) == 0)
            return {true, std::nullopt};
        if (scalar.asText().compare(u"FALSE", Qt::CaseInsensitive) == 0)
            return {false, std::nullopt};
        return {false, ErrorCode::Value};
    default: return {false, ErrorCode::Value};
    }
}

int compareValues(const Value &left, const Value &right)
{
    if (left.isEmpty() && right.isEmpty())
        return 0;
    if (left.isEmpty())
        return compareValues(emptyLike(right), right);
    if (right.isEmpty())
        return compareValues(left, emptyLike(left));
    const int l = rank(left.kind()), r = rank(right.kind());
    if (l != r)
        return l < r ? -1 : 1;
    if (left.isText())
        return sign(left.asText().compare(right.asText(), Qt::CaseInsensitive));
    return sign(left.asNumber() - right.asNumber());
}

} // namespace wifv::calc
