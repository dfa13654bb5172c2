#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QTest>

#include <xlsxwriter.h>

using namespace wifv;
using namespace wifv::test;

// The notes on a sheet's cells: comments with their authors, threads of
// threaded comments with their people's names, which notes the sheet always
// shows, and parts that cannot be read never failing the load.
class TestXlsxNotes : public QObject {
    Q_OBJECT
private slots:
    void notes_data();
    void notes();
};

namespace {

// Notes written by the writer library: "ion" on B2 hidden, "ana" on D5
// always shown.
QByteArray commentedBook()
{
    return buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Foaie");
        worksheet_write_string(ws, 1, 1, "Factura", nullptr);
        lxw_comment_options hidden{};
        hidden.author = const_cast<char *>("Ion Pop");
        worksheet_write_comment_opt(ws, 1, 1, "Verificati numarul", &hidden);
        lxw_comment_options shown{};
        shown.author = const_cast<char *>("Ana");
        shown.visible = LXW_COMMENT_DISPLAY_VISIBLE;
        worksheet_write_comment_opt(ws, 4, 3, "Pret nou", &shown);
    });
}

// The same book with B2's note a thread of two comments by two people.
QByteArray threadedBook()
{
    return derive(commentedBook(), [](QMap<QString, QByteArray> &parts) {
        parts[QStringLiteral("xl/threadedComments/threadedComment1.xml")] =
            "<ThreadedComments xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments\">"
            "<threadedComment ref=\"B2\" personId=\"{P1}\" id=\"{C1}\"><text>Primul</text></threadedComment>"
            "<threadedComment ref=\"B2\" personId=\"{P2}\" id=\"{C2}\" parentId=\"{C1}\"><text>Raspuns</text>"
            "</threadedComment></ThreadedComments>";
        parts[QStringLiteral("xl/persons/person.xml")] =
            "<personList xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments\">"
            "<person displayName=\"Ioana\" id=\"{P1}\"/><person displayName=\"Mihai\" id=\"{P2}\"/></personList>";
        QByteArray &sheetRels = parts[QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels")];
        sheetRels.replace("</Relationships>",
                          "<Relationship Id=\"rIdT\" Type=\"http://schemas.microsoft.com/office/2017/10/"
                          "relationships/threadedComment\" Target=\"../threadedComments/threadedComment1.xml\"/>"
                          "</Relationships>");
        QByteArray &bookRels = parts[QStringLiteral("xl/_rels/workbook.xml.rels")];
        bookRels.replace("</Relationships>",
                         "<Relationship Id=\"rIdP\" Type=\"http://schemas.microsoft.com/office/2017/10/"
                         "relationships/person\" Target=\"persons/person.xml\"/></Relationships>");
    });
}

QByteArray withPart(const QByteArray &package, const QString &part, const QByteArray &content)
{
    return derive(package, [&](QMap<QString, QByteArray> &parts) {
        QVERIFY2(parts.contains(part), qPrintable(part));
        parts[part] = content;
    });
}

// A note in short: "B2 Ion Pop: text", with "[shown]" and the box's cells.
QString described(const Note &note)
{
    QString text = columnLetters(note.column) + QString::number(note.row + 1) + u' ' + note.author +
                   QStringLiteral(": ") + QString(note.text).replace(u'\n', u'|');
    if (note.shown)
        text += QStringLiteral(" [shown]");
    if (note.box)
        text += QStringLiteral(" box %1%2:%3%4")
                    .arg(columnLetters(note.box->firstColumn))
                    .arg(note.box->firstRow + 1)
                    .arg(columnLetters(note.box->lastColumn))
                    .arg(note.box->lastRow + 1);
    return text;
}

} // namespace

void TestXlsxNotes::notes_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QStringList>("notes");
    // The writer lays a note's box from the column right of its cell, a row
    // above it, three columns wide and four rows high.
    const QString b2 = QStringLiteral("B2 Ion Pop: Verificati numarul box C1:E5");
    const QString d5 = QStringLiteral("D5 Ana: Pret nou [shown] box E4:G8");
    QTest::newRow("comments with their authors, one always shown") << commentedBook() << QStringList{b2, d5};
    QTest::newRow("a thread in place of the comment for older programs")
        << threadedBook() << QStringList{QStringLiteral("B2 Ioana: Primul|Mihai: Raspuns box C1:E5"), d5};
    QTest::newRow("runs joined, phonetic guides left out")
        << withPart(commentedBook(), QStringLiteral("xl/comments1.xml"),
                    "<comments><authors><author>Ion</author></authors><commentList>"
                    "<comment ref=\"D5\" authorId=\"0\"><text><r><rPr><b/></rPr><t>Ion:</t></r>"
                    "<r><t xml:space=\"preserve\">\n pret</t></r><rPh sb=\"0\" eb=\"1\"><t>x</t></rPh></text>"
                    "</comment></commentList></comments>")
        << QStringList{QStringLiteral("D5 Ion: Ion:| pret [shown] box E4:G8")};
    QTest::newRow("a cell off the sheet and an unknown author")
        << withPart(commentedBook(), QStringLiteral("xl/comments1.xml"),
                    "<comments><authors/><commentList><comment ref=\"XFE1\"><text><t>a</t></text></comment>"
                    "<comment ref=\"A1\" authorId=\"7\"><text><t>b</t></text></comment></commentList></comments>")
        << QStringList{QStringLiteral("A1 : b")};
    QTest::newRow("a comments part cut short keeps what came before")
        << withPart(commentedBook(), QStringLiteral("xl/comments1.xml"),
                    "<comments><authors><author>Ion</author></authors><commentList>"
                    "<comment ref=\"B2\" authorId=\"0\"><text><t>unu</t></text></comment><comment ref=")
        << QStringList{QStringLiteral("B2 Ion: unu box C1:E5")};
    QTest::newRow("a legacy drawing that is not XML shows no box")
        << withPart(commentedBook(), QStringLiteral("xl/drawings/vmlDrawing1.vml"), "<xml><br></xml>")
        << QStringList{QStringLiteral("B2 Ion Pop: Verificati numarul"), QStringLiteral("D5 Ana: Pret nou")};
}

void TestXlsxNotes::notes()
{
    QFETCH(QByteArray, package);
    QFETCH(QStringList, notes);
    const Workbook book = readXlsx(package);
    QStringList read;
    for (const Note &note : book.sheets[0].notes.all())
        read << described(note);
    QCOMPARE(read, notes);
    // The cell's value is untouched by its note.
    QCOMPARE(book.text(*book.sheets[0].cell(1, 1)), QString("Factura"));
}

QTEST_MAIN(TestXlsxNotes)
#include "tst_xlsxnotes.moc"
