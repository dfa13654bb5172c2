#include "errors.h"
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QTest>

#include <xlsxwriter.h>

using namespace wifv;
using namespace wifv::test;

// The links on a sheet's cells: web and mail addresses and files from the
// sheet's relationships, places in the workbook, ranges, and links or parts
// that cannot be read never failing the load.
class TestXlsxHyperlinks : public QObject {
    Q_OBJECT
private slots:
    void links_data();
    void links();
    void relationshipsCountAgainstTheBudget_data();
    void relationshipsCountAgainstTheBudget();
};

namespace {

// Links written by the writer library on the first sheet, one a row from
// A1 down, and a second sheet for the places to lead to.
QByteArray linkedBook()
{
    return buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Foaie");
        workbook_add_worksheet(wb, "Sheet2");
        workbook_add_worksheet(wb, "My sheet");
        worksheet_write_url_opt(ws, 0, 0, "https://furnizor.example/factura?id=7", nullptr, "Site", "Factura online");
        worksheet_write_url(ws, 1, 0, "mailto:contabil@furnizor.example", nullptr);
        worksheet_write_url(ws, 2, 0, "internal:Sheet2!B5", nullptr);
        worksheet_write_url(ws, 3, 0, "internal:'My sheet'!A1:C2", nullptr);
        worksheet_write_url(ws, 4, 0, "external:c:\\temp\\plata.exe", nullptr);
        worksheet_write_url(ws, 5, 0, "external:\\\\server\\share\\f.xlsx", nullptr);
    });
}

// The book with the first sheet's <hyperlinks> element replaced.
QByteArray withLinks(const QByteArray &links, const QByteArray &rels = {})
{
    return derive(linkedBook(), [&](QMap<QString, QByteArray> &parts) {
        QByteArray &sheet = parts[QStringLiteral("xl/worksheets/sheet1.xml")];
        const qsizetype from = sheet.indexOf("<hyperlinks>");
        const qsizetype to = sheet.indexOf("</hyperlinks>");
        QVERIFY(from >= 0 && to > from);
        sheet.replace(from, to + qsizetype(sizeof "</hyperlinks>") - 1 - from,
                      "<hyperlinks>" + links + "</hyperlinks>");
        if (!rels.isNull())
            parts[QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels")] = rels;
    });
}

QString kindName(LinkKind kind)
{
    switch (kind) {
    case LinkKind::Web: return QStringLiteral("web");
    case LinkKind::Mail: return QStringLiteral("mail");
    case LinkKind::Place: return QStringLiteral("place");
    case LinkKind::Unsafe: break;
    }
    return QStringLiteral("unsafe");
}

// A link in short: "A1:B2 web <address> [display] {tooltip}".
QString described(const Hyperlink &link)
{
    const CellRange &r = link.range;
    QString text = columnLetters(r.firstColumn) + QString::number(r.firstRow + 1);
    if (r.lastRow != r.firstRow || r.lastColumn != r.firstColumn)
        text += u':' + columnLetters(r.lastColumn) + QString::number(r.lastRow + 1);
    text += u' ' + kindName(linkKind(link)) + u' ' + linkAddress(link);
    if (!link.display.isEmpty())
        text += QStringLiteral(" [") + link.display + u']';
    if (!link.tooltip.isEmpty())
        text += QStringLiteral(" {") + link.tooltip + u'}';
    return text;
}

const QByteArray kRels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/hyperlink\" Target=\"javascript:alert(1)\" TargetMode=\"External\"/>"
                         "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/hyperlink\" Target=\"HTTP://Furnizor.example/\" TargetMode=\"External\"/>"
                         "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/image\" Target=\"https://not.a.link/\" TargetMode=\"External\"/>"
                         "</Relationships>";

} // namespace

void TestXlsxHyperlinks::links_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QStringList>("links");
    QTest::newRow("the writer's web, mail, place and file links")
        << linkedBook()
        << QStringList{QStringLiteral("A1 web https://furnizor.example/factura?id=7 {Factura online}"),
                       QStringLiteral("A2 mail mailto:contabil@furnizor.example"),
                       QStringLiteral("A3 place Sheet2!B5 [Sheet2!B5]"),
                       QStringLiteral("A4 place 'My sheet'!A1:C2 ['My sheet'!A1:C2]"),
                       QStringLiteral("A5 unsafe file:///c:\\temp\\plata.exe"),
                       QStringLiteral("A6 unsafe file:///\\\\server\\share\\f.xlsx")};
    QTest::newRow("ranges in either order, sorted by their first cell")
        << withLinks("<hyperlink ref=\"D9:B7\" location=\"Sheet2!A1\"/><hyperlink ref=\"A2:A3\" location=\"x\"/>")
        << QStringList{QStringLiteral("A2:A3 place x"), QStringLiteral("B7:D9 place Sheet2!A1")};
    QTest::newRow("a target with its place after '#', and a script kept but unsafe")
        << withLinks("<hyperlink ref=\"B2\" r:id=\"rId2\" location=\"sectiunea2\" display=\"Furnizor\"/>"
                     "<hyperlink ref=\"C3\" r:id=\"rId1\" tooltip=\"Click\"/>",
                     kRels)
        << QStringList{QStringLiteral("B2 web HTTP://Furnizor.example/#sectiunea2 [Furnizor]"),
                       QStringLiteral("C3 unsafe javascript:alert(1) {Click}")};
    QTest::newRow("refs off the sheet, unknown and non-link relationships left out")
        << withLinks(
               "<hyperlink ref=\"XFE1\" location=\"Sheet2!A1\"/><hyperlink location=\"Sheet2!A1\"/>"
               "<hyperlink ref=\"A1:B\" location=\"Sheet2!A1\"/><hyperlink ref=\"B2\" r:id=\"rId9\"/>"
               "<hyperlink ref=\"B3\" r:id=\"rId3\"/><hyperlink ref=\"B4\" r:id=\"rId9\" location=\"Sheet2!C3\"/>",
               kRels)
        << QStringList{QStringLiteral("B4 place Sheet2!C3")};
    QTest::newRow("relationships that are not XML keep the places")
        << withLinks("<hyperlink ref=\"B2\" r:id=\"rId2\"/><hyperlink ref=\"B3\" location=\"'My sheet'!B1\"/>",
                     "<Relationships><br></Relationships>")
        << QStringList{QStringLiteral("B3 place 'My sheet'!B1")};
}

void TestXlsxHyperlinks::links()
{
    QFETCH(QByteArray, package);
    QFETCH(QStringList, links);
    const Workbook book = readXlsx(package);
    QStringList read;
    for (const Hyperlink &link : book.sheets[0].hyperlinks.all())
        read << described(link);
    QCOMPARE(read, links);
    // The sheets without links have none.
    QVERIFY(book.sheets[1].hyperlinks.empty());
}

void TestXlsxHyperlinks::relationshipsCountAgainstTheBudget_data()
{
    QTest::addColumn<int>("padding"); // kilobytes of blanks in the sheet's relationships
    QTest::addColumn<bool>("tooLarge");
    QTest::newRow("relationships past the limit") << 400 << true;
    QTest::newRow("relationships within the limit") << 0 << false;
}

// A sheet's relationships part that spends the workbook's budget fails the
// load as too large, at that part: the size is no fault of the links alone.
void TestXlsxHyperlinks::relationshipsCountAgainstTheBudget()
{
    QFETCH(int, padding);
    QFETCH(bool, tooLarge);
    const QByteArray book = derive(linkedBook(), [&](QMap<QString, QByteArray> &parts) {
        QByteArray &rels = parts[QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels")];
        QVERIFY(rels.contains("</Relationships>"));
        rels.replace("</Relationships>", QByteArray(qsizetype(padding) << 10, ' ') + "</Relationships>");
    });
    ReadLimits limits;
    limits.inflatedBytes = 300 << 10;
    try {
        const Workbook read = readXlsx(book, limits);
        QVERIFY(!tooLarge);
        QCOMPARE(read.sheets.front().hyperlinks.all().size(), size_t(6));
    } catch (const Error &error) {
        QVERIFY2(tooLarge, qPrintable(error.message()));
        QVERIFY2(error.message().startsWith(QStringLiteral("The workbook is too large to load")) &&
                     error.message().endsWith(QStringLiteral("(part xl/worksheets/_rels/sheet1.xml.rels)")),
                 qPrintable(error.message()));
    }
}

QTEST_MAIN(TestXlsxHyperlinks)
#include "tst_xlsxhyperlinks.moc"
