#include "xlsxfixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>

using namespace wifv::test;

namespace {

struct Run {
    int exitCode = -1;
    QStringList lines;
    QByteArray errors;
};

// The lines with the load time of each LOAD line replaced by "ms": a LOAD line
// whose time is not a whole number of milliseconds stays as it is and fails
// the comparison.
QStringList withoutTimes(const QStringList &lines)
{
    static const QRegularExpression load(QStringLiteral("^LOAD\t(ok|fail)\t([0-9]+)(\t|$)"));
    QStringList out;
    for (QString line : lines) {
        const QRegularExpressionMatch m = load.match(line);
        if (m.hasMatch())
            line.replace(m.capturedStart(2), m.capturedLength(2), QStringLiteral("ms"));
        out << line;
    }
    return out;
}

// A file name that needs escaping in the output, where the file system takes it.
#ifdef _WIN32
const QString kOddName = QStringLiteral("text name.xlsx");
#else
const QString kOddName = QStringLiteral("text\tname.xlsx");
#endif

} // namespace

class TestDump : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void output_data();
    void output();
    void recalculated_data();
    void recalculated();
    void usage();
    void outputFailure();

private:
    Run run(const QStringList &files, const QString &locale, const QString &stdoutFile = {});
    void write(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_dir;
    bool m_romanian = false; // a Romanian locale could be compiled for the runs
};

void TestDump::write(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

Run TestDump::run(const QStringList &files, const QString &locale, const QString &stdoutFile)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
#ifndef _WIN32
    for (const QString &key : env.keys())
        if (key == u"LANG" || key == u"LANGUAGE" || key.startsWith(u"LC_"))
            env.remove(key);
    env.insert(QStringLiteral("LC_ALL"), locale);
    // glibc keeps a few bytes of a locale loaded through LOCPATH for good; in
    // a LeakSanitizer build that is not the tool's leak.
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("print_suppressions=0:suppressions=") + m_dir.filePath(QStringLiteral("lsan.supp")));
    // A locale compiled here is found through LOCPATH; the others where the system keeps them.
    const QString compiled = m_dir.filePath(QStringLiteral("locales"));
    if (QFile::exists(compiled + u'/' + locale))
        env.insert(QStringLiteral("LOCPATH"), compiled);
#else
    (void)locale; // Windows: the settings of the user account, Romanian in the test prefix
#endif
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_dir.path());
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    // The tool is built beside the tests, in tools/.
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tools/wimport-dump"), files);
    Run result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    const QString text = QString::fromUtf8(process.readAllStandardOutput()).remove(u'\r');
    result.lines = text.split(u'\n');
    if (result.lines.last().isEmpty())
        result.lines.removeLast();
    result.errors = process.readAllStandardError();
    return result;
}

void TestDump::initTestCase()
{
    QVERIFY(m_dir.isValid());

    // Texts, numbers, a date and a time, logicals, and formulas with each
    // result, on the first sheet; a second sheet saved as the active one; a
    // chart sheet.
    const QByteArray written = buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Texte");
        lxw_worksheet *second = workbook_add_worksheet(wb, "Doi");
        lxw_format *money = workbook_add_format(wb);
        format_set_num_format(money, "#,##0.00");
        lxw_format *stamp = workbook_add_format(wb);
        format_set_num_format(stamp, "dd.mm.yyyy hh:mm");
        lxw_format *clock = workbook_add_format(wb);
        format_set_num_format(clock, "hh:mm");
        worksheet_write_string(ws, 0, 0, "tab\there", nullptr);
        worksheet_write_string(ws, 1, 0, "line\nbreak\\back", nullptr);
        worksheet_write_number(ws, 0, 1, 1234.5, money);
        worksheet_write_number(ws, 1, 1, 1e-5, nullptr);
        worksheet_write_number(ws, 2, 1, -1e20, nullptr);
        worksheet_write_number(ws, 0, 2, 45866.5, stamp);
        worksheet_write_number(ws, 1, 2, 0.75, clock);
        worksheet_write_boolean(ws, 0, 3, 1, nullptr);
        worksheet_write_boolean(ws, 1, 3, 0, nullptr);
        worksheet_write_formula_num(ws, 0, 5, "=1+1", nullptr, 2);
        worksheet_write_formula_str(ws, 1, 5, "=\"x\"", nullptr, "x");
        // A date-formatted formula: its text is the plain number.
        worksheet_write_formula_num(ws, 2, 5, "=C1", stamp, 45866.5);
        worksheet_write_string(second, 0, 0, "activ", nullptr);
        worksheet_activate(second);
        lxw_chart *chart = workbook_add_chart(wb, LXW_CHART_COLUMN);
        chart_add_series(chart, nullptr, "=Texte!$B$1:$B$2");
        chartsheet_set_chart(workbook_add_chartsheet(wb, "Grafic"), chart);
    });
    // The writer has no error values, formulas with logical or error results,
    // formulas without a result, carriage returns kept in a text, or numbers
    // written with all 17 digits: they are put into the written sheet.
    write(QStringLiteral("cells.xlsx"), derive(written, [](QMap<QString, QByteArray> &parts) {
              parts["xl/worksheets/sheet1.xml"].replace(
                  "</sheetData>", "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t>cr&#13;end</t></is></c>"
                                  "<c r=\"B5\" t=\"e\"><v>#N/A</v></c><c r=\"C5\" t=\"b\"><f>1=1</f><v>1</v></c>"
                                  "<c r=\"D5\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"E5\"><f>A1</f></c>"
                                  "<c r=\"F5\"><v>0.30000000000000004</v></c></row></sheetData>");
          }));

    write(QStringLiteral("small.xlsx"), buildWorkbook([](lxw_workbook *wb) {
              lxw_worksheet *ws = workbook_add_worksheet(wb, "Factura");
              lxw_format *date = workbook_add_format(wb);
              format_set_num_format(date, "dd.mm.yyyy");
              worksheet_write_number(ws, 0, 0, 12.5, nullptr);
              worksheet_write_number(ws, 0, 1, 45866, date);
              worksheet_write_number(ws, 0, 2, 45866.25, date);
          }));
    // The same cells with bordered cells that hold no value beside them: the
    // dump lists only cells with a value.
    {
        QFile small(m_dir.filePath(QStringLiteral("small.xlsx")));
        QVERIFY(small.open(QIODevice::ReadOnly));
        write(QStringLiteral("blanks.xlsx"), withBorderedBlanks(small.readAll(), {"D1", "A2", "E1"}));
    }
    // Formulas with wrong stored results, one without a result and a shared
    // formula: --recalc prints what they calculate to.
    write(QStringLiteral("formulas.xlsx"),
          derive(buildWorkbook([](lxw_workbook *wb) { workbook_add_worksheet(wb, "Calcul"); }),
                 [](QMap<QString, QByteArray> &parts) {
                     parts["xl/worksheets/sheet1.xml"].replace(
                         "<sheetData/>",
                         "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f>A1*3</f><v>99</v></c>"
                         "<c r=\"C1\"><f>B1+1</f><v>100</v></c><c r=\"D1\"><f>A1/0</f></c>"
                         "<c r=\"E1\"><f t=\"shared\" ref=\"E1:E2\" si=\"0\">A1*10</f><v>1</v></c></row>"
                         "<row r=\"2\"><c r=\"E2\"><f t=\"shared\" si=\"0\"/><v>1</v></c></row></sheetData>");
                 }));
    // Links of each kind; a place over a range.
    write(QStringLiteral("links.xlsx"),
          derive(buildWorkbook([](lxw_workbook *wb) {
                     lxw_worksheet *ws = workbook_add_worksheet(wb, "Legaturi");
                     worksheet_write_url_opt(ws, 0, 0, "https://furnizor.example/f", nullptr, "Site", "Factura");
                     worksheet_write_url(ws, 1, 0, "mailto:plati@furnizor.example", nullptr);
                     worksheet_write_url(ws, 2, 0, "external:c:\\temp\\plata.exe", nullptr);
                 }),
                 [](QMap<QString, QByteArray> &parts) {
                     parts["xl/worksheets/sheet1.xml"].replace(
                         "</hyperlinks>", "<hyperlink ref=\"B4:C5\" location=\"Legaturi!A1\"/></hyperlinks>");
                 }));
    write(kOddName, "not a workbook\n");
    write(QStringLiteral("lsan.supp"), "leak:__argz_add_sep\n");
    // Two cells at opposite corners of the sheet: the dump visits the cells
    // stored, not every position between them.
    write(QStringLiteral("corners.xlsx"), buildWorkbook([](lxw_workbook *wb) {
              lxw_worksheet *ws = workbook_add_worksheet(wb, "Colturi");
              worksheet_write_string(ws, 0, 0, "stanga sus", nullptr);
              worksheet_write_string(ws, 1048575, 16383, "dreapta jos", nullptr);
          }));

    // A locale with a decimal comma and day-first dates, when the machine can
    // compile one: the tool must take its settings from the environment. On
    // Windows the user account's: the test prefix's are Romanian.
#ifdef _WIN32
    m_romanian = qEnvironmentVariable("WIFV_EXPECT_USER_LOCALE") == u"ro-RO";
#else
    const QString locales = m_dir.filePath(QStringLiteral("locales"));
    QVERIFY(QDir().mkpath(locales));
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("ro_RO"), QStringLiteral("-f"),
                                                  QStringLiteral("UTF-8"), locales + QStringLiteral("/ro_RO.UTF-8")});
    m_romanian =
        localedef.waitForFinished(120000) && QFile::exists(locales + QStringLiteral("/ro_RO.UTF-8/LC_NUMERIC"));
#endif
}

void TestDump::output_data()
{
    // Each row's lines under the C locale, then under Romanian settings
    // (decimal comma, grouping point, day.month.year, 24-hour time); Windows
    // runs the Romanian lines with the account's settings.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("plain");
    QTest::addColumn<QStringList>("romanian");

    QTest::newRow("cells of every kind, sheets, chart sheet")
        << QStringList{"cells.xlsx"}
        << QStringList{
               "FILE\tcells.xlsx",
               "LOAD\tok\tms",
               "BOOK\t0\t1\t3",
               "SHEET\t0\tTexte\t0\t0\t18",
               "CELL\tA1\ts\ttab\\there\tGeneral\tother\ttab\\there\ttab\\there",
               "CELL\tB1\tn\t1234.5\t#,##0.00\tother\t1234.5\t1,234.50",
               "CELL\tC1\tn\t45866.5\tdd.mm.yyyy hh:mm\tdate\t07/28/25 12:00:00\t28.07.2025 12:00",
               "CELL\tD1\tb\t1\tGeneral\tother\tTRUE\tTRUE",
               "CELL\tF1\tf:n\t2\tGeneral\tother\t2\t2",
               "CELL\tA2\ts\tline\\nbreak\\\\back\tGeneral\tother\tline\\nbreak\\\\back\tline\\nbreak\\\\back",
               "CELL\tB2\tn\t1e-05\tGeneral\tother\t1E-5\t0.00001",
               "CELL\tC2\tn\t0.75\thh:mm\ttime\t18:00:00\t18:00",
               "CELL\tD2\tb\t0\tGeneral\tother\tFALSE\tFALSE",
               "CELL\tF2\tf:s\tx\tGeneral\tother\tx\tx",
               "CELL\tB3\tn\t-1e+20\tGeneral\tother\t-1E20\t-1E+020",
               "CELL\tF3\tf:n\t45866.5\tdd.mm.yyyy hh:mm\tdate\t45866.5\t28.07.2025 12:00",
               "CELL\tA5\ts\tcr\\rend\tGeneral\tother\tcr\\rend\tcr\\rend",
               "CELL\tB5\te\t#N/A\tGeneral\tother\t#N/A\t#N/A",
               "CELL\tC5\tf:b\t1\tGeneral\tother\tTRUE\tTRUE",
               "CELL\tD5\tf:e\t#DIV/0!\tGeneral\tother\t#DIV/0!\t#DIV/0!",
               "CELL\tE5\tf:none\t\tGeneral\tother\t0\t",
               "CELL\tF5\tn\t0.30000000000000004\tGeneral\tother\t0.3\t0.3",
               "SHEET\t1\tDoi\t1\t0\t1",
               "CELL\tA1\ts\tactiv\tGeneral\tother\tactiv\tactiv",
               "SHEET\t2\tGrafic\t0\t1\t0",
           }
        // The stored value stays as the file writes it; the texts follow
        // the settings. The full stop of a format code is the decimal
        // separator, also between date fields: a decimal comma shows there.
        << QStringList{
               "FILE\tcells.xlsx",
               "LOAD\tok\tms",
               "BOOK\t0\t1\t3",
               "SHEET\t0\tTexte\t0\t0\t18",
               "CELL\tA1\ts\ttab\\there\tGeneral\tother\ttab\\there\ttab\\there",
               "CELL\tB1\tn\t1234.5\t#,##0.00\tother\t1234,5\t1.234,50",
               "CELL\tC1\tn\t45866.5\tdd.mm.yyyy hh:mm\tdate\t28.07.2025 12:00:00\t28.07.2025 12:00",
               "CELL\tD1\tb\t1\tGeneral\tother\tTRUE\tTRUE",
               "CELL\tF1\tf:n\t2\tGeneral\tother\t2\t2",
               "CELL\tA2\ts\tline\\nbreak\\\\back\tGeneral\tother\tline\\nbreak\\\\back\tline\\nbreak\\\\back",
               "CELL\tB2\tn\t1e-05\tGeneral\tother\t1E-5\t0,00001",
               "CELL\tC2\tn\t0.75\thh:mm\ttime\t18:00:00\t18:00",
               "CELL\tD2\tb\t0\tGeneral\tother\tFALSE\tFALSE",
               "CELL\tF2\tf:s\tx\tGeneral\tother\tx\tx",
               "CELL\tB3\tn\t-1e+20\tGeneral\tother\t-1E20\t-1E+020",
               "CELL\tF3\tf:n\t45866.5\tdd.mm.yyyy hh:mm\tdate\t45866,5\t28.07.2025 12:00",
               "CELL\tA5\ts\tcr\\rend\tGeneral\tother\tcr\\rend\tcr\\rend",
               "CELL\tB5\te\t#N/A\tGeneral\tother\t#N/A\t#N/A",
               "CELL\tC5\tf:b\t1\tGeneral\tother\tTRUE\tTRUE",
               "CELL\tD5\tf:e\t#DIV/0!\tGeneral\tother\t#DIV/0!\t#DIV/0!",
               "CELL\tE5\tf:none\t\tGeneral\tother\t0\t",
               "CELL\tF5\tn\t0.30000000000000004\tGeneral\tother\t0,3\t0,3",
               "SHEET\t1\tDoi\t1\t0\t1",
               "CELL\tA1\ts\tactiv\tGeneral\tother\tactiv\tactiv",
               "SHEET\t2\tGrafic\t0\t1\t0",
           };

    auto small = [](const QString &file, bool romanian) {
        return QStringList{
            "FILE\t" + file,
            "LOAD\tok\tms",
            "BOOK\t0\t0\t1",
            "SHEET\t0\tFactura\t1\t0\t3",
            romanian ? "CELL\tA1\tn\t12.5\tGeneral\tother\t12,5\t12,5"
                     : "CELL\tA1\tn\t12.5\tGeneral\tother\t12.5\t12.5",
            romanian ? "CELL\tB1\tn\t45866\tdd.mm.yyyy\tdate\t28.07.2025\t28.07.2025"
                     : "CELL\tB1\tn\t45866\tdd.mm.yyyy\tdate\t07/28/25\t28.07.2025",
            romanian ? "CELL\tC1\tn\t45866.25\tdd.mm.yyyy\tdate\t28.07.2025 06:00:00\t28.07.2025"
                     : "CELL\tC1\tn\t45866.25\tdd.mm.yyyy\tdate\t07/28/25 06:00:00\t28.07.2025",
        };
    };
    QTest::newRow("cells with a format and no value are not listed")
        << QStringList{"blanks.xlsx"} << small("blanks.xlsx", false) << small("blanks.xlsx", true);
    const QString oddLine = "FILE\t" + QString(kOddName).replace(u'\t', QStringLiteral("\\t"));
    const QStringList unsupported{oddLine, "LOAD\tfail\tms\tUnsupported document format"};
    QTest::newRow("failed load, then a good file")
        << QStringList{kOddName, "small.xlsx"} << (unsupported + small("small.xlsx", false))
        << (unsupported + small("small.xlsx", true));
    // The system's own words for a missing file, as the tool's Qt gives them.
    QFile none(m_dir.filePath(QStringLiteral("missing.xlsx")));
    QVERIFY(!none.open(QIODevice::ReadOnly));
    const QStringList missing{"FILE\tmissing.xlsx",
                              "LOAD\tfail\tms\tCannot open file \"missing.xlsx\". " + none.errorString()};
    QTest::newRow("missing file") << QStringList{"missing.xlsx", "small.xlsx"} << (missing + small("small.xlsx", false))
                                  << (missing + small("small.xlsx", true));
    const QStringList corners{
        "FILE\tcorners.xlsx",
        "LOAD\tok\tms",
        "BOOK\t0\t0\t1",
        "SHEET\t0\tColturi\t1\t0\t2",
        "CELL\tA1\ts\tstanga sus\tGeneral\tother\tstanga sus\tstanga sus",
        "CELL\tXFD1048576\ts\tdreapta jos\tGeneral\tother\tdreapta jos\tdreapta jos",
    };
    QTest::newRow("cells at opposite corners of the sheet") << QStringList{"corners.xlsx"} << corners << corners;
    const QStringList links{
        "FILE\tlinks.xlsx",
        "LOAD\tok\tms",
        "BOOK\t0\t0\t1",
        "SHEET\t0\tLegaturi\t1\t0\t3",
        "CELL\tA1\ts\tSite\tGeneral\tother\tSite\tSite",
        // The writer shows a mail address without its "mailto:".
        "CELL\tA2\ts\tplati@furnizor.example\tGeneral\tother\tplati@furnizor.example\tplati@furnizor.example",
        "CELL\tA3\ts\tc:\\\\temp\\\\plata.exe\tGeneral\tother\tc:\\\\temp\\\\plata.exe\tc:\\\\temp\\\\plata.exe",
        "LINK\tA1\tweb\thttps://furnizor.example/f\t\tFactura",
        "LINK\tA2\tmail\tmailto:plati@furnizor.example\t\t",
        "LINK\tA3\tunsafe\tfile:///c:\\\\temp\\\\plata.exe\t\t",
        "LINK\tB4:C5\tplace\tLegaturi!A1\t\t",
    };
    QTest::newRow("links after the cells") << QStringList{"links.xlsx"} << links << links;
}

void TestDump::output()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, plain);
    QFETCH(QStringList, romanian);
#ifndef _WIN32
    const Run c = run(files, QStringLiteral("C.UTF-8"));
    QCOMPARE(c.exitCode, 0);
    QCOMPARE(c.errors, QByteArray());
    QCOMPARE(withoutTimes(c.lines), plain);
#endif
    if (!m_romanian)
        QSKIP("no Romanian settings here: localedef could not compile ro_RO, or the Windows account is not Romanian");
    const Run ro = run(files, QStringLiteral("ro_RO.UTF-8"));
    QCOMPARE(ro.exitCode, 0);
    QCOMPARE(ro.errors, QByteArray());
    QCOMPARE(withoutTimes(ro.lines), romanian);
}

void TestDump::recalculated_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("lines");

    const QStringList head{"FILE\tformulas.xlsx", "LOAD\tok\tms", "BOOK\t0\t0\t1", "SHEET\t0\tCalcul\t1\t0\t6",
                           "CELL\tA1\tn\t2\tGeneral\tother\t2\t2"};
    QTest::newRow("the results the file stores")
        << QStringList{"formulas.xlsx"}
        << head + QStringList{"CELL\tB1\tf:n\t99\tGeneral\tother\t99\t99",
                              "CELL\tC1\tf:n\t100\tGeneral\tother\t100\t100", "CELL\tD1\tf:none\t\tGeneral\tother\t0\t",
                              "CELL\tE1\tf:n\t1\tGeneral\tother\t1\t1", "CELL\tE2\tf:n\t1\tGeneral\tother\t1\t1"};
    QTest::newRow("--recalc: the results calculated")
        << QStringList{"--recalc", "formulas.xlsx"}
        << head + QStringList{"CELL\tB1\tf:n\t6\tGeneral\tother\t6\t6", "CELL\tC1\tf:n\t7\tGeneral\tother\t7\t7",
                              "CELL\tD1\tf:e\t#DIV/0!\tGeneral\tother\t#DIV/0!\t#DIV/0!",
                              "CELL\tE1\tf:n\t20\tGeneral\tother\t20\t20", "CELL\tE2\tf:n\t0\tGeneral\tother\t0\t0"};
}

void TestDump::recalculated()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);
    const Run result = run(arguments, QStringLiteral("C.UTF-8"));
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.errors, QByteArray());
    QCOMPARE(withoutTimes(result.lines), lines);
}

void TestDump::usage()
{
    const Run result = run({}, QStringLiteral("C.UTF-8"));
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.lines.isEmpty());
    QVERIFY(result.errors.contains("usage"));
}

void TestDump::outputFailure()
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full to write to");
    const Run result = run({QStringLiteral("small.xlsx")}, QStringLiteral("C.UTF-8"), QStringLiteral("/dev/full"));
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.errors.contains("cannot write"));
}

QTEST_GUILESS_MAIN(TestDump)
#include "tst_dump.moc"
