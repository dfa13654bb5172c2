// The legacy palette of 56 colours that [ColorN] in a number-format code
// names.
#include "palette.h"

#include <QTest>

using namespace wifv;

class TestPalette : public QObject {
    Q_OBJECT
private slots:
    void entries_data();
    void entries();
};

void TestPalette::entries_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<uint>("expected");
    // Each expected colour has 0xFF in its top byte, and the numbers start at 1, with entry 1
    // being black.
    QTest::newRow("1, black") << 1 << 0xFF000000u;
    QTest::newRow("3, red") << 3 << 0xFFFF0000u;
    QTest::newRow("8, cyan") << 8 << 0xFF00FFFFu;
    QTest::newRow("9, dark red") << 9 << 0xFF800000u;
    QTest::newRow("17, periwinkle") << 17 << 0xFF9999FFu;
    QTest::newRow("49, dark teal") << 49 << 0xFF003366u;
    QTest::newRow("56, dark grey") << 56 << 0xFF333333u;
    // Indexes outside 1..56, on either side, give the same opaque black as entry 1 rather than
    // failing.
    QTest::newRow("0, none: black") << 0 << 0xFF000000u;
    QTest::newRow("57, none: black") << 57 << 0xFF000000u;
    QTest::newRow("negative, none: black") << -1 << 0xFF000000u;
}

void TestPalette::entries()
{
    QFETCH(int, n);
    QFETCH(uint, expected);
    // The raw uint is wrapped in Argb so that both sides of the comparison have one type.
    QCOMPARE(paletteColor(n), Argb(expected));
}

QTEST_GUILESS_MAIN(TestPalette)
#include "tst_palette.moc"
