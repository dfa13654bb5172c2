#include "notepainter.h"
#include "sheetbook.h"
#include "spreadsheetview.h"
#include "viewfixture.h"

#include <QTableView>
#include <QTest>

using namespace wifv;
using wifv::test::Book;
using wifv::test::ViewFixture;

// Notes on the grid: the marker on a noted cell's top right corner, the box
// of a note the sheet always shows, and the note in the cell's tooltip.
class TestNotePainter : public ViewFixture {
    Q_OBJECT
public:
    TestNotePainter() : ViewFixture(Ready::Exposed) {}

private slots:
    void markers_data();
    void markers();
    void shownBox();
    void toolTip_data();
    void toolTip();
};

namespace {

Note note(std::uint32_t row, std::uint32_t column, const QString &author, const QString &text)
{
    Note n;
    n.row = row;
    n.column = column;
    n.author = author;
    n.text = text;
    return n;
}

} // namespace

void TestNotePainter::markers_data()
{
    QTest::addColumn<bool>("merged"); // B2:C3 merged
    QTest::newRow("a cell") << false;
    QTest::newRow("a merged area") << true;
}

void TestNotePainter::markers()
{
    QFETCH(bool, merged);
    Book b;
    b.text(1, 1, QStringLiteral("Factura"));
    if (merged)
        b.sheet().layout.merges = {{1, 1, 2, 2}};
    b.sheet().notes.assign({note(1, 1, QStringLiteral("Ion"), QStringLiteral("de verificat"))});
    show(std::move(b.book));
    const QImage pixels = grid();
    const QRect noted = cellRect(1, 1);
    // Just inside the top right corner: the marker; its triangle leaves the
    // cell's other corners and the cell beside it alone.
    const QPoint corner(noted.right() - 2, noted.top() + 1);
    QCOMPARE(pixels.pixel(corner), NotePainter::kMarker);
    QVERIFY(pixels.pixel(noted.topLeft() + QPoint(2, 1)) != NotePainter::kMarker);
    QVERIFY(pixels.pixel(QPoint(noted.right() - 2, noted.bottom() - 1)) != NotePainter::kMarker);
    const QRect beside = cellRect(1, merged ? 3 : 2);
    QVERIFY(pixels.pixel(QPoint(beside.right() - 2, beside.top() + 1)) != NotePainter::kMarker);
}

void TestNotePainter::shownBox()
{
    Book b;
    Note shown = note(1, 1, QStringLiteral("Ana"), QStringLiteral("Pret nou"));
    shown.shown = true;
    shown.box = NoteBox{3, 0, 5, 4, 10, 5, 20, 8}; // D1 + (10, 5) to F5 + (20, 8)
    Note hidden = note(6, 1, QStringLiteral("Ion"), QStringLiteral("ascunsa"));
    hidden.box = NoteBox{3, 6, 5, 9, 0, 0, 0, 0};
    b.sheet().notes.assign({shown, hidden});
    show(std::move(b.book));
    const QImage pixels = grid();
    const QPoint topLeft = cellRect(0, 3).topLeft() + QPoint(10, 5);
    const QPoint bottomRight = cellRect(4, 5).topLeft() + QPoint(20, 8);
    // Filled inside, framed at its edges, nothing past them.
    QCOMPARE(pixels.pixel(bottomRight - QPoint(3, 3)), NotePainter::kBoxFill);
    QCOMPARE(QColor(pixels.pixel(topLeft + QPoint(20, 0))), QColor(Qt::black));
    QCOMPARE(QColor(pixels.pixel(bottomRight - QPoint(20, 1))), QColor(Qt::black));
    QCOMPARE(QColor(pixels.pixel(bottomRight - QPoint(1, 20))), QColor(Qt::black));
    QVERIFY(QColor(pixels.pixel(bottomRight + QPoint(0, -20))) != QColor(Qt::black));
    QVERIFY(pixels.pixel(bottomRight + QPoint(3, 3)) != NotePainter::kBoxFill);
    QVERIFY(pixels.pixel(topLeft - QPoint(3, 3)) != NotePainter::kBoxFill);
    // A note the sheet does not show always has its marker only.
    QVERIFY(pixels.pixel(cellRect(7, 4).center()) != NotePainter::kBoxFill);
    QCOMPARE(pixels.pixel(QPoint(cellRect(6, 1).right() - 2, cellRect(6, 1).top() + 1)), NotePainter::kMarker);
}

void TestNotePainter::toolTip_data()
{
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("value");  // the cell holds a value too
    QTest::addColumn<QString>("tip"); // after the value's tip, when there is one
    QTest::newRow("an empty cell's note") << "Ion"
                                          << "de verificat" << false << "Ion:\nde verificat";
    QTest::newRow("a text naming its writer already") << "Ion"
                                                      << "Ion:\nde verificat" << false << "Ion:\nde verificat";
    QTest::newRow("after the cell's value") << "Ana"
                                            << "nou" << true << "\n\nAna:\nnou";
    QTest::newRow("no writer") << ""
                               << "nou" << false << "nou";
}

void TestNotePainter::toolTip()
{
    QFETCH(QString, author);
    QFETCH(QString, text);
    QFETCH(bool, value);
    QFETCH(QString, tip);
    Book b;
    if (value)
        b.text(1, 1, QStringLiteral("Factura"));
    b.sheet().notes.assign({note(1, 1, author, text)});
    show(std::move(b.book));
    const WorkbookModel &model = m_view->model();
    const QString shown = model.index(1, 1).data(Qt::ToolTipRole).toString();
    if (value) {
        QVERIFY2(shown.startsWith(QStringLiteral("Tip: text")) && shown.endsWith(tip), qPrintable(shown));
        QVERIFY(!shown.startsWith(tip));
    } else {
        QCOMPARE(shown, tip);
    }
    QVERIFY(model.index(1, 2).data(Qt::ToolTipRole).toString().isEmpty());
}

QTEST_MAIN(TestNotePainter)
#include "tst_notepainter.moc"
