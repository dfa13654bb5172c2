// The regional settings of the Windows user account, read through the
// locale calls, and the cell texts they give. The expected values are those
// of the user locale named by WIFV_EXPECT_USER_LOCALE (ro-RO or en-US),
// which scripts/windows.sh sets up in its Wine prefix; on any other account
// the test has nothing to compare with and is skipped. The patterns a user
// can choose are set on the account for each case and put back after it.
#include "celltext.h"
#include "displayformat.h"
#include "numberformat.h"
#include "regional.h"

#include <QTest>

#include <cmath>

#include <windows.h>

using namespace wifv;

namespace {

// The account's values that the cases change.
const LCTYPE kChanged[] = {LOCALE_SSHORTDATE, LOCALE_SLONGDATE, LOCALE_STIMEFORMAT, LOCALE_S1159, LOCALE_S2359};

QString localeInfo(LCTYPE type)
{
    wchar_t buffer[128] = {};
    const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 128);
    return n > 0 ? QString::fromWCharArray(buffer, n - 1) : QString();
}

bool setLocaleInfo(LCTYPE type, const QString &value)
{
    return SetLocaleInfoW(LOCALE_USER_DEFAULT, type, reinterpret_cast<const wchar_t *>(value.utf16())) != 0;
}

} // namespace

class TestRegionalWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void settings();
    void cellTexts_data();
    void cellTexts();
    void userPatterns_data();
    void userPatterns();

private:
    bool english() const { return m_locale == u"en-US"; }

    QString m_locale;
    QStringList m_saved;
    RegionalSettings m_regional;
};

void TestRegionalWindows::initTestCase()
{
    m_locale = qEnvironmentVariable("WIFV_EXPECT_USER_LOCALE");
    if (m_locale != u"ro-RO" && m_locale != u"en-US")
        QSKIP("the account's user locale is not one set up for this test (WIFV_EXPECT_USER_LOCALE=ro-RO or en-US)");
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    QVERIFY(GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0);
    QCOMPARE(QString::fromWCharArray(name), m_locale);
    for (const LCTYPE type : kChanged)
        m_saved << localeInfo(type);
    m_regional = RegionalSettings::fromSystem();
}

void TestRegionalWindows::cleanup()
{
    for (size_t i = 0; i < std::size(kChanged); ++i)
        QVERIFY(setLocaleInfo(kChanged[i], m_saved.at(qsizetype(i))));
}

void TestRegionalWindows::settings()
{
    if (english()) {
        QCOMPARE(m_regional.decimalSeparator, QChar(u'.'));
        QCOMPARE(m_regional.monthNames.value(6), QStringLiteral("July"));
    } else {
        QCOMPARE(m_regional.decimalSeparator, QChar(u','));
        QCOMPARE(m_regional.shortDate, QStringLiteral("dd.MM.yyyy"));
        QCOMPARE(m_regional.longTime, QStringLiteral("HH:mm:ss"));
        QCOMPARE(m_regional.monthNames.value(6), QStringLiteral("iulie"));
    }
    QVERIFY(m_regional.system);
}

void TestRegionalWindows::cellTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("romanian");
    QTest::addColumn<QString>("english");
    QTest::newRow("price with a fraction") << "number" << 1234.5 << "1234,5"
                                           << "1234.5";
    QTest::newRow("whole number") << "number" << 4417209583.0 << "4417209583"
                                  << "4417209583";
    QTest::newRow("small number, scientific") << "number" << 0.00005 << "5E-5"
                                              << "5E-5";
    QTest::newRow("date at midnight") << "date" << 45866.0 << "28.07.2025"
                                      << "7/28/2025";
    QTest::newRow("date with a time") << "date" << 45866.75 << "28.07.2025 18:00:00"
                                      << "7/28/2025 6:00:00 PM";
    QTest::newRow("time of day") << "time" << 0.5 + 1.0 / 86400 << "12:00:01"
                                 << "12:00:01 PM";
}

void TestRegionalWindows::cellTexts()
{
    QFETCH(QString, kind);
    QFETCH(double, value);
    QFETCH(QString, romanian);
    QFETCH(QString, english);
    const QString expected = this->english() ? english : romanian;
    if (kind == QStringLiteral("number"))
        QCOMPARE(numberText(value, m_regional.decimalSeparator), expected);
    else if (kind == QStringLiteral("date"))
        QCOMPARE(dateText(value, false, m_regional), expected);
    else
        QCOMPARE(timeText(value, m_regional), expected);
}

// Patterns set on the account as a user sets them, with names, designators
// and quoted words: the texts are the system's own.
void TestRegionalWindows::userPatterns_data()
{
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<QString>("longTime");
    QTest::addColumn<double>("serial");
    QTest::addColumn<QString>("romanian");
    QTest::addColumn<QString>("english");
    const double monday = 45866 + (18 * 3600 + 5 * 60 + 9) / 86400.0; // 28.07.2025 18:05:09
    const double morning = 45721 + (9 * 3600 + 7 * 60) / 86400.0;     // 05.03.2025 09:07:00
    QTest::newRow("abbreviated month") << "dd-MMM-yy"
                                       << "HH:mm:ss" << monday << "28-iul.-25 18:05:09"
                                       << "28-Jul-25 18:05:09";
    QTest::newRow("names in full, quoted word") << "dddd, d MMMM yyyy"
                                                << "'Ora' HH:mm" << morning << "miercuri, 5 martie 2025 Ora 09:07"
                                                << "Wednesday, 5 March 2025 Ora 09:07";
    QTest::newRow("ISO date, 12-hour clock") << "yyyy-MM-dd"
                                             << "h:mm:ss tt" << monday << "2025-07-28 6:05:09 p.m."
                                             << "2025-07-28 6:05:09 p.m.";
    QTest::newRow("no leading zeros, morning") << "d.M.yyyy"
                                               << "hh:mm:ss tt" << morning << "5.3.2025 09:07:00 a.m."
                                               << "5.3.2025 09:07:00 a.m.";
}

void TestRegionalWindows::userPatterns()
{
    QFETCH(QString, shortDate);
    QFETCH(QString, longTime);
    QFETCH(double, serial);
    QFETCH(QString, romanian);
    QFETCH(QString, english);
    QVERIFY(setLocaleInfo(LOCALE_SSHORTDATE, shortDate));
    QVERIFY(setLocaleInfo(LOCALE_SLONGDATE, shortDate));
    QVERIFY(setLocaleInfo(LOCALE_STIMEFORMAT, longTime));
    QVERIFY(setLocaleInfo(LOCALE_S1159, QStringLiteral("a.m.")));
    QVERIFY(setLocaleInfo(LOCALE_S2359, QStringLiteral("p.m.")));
    const RegionalSettings regional = RegionalSettings::fromSystem();
    QCOMPARE(regional.shortDate, shortDate);
    QCOMPARE(regional.longTime, longTime);
    const QString expected = this->english() ? english : romanian;
    QCOMPARE(dateText(serial, false, regional), expected);
    // The view's built-in short date and its system long date (set to the
    // same pattern here) show the same date, by the pattern.
    const QString date = dateText(std::floor(serial), false, regional);
    const DisplayFormatter formatter(regional);
    const DisplayValue day = DisplayValue::ofNumber(std::floor(serial));
    QCOMPARE(formatter.format(day, builtinNumberFormat(14)).text, date);
    QCOMPARE(formatter.format(day, QStringLiteral("[$-F800]dddd, mmmm dd, yyyy")).text, date);
}

QTEST_GUILESS_MAIN(TestRegionalWindows)
#include "tst_regionalwindows.moc"
