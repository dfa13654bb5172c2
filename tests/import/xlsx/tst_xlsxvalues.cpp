/*
 * Runs the XLSX value helpers from the wifv::xlsx namespace through Qt's data-driven tests. Each
 * *_data method builds a table of named rows, and its paired slot fetches one row at a time, calls
 * one helper and compares the result. The helpers cover: parsing a cell reference into a
 * zero-based row and column; decoding _xHHHH_ escapes in place in a std::string; parsing numbers
 * and indexes into optional values; converting an ISO date or time to a serial day number under
 * either date base; and reading on/off attribute values. Rows marked invalid check that the helper
 * refuses the input, and for references also that the outputs keep their earlier values.
 */
#include "xlsxvalues.h"

#include <QTest>

#include <optional>
#include <string>

using namespace wifv::xlsx;

// QTest runs each slot X once per row of the table built by the slot named X_data.
class TestXlsxValues : public QObject {
    Q_OBJECT
private slots:
    void references_data();
    void references();
    void escapes_data();
    void escapes();
    void numbers_data();
    void numbers();
    void indexes_data();
    void indexes();
    void isoDates_data();
    void isoDates();
    void onOff_data();
    void onOff();
};

// Rows give the zero-based row and column. Column letters count in base 26 with A as 1, so AZ is
// 1·26 + 26 = 52, giving 51. XFD is 24·676 + 6·26 + 4 = 16384, giving 16383. Only upper-case
// letters followed by digits, with nothing after them, are accepted.
void TestXlsxValues::references_data()
{
    QTest::addColumn<QByteArray>("reference");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("row");
    QTest::addColumn<uint>("column");

    QTest::newRow("A1") << QByteArray("A1") << true << 0u << 0u;
    // Z is the 26th letter and 9 the ninth row, so both come out one lower.
    QTest::newRow("Z9") << QByteArray("Z9") << true << 8u << 25u;
    QTest::newRow("AA10") << QByteArray("AA10") << true << 9u << 26u;
    QTest::newRow("AZ3") << QByteArray("AZ3") << true << 2u << 51u;
    QTest::newRow("last column XFD") << QByteArray("XFD1") << true << 0u << 16383u;
    QTest::newRow("last row") << QByteArray("A1048576") << true << 1048575u << 0u;
    QTest::newRow("last cell") << QByteArray("XFD1048576") << true << 1048575u << 16383u;
    // One column past the largest, XFD, is refused.
    QTest::newRow("column past XFD") << QByteArray("XFE1") << false << 0u << 0u;
    QTest::newRow("four letters") << QByteArray("AAAA1") << false << 0u << 0u;
    // One row past 1048576, the largest row, is refused.
    QTest::newRow("row past the last") << QByteArray("A1048577") << false << 0u << 0u;
    // The row overflows even a 64-bit integer, so the parse must catch the overflow rather than
    // wrap into the valid range.
    QTest::newRow("huge row") << QByteArray("A99999999999999999999") << false << 0u << 0u;
    // Rows are one-based in the text, so row 0 has no zero-based position.
    QTest::newRow("row 0") << QByteArray("A0") << false << 0u << 0u;
    QTest::newRow("no row") << QByteArray("AB") << false << 0u << 0u;
    QTest::newRow("no column") << QByteArray("12") << false << 0u << 0u;
    QTest::newRow("empty") << QByteArray("") << false << 0u << 0u;
    QTest::newRow("lower case") << QByteArray("a1") << false << 0u << 0u;
    // Dollar signs marking an absolute reference are not accepted.
    QTest::newRow("absolute") << QByteArray("$A$1") << false << 0u << 0u;
    QTest::newRow("trailing text") << QByteArray("A1x") << false << 0u << 0u;
    QTest::newRow("range") << QByteArray("A1:B2") << false << 0u << 0u;
    QTest::newRow("letters after digits") << QByteArray("1A") << false << 0u << 0u;
}

void TestXlsxValues::references()
{
    QFETCH(QByteArray, reference);
    QFETCH(bool, valid);
    QFETCH(uint, row);
    QFETCH(uint, column);
    // Both outputs start at 77, which no refused row expects, so the else branch can tell whether
    // parseReference wrote to them.
    std::uint32_t r = 77, c = 77;
    // constData gives a NUL-terminated text, so parseReference finds the end of the reference
    // itself.
    QCOMPARE(parseReference(reference.constData(), r, c), valid);
    if (valid) {
        QCOMPARE(r, row);
        QCOMPARE(c, column);
    } else {
        // A refused reference leaves the position as it was.
        QCOMPARE(r, 77u);
        QCOMPARE(c, 77u);
    }
}

// Each _xHHHH_ with exactly four hex digits, of either case, stands for one UTF-16 code unit and
// is written into the result as UTF-8. A high and a low surrogate in a row join into one
// character, and any unpaired surrogate becomes U+FFFD. Anything that does not fit the pattern
// exactly stays as written: a wrong length, a non-hex digit, a capital X, a sign or a missing
// closing underscore.
void TestXlsxValues::escapes_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("text");

    QTest::newRow("no escape") << QByteArray("plain_text x") << QStringLiteral("plain_text x");
    QTest::newRow("tab") << QByteArray("a_x0009_b") << QStringLiteral("a\tb");
    QTest::newRow("carriage return") << QByteArray("_x000D_") << QStringLiteral("\r");
    QTest::newRow("lower-case hex") << QByteArray("_x00e9_") << QStringLiteral("\u00e9");
    QTest::newRow("upper-case hex") << QByteArray("_x00E9_") << QStringLiteral("\u00e9");
    // The euro sign needs three UTF-8 bytes, so units above 0x7FF must be encoded in full.
    QTest::newRow("three-byte character") << QByteArray("_x20AC_") << QStringLiteral("\u20ac");
    QTest::newRow("two in a row") << QByteArray("_x0041__x0042_") << QStringLiteral("AB");
    QTest::newRow("surrogate pair") << QByteArray("_xD83D__xDE00_") << QStringLiteral("\U0001F600");
    // The text after the high surrogate is plain, so it cannot pair and is replaced.
    QTest::newRow("high surrogate alone") << QByteArray("_xD83D_x") << QStringLiteral("\ufffdx");
    // The escape that follows, not being a low surrogate, still decodes on its own after the
    // replacement.
    QTest::newRow("high surrogate then no low one") << QByteArray("_xD83D__x0041_") << QStringLiteral("\ufffdA");
    QTest::newRow("low surrogate alone") << QByteArray("a_xDE00_") << QStringLiteral("a\ufffd");
    // _x005F_ gives an underscore, and the text after it is not read again as an escape, so
    // _x0041_ survives literally.
    QTest::newRow("underscore literal") << QByteArray("_x005F_x0041_") << QStringLiteral("_x0041_");
    QTest::newRow("escaped underscore") << QByteArray("a_x005F_b") << QStringLiteral("a_b");
    QTest::newRow("not hex") << QByteArray("_x00G1_") << QStringLiteral("_x00G1_");
    QTest::newRow("too short") << QByteArray("_x041_") << QStringLiteral("_x041_");
    QTest::newRow("unclosed") << QByteArray("_x0041") << QStringLiteral("_x0041");
    QTest::newRow("upper-case X") << QByteArray("_X0041_") << QStringLiteral("_X0041_");
    QTest::newRow("sign in hex") << QByteArray("_x+041_") << QStringLiteral("_x+041_");
    // A NUL has no place in a text: the database refuses it.
    QTest::newRow("NUL") << QByteArray("a_x0000_b") << QStringLiteral("a\ufffdb");
}

// unescape rewrites the string in place, and the result is read back as UTF-8 to compare with the
// expected text.
void TestXlsxValues::escapes()
{
    QFETCH(QByteArray, written);
    QFETCH(QString, text);
    std::string s = written.toStdString();
    unescape(s);
    QCOMPARE(QString::fromStdString(s), text);
}

// A number is an optional single sign, digits with an optional point, and an optional exponent
// with digits. White space is allowed only at the ends. Words such as nan and inf, hex forms,
// decimal commas and values beyond the range of a double are refused.
void TestXlsxValues::numbers_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");

    QTest::newRow("integer") << QByteArray("42") << true << 42.0;
    QTest::newRow("negative") << QByteArray("-3.5") << true << -3.5;
    QTest::newRow("plus sign") << QByteArray("+7") << true << 7.0;
    QTest::newRow("fraction only") << QByteArray(".25") << true << 0.25;
    QTest::newRow("exponent") << QByteArray("1E3") << true << 1000.0;
    QTest::newRow("lower-case exponent") << QByteArray("2.5e-2") << true << 0.025;
    QTest::newRow("signed exponent") << QByteArray("1.5E+2") << true << 150.0;
    // Space, tab, carriage return and line feed around the number are all skipped.
    QTest::newRow("white space around") << QByteArray(" \t12\r\n") << true << 12.0;
    QTest::newRow("empty") << QByteArray("") << false << 0.0;
    QTest::newRow("white space only") << QByteArray("  ") << false << 0.0;
    QTest::newRow("text") << QByteArray("abc") << false << 0.0;
    QTest::newRow("trailing garbage") << QByteArray("12abc") << false << 0.0;
    QTest::newRow("two plus signs") << QByteArray("++1") << false << 0.0;
    QTest::newRow("exponent without digits") << QByteArray("1E") << false << 0.0;
    QTest::newRow("decimal comma") << QByteArray("1,5") << false << 0.0;
    QTest::newRow("inner space") << QByteArray("1 2") << false << 0.0;
    // 1E999 exceeds the range of a double, so it is refused rather than returned as infinity.
    QTest::newRow("out of range") << QByteArray("1E999") << false << 0.0;
    QTest::newRow("plus then minus") << QByteArray("+-1") << false << 0.0;
    QTest::newRow("minus then plus") << QByteArray("-+1") << false << 0.0;
    QTest::newRow("not a number") << QByteArray("nan") << false << 0.0;
    QTest::newRow("infinity") << QByteArray("-inf") << false << 0.0;
    QTest::newRow("infinity spelt out") << QByteArray("+Infinity") << false << 0.0;
    QTest::newRow("hexadecimal") << QByteArray("0x10") << false << 0.0;
    QTest::newRow("sign alone") << QByteArray("-") << false << 0.0;
    QTest::newRow("point alone") << QByteArray(".") << false << 0.0;
}

void TestXlsxValues::numbers()
{
    QFETCH(QByteArray, written);
    QFETCH(bool, valid);
    QFETCH(double, value);
    // The view carries the exact length, so parseNumber does not depend on a terminating NUL.
    const auto parsed = parseNumber(std::string_view(written.constData(), size_t(written.size())));
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
}

// An index is any number the number rules accept whose value is a whole number from 0 to
// 4294967295, the largest 32-bit unsigned value. So 3.0 and 1E2 count, but 2.5 and -1 do not.
void TestXlsxValues::indexes_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("value");

    QTest::newRow("zero") << QByteArray("0") << true << 0u;
    QTest::newRow("small") << QByteArray("17") << true << 17u;
    QTest::newRow("zero fraction") << QByteArray("3.0") << true << 3u;
    QTest::newRow("exponent form") << QByteArray("1E2") << true << 100u;
    QTest::newRow("largest") << QByteArray("4294967295") << true << 4294967295u;
    // One past the largest 32-bit unsigned value.
    QTest::newRow("overflow") << QByteArray("4294967296") << false << 0u;
    QTest::newRow("far overflow") << QByteArray("99999999999999999999") << false << 0u;
    QTest::newRow("negative") << QByteArray("-1") << false << 0u;
    QTest::newRow("fraction") << QByteArray("2.5") << false << 0u;
    QTest::newRow("empty") << QByteArray("") << false << 0u;
    QTest::newRow("text") << QByteArray("x") << false << 0u;
    QTest::newRow("trailing garbage") << QByteArray("12x") << false << 0u;
}

void TestXlsxValues::indexes()
{
    QFETCH(QByteArray, written);
    QFETCH(bool, valid);
    QFETCH(uint, value);
    const auto parsed = parseIndex(std::string_view(written.constData(), size_t(written.size())));
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
}

// Serials count days, with the time of day as the fraction. Under the 1900 base, 1900-01-01 gives
// 2. Under the 1904 base, 1904-01-01 gives 0. The same date differs by 1462 between the bases:
// 45352 against 43890.
void TestXlsxValues::isoDates_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("serial");

    QTest::newRow("date") << QStringLiteral("2024-03-01") << false << true << 45352.0;
    QTest::newRow("first day of 1900") << QStringLiteral("1900-01-01") << false << true << 2.0;
    QTest::newRow("date in 1904") << QStringLiteral("2024-03-01") << true << true << 43890.0;
    QTest::newRow("1904 epoch") << QStringLiteral("1904-01-01") << true << true << 0.0;
    // Noon adds half a day: 45352 + 12/24 = 45352.5.
    QTest::newRow("date and time") << QStringLiteral("2024-03-01T12:00:00") << false << true << 45352.5;
    // A space may take the place of T, and seconds may be left out; 06:00 adds 0.25.
    QTest::newRow("space before time") << QStringLiteral("2024-03-01 06:00") << false << true << 45352.25;
    // A trailing Z is accepted and shifts nothing, so 18:00 still adds 0.75.
    QTest::newRow("UTC marker") << QStringLiteral("2024-03-01T18:00:00Z") << false << true << 45352.75;
    // With no date, the serial is the fraction of the day alone, under either base.
    QTest::newRow("time only") << QStringLiteral("06:00:00") << false << true << 0.25;
    QTest::newRow("time in 1904") << QStringLiteral("12:00") << true << true << 0.5;
    QTest::newRow("white space around") << QStringLiteral(" 2024-03-01 ") << false << true << 45352.0;
    QTest::newRow("invalid day") << QStringLiteral("2024-02-30") << false << false << 0.0;
    QTest::newRow("bad separator") << QStringLiteral("2024-03-01X12:00") << false << false << 0.0;
    QTest::newRow("hour only") << QStringLiteral("2024-03-01T12") << false << false << 0.0;
    QTest::newRow("too many fields") << QStringLiteral("1:2:3:4") << false << false << 0.0;
    QTest::newRow("not a time") << QStringLiteral("ab:cd") << false << false << 0.0;
    QTest::newRow("text") << QStringLiteral("yesterday") << false << false << 0.0;
    // Seconds may carry a fraction; 1.5 seconds adds 1.5/86400 of a day.
    QTest::newRow("fraction of a second")
        << QStringLiteral("2024-03-01T00:00:01.5") << false << true << 45352.0 + 1.5 / 86400;
    // 24:00:00 is accepted only exactly, and gives the next day's whole serial.
    QTest::newRow("end of the day") << QStringLiteral("2024-03-01T24:00:00") << false << true << 45353.0;
    QTest::newRow("negative hour") << QStringLiteral("2024-03-01T-6:00") << false << false << 0.0;
    QTest::newRow("hour past the day") << QStringLiteral("2024-03-01T25:00") << false << false << 0.0;
    // Each field has a bound: hours up to 24, minutes below 60, seconds below 60.
    QTest::newRow("minute past the hour") << QStringLiteral("2024-03-01T12:60") << false << false << 0.0;
    QTest::newRow("second past the minute") << QStringLiteral("12:00:60") << false << false << 0.0;
    QTest::newRow("past the end of the day") << QStringLiteral("24:00:01") << false << false << 0.0;
    // Fields must be plain decimal numbers: nan, inf and exponent forms are all refused.
    QTest::newRow("not a number") << QStringLiteral("2024-03-01T12:00:nan") << false << false << 0.0;
    QTest::newRow("infinite seconds") << QStringLiteral("12:00:inf") << false << false << 0.0;
    QTest::newRow("exponent") << QStringLiteral("1e1:00") << false << false << 0.0;
    QTest::newRow("space inside") << QStringLiteral("2024-03-01T 6:00") << false << false << 0.0;
    // Only Z may follow the time; an offset such as +02:00 is refused.
    QTest::newRow("time zone offset") << QStringLiteral("2024-03-01T12:00:00+02:00") << false << false << 0.0;
}

void TestXlsxValues::isoDates()
{
    QFETCH(QString, written);
    QFETCH(bool, date1904);
    QFETCH(bool, valid);
    QFETCH(double, serial);
    // isoToSerial takes a QString, unlike the byte-based helpers, and the flag selects the 1904
    // date base.
    const auto parsed = isoToSerial(written, date1904);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, serial);
}

// Only the exact texts 1 and true count as on. Any other case, a blank, or an empty value gives
// off.
void TestXlsxValues::onOff_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<bool>("on");
    QTest::newRow("one") << QByteArray("1") << false << true;
    QTest::newRow("true") << QByteArray("true") << false << true;
    QTest::newRow("zero") << QByteArray("0") << false << false;
    QTest::newRow("false") << QByteArray("false") << false << false;
    QTest::newRow("capital TRUE") << QByteArray("TRUE") << false << false;
    QTest::newRow("one with a blank") << QByteArray("1 ") << false << false;
    QTest::newRow("empty") << QByteArray("") << false << false;
    // The missing flag makes the slot pass a null pointer, as for an absent attribute, which also
    // reads as off.
    QTest::newRow("missing attribute") << QByteArray() << true << false;
}

void TestXlsxValues::onOff()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, missing);
    QFETCH(bool, on);
    // An empty QByteArray still yields a pointer to an empty text, so the empty and missing rows
    // test different inputs.
    QCOMPARE(isTrue(missing ? nullptr : value.constData()), on);
}

// QTEST_APPLESS_MAIN runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestXlsxValues)
#include "tst_xlsxvalues.moc"
