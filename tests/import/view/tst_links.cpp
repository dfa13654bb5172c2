// Ctrl + click on the links of the view's cells: web and mail addresses go
// to the desktop, places in the workbook bring their sheet on display and
// select there; plain clicks, cells without links and links that are never
// opened select as ever.
#include "linkopener.h"
#include "sheetbook.h"
#include "spreadsheetview.h"
#include "viewfixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <QTableView>
#include <QTest>

using namespace wifv;
using wifv::test::Book;
using wifv::test::ViewFixture;

class TestLinks : public ViewFixture {
    Q_OBJECT
public:
    TestLinks() : ViewFixture(Ready::Active) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void ctrlClick_data();
    void ctrlClick();
    void frozenPane();
    void wholeColumn();
    void doubleClickOpensOnce();

private:
    // Facturi, on display, with its links in column A, a merged B6:C7 with
    // a link to a name, and D10 current; "Sheet 2" after it.
    void showBook(bool frozenRow = false);
    // The sheet on its current tab and the grid's current cell, as
    // "Facturi!D10"; "?" when the tab and the sheet on display differ.
    QString current() const;
    void click(QTableView *grid, const QString &reference, Qt::KeyboardModifiers keys);

    QStringList m_opened; // the addresses the desktop was given
};

namespace {

QPair<int, int> cellOf(const QString &reference)
{
    return {reference.mid(1).toInt() - 1, reference.at(0).unicode() - u'A'};
}

Hyperlink link(CellRange range, const char *target, const char *location)
{
    return {range, QString::fromUtf8(target), QString::fromUtf8(location), {}, {}};
}

} // namespace

void TestLinks::initTestCase()
{
    setOpenUrlSeam([this](const QUrl &url) { m_opened << url.toString(); });
}

void TestLinks::cleanupTestCase()
{
    setOpenUrlSeam({});
}

void TestLinks::showBook(bool frozenRow)
{
    m_opened.clear();
    Book b;
    b.sheet().name = QStringLiteral("Facturi");
    b.text(0, 0, QStringLiteral("Site"));
    b.sheet().layout.merges = {{5, 1, 6, 2}};
    if (frozenRow)
        b.sheet().layout.frozenRows = 1;
    b.sheet().hyperlinks.assign({link({0, 0, 0, 0}, "https://furnizor.example/f?id=7", "sus"),
                                 link({1, 0, 1, 0}, "mailto:plati@furnizor.example", ""),
                                 link({2, 0, 2, 0}, "", "'Sheet 2'!C5:D6"),
                                 link({3, 0, 3, 0}, "file:///c:/temp/plata.exe", ""), link({5, 1, 6, 2}, "", "Total"),
                                 link({6, 0, 6, 0}, "", "Lipsa!A1"), link({7, 0, 7, 0}, "", "'Sheet 2'!B1:B1048576"),
                                 link({8, 0, 8, 0}, "", "Ascunsa!A1")});
    b.book.sheets.emplace_back();
    b.book.sheets.back().name = QStringLiteral("Sheet 2");
    b.book.sheets.emplace_back();
    b.book.sheets.back().name = QStringLiteral("Ascunsa");
    b.book.sheets.back().layout.state = SheetState::Hidden;
    b.book.names = {{QStringLiteral("Total"), -1, QStringLiteral("'Sheet 2'!$E$9")}};
    show(std::move(b.book));
    QTableView *grid = m_view->table();
    grid->selectionModel()->setCurrentIndex(m_view->model().index(9, 3), QItemSelectionModel::ClearAndSelect);
}

QString TestLinks::current() const
{
    const QString tab = m_view->tabs()->tabText(m_view->tabs()->currentIndex());
    const Workbook &book = m_view->workbook();
    if (tab != book.sheets[size_t(book.activeSheet)].name)
        return QStringLiteral("?");
    const QModelIndex index = m_view->table()->currentIndex();
    return tab + u'!' + columnLetters(std::uint32_t(index.column())) + QString::number(index.row() + 1);
}

void TestLinks::click(QTableView *grid, const QString &reference, Qt::KeyboardModifiers keys)
{
    const auto [row, column] = cellOf(reference);
    const QRect rect = grid->visualRect(m_view->model().index(row, column));
    QVERIFY(grid->viewport()->rect().contains(rect.center()));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, keys, rect.center());
}

void TestLinks::ctrlClick_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("selected"); // cells selected after it; -1 when the grid's own rules decide
    const QStringList none;
    QTest::newRow("a web address") << "A1" << true << QStringList{"https://furnizor.example/f?id=7#sus"}
                                   << "Facturi!D10" << 1;
    QTest::newRow("a mail address") << "A2" << true << QStringList{"mailto:plati@furnizor.example"} << "Facturi!D10"
                                    << 1;
    QTest::newRow("a range on another sheet") << "A3" << true << none << "Sheet 2!C5" << 4;
    QTest::newRow("a name, from a merged area") << "B6" << true << none << "Sheet 2!E9" << 1;
    QTest::newRow("a sheet the workbook lacks: the click selects") << "A7" << true << none << "Facturi!A7" << -1;
    QTest::newRow("a file is never opened: the click selects") << "A4" << true << none << "Facturi!A4" << -1;
    QTest::newRow("a plain click on a web address selects") << "A1" << false << none << "Facturi!A1" << 1;
    QTest::newRow("a plain click on a place selects") << "A3" << false << none << "Facturi!A3" << 1;
    QTest::newRow("a cell without a link") << "E3" << true << none << "Facturi!E3" << -1;
    QTest::newRow("a hidden sheet is not shown: the click selects") << "A9" << true << none << "Facturi!A9" << -1;
}

void TestLinks::ctrlClick()
{
    QFETCH(QString, cell);
    QFETCH(bool, ctrl);
    QFETCH(QStringList, opened);
    QFETCH(QString, current);
    QFETCH(int, selected);
    showBook();
    QCOMPARE(this->current(), QStringLiteral("Facturi!D10"));
    click(m_view->table(), cell, ctrl ? Qt::ControlModifier : Qt::NoModifier);
    QTRY_COMPARE(this->current(), current);
    QCOMPARE(m_opened, opened);
    if (selected >= 0)
        QCOMPARE(m_view->table()->selectionModel()->selectedIndexes().size(), qsizetype(selected));
}

// A place of whole columns (B1:B1048576) selects them as far as the grid reaches, as a
// header does: the grid does not grow to the sheet's million rows.
void TestLinks::wholeColumn()
{
    showBook();
    click(m_view->table(), QStringLiteral("A8"), Qt::ControlModifier);
    QTRY_COMPARE(current(), QStringLiteral("Sheet 2!B1"));
    const int rows = m_view->model().rowCount();
    QVERIFY2(rows < 10000, qPrintable(QString::number(rows)));
    QCOMPARE(m_view->table()->selectionModel()->selectedIndexes().size(), qsizetype(rows));
}

// A double click with Ctrl opens the link once, with its first press.
void TestLinks::doubleClickOpensOnce()
{
    showBook();
    QWidget *viewport = m_view->table()->viewport();
    const QPoint at = m_view->table()->visualRect(m_view->model().index(0, 0)).center();
    // As the platform sends a double click: press, release, the double
    // click, release.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::ControlModifier, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ControlModifier, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier);
    QApplication::sendEvent(viewport, &twice);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ControlModifier, at);
    QCOMPARE(m_opened, QStringList{"https://furnizor.example/f?id=7#sus"});
}

void TestLinks::frozenPane()
{
    // A1 lies in the frozen row's grid, over the main one.
    showBook(true);
    QTableView *rows = m_view->frozenRows();
    QTRY_VERIFY(rows->isVisible());
    // The frozen grid follows the current cell down as well (it shares the
    // main grid's selection): the current cell goes back to the first row.
    m_view->table()->setCurrentIndex(m_view->model().index(0, 3));
    click(rows, QStringLiteral("A1"), Qt::ControlModifier);
    QCOMPARE(m_opened, QStringList{"https://furnizor.example/f?id=7#sus"});
    QCOMPARE(current(), QStringLiteral("Facturi!D1"));
}

QTEST_MAIN(TestLinks)
#include "tst_links.moc"
