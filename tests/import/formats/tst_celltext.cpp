#include "celltext.h"
#include "filename.h"
#include "numberformat.h"
#include "posixlocale.h"
#include "romanian.h"
#include "xlsxreader.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

using namespace wifv;

namespace {

// Counts the pieces a cell hands its sink and keeps the last one's text.
class CountingSink final : public CellTextSink {
public:
    explicit CountingSink(const RegionalSettings &regional) : m_regional(regional) {}
    void utf8(std::string_view text) override { put(QString::fromUtf8(text.data(), qsizetype(text.size()))); }
    void word(std::string_view ascii) override { put(QString::fromLatin1(ascii.data(), qsizetype(ascii.size()))); }
    void number(double value) override { put(numberText(value, m_regional.decimalSeparator)); }
    void date(double serial, bool date1904) override { put(dateText(serial, date1904, m_regional)); }
    void time(double serial) override { put(timeText(serial, m_regional)); }
    int pieces = 0;
    QString text;

private:
    void put(const QString &piece)
    {
        ++pieces;
        text = piece;
    }
    const RegionalSettings &m_regional;
};

} // namespace

class TestCellText : public QObject {
    Q_OBJECT
private slots:
    void numbers_data();
    void numbers();
    void numbersAsPrintfRoundsThem();
    void extensions_data();
    void extensions();
    void formats_data();
    void formats();
    void dates_data();
    void dates();
    void cells_data();
    void cells();
    void strftimePatterns_data();
    void strftimePatterns();
    void userPatterns_data();
    void userPatterns();
    void localePatterns_data();
    void localePatterns();
};

void TestCellText::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("integer") << 100.0 << "100";
    QTest::newRow("fraction") << 1234.5 << "1234,5";
    QTest::newRow("negative") << -2.5 << "-2,5";
    QTest::newRow("fiscal code as number") << 4417209583.0 << "4417209583";
    QTest::newRow("binary noise rounded away") << 0.1 + 0.2 << "0,3";
    QTest::newRow("15 digits kept") << 999999999999999.0 << "999999999999999";
    QTest::newRow("rounds up to 1E15") << 999999999999999.9 << "1E15";
    QTest::newRow("scientific with fraction") << 1.5e15 << "1,5E15";
    QTest::newRow("scientific whole") << 1e20 << "1E20";
    QTest::newRow("scientific rounded") << 123456789012345678.0 << "1,23456789012346E17";
    QTest::newRow("small scientific") << 5e-5 << "5E-5";
    QTest::newRow("negative small scientific") << -1e-10 << "-1E-10";
    QTest::newRow("cents") << 19.99 << "19,99";
    QTest::newRow("one cent") << 0.01 << "0,01";
    QTest::newRow("negative cents") << -0.05 << "-0,05";
    QTest::newRow("tenths, trailing zero dropped") << 10.50 << "10,5";
    QTest::newRow("whole, from cents") << 1200.00 << "1200";
    QTest::newRow("largest in cents") << 9999999999999.99 << "9999999999999,99";
    QTest::newRow("past cents") << 0.015 << "0,015";
    QTest::newRow("cents beyond 10^13") << 12345678901234.56 << "12345678901234,6";
    QTest::newRow("smallest plain") << 0.0001 << "0,0001";
    QTest::newRow("plain with leading zeros") << 0.00123 << "0,00123";
    // Rounded to 15 digits, the largest double's text is beyond the double range.
    QTest::newRow("largest double") << -std::numeric_limits<double>::max() << "-1,79769313486232E308";
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << "4,94065645841247E-324";
}

void TestCellText::numbers()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(numberText(value, u','), expected);
    QCOMPARE(numberText(value, u'.'), QString(expected).replace(u',', u'.'));
}

// Numbers of every kind against the C library's rounding to 15 significant
// digits, "%.15g" (which switches to an exponent at the same powers).
void TestCellText::numbersAsPrintfRoundsThem()
{
    const auto expected = [](double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%.15g", value);
        QString s = QString::fromLatin1(text);
        const qsizetype e = s.indexOf(u'e');
        if (e >= 0) // "1.5e+15" is written "1.5E15", "5e-05" "5E-5"
            s = s.left(e) + u'E' + QString::number(s.mid(e + 1).toInt());
        return s;
    };
    std::mt19937_64 random(20261213);
    std::vector<double> values;
    for (int i = 0; i < 100000; ++i) {
        const auto cents = std::int64_t(random() % 2000000000000000) - 1000000000000000;
        const int scale = int(random() % 16);
        values.push_back(double(cents / std::int64_t(std::pow(10, scale))) / 100); // cents, at every size
        values.push_back(double(cents) / 1000);                                    // thousandths
        values.push_back(std::bit_cast<double>(random()));                         // any bits
    }
    for (double value : values) {
        if (!std::isfinite(value))
            continue;
        const QString text = numberText(value, u'.');
        if (text != expected(value))
            QFAIL(qPrintable(QStringLiteral("%1: %2, printf %3").arg(value, 0, 'g', 17).arg(text, expected(value))));
    }
}

void TestCellText::extensions_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("xlsx") << "/home/ana/Factura 12.xlsx"
                          << ".xlsx";
    QTest::newRow("upper case") << "/tmp/F.XLSX"
                                << ".xlsx";
    QTest::newRow("xlsm") << "/tmp/f.xlsm"
                          << ".xlsm";
    QTest::newRow("backup") << "/tmp/f.xlsx.bak"
                            << ".bak";
    QTest::newRow("no extension") << "/tmp/factura"
                                  << "";
    QTest::newRow("dot in folder only") << "/tmp/a.b/factura"
                                        << "";
    QTest::newRow("only ASCII letters lowered") << "/tmp/f.XLŞX"
                                                << ".xlŞx";
}

void TestCellText::extensions()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(fileExtension(path), expected);
}

Q_DECLARE_METATYPE(wifv::FormatClass)

void TestCellText::formats_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<FormatClass>("expected");
    const auto date = FormatClass::DateTime, time = FormatClass::TimeOnly, other = FormatClass::Other;
    for (int id : {14, 15, 16, 17, 22})
        QTest::addRow("built-in %d", id) << builtinNumberFormat(id) << date;
    for (int id : {18, 19, 20, 21, 45, 46, 47})
        QTest::addRow("built-in %d", id) << builtinNumberFormat(id) << time;
    for (int id : {0, 1, 2, 4, 10, 11, 12, 37, 44, 48, 49})
        QTest::addRow("built-in %d", id) << builtinNumberFormat(id) << other;
    QTest::newRow("[h]:mm:ss") << "[h]:mm:ss" << time;
    QTest::newRow("[mm]:ss") << "[mm]:ss" << time;
    QTest::newRow("mm:ss") << "mm:ss" << time;
    QTest::newRow("h:mm") << "h:mm" << time;
    QTest::newRow("mmm after an hour is a month") << "h:mmm" << date;
    QTest::newRow("mmmm after an hour is a month") << "hh mmmm" << date;
    QTest::newRow("mmmmm after an hour is a month") << "h mmmmm" << date;
    QTest::newRow("mmm before seconds is a month") << "mmm:ss" << date;
    QTest::newRow("m alone is a month") << "m" << date;
    QTest::newRow("mm before a literal and ss") << "mm\\.ss" << time;
    QTest::newRow("hour, literal, m") << "h \"h\" m" << time;
    QTest::newRow("quoted month word") << "\"month \"m" << date;
    QTest::newRow("escaped m") << "\\m" << other;
    QTest::newRow("exponent") << "0.00E+00" << other;
    QTest::newRow("colour") << "[Red]0.00" << other;
    QTest::newRow("locale and weekday") << "[$-409]dddd" << date;
    QTest::newRow("AM/PM only") << "AM/PM" << time;
    QTest::newRow("h AM/PM") << "h AM/PM" << time;
    QTest::newRow("A/P") << "h A/P" << time;
    QTest::newRow("date in the second section") << "0.00;dd/mm/yyyy" << other;
    QTest::newRow("semicolon in quotes") << "\";\"dd" << date;
    QTest::newRow("dd/mm/yyyy") << "dd/mm/yyyy" << date;
    QTest::newRow("yyyy-mm-dd hh:mm:ss") << "yyyy-mm-dd hh:mm:ss" << date;
    QTest::newRow("General") << "General" << other;
    QTest::newRow("text") << "@" << other;
    QTest::newRow("empty") << "" << other;
}

void TestCellText::formats()
{
    QFETCH(QString, code);
    QFETCH(FormatClass, expected);
    QCOMPARE(classifyNumberFormat(code), expected);
}

void TestCellText::dates_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("european");
    QTest::addColumn<QString>("american");
    QTest::newRow("midnight") << 45866.0 << false << "28.07.2025"
                              << "7/28/2025";
    QTest::newRow("time of day") << 45866.75 << false << "28.07.2025 18:00:00"
                                 << "7/28/2025 6:00:00 PM";
    QTest::newRow("day 0") << 0.0 << false << "30.12.1899"
                           << "12/30/1899";
    QTest::newRow("1904 system") << 0.0 << true << "01.01.1904"
                                 << "1/1/1904";
    QTest::newRow("last day") << 2958465.0 << false << "31.12.9999"
                              << "12/31/9999";
    QTest::newRow("rounded to 9 decimals") << 45866.0000000001 << false << "28.07.2025"
                                           << "7/28/2025";
    QTest::newRow("noon") << 1.5 << false << "31.12.1899 12:00:00"
                          << "12/31/1899 12:00:00 PM";
    // The time of day is rounded to whole milliseconds, then shown without
    // them, as a clock shows it; only a full day carries to the next date.
    QTest::newRow("86 ms before midnight") << 45000.999999 << false << "15.03.2023 23:59:59"
                                           << "3/15/2023 11:59:59 PM";
    QTest::newRow("rounds to the next midnight") << 45000.999999995 << false << "16.03.2023"
                                                 << "3/16/2023";
    QTest::newRow("last millisecond of the day") << 45000 + 86399.999 / 86400 << false << "15.03.2023 23:59:59"
                                                 << "3/15/2023 11:59:59 PM";
    QTest::newRow("seconds are not rounded up") << 45000 + 43200.6 / 86400 << false << "15.03.2023 12:00:00"
                                                << "3/15/2023 12:00:00 PM";
    QTest::newRow("1904 system, next midnight") << 0.999999999 << true << "02.01.1904"
                                                << "1/2/1904";
}

void TestCellText::dates()
{
    QFETCH(double, serial);
    QFETCH(bool, date1904);
    QFETCH(QString, european);
    QFETCH(QString, american);
    QCOMPARE(dateText(serial, date1904, {u',', "dd.MM.yyyy", "HH:mm:ss"}), european);
    QCOMPARE(dateText(serial, date1904, {u'.', "M/d/yyyy", "h:mm:ss tt"}), american);
}

void TestCellText::cells_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("result");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    const int number = int(CellKind::Number), formula = int(CellKind::Formula);
    QTest::newRow("text as stored") << int(CellKind::Text) << 0 << 0.0 << "  VKN: 1 "
                                    << "General"
                                    << "  VKN: 1 ";
    QTest::newRow("true") << int(CellKind::Logical) << 0 << 1.0 << ""
                          << "General"
                          << "TRUE";
    QTest::newRow("false") << int(CellKind::Logical) << 0 << 0.0 << ""
                           << "General"
                           << "FALSE";
    QTest::newRow("error") << int(CellKind::Error) << 0 << 0.0 << "#DIV/0!"
                           << "General"
                           << "#DIV/0!";
    QTest::newRow("price with a currency format") << number << 0 << 1234.5 << ""
                                                  << "#,##0.00 \"lei\""
                                                  << "1234,5";
    QTest::newRow("date") << number << 0 << 45866.0 << ""
                          << "dd/mm/yyyy"
                          << "28.07.2025";
    QTest::newRow("date range upper bound") << number << 0 << 2958465.99999 << ""
                                            << "dd/mm/yyyy"
                                            << "31.12.9999 23:59:59";
    QTest::newRow("beyond the last date") << number << 0 << 2958466.0 << ""
                                          << "dd/mm/yyyy"
                                          << "2958466";
    QTest::newRow("negative date-formatted") << number << 0 << -1e-10 << ""
                                             << "dd/mm/yyyy"
                                             << "-1E-10";
    QTest::newRow("time only, no range test") << number << 0 << 3.25 << ""
                                              << "h:mm"
                                              << "06:00:00";
    QTest::newRow("date and time just before midnight") << number << 0 << 45000.999999 << ""
                                                        << "m/d/yy h:mm"
                                                        << "15.03.2023 23:59:59";
    QTest::newRow("date and time rounding to midnight") << number << 0 << 45000.999999995 << ""
                                                        << "m/d/yy h:mm"
                                                        << "16.03.2023";
    QTest::newRow("time only, last millisecond") << number << 0 << 86399.999 / 86400 << ""
                                                 << "h:mm:ss"
                                                 << "23:59:59";
    QTest::newRow("time only, seconds not rounded up") << number << 0 << 43200.6 / 86400 << ""
                                                       << "h:mm:ss"
                                                       << "12:00:00";
    QTest::newRow("time only, just before midnight") << number << 0 << 45000.999999 << ""
                                                     << "h:mm"
                                                     << "23:59:59";
    QTest::newRow("time only, rounds to midnight") << number << 0 << 45000.999999995 << ""
                                                   << "h:mm"
                                                   << "00:00:00";
    QTest::newRow("hour and month name is a date") << number << 0 << 45866.75 << ""
                                                   << "h:mmm"
                                                   << "28.07.2025 18:00:00";
    QTest::newRow("hour and full month name is a date") << number << 0 << 45866.25 << ""
                                                        << "hh mmmm"
                                                        << "28.07.2025 06:00:00";
    // A number too large to hold a time of day (it made the day count overflow).
    QTest::newRow("time of a huge number") << number << 0 << 1e300 << ""
                                           << "h:mm"
                                           << "00:00:00";
    QTest::newRow("time of infinity") << number << 0 << std::numeric_limits<double>::infinity() << ""
                                      << "h:mm"
                                      << "00:00:00";
    QTest::newRow("formula number ignores the format") << formula << int(ResultKind::Number) << 45866.0 << ""
                                                       << "dd/mm/yyyy"
                                                       << "45866";
    QTest::newRow("formula text") << formula << int(ResultKind::Text) << 0.0 << "ab"
                                  << "General"
                                  << "ab";
    QTest::newRow("formula empty text") << formula << int(ResultKind::Text) << 0.0 << ""
                                        << "General"
                                        << "";
    QTest::newRow("formula without result") << formula << int(ResultKind::None) << 0.0 << ""
                                            << "General"
                                            << "0";
    QTest::newRow("formula logical") << formula << int(ResultKind::Logical) << 1.0 << ""
                                     << "General"
                                     << "TRUE";
}

void TestCellText::cells()
{
    QFETCH(int, kind);
    QFETCH(int, result);
    QFETCH(double, number);
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    Workbook book;
    Cell cell;
    cell.kind = CellKind(kind);
    cell.result = ResultKind(result);
    cell.number = number;
    cell.text = book.addString(text);
    cell.style = book.addStyle(format);
    const RegionalSettings regional{u',', "dd.MM.yyyy", "HH:mm:ss"};
    QCOMPARE(cellText(book, cell, regional), expected);
    QCOMPARE(cellText(book, std::nullopt, {}), QString());
    // A writer of the text (the invoice document's) gets it in one piece.
    CountingSink sink(regional);
    writeCellText(book, cell, sink);
    QCOMPARE(sink.pieces, 1);
    QCOMPARE(sink.text, expected);
}

void TestCellText::strftimePatterns_data()
{
    QTest::addColumn<QString>("posix");
    QTest::addColumn<QString>("rendered");
    QTest::newRow("C date") << "%m/%d/%y"
                            << "07/28/25";
    QTest::newRow("ro_RO date") << "%d.%m.%Y"
                                << "28.07.2025";
    QTest::newRow("C time") << "%H:%M:%S"
                            << "18:05:09";
    QTest::newRow("en_US time") << "%r"
                                << "06:05:09 PM";
    QTest::newRow("literal letters") << "%Y-%m-%dT"
                                     << "2025-07-28T";
    QTest::newRow("names") << "%a %d %b %Y, %A %e %B"
                           << "Mon 28 Jul 2025, Monday 28 July";
    QTest::newRow("designator") << "%I:%M %p"
                                << "06:05 PM";
    QTest::newRow("quote and percent") << "%H'%M %%"
                                       << "18'05 %";
}

void TestCellText::strftimePatterns()
{
    QFETCH(QString, posix);
    QFETCH(QString, rendered);
    QCOMPARE(renderPattern(patternFromStrftime(posix), RegionalSettings{}, 2025, 7, 28, 18, 5, 9), rendered);
}

// The patterns a Windows user can set, with the names of the settings.
void TestCellText::userPatterns_data()
{
    QTest::addColumn<bool>("romanianNames");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("serial");
    QTest::addColumn<QString>("expected");
    const double monday = 45866 + (18 * 3600 + 5 * 60 + 9) / 86400.0; // 28.07.2025 18:05:09
    const double morning = 45721 + (9 * 3600 + 7 * 60) / 86400.0;     // 05.03.2025 09:07:00
    QTest::newRow("abbreviated month") << false << "dd-MMM-yy" << monday << "28-Jul-25";
    QTest::newRow("abbreviated month, Romanian") << true << "dd-MMM-yy" << monday << "28-iul.-25";
    QTest::newRow("names in full") << false << "dddd, d MMMM yyyy" << morning << "Wednesday, 5 March 2025";
    QTest::newRow("names in full, Romanian") << true << "dddd, d MMMM yyyy" << morning << "miercuri, 5 martie 2025";
    QTest::newRow("abbreviated day") << true << "ddd dd.MM.yy" << monday << "lun. 28.07.25";
    QTest::newRow("ISO order") << false << "yyyy-MM-dd" << morning << "2025-03-05";
    QTest::newRow("no leading zeros") << false << "d.M.yyyy" << morning << "5.3.2025";
    QTest::newRow("quoted text, doubled quote") << false << "d 'de' MMMM 'o''clock'" << morning << "5 de March o'clock";
    QTest::newRow("era left out") << false << "yyyy gg" << morning << "2025 ";
    QTest::newRow("12-hour clock") << false << "h:mm:ss tt" << monday << "6:05:09 PM";
    QTest::newRow("12-hour clock, Romanian") << true << "h:mm:ss tt" << monday << "6:05:09 p.m.";
    QTest::newRow("morning, one letter") << false << "hh:mm t" << morning << "09:07 A";
    QTest::newRow("24-hour clock") << false << "HH:mm:ss" << morning << "09:07:00";
    QTest::newRow("quoted word") << true << "'Ora' HH:mm" << monday << "Ora 18:05";
}

void TestCellText::userPatterns()
{
    QFETCH(bool, romanianNames);
    QFETCH(QString, pattern);
    QFETCH(double, serial);
    QFETCH(QString, expected);
    RegionalSettings regional = romanianNames ? wifv::test::romanian() : RegionalSettings{};
    const bool time = pattern.contains(u'H') || pattern.contains(u'h');
    (time ? regional.longTime : regional.shortDate) = pattern;
    const QString text = time ? timeText(serial, regional) : dateText(std::floor(serial), false, regional);
    QCOMPARE(text, expected);
}

// The environment's POSIX locale writes its own D_FMT and T_FMT by strftime,
// every conversion included: locales whose formats use the names, the
// designators and the padded day, compiled here from the system's sources.
void TestCellText::localePatterns_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("timeFormat");
    QTest::addColumn<double>("serial");
    QTest::addColumn<QString>("expected");
    const double monday = 45866 + (18 * 3600 + 5 * 60 + 9) / 86400.0; // 28.07.2025 18:05:09
    const double morning = 45721 + (9 * 3600 + 7 * 60) / 86400.0;     // 05.03.2025 09:07:00
    QTest::newRow("English names, 12-hour clock") << "en_US"
                                                  << "%d-%b-%y"
                                                  << "%I:%M:%S %p" << monday << "28-Jul-25 06:05:09 PM";
    QTest::newRow("Romanian names, 12-hour clock") << "ro_RO"
                                                   << "%d-%b-%y"
                                                   << "%I:%M:%S %p" << monday << "28-iul-25 06:05:09 p.m.";
    QTest::newRow("English day and month in full, padded day")
        << "en_US"
        << "%A, %e %B %Y"
        << "%H:%M" << morning << "Wednesday,  5 March 2025 09:07";
    QTest::newRow("Romanian day and month in full") << "ro_RO"
                                                    << "%A, %e %B %Y"
                                                    << "%T" << morning << "miercuri,  5 martie 2025 09:07:00";
    QTest::newRow("word in the time") << "ro_RO"
                                      << "%a %d.%m.%Y"
                                      << "Ora %H:%M" << monday << "Lu 28.07.2025 Ora 18:05";
}

void TestCellText::localePatterns()
{
#ifdef _WIN32
    QSKIP("Windows takes the settings from the user account (tst_regionalwindows)");
#else
    QFETCH(QString, base);
    QFETCH(QString, dateFormat);
    QFETCH(QString, timeFormat);
    QFETCH(double, serial);
    QFETCH(QString, expected);
    QFile source(QStringLiteral("/usr/share/i18n/locales/") + base);
    if (!source.open(QIODevice::ReadOnly))
        QSKIP("the system has no locale sources (package locales)");
    QString text = QString::fromUtf8(source.readAll());
    auto set = [&text](const QString &keyword, const QString &value) {
        const QRegularExpression line(QStringLiteral("^%1\\s.*$").arg(keyword), QRegularExpression::MultilineOption);
        QVERIFY2(text.contains(line), qPrintable(keyword));
        text.replace(line, keyword + u' ' + value);
    };
    set(QStringLiteral("d_fmt"), u'"' + dateFormat + u'"');
    set(QStringLiteral("t_fmt"), u'"' + timeFormat + u'"');
    if (base == u"ro_RO")
        set(QStringLiteral("am_pm"), QStringLiteral("\"a.m.\";\"p.m.\""));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile patched(dir.filePath(QStringLiteral("source")));
    QVERIFY(patched.open(QIODevice::WriteOnly));
    patched.write(text.toUtf8());
    patched.close();
    if (!test::compileLocale(patched.fileName(), dir.path(), QStringLiteral("xx_XX.UTF-8")))
        QSKIP("localedef could not compile the locale on this machine");
    const RegionalSettings regional = test::settingsUnder(dir.path(), "xx_XX.UTF-8");
    QVERIFY(regional.system);
    QCOMPARE(dateText(serial, false, regional), expected);
#endif
}

QTEST_APPLESS_MAIN(TestCellText)
#include "tst_celltext.moc"
