#include "formulaparser.h"

#include "formulatokens.h"

#include <algorithm>
#include <utility>

namespace wifv::calc {

namespace {

// Why a formula cannot be read; thrown inside the parser only.
struct ParseFailure {
    QString message;
};

// Parentheses, function calls and array constants nested deeper than this
// are refused (the spreadsheet programs allow 64 levels of functions), which
// bounds the parser's own recursion.
constexpr int kMaxNesting = 64;

using NodePtr = std::unique_ptr<Node>;

NodePtr leaf(Node::Type type)
{
    auto node = std::make_unique<Node>();
    node->type = type;
    return node;
}

void adopt(Node &parent, NodePtr child)
{
    parent.depth = std::max<std::uint16_t>(parent.depth, child->depth + 1);
    if (parent.depth > kMaxFormulaDepth)
        throw ParseFailure{QStringLiteral("the formula is nested too deeply")};
    parent.children.push_back(std::move(child));
}

bool isCell(const Node &node)
{
    return node.type == Node::Type::Reference && !node.range && node.first.row >= 0 && node.first.column >= 0;
}

// An operand of ":": what can give a reference (numbers, texts and the
// like cannot).
bool canSpan(const Node &node)
{
    switch (node.type) {
    case Node::Type::Number:
    case Node::Type::Text:
    case Node::Type::Logical:
    case Node::Type::Array:
    case Node::Type::Missing: return false;
    default: return true;
    }
}

NodePtr operation(Node::Type type, Operator op, NodePtr left, NodePtr right = nullptr)
{
    if (op == Operator::Range && right && (!canSpan(*left) || !canSpan(*right)))
        throw ParseFailure{QStringLiteral("the : operator joins references only")};
    // "A1 : B2" is the area A1:B2, as the reference written without blanks.
    if (op == Operator::Range && right && isCell(*left) && isCell(*right) && !right->sheetGiven) {
        left->range = true;
        left->last = right->first;
        return left;
    }
    auto node = leaf(type);
    node->op = op;
    adopt(*node, std::move(left));
    if (right)
        adopt(*node, std::move(right));
    return node;
}

std::optional<Operator> binaryOperator(const QString &text)
{
    static const std::pair<const char16_t *, Operator> table[] = {
        {u"+", Operator::Add},        {u"-", Operator::Subtract},  {u"*", Operator::Multiply},
        {u"/", Operator::Divide},     {u"^", Operator::Power},     {u"&", Operator::Concat},
        {u"=", Operator::Equal},      {u"<>", Operator::NotEqual}, {u"<", Operator::Less},
        {u"<=", Operator::LessEqual}, {u">", Operator::Greater},   {u">=", Operator::GreaterEqual},
        {u":", Operator::Range},
    };
    for (const auto &[spelling, op] : table) {
        if (text == QStringView(spelling))
            return op;
    }
    return std::nullopt;
}

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    NodePtr formula()
    {
        NodePtr root = expression();
        if (peek().type != Token::Type::End)
            throw ParseFailure{QStringLiteral("unexpected text after the formula")};
        return root;
    }

private:
    const Token &peek() const { return m_tokens[m_pos]; }
    const Token &take() { return m_tokens[std::min(m_pos++, m_tokens.size() - 1)]; }
    bool isOperator(const Token &token, std::initializer_list<const char16_t *> spellings) const
    {
        if (token.type != Token::Type::Operator)
            return false;
        return std::any_of(spellings.begin(), spellings.end(),
                           [&](const char16_t *s) { return token.text == QStringView(s); });
    }
    void expect(Token::Type type, const char *what)
    {
        if (take().type != type)
            throw ParseFailure{QStringLiteral("expected %1").arg(QLatin1String(what))};
    }

    template <class Next>
    NodePtr binaryLevel(std::initializer_list<const char16_t *> spellings, Next next)
    {
        NodePtr left = (this->*next)();
        while (isOperator(peek(), spellings)) {
            const Operator op = *binaryOperator(take().text);
            left = operation(Node::Type::Binary, op, std::move(left), (this->*next)());
        }
        return left;
    }

    NodePtr expression() { return binaryLevel({u"=", u"<>", u"<", u"<=", u">", u">="}, &Parser::concatenation); }
    NodePtr concatenation() { return binaryLevel({u"&"}, &Parser::additive); }
    NodePtr additive() { return binaryLevel({u"+", u"-"}, &Parser::multiplicative); }
    NodePtr multiplicative() { return binaryLevel({u"*", u"/"}, &Parser::power); }
    NodePtr power() { return binaryLevel({u"^"}, &Parser::unary); }
    NodePtr unary();
    NodePtr percent();
    NodePtr intersection();
    NodePtr range() { return binaryLevel({u":"}, &Parser::primary); }
    NodePtr primary();
    NodePtr reference(const Token &token);
    NodePtr function(const Token &token);
    NodePtr parenthesised();
    NodePtr arrayConstant();
    NodePtr arrayElement();

    void enter()
    {
        if (++m_nesting > kMaxNesting)
            throw ParseFailure{QStringLiteral("the formula is nested too deeply")};
    }
    void leave() { --m_nesting; }

    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_nesting = 0;
};

// Signs bind tighter than ^ (-2^2 is 4) and are read as a run, not by recursion.
NodePtr Parser::unary()
{
    std::vector<Operator> signs;
    while (isOperator(peek(), {u"-", u"+"}))
        signs.push_back(take().text == u"-" ? Operator::Negate : Operator::Plus);
    NodePtr node = percent();
    for (auto it = signs.rbegin(); it != signs.rend(); ++it)
        node = operation(Node::Type::Unary, *it, std::move(node));
    return node;
}

NodePtr Parser::percent()
{
    NodePtr node = intersection();
    while (isOperator(peek(), {u"%"})) {
        take();
        node = operation(Node::Type::Unary, Operator::Percent, std::move(node));
    }
    return node;
}

// Blanks between two references are the intersection operator.
NodePtr Parser::intersection()
{
    NodePtr left = range();
    for (;;) {
        const Token &next = peek();
        const bool operand = next.type == Token::Type::Reference || next.type == Token::Type::Name ||
                             next.type == Token::Type::Function || next.type == Token::Type::Open;
        if (!next.spaceBefore || !operand)
            return left;
        left = operation(Node::Type::Binary, Operator::Intersect, std::move(left), range());
    }
}

NodePtr Parser::primary()
{
    const Token &token = take();
    switch (token.type) {
    case Token::Type::Number: {
        auto node = leaf(Node::Type::Number);
        node->number = token.number;
        return node;
    }
    case Token::Type::Text: {
        auto node = leaf(Node::Type::Text);
        node->text = token.text;
        return node;
    }
    case Token::Type::Error: {
        auto node = leaf(Node::Type::Error);
        node->error = token.error;
        return node;
    }
    case Token::Type::Reference: return reference(token);
    case Token::Type::Name: {
        const bool isTrue = token.text.compare(u"TRUE", Qt::CaseInsensitive) == 0;
        if (isTrue || token.text.compare(u"FALSE", Qt::CaseInsensitive) == 0) {
            auto node = leaf(Node::Type::Logical);
            node->logical = isTrue;
            return node;
        }
        auto node = leaf(Node::Type::Name);
        node->text = token.text;
        return node;
    }
    case Token::Type::Function: return function(token);
    case Token::Type::Open: return parenthesised();
    case Token::Type::OpenBrace: return arrayConstant();
    case Token::Type::End: throw ParseFailure{QStringLiteral("the formula ends too early")};
    default: throw ParseFailure{QStringLiteral("an operand was expected")};
    }
}

NodePtr Parser::reference(const Token &token)
{
    auto node = leaf(Node::Type::Reference);
    node->text = token.text;
    node->sheetGiven = token.sheetGiven;
    node->range = token.range;
    node->first = token.first;
    node->last = token.last;
    return node;
}

NodePtr Parser::function(const Token &token)
{
    enter();
    auto node = leaf(Node::Type::Function);
    node->text = token.text;
    if (peek().type == Token::Type::Close) {
        take();
        leave();
        return node;
    }
    for (;;) {
        const Token::Type next = peek().type;
        adopt(*node,
              next == Token::Type::Comma || next == Token::Type::Close ? leaf(Node::Type::Missing) : expression());
        const Token &separator = take();
        if (separator.type == Token::Type::Close)
            break;
        if (separator.type != Token::Type::Comma)
            throw ParseFailure{QStringLiteral("expected , or ) in the arguments of %1").arg(token.text)};
    }
    leave();
    return node;
}

// "(" expression ")", or a union of references: (A1,B2:C3).
NodePtr Parser::parenthesised()
{
    enter();
    NodePtr node = expression();
    while (peek().type == Token::Type::Comma) {
        take();
        node = operation(Node::Type::Binary, Operator::Union, std::move(node), expression());
    }
    expect(Token::Type::Close, ")");
    leave();
    return node;
}

NodePtr Parser::arrayElement()
{
    bool negative = false;
    while (isOperator(peek(), {u"-", u"+"}))
        negative ^= take().text == u"-";
    NodePtr element = primary();
    const bool constant = element->type == Node::Type::Number || element->type == Node::Type::Text ||
                          element->type == Node::Type::Logical || element->type == Node::Type::Error;
    if (!constant || (negative && element->type != Node::Type::Number))
        throw ParseFailure{QStringLiteral("an array constant holds only numbers, texts, logicals and errors")};
    if (negative)
        element->number = -element->number;
    return element;
}

NodePtr Parser::arrayConstant()
{
    enter();
    auto node = leaf(Node::Type::Array);
    std::uint32_t column = 0;
    for (;;) {
        adopt(*node, arrayElement());
        ++column;
        const Token::Type separator = take().type;
        if (separator == Token::Type::Comma)
            continue;
        if (node->arrayColumns == 0)
            node->arrayColumns = column;
        if (column != node->arrayColumns)
            throw ParseFailure{QStringLiteral("the rows of an array constant differ in length")};
        column = 0;
        if (separator == Token::Type::CloseBrace)
            break;
        if (separator != Token::Type::Semicolon)
            throw ParseFailure{QStringLiteral("expected , ; or } in an array constant")};
    }
    leave();
    return node;
}

} // namespace

ParsedFormula parseFormula(const QString &text)
{
    ParsedFormula parsed;
    if (text.size() > kMaxFormulaLength) {
        parsed.message = QStringLiteral("the formula is too long");
        return parsed;
    }
    TokenList list = tokenize(text);
    if (!list.message.isEmpty()) {
        parsed.message = list.message;
        return parsed;
    }
    try {
        parsed.root = Parser(std::move(list.tokens)).formula();
    } catch (const ParseFailure &failure) {
        parsed.message = failure.message;
    }
    return parsed;
}

} // namespace wifv::calc
