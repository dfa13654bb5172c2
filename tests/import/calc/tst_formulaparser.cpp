// Formulas as files store them, parsed and printed back with every
// operation in parentheses: the tree shows precedence, associativity and
// how each reference, name, function and constant was read. Texts that are
// no formula give a message and no tree.
#include "formulaparser.h"

#include <QTest>

using namespace wifv::calc;

class TestFormulaParser : public QObject {
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
    void boundsDepth_data();
    void boundsDepth();
};

void TestFormulaParser::parses_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("printed");

    const auto row = [](const char *formula, const char *printed) {
        QTest::newRow(formula) << QString::fromUtf8(formula) << QString::fromUtf8(printed);
    };
    // Constants.
    row("1", "1");
    row("1.5", "1.5");
    row(".5", "0.5");
    row("1e3", "1000");
    row("1.5E-2", "0.015");
    row("\"text\"", "\"text\"");
    row("\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\"");
    row("\"\"", "\"\"");
    row("TRUE", "TRUE");
    row("false", "FALSE");
    row("#DIV/0!", "#DIV/0!");
    row("#N/A", "#N/A");
    row("#name?", "#NAME?");
    row("#NULL!", "#NULL!");
    row("#NUM!", "#NUM!");
    row("#REF!", "#REF!");
    row("#VALUE!", "#VALUE!");
    // Precedence and associativity.
    row("1+2*3", "(1+(2*3))");
    row("(1+2)*3", "((1+2)*3)");
    row("1-2-3", "((1-2)-3)");
    row("8/4/2", "((8/4)/2)");
    row("2^3^2", "((2^3)^2)");
    row("-2^2", "((-2)^2)");
    row("2^-2", "(2^(-2))");
    row("--1", "(-(-1))");
    row("+-1", "(+(-1))");
    row("-A1%", "(-(A1%))");
    row("50%%", "((50%)%)");
    row("1+2&3", "((1+2)&3)");
    row("\"a\"&1=\"a1\"", "((\"a\"&1)=\"a1\")");
    row("1<2", "(1<2)");
    row("1<=2", "(1<=2)");
    row("1>2", "(1>2)");
    row("1>=2", "(1>=2)");
    row("1<>2", "(1<>2)");
    row("1=2=TRUE", "((1=2)=TRUE)");
    row(" 1 + 2 ", "(1+2)");
    // References.
    row("A1", "A1");
    row("$A$1", "$A$1");
    row("a$1", "A$1");
    row("$XFD1048576", "$XFD1048576");
    row("A1:B2", "A1:B2");
    row("$A$1:B$2", "$A$1:B$2");
    row("A:A", "A:A");
    row("$A:$C", "$A:$C");
    row("1:1", "1:1");
    row("$2:$5", "$2:$5");
    row("Sheet1!A1", "Sheet1!A1");
    row("Sheet1!A1:B2", "Sheet1!A1:B2");
    row("'My sheet'!A1", "'My sheet'!A1");
    row("'It''s'!$B$2:C3", "'It''s'!$B$2:C3");
    row("'2024'!A:A", "'2024'!A:A");
    row("Sheet1!#REF!", "#REF!");
    row("A1:INDEX(B1:B5,2)", "(A1:INDEX(B1:B5,2))");
    row("A1:B2 B2:C3", "(A1:B2 B2:C3)");
    row("A1 : B2", "A1:B2");
    row("Sheet1!A1 : $B$2", "Sheet1!A1:$B$2");
    row("A1:B2:C3", "(A1:B2:C3)");
    row("C:(A)", "((C):(A))");
    row("Start:End", "((Start):(End))");
    row("B2:C3x", "(B2:(C3x))");
    row("(A1,B2:C3)", "(A1,B2:C3)");
    row("SUM((A1,B1),C1)", "SUM((A1,B1),C1)");
    // Names and functions.
    row("Rate", "Rate");
    row("Rate*2", "(Rate*2)");
    row("tax_rate.2024", "tax_rate.2024");
    row("A1B", "A1B");
    row("XFE1", "XFE1");
    row("SUM(A1:A3)", "SUM(A1:A3)");
    row("SUM()", "SUM()");
    row("sum(1,2)", "sum(1,2)");
    row("IF(A1,,2)", "IF(A1,,2)");
    row("IF(A1,1,)", "IF(A1,1,)");
    row("LOG10(100)", "LOG10(100)");
    row("_xlfn.XLOOKUP(1,A1:A3,B1:B3)", "_xlfn.XLOOKUP(1,A1:A3,B1:B3)");
    row("_xlfn.IFS(A1>1,1,TRUE,2)", "_xlfn.IFS((A1>1),1,TRUE,2)");
    row("_xlfn.CONCAT(A1:B2,\"x\")", "_xlfn.CONCAT(A1:B2,\"x\")");
    row("IF(SUM(A1, B1) > 0, \"y\", \"n\")", "IF((SUM(A1,B1)>0),\"y\",\"n\")");
    row("-SUM(1)^2", "((-SUM(1))^2)");
    // Array constants.
    row("{1,2;3,4}", "{1,2;3,4}");
    row("{1,\"a\",TRUE,#N/A}", "{1,\"a\",TRUE,#N/A}");
    row("{-1;+2}", "{-1;2}");
    row("SUM({1,2}*2)", "SUM(({1,2}*2))");
}

void TestFormulaParser::parses()
{
    QFETCH(QString, formula);
    QFETCH(QString, printed);
    const ParsedFormula parsed = parseFormula(formula);
    QVERIFY2(parsed.root, qPrintable(parsed.message));
    QVERIFY(parsed.message.isEmpty());
    QCOMPARE(printNode(*parsed.root), printed);
}

void TestFormulaParser::refuses_data()
{
    QTest::addColumn<QString>("formula");

    for (const char *formula :
         {"",           "1+",        "(1",         "1)",       "SUM(1,2", "SUM(1;2)",     "\"open",   "'Sheet1!A1",
          "'Sheet1'A1", "Sheet1!",   "Sheet1!xyz", "#WHAT?",   "1 2 +",   "{1,2;3}",      "{A1}",     "{1,{2}}",
          "{-\"a\"}",   "$",         "$A",         "A1:",      ":A1",     "[1]Sheet1!A1", "1e",       "*2",
          "=1",         "SUM(1,2))", "@A1",        "A1!B1!C1", "1+\x01",  "1:012",        "A1:\"x\"", "{1}:A1"})
        QTest::newRow(formula) << QString::fromUtf8(formula);
}

void TestFormulaParser::refuses()
{
    QFETCH(QString, formula);
    const ParsedFormula parsed = parseFormula(formula);
    QVERIFY2(!parsed.root, qPrintable(parsed.root ? printNode(*parsed.root) : QString()));
    QVERIFY(!parsed.message.isEmpty());
    QCOMPARE(parsed.error, ErrorCode::Name);
}

// Deep nesting and long chains are refused rather than recursed through:
// the limit holds for parentheses, functions, signs and operator chains.
void TestFormulaParser::boundsDepth_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("accepted");

    const auto nested = [](int levels, const QString &open, const QString &close) {
        return open.repeated(levels) + u'1' + close.repeated(levels);
    };
    QTest::newRow("50 parentheses") << nested(50, QStringLiteral("("), QStringLiteral(")")) << true;
    QTest::newRow("5000 parentheses") << nested(5000, QStringLiteral("("), QStringLiteral(")")) << false;
    QTest::newRow("64 functions") << nested(64, QStringLiteral("ABS("), QStringLiteral(")")) << true;
    QTest::newRow("65 functions") << nested(65, QStringLiteral("ABS("), QStringLiteral(")")) << false;
    QTest::newRow("5000 functions") << nested(5000, QStringLiteral("ABS("), QStringLiteral(")")) << false;
    QTest::newRow("100 signs") << QString(QStringLiteral("-").repeated(100) + u'1') << true;
    QTest::newRow("5000 signs") << QString(QStringLiteral("-").repeated(5000) + u'1') << false;
    QTest::newRow("100 additions") << QString(QStringLiteral("1+").repeated(100) + u'1') << true;
    QTest::newRow("5000 additions") << QString(QStringLiteral("1+").repeated(5000) + u'1') << false;
    QTest::newRow("5000 percents") << QString(u'1' + QStringLiteral("%").repeated(5000)) << false;
    QTest::newRow("5000 arrays") << nested(5000, QStringLiteral("{"), QStringLiteral("}")) << false;
    QTest::newRow("too long") << QString(QStringLiteral("1").repeated(kMaxFormulaLength + 1)) << false;
}

void TestFormulaParser::boundsDepth()
{
    QFETCH(QString, formula);
    QFETCH(bool, accepted);
    const ParsedFormula parsed = parseFormula(formula);
    QCOMPARE(bool(parsed.root), accepted);
    if (parsed.root)
        QVERIFY(parsed.root->depth <= kMaxFormulaDepth);
    else
        QVERIFY(!parsed.message.isEmpty());
}

QTEST_GUILESS_MAIN(TestFormulaParser)
#include "tst_formulaparser.moc"
