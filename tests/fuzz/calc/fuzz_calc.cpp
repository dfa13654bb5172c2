// Any text as a formula: it is parsed, printed and parsed again, and
// evaluated over a small sheet with names (one of them naming itself) at a
// few positions. Parsing and evaluating must end without a crash, a hang or
// unbounded recursion; a formula printed back must read as the same tree.
#include "evaluator.h"
#include "formulaparser.h"

#include <cstdint>
#include <cstdlib>

using namespace wifv::calc;

namespace {

MemoryCellSource makeSource()
{
    MemoryCellSource source;
    const int data = source.addSheet(QStringLiteral("Data"));
    const int other = source.addSheet(QStringLiteral("My sheet"));
    source.set(data, 0, 0, Value::number(10));
    source.set(data, 1, 0, Value::text(QStringLiteral("abc")));
    source.set(data, 2, 0, Value::logical(true));
    source.set(data, 3, 0, Value::error(ErrorCode::Div0));
    source.set(data, 0, 1, Value::text(QStringLiteral("5")));
    source.set(data, 1, 1, Value::number(-2.5));
    source.set(data, 4, 3, Value::text(QString()));
    source.set(data, 9, 5, Value::number(45306));
    source.set(other, 0, 0, Value::number(100));
    source.defineName(QStringLiteral("Rate"), QStringLiteral("Data!$A$1"));
    source.defineName(QStringLiteral("Keys"), QStringLiteral("Data!$A$1:$B$4"));
    source.defineName(QStringLiteral("Loop"), QStringLiteral("Loop+1"));
    return source;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    static const MemoryCellSource source = makeSource();
    const QString formula = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const ParsedFormula parsed = parseFormula(formula);
    if (parsed.root) {
        if (parsed.root->depth > kMaxFormulaDepth)
            std::abort();
        // The printed form adds parentheses, so it may nest too deeply to
        // read back; when it reads, it is the same tree.
        const QString printed = printNode(*parsed.root);
        const ParsedFormula again = parseFormula(printed);
        if (again.root && printNode(*again.root) != printed)
            std::abort();
    } else if (parsed.message.isEmpty()) {
        std::abort();
    }
    for (const FormulaPosition &position :
         {FormulaPosition{0, 0, 0}, FormulaPosition{0, 2, 7}, FormulaPosition{1, std::nullopt, std::nullopt}}) {
        Evaluator evaluator(source, position);
        const Value value = parsed.root ? evaluator.cellResult(*parsed.root) : Value::error(parsed.error);
        if (!value.isScalar() || value.isEmpty())
            std::abort();
        (void)toText(value);
    }
    return 0;
}
