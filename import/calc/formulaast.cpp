#include "formulaast.h"

#include "formulaprint.h"

#include <QStringList>

#include <array>
#include <charconv>

namespace wifv::calc {

namespace {

QString shortestNumber(double value)
{
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

const char16_t *operatorText(Operator op)
{
    switch (op) {
    case Operator::Add: return u"+";
    case Operator::Subtract: return u"-";
    case Operator::Multiply: return u"*";
    case Operator::Divide: return u"/";
    case Operator::Power: return u"^";
    case Operator::Concat: return u"&";
    case Operator::Equal: return u"=";
    case Operator::NotEqual: return u"<>";
    case Operator::Less: return u"<";
    case Operator::LessEqual: return u"<=";
    case Operator::Greater: return u">";
    case Operator::GreaterEqual: return u">=";
    case Operator::Range: return u":";
    case Operator::Intersect: return u" ";
    case Operator::Union: return u",";
    case Operator::Negate: return u"-";
    case Operator::Plus: return u"+";
    case Operator::Percent: return u"%";
    }
    return u"?";
}

QString printChildren(const Node &node, qsizetype from, QChar separator)
{
    QStringList parts;
    for (size_t i = size_t(from); i < node.children.size(); ++i)
        parts << printNode(*node.children[i]);
    return parts.join(separator);
}

QString printArray(const Node &node)
{
    QString out = QStringLiteral("{");
    for (size_t i = 0; i < node.children.size(); ++i) {
        if (i > 0)
            out += (node.arrayColumns && i % node.arrayColumns == 0) ? u';' : u',';
        out += printNode(*node.children[i]);
    }
    return out + u'}';
}

// Names beside ":" are set in parentheses: C:A would read as whole columns.
QString printOperand(const Node &node, size_t i)
{
    const Node &operand = *node.children[i];
    if (node.op == Operator::Range && operand.type == Node::Type::Name)
        return u'(' + printNode(operand) + u')';
    return printNode(operand);
}

} // namespace

QString referenceText(const Node &node)
{
    QString out;
    if (node.sheetGiven)
        out = sheetPrefix(node.text);
    out += refEndText(node.first);
    if (node.range)
        out += u':' + refEndText(node.last);
    return out;
}

QString refEndText(const RefEnd &end)
{
    QString out;
    if (end.column >= 0)
        out += (end.columnAbsolute ? QStringLiteral("$") : QString()) + columnName(std::uint32_t(end.column));
    if (end.row >= 0)
        out += (end.rowAbsolute ? QStringLiteral("$") : QString()) + QString::number(end.row + 1);
    return out;
}

QString columnName(std::uint32_t column)
{
    QString letters;
    std::uint32_t n = column + 1;
    while (n > 0) {
        letters.prepend(QChar(u'A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return letters;
}

QString sheetPrefix(const QString &sheet)
{
    bool plain = !sheet.isEmpty() && !sheet.front().isDigit();
    for (const QChar c : sheet)
        plain = plain && (c.isLetterOrNumber() || c == u'_' || c == u'.');
    if (plain)
        return sheet + u'!';
    QString quoted = sheet;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + QStringLiteral("'!");
}

QString printNode(const Node &node)
{
    switch (node.type) {
    case Node::Type::Number: return shortestNumber(node.number);
    case Node::Type::Text: {
        QString quoted = node.text;
        quoted.replace(u'"', QStringLiteral("\"\""));
        return u'"' + quoted + u'"';
    }
    case Node::Type::Logical: return node.logical ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Node::Type::Error: return errorText(node.error);
    case Node::Type::Reference: return referenceText(node);
    case Node::Type::Name: return node.text;
    case Node::Type::Function: return node.text + u'(' + printChildren(node, 0, u',') + u')';
    case Node::Type::Missing: return QString();
    case Node::Type::Unary: {
        const QString operand = printNode(*node.children[0]);
        if (node.op == Operator::Percent)
            return u'(' + operand + QStringLiteral("%)");
        return u'(' + QString::fromUtf16(operatorText(node.op)) + operand + u')';
    }
    case Node::Type::Binary:
        return u'(' + printOperand(node, 0) + QString::fromUtf16(operatorText(node.op)) + printOperand(node, 1) + u')';
    case Node::Type::Array: return printArray(node);
    }
    return QString();
}

} // namespace wifv::calc
