// The regional settings of the Windows user account, read through the
// locale calls, and the cell texts they give. The expected values are those
// of the user locale named by WIFV_EXPECT_USER_LOCALE, which
// scripts/windows.sh sets up in its Wine prefix; on any other account the
// test has nothing to compare with and is skipped.
#include "celltext.h"
#include "regional.h"

#include <QTest>

#include <windows.h>

using namespace wifv;

class TestRegionalWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void settings();
    void cellTexts_data();
    void cellTexts();

private:
    RegionalSettings m_regional;
};

void TestRegionalWindows::initTestCase()
{
    const QString expected = qEnvironmentVariable("WIFV_EXPECT_USER_LOCALE");
    if (expected != QStringLiteral("ro-RO"))
        QSKIP("the account's user locale is not the one set up for this test (WIFV_EXPECT_USER_LOCALE=ro-RO)");
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    QVERIFY(GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0);
    QCOMPARE(QString::fromWCharArray(name), expected);
    m_regional = RegionalSettings::fromSystem();
}

void TestRegionalWindows::settings()
{
    QCOMPARE(m_regional.decimalSeparator, QChar(u','));
    QCOMPARE(m_regional.shortDate, QStringLiteral("dd.MM.yyyy"));
    QCOMPARE(m_regional.longTime, QStringLiteral("HH:mm:ss"));
}

void TestRegionalWindows::cellTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("price with a fraction") << "number" << 1234.5 << "1234,5";
    QTest::newRow("whole number") << "number" << 4417209583.0 << "4417209583";
    QTest::newRow("small number, scientific") << "number" << 0.00005 << "5E-5";
    QTest::newRow("date at midnight") << "date" << 45866.0 << "28.07.2025";
    QTest::newRow("date with a time") << "date" << 45866.75 << "28.07.2025 18:00:00";
    QTest::newRow("time of day") << "time" << 0.5 + 1.0 / 86400 << "12:00:01";
}

void TestRegionalWindows::cellTexts()
{
    QFETCH(QString, kind);
    QFETCH(double, value);
    QFETCH(QString, expected);
    if (kind == QStringLiteral("number"))
        QCOMPARE(numberText(value, m_regional.decimalSeparator), expected);
    else if (kind == QStringLiteral("date"))
        QCOMPARE(dateText(value, false, m_regional), expected);
    else
        QCOMPARE(timeText(value, m_regional), expected);
}

QTEST_GUILESS_MAIN(TestRegionalWindows)
#include "tst_regionalwindows.moc"
