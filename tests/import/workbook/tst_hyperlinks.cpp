// The links of a sheet: which addresses may be opened, the places in the
// workbook they lead to, and finding the link on a cell.
#include "hyperlinks.h"
#include "workbook.h"

#include <QtTest>

using namespace wifv;

// Lets LinkKind be used as a QTest column type and with QFETCH.
Q_DECLARE_METATYPE(LinkKind)

class TestHyperlinks : public QObject {
    Q_OBJECT
private slots:
    void kinds_data();
    void kinds();
    void places_data();
    void places();
    void lookUp_data();
    void lookUp();
};

namespace {

// Sheets "Foaie", "Sheet2", "My sheet", "It's" and a chart sheet "Grafic";
// "Total" for the workbook and for Foaie alone, and a name for a name.
Workbook placesBook()
{
    // Sheet indices follow the loop order: Foaie 0, Sheet2 1, My sheet 2, It's 3, Grafic 4. In
    // each name entry, -1 marks a name for the whole workbook and 0 one that belongs to Foaie
    // alone.
    Workbook book;
    for (const char *name : {"Foaie", "Sheet2", "My sheet", "It's", "Grafic"}) {
        book.sheets.emplace_back();
        book.sheets.back().name = QString::fromUtf8(name);
    }
    // back() is Grafic, the last sheet added, so only that sheet is marked as a chart.
    book.sheets.back().chart = true;
    book.names = {{QStringLiteral("Total"), -1, QStringLiteral("Sheet2!$C$3:$D$4")},
                  {QStringLiteral("Total"), 0, QStringLiteral("Foaie!$A$9")},
                  {QStringLiteral("Alias"), -1, QStringLiteral("Total")},
                  {QStringLiteral("Diagrama"), -1, QStringLiteral("Grafic!$A$1")}};
    return book;
}

QString reference(std::uint32_t row, std::uint32_t column)
{
    // Rows are zero-based, hence the +1: zero-based row 4 prints as 5 in the expected strings.
    return columnLetters(column) + QString::number(row + 1);
}

Hyperlink placeLink(const CellRange &range, const char *location)
{
    // Only the range and the location are set, and the location works as a label telling which
    // link a lookup returned.
    return {range, {}, QString::fromUtf8(location), {}, {}};
}

} // namespace

void TestHyperlinks::kinds_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("location");
    QTest::addColumn<LinkKind>("kind");
    // An empty string, used for whichever of target and location a row leaves out.
    const QString none;
    QTest::newRow("https") << "https://furnizor.example/f?id=7" << none << LinkKind::Web;
    QTest::newRow("http in capitals, with a place") << "HTTP://Furnizor.example"
                                                    << "top" << LinkKind::Web;
    // An http scheme with no // and host is not taken as a web address.
    QTest::newRow("http without a host") << "http:plata.exe" << none << LinkKind::Unsafe;
    QTest::newRow("mailto") << "mailto:contabil@furnizor.example" << none << LinkKind::Mail;
    QTest::newRow("mailto without an address") << "mailto:" << none << LinkKind::Unsafe;
    QTest::newRow("a local file") << "file:///c:/temp/plata.exe" << none << LinkKind::Unsafe;
    QTest::newRow("a script") << "javascript:alert(1)" << none << LinkKind::Unsafe;
    QTest::newRow("a visual basic script") << "vbscript:msgbox" << none << LinkKind::Unsafe;
    QTest::newRow("a network share") << "\\\\server\\share\\plata.exe" << none << LinkKind::Unsafe;
    QTest::newRow("a network share with slashes") << "//server/share/plata.exe" << none << LinkKind::Unsafe;
    // A bare file name with no scheme is treated as unsafe, as are drive paths and network shares
    // in either slash style.
    QTest::newRow("a program beside the workbook") << "plata.exe" << none << LinkKind::Unsafe;
    QTest::newRow("a drive path") << "c:\\temp\\plata.xlsx" << none << LinkKind::Unsafe;
    QTest::newRow("ftp") << "ftp://furnizor.example/f.xlsx" << none << LinkKind::Unsafe;
    // With no target, a non-blank location is a place in the workbook; a blank one, as in the next
    // row, is unsafe.
    QTest::newRow("a place in the workbook") << none << "Sheet2!B5" << LinkKind::Place;
    QTest::newRow("neither") << none << "  " << LinkKind::Unsafe;
}

void TestHyperlinks::kinds()
{
    QFETCH(QString, target);
    QFETCH(QString, location);
    QFETCH(LinkKind, kind);
    // The range is left empty, since only the target and the location decide the kind here.
    QCOMPARE(linkKind(Hyperlink{{}, target, location, {}, {}}), kind);
}

// from is the index of the sheet the link sits on; place is "sheet first:last" with corners in
// reading order, so a single cell reads B5:B5.
void TestHyperlinks::places_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("place"); // "sheet range", or "-" for none
    QTest::newRow("a cell on another sheet") << 0 << "Sheet2!B5"
                                             << "1 B5:B5";
    QTest::newRow("a quoted name with a blank") << 0 << "'My sheet'!A1:C2"
                                                << "2 A1:C2";
    QTest::newRow("a quote doubled in a quoted name") << 0 << "'It''s'!$B$2"
                                                      << "3 B2:B2";
    QTest::newRow("names and letters in either case") << 0 << "sheet2!b5"
                                                      << "1 B5:B5";
    QTest::newRow("after '#'") << 0 << "#Sheet2!B5"
                               << "1 B5:B5";
    // With no sheet name, the reference resolves on the sheet the link is on.
    QTest::newRow("a cell of the sheet it is on") << 2 << "C7"
                                                  << "2 C7:C7";
    // The corners are put in order, so D9:B7 becomes B7:D9.
    QTest::newRow("a range from its far corner") << 0 << "D9:B7"
                                                 << "0 B7:D9";
    // On Foaie, its own Total wins over the workbook's, and its $A$9 yields A9 with the dollar
    // signs dropped.
    QTest::newRow("the sheet's own name first") << 0 << "Total"
                                                << "0 A9:A9";
    // From Sheet2 only the workbook's Total applies, and the name matches whatever its case.
    QTest::newRow("the workbook's name elsewhere") << 1 << "total"
                                                   << "1 C3:D4";
    // XFD1048576 is accepted, while the rows below show that column XFE and row 1048577 each make
    // the place invalid.
    QTest::newRow("the last cell of a sheet") << 0 << "Sheet2!XFD1048576"
                                              << "1 XFD1048576:XFD1048576";
    QTest::newRow("a sheet the workbook lacks") << 0 << "Lipsa!A1"
                                                << "-";
    QTest::newRow("a chart sheet") << 0 << "Grafic!A1"
                                   << "-";
    QTest::newRow("a name on a chart sheet") << 0 << "Diagrama"
                                             << "-";
    QTest::newRow("a quoted name not closed") << 0 << "'My sheet!A1"
                                              << "-";
    QTest::newRow("a column past the sheet") << 0 << "Sheet2!XFE1"
                                             << "-";
    QTest::newRow("row 0") << 0 << "Sheet2!A0"
                           << "-";
    QTest::newRow("a row past the sheet") << 0 << "Sheet2!A1048577"
                                          << "-";
    QTest::newRow("an unknown name") << 0 << "Nume"
                                     << "-";
    // Alias stands for another name, and that name is not followed, so no place is found.
    QTest::newRow("a name for a name") << 0 << "Alias"
                                       << "-";
    QTest::newRow("empty") << 0 << ""
                           << "-";
}

void TestHyperlinks::places()
{
    QFETCH(int, from);
    QFETCH(QString, location);
    QFETCH(QString, place);
    // The workbook is rebuilt for every row, so no row can affect another.
    const auto found = linkPlace(placesBook(), from, location);
    const QString read = found ? QStringLiteral("%1 %2:%3")
                                     .arg(found->sheet)
                                     .arg(reference(found->range.firstRow, found->range.firstColumn),
                                          reference(found->range.lastRow, found->range.lastColumn))
                               : QStringLiteral("-");
    QCOMPARE(read, place);
}

void TestHyperlinks::lookUp_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("location"); // of the link found, "-" for none
    // A wide range first, links inside it, two starting at one cell (the
    // later one read wins), and a link far down whose rows the others do
    // not reach.
    QTest::newRow("the wide range's first cell") << 0 << 0 << "wide";
    QTest::newRow("a cell starting two links") << 2 << 2 << "c3 later";
    QTest::newRow("inside the box") << 3 << 3 << "box";
    QTest::newRow("inside the wide range, past the box") << 4 << 4 << "wide";
    QTest::newRow("the wide range's last cell") << 999 << 25 << "wide";
    QTest::newRow("right of the wide range") << 0 << 26 << "-";
    QTest::newRow("below the wide range") << 1000 << 0 << "-";
    QTest::newRow("the link far down") << 500000 << 3 << "far";
    QTest::newRow("beside the link far down") << 500000 << 4 << "-";
}

void TestHyperlinks::lookUp()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, location);
    Hyperlinks links;
    // Links are assigned out of position order, with the far link first and wide after c3, so the
    // lookup must find them whatever order they were given in.
    links.assign({placeLink({500000, 3, 500000, 3}, "far"), placeLink({2, 2, 2, 2}, "c3"),
                  placeLink({0, 0, 999, 25}, "wide"), placeLink({1, 1, 3, 3}, "box"),
                  placeLink({2, 2, 2, 2}, "c3 later")});
    // at takes unsigned coordinates; the int columns are cast so the table can use plain ints.
    const Hyperlink *found = links.at(std::uint32_t(row), std::uint32_t(column));
    QCOMPARE(found ? found->location : QStringLiteral("-"), location);
}

// Runs the tests under a full application object, unlike the lexer test above.
QTEST_MAIN(TestHyperlinks)
#include "tst_hyperlinks.moc"
