// The lexer of number-format codes: the tokens of a code, the month or
// minute of m and mm, and the class of a code that the workbook keeps.
#include "formatlexer.h"
#include "numberformat.h"

#include <QStringList>
#include <QTest>

using namespace wifv;

namespace {

// Looks the name up by the kind's integer value, so the list must stay in the same order as the
// FormatTokenKind enumerators or every expected string below would read a wrong kind name.
QString kindName(FormatTokenKind kind)
{
    // Built once on the first call and shared by every later call.
    static const QStringList names = {
        "Literal", "Quoted", "Escaped",  "Space",   "Fill",      "Digit",  "Point",   "Comma",   "Percent", "Slash",
        "Colon",   "At",     "Exponent", "General", "Year",      "Month",  "Minute",  "Day",     "Hour",    "Second",
        "Era",     "AmPm",   "Elapsed",  "Color",   "Condition", "Locale", "Bracket", "Section",
    };
    // QStringList::value gives the fallback "?" for an index outside the list, so a kind added
    // without a name still prints instead of failing.
    return names.value(int(kind), QStringLiteral("?"));
}

// A token as Kind, Kind(ch), Kind(count), Kind(ch,count) or Kind"text"
// (with the count first when it has one: Color12"Color12").
QString describe(const FormatToken &t)
{
    // The kind name comes first; character, count and text follow only when they are set. For
    // example, a Year token with ch 'y' and count 4 reads Year(y,4).
    QString out = kindName(t.kind);
    QStringList args;
    // A zero character means none was recorded, so an escape with nothing after it reads as a bare
    // Escaped.
    if (t.ch != 0)
        args << QString(QChar(t.ch));
    if (t.count != 0)
        args << QString::number(t.count);
    if (!args.isEmpty())
        out += u'(' + args.join(u',') + u')';
    // Quoted and Bracket always show their quotes, so empty quotes and empty brackets read
    // Quoted"" and Bracket"" and stay distinct from a token that has no text at all.
    if (!t.text.isEmpty() || t.kind == FormatTokenKind::Quoted || t.kind == FormatTokenKind::Bracket)
        out += u'"' + t.text + u'"';
    return out;
}

// Tokens are joined by single spaces, so an empty token list gives the empty string that the
// "empty" row expects.
QString describe(const std::vector<FormatToken> &tokens)
{
    QStringList out;
    for (const FormatToken &t : tokens)
        out << describe(t);
    return out.join(u' ');
}

} // namespace

// Registers FormatClass with the meta-type system, which QTest::addColumn and QFETCH need for a
// column of that type.
Q_DECLARE_METATYPE(wifv::FormatClass)

class TestFormatLexer : public QObject {
    Q_OBJECT
private slots:
    // Each _data slot fills a table of rows, and QTest runs the slot of the same name without
    // _data once for each row.
    void tokens_data();
    void tokens();
    void minutes_data();
    void minutes();
    void classes_data();
    void classes();
};

// Lexing alone never yields Minute, so every m or mm here reads as a Month token, even between
// hours and seconds as in the "time" row.
void TestFormatLexer::tokens_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "";
    // Each placeholder character is its own Digit token with its character and no count, while
    // letters such as d and y carry a run length.
    QTest::newRow("digits and point") << "#,##0.0?"
                                      << "Digit(#) Comma Digit(#) Digit(#) Digit(0) Point Digit(0) Digit(?)";
    QTest::newRow("percent") << "0%"
                             << "Digit(0) Percent";
    QTest::newRow("exponent") << "0.0E+00"
                              << "Digit(0) Point Digit(0) Exponent(+) Digit(0) Digit(0)";
    QTest::newRow("exponent minus, lower case") << "0e-0"
                                                << "Digit(0) Exponent(-) Digit(0)";
    // The 8 after the slash is a Literal, not a Digit, because only #, 0 and ? are lexed as digit
    // placeholders in these rows.
    QTest::newRow("fraction") << "# ?/8"
                              << "Digit(#) Literal\" \" Digit(?) Slash Literal\"8\"";
    QTest::newRow("text") << "@\" kg\""
                          << "At Quoted\" kg\"";
    QTest::newRow("General in any case") << "gEnErAl"
                                         << "General";
    // An empty section between two semicolons gives two Section tokens in a row, with nothing
    // between them.
    QTest::newRow("sections") << "0;-0;;@"
                              << "Digit(0) Section Literal\"-\" Digit(0) Section Section At";
    QTest::newRow("semicolon in quotes") << "\";\"0"
                                         << "Quoted\";\" Digit(0)";
    QTest::newRow("semicolon escaped") << "\\;0"
                                       << "Escaped\";\" Digit(0)";
    // A quote that is never closed takes the rest of the code as its text, including a semicolon
    // that would otherwise start a new section.
    QTest::newRow("open quote runs to the end") << "0\"ab;c"
                                                << "Digit(0) Quoted\"ab;c\"";
    QTest::newRow("empty quotes") << "\"\""
                                  << "Quoted\"\"";
    // A backslash at the end has no character to escape, so the token has neither a character nor
    // text.
    QTest::newRow("escape at the end") << "0\\"
                                       << "Digit(0) Escaped";
    // An underscore stores the next character as the Space token's character, and an asterisk
    // stores it as the Fill character; the pair is consumed together.
    QTest::newRow("space and fill") << "_(* 0_)"
                                    << "Space(() Fill( ) Digit(0) Space())";
    QTest::newRow("space at the end") << "0_"
                                      << "Digit(0) Space";
    QTest::newRow("date") << "dd/mm/yyyy"
                          << "Day(2) Slash Month(2) Slash Year(y,4)";
    QTest::newRow("letters in either case") << "YYYY-MMM-D"
                                            << "Year(y,4) Literal\"-\" Month(3) Literal\"-\" Day(1)";
    QTest::newRow("time") << "h:mm:ss.00"
                          << "Hour(1) Colon Month(2) Colon Second(2) Point Digit(0) Digit(0)";
    // The letter e is a year of its own, recorded with e as its character so it stays distinct
    // from y.
    QTest::newRow("e is a year") << "e"
                                 << "Year(e,1)";
    QTest::newRow("ee is a year") << "ee"
                                  << "Year(e,2)";
    // The letter g: an era, as LibreOffice reads it (the display formatter
    // used to take it as a literal, the classification as an era).
    QTest::newRow("g is an era") << "g"
                                 << "Era(1)";
    QTest::newRow("ggg is an era") << "ggg"
                                   << "Era(3)";
    QTest::newRow("era after a year") << "yyyy g"
                                      << "Year(y,4) Literal\" \" Era(1)";
    QTest::newRow("quoted g is text") << "\"g\"0"
                                      << "Quoted\"g\" Digit(0)";
    QTest::newRow("escaped g is text") << "\\g"
                                       << "Escaped\"g\"";
    QTest::newRow("AM/PM") << "h AM/PM"
                           << "Hour(1) Literal\" \" AmPm\"AM/PM\"";
    QTest::newRow("a/p as written") << "h a/P"
                                    << "Hour(1) Literal\" \" AmPm\"a/P\"";
    // A lone a is only text; it becomes AmPm only as part of AM/PM or a/p, whose text keeps the
    // case it was written in.
    QTest::newRow("a alone is text") << "a"
                                     << "Literal\"a\"";
    QTest::newRow("elapsed hours") << "[h]:mm"
                                   << "Elapsed(h,1) Colon Month(2)";
    // The letter is stored in lower case whatever case the code used, as with MM here giving m
    // with count 2.
    QTest::newRow("elapsed minutes") << "[MM]:ss"
                                     << "Elapsed(m,2) Colon Second(2)";
    QTest::newRow("elapsed seconds") << "[sss]"
                                     << "Elapsed(s,3)";
    // Brackets mixing two time letters fall back to a generic Bracket that keeps the raw text.
    QTest::newRow("mixed letters are no elapsed time") << "[hm]"
                                                       << "Bracket\"hm\"";
    QTest::newRow("colour name") << "[Red]0"
                                 << "Color\"Red\" Digit(0)";
    // A palette colour carries its number as the count and keeps its full text.
    QTest::newRow("palette colour") << "[Color12]0"
                                    << "Color(12)\"Color12\" Digit(0)";
    // A palette number that is not accepted turns the whole bracket into a generic Bracket instead
    // of a Color.
    QTest::newRow("palette colour out of range") << "[Color57]0"
                                                 << "Bracket\"Color57\" Digit(0)";
    QTest::newRow("condition") << "[>=100]0"
                               << "Condition\">=100\" Digit(0)";
    // The leading $ is dropped and the rest of the locale text is kept.
    QTest::newRow("locale") << "[$€-418]0"
                            << "Locale\"€-418\" Digit(0)";
    QTest::newRow("empty brackets") << "[]0"
                                    << "Bracket\"\" Digit(0)";
    // Inside brackets a semicolon does not split sections.
    QTest::newRow("semicolon in brackets") << "[<;]0"
                                           << "Condition\"<;\" Digit(0)";
    QTest::newRow("open bracket runs to the end") << "0[Red"
                                                  << "Digit(0) Color\"Red\"";
    QTest::newRow("other characters") << "x-0 "
                                      << "Literal\"x\" Literal\"-\" Digit(0) Literal\" \"";
}

void TestFormatLexer::tokens()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    // Only lexes, with no minute resolution, so these rows show m as it first comes out of the
    // lexer.
    QCOMPARE(describe(lexNumberFormat(code)), expected);
}

// After resolveMinutes, an m or mm becomes a Minute when the nearest time token before it is an
// hour or the nearest after it is a second. Literals and quoted text are skipped in that search;
// other tokens, such as an era, stop it.
void TestFormatLexer::minutes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("after an hour") << "h:mm"
                                   << "Hour(1) Colon Minute(2)";
    QTest::newRow("after an elapsed hour") << "[h]:m"
                                           << "Elapsed(h,1) Colon Minute(1)";
    QTest::newRow("before a second") << "mm:ss"
                                     << "Minute(2) Colon Second(2)";
    QTest::newRow("before an elapsed second") << "m [s]"
                                              << "Minute(1) Literal\" \" Elapsed(s,1)";
    QTest::newRow("literals do not count") << "h \"h\" m"
                                           << "Hour(1) Literal\" \" Quoted\"h\" Literal\" \" Minute(1)";
    QTest::newRow("alone it is a month") << "m"
                                         << "Month(1)";
    // Three or more m letters are never turned into minutes.
    QTest::newRow("mmm is always a month") << "h:mmm"
                                           << "Hour(1) Colon Month(3)";
    // Here the nearest time token before the m is a day and the hour comes after it, so the m
    // stays a month.
    QTest::newRow("after a day it is a month") << "d/m h"
                                               << "Day(1) Slash Month(1) Literal\" \" Hour(1)";
    QTest::newRow("an era between") << "h g m"
                                    << "Hour(1) Literal\" \" Era(1) Literal\" \" Month(1)";
}

void TestFormatLexer::minutes()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    std::vector<FormatToken> tokens = lexNumberFormat(code);
    // resolveMinutes rewrites the vector in place, so it must run on tokens already lexed.
    resolveMinutes(tokens);
    QCOMPARE(describe(tokens), expected);
}

// classifyNumberFormat takes the whole code as text; only the first section decides the class, and
// colour brackets do not count as content.
void TestFormatLexer::classes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<FormatClass>("expected");
    QTest::newRow("era alone") << "g" << FormatClass::DateTime;
    QTest::newRow("era and time") << "h:mm g" << FormatClass::DateTime;
    QTest::newRow("quoted era") << "\"g\"0" << FormatClass::Other;
    QTest::newRow("elapsed time") << "[mm]:ss" << FormatClass::TimeOnly;
    QTest::newRow("General is no era") << "General" << FormatClass::Other;
    // The d lies in the second section, so the code counts as Other, not as a date.
    QTest::newRow("only the first section") << "0;d" << FormatClass::Other;
    QTest::newRow("colour, then a date") << "[Green]d/m" << FormatClass::DateTime;
}

void TestFormatLexer::classes()
{
    QFETCH(QString, code);
    QFETCH(FormatClass, expected);
    QCOMPARE(classifyNumberFormat(code), expected);
}

// Runs the tests under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestFormatLexer)
#include "tst_formatlexer.moc"
