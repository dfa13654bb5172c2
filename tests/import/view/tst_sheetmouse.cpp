/*
 * Drives the view's grid with mouse clicks, drags, header clicks, the corner button and wheel
 * events, and checks how far the grid's model reaches. Each test fills a Book, hands it to show(),
 * and then acts on m_view->table(), its headers and scroll bars. Results are read back through
 * selection(), which turns the selection model's ranges into sorted text, and through the model's
 * rowCount and columnCount. The tests expect the grid to grow by screen(), one screen of cells,
 * when the grid is scrolled to its end or the current cell reaches the last row. They also expect
 * it to stop at kSheetRows and kSheetColumns.
 */
#include "sheetbook.h"
#include "sheetgrid.h"
#include "spreadsheetview.h"
#include "viewfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>

using namespace wifv;
using wifv::test::Book;
using wifv::test::ViewFixture;

// The mouse on the grid and its headers, and a grid that reaches as far as
// the operator scrolls or moves.
class TestSheetMouse : public ViewFixture {
    Q_OBJECT
public:
    TestSheetMouse() : ViewFixture(Ready::Active) {}

private slots:
    void reachesAScreenPastTheUsedArea_data();
    void reachesAScreenPastTheUsedArea();
    void growsWhereTheOperatorGoes();
    void grownRowsTakeTheSheetsLayout();
    void gestures_data();
    void gestures();
    void wheel_data();
    void wheel();

private:
    // makeRoomFor and screenCells belong to SheetGrid, so the table is used as that type.
    SheetGrid *grid() const { return static_cast<SheetGrid *>(m_view->table()); }
    // Width is a count of columns and height a count of rows, as the comparisons below use them.
    QSize screen() const { return grid()->screenCells(); }
    // The selection as sorted references: "B2:D4", a whole row "3:3", a
    // whole column "C:C", every cell "all".
    QStringList selection() const;
};

namespace {

QString reference(int row, int column)
{
    return columnLetters(std::uint32_t(column)) + QString::number(row + 1);
}

} // namespace

QStringList TestSheetMouse::selection() const
{
    // The counts are read once. A range that spans 0 to rows-1 covers every row of the grid as it
    // is now.
    const int rows = m_view->model().rowCount(), columns = m_view->model().columnCount();
    QStringList areas;
    for (const QItemSelectionRange &range : m_view->table()->selectionModel()->selection()) {
        const bool allRows = range.top() == 0 && range.bottom() == rows - 1;
        const bool allColumns = range.left() == 0 && range.right() == columns - 1;
        // With 100 rows, a range over all rows in column 2 gives "C:C", and rows 2 to 4 across all
        // columns give "3:5". A single cell stays "B2:B2", unlike in the keys test.
        if (allRows && allColumns)
            areas << QStringLiteral("all");
        else if (allColumns)
            areas << QStringLiteral("%1:%2").arg(range.top() + 1).arg(range.bottom() + 1);
        else if (allRows)
            areas << columnLetters(std::uint32_t(range.left())) + u':' + columnLetters(std::uint32_t(range.right()));
        else
            areas << reference(range.top(), range.left()) + u':' + reference(range.bottom(), range.right());
    }
    // Sorting makes the result independent of the order areas were added, as with Ctrl+click.
    std::sort(areas.begin(), areas.end());
    return areas;
}

void TestSheetMouse::reachesAScreenPastTheUsedArea_data()
{
    QTest::addColumn<int>("lastRow"); // the last cell holding something
    QTest::addColumn<int>("lastColumn");
    QTest::addColumn<int>("rows"); // the grid's extent; -1: a screen past the cell
    QTest::addColumn<int>("columns");
    // B3 is the last cell, yet the grid still has 100 rows and 26 columns, the least it shows.
    QTest::newRow("a small sheet keeps the grid to type into") << 2 << 1 << 100 << 26;
    QTest::newRow("a long sheet") << 499 << 39 << -1 << -1;
    // A last cell at the sheet's limits gives a grid exactly that big and no bigger.
    QTest::newRow("the sheet's last row and column")
        << int(kSheetRows) - 1 << int(kSheetColumns) - 1 << int(kSheetRows) << int(kSheetColumns);
}

void TestSheetMouse::reachesAScreenPastTheUsedArea()
{
    QFETCH(int, lastRow);
    QFETCH(int, lastColumn);
    QFETCH(int, rows);
    QFETCH(int, columns);
    Book b;
    b.text(std::uint32_t(lastRow), std::uint32_t(lastColumn), QStringLiteral("jos"));
    show(std::move(b.book));
    // With 499 as the last row and 30 rows a screen, the grid has 499+1+30 = 530 rows.
    QCOMPARE(m_view->model().rowCount(), rows < 0 ? lastRow + 1 + screen().height() : rows);
    QCOMPARE(m_view->model().columnCount(), columns < 0 ? lastColumn + 1 + screen().width() : columns);
    // A taller window reaches further.
    if (rows < 0) {
        // The resize lays the view out from the event loop, so the count is waited for, and the
        // expected value uses the taller screen().
        m_view->resize(m_view->width(), m_view->height() + 400);
        QTRY_COMPARE(m_view->model().rowCount(), lastRow + 1 + screen().height());
    }
}

void TestSheetMouse::growsWhereTheOperatorGoes()
{
    Book b;
    b.text(0, 0, QStringLiteral("sus"));
    show(std::move(b.book));
    const WorkbookModel &model = m_view->model();
    QTableView *table = m_view->table();
    // Scrolled to its end, the grid grows by a screen, and again.
    for (int step = 0; step < 2; ++step) {
        const int rows = model.rowCount(), columns = model.columnCount();
        // Moving the bar to its maximum grows the model at once, so a plain QCOMPARE is used. Each
        // pass adds one screen of rows, then one of columns.
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
        QCOMPARE(model.rowCount(), rows + screen().height());
        table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
        QCOMPARE(model.columnCount(), columns + screen().width());
    }
    // The current cell moved to the grid's last row brings a screen more.
    const int last = model.rowCount() - 1;
    // Making the last row current grows the grid by a screen below it.
    table->setCurrentIndex(model.index(last, 0));
    QCOMPARE(model.rowCount(), last + 1 + screen().height());
    // Never past the sheet's end.
    grid()->makeRoomFor(int(kSheetRows) - 1, int(kSheetColumns) - 1);
    QCOMPARE(model.rowCount(), int(kSheetRows));
    QCOMPARE(model.columnCount(), int(kSheetColumns));
    table->setCurrentIndex(model.index(int(kSheetRows) - 1, int(kSheetColumns) - 1));
    // At the sheet's end, scrolling to the maximum adds no rows.
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    QCOMPARE(model.rowCount(), int(kSheetRows));
    // Another sheet on display starts from its own extent again.
    Book small;
    small.text(0, 0, QStringLiteral("unu"));
    // The model referenced above is the same object, and showing a small sheet sets it back to the
    // 100 rows of that sheet's extent.
    show(std::move(small.book));
    QCOMPARE(model.rowCount(), 100);
}

// Rows the grid grows by take their heights and hidden state, and a merged
// area the old end cut becomes whole, in the frozen panes too.
void TestSheetMouse::grownRowsTakeTheSheetsLayout()
{
    Book b;
    b.text(9, 0, QStringLiteral("unit"));
    // One column of merge, rows 9 to 399. The test expects row 500 to be 30 points high and row
    // 501 to be hidden.
    b.sheet().layout.merges = {{9, 0, 399, 0}};
    b.sheet().layout.rows = {{500, 30.0, false, {}}, {501, {}, true, {}}};
    b.sheet().layout.frozenColumns = 1;
    show(std::move(b.book));
    QTableView *table = m_view->table();
    // The merged area runs past the first extent, so it is cut there, and rows 500 and 501 do not
    // exist yet.
    QVERIFY(m_view->model().rowCount() < 400);
    grid()->makeRoomFor(600, 0);
    // Points to pixels: at 96 dpi, 30 points is 40 pixels.
    const int height = qRound(30.0 * table->logicalDpiY() / 72.0);
    // The frozen-column view must take the same layout as the main table.
    for (QTableView *view : {table, m_view->frozenColumns()}) {
        QCOMPARE(view->rowHeight(500), height);
        QVERIFY(view->isRowHidden(501));
        // The merge spans rows 9 to 399, which is 399-9+1 = 391 rows, whole again after the
        // growth.
        QCOMPARE(view->rowSpan(9, 0), 391);
    }
    // A row without a layout entry keeps the default height of row 0.
    QCOMPARE(table->rowHeight(502), table->rowHeight(0));
}

void TestSheetMouse::gestures_data()
{
    // Each step: "click B2", "shift B2", "ctrl B2", "drag B2 D4", "row 3",
    // "shift-row 5", "column C", "corner", "to-the-end" (both scroll bars
    // to their ends, the grid growing).
    QTest::addColumn<QStringList>("script");
    // The expected areas as selection() writes them, sorted.
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("current");
    QTest::newRow("a click") << QStringList{"click B2"} << QStringList{"B2:B2"} << "B2";
    QTest::newRow("a drag") << QStringList{"drag B2 D4"} << QStringList{"B2:D4"} << "D4";
    // The rectangle is the same whichever way the drag runs, and the current cell is where the
    // button was released.
    QTest::newRow("a drag upwards") << QStringList{"drag D4 B2"} << QStringList{"B2:D4"} << "B2";
    QTest::newRow("Shift+click from the anchor") << QStringList{"click B2", "shift D3"} << QStringList{"B2:D3"} << "D3";
    // The anchor stays on C3 through both Shift+clicks, so the second one gives A1:C3.
    QTest::newRow("Shift+click again keeps the anchor")
        << QStringList{"click C3", "shift E5", "shift A1"} << QStringList{"A1:C3"} << "A1";
    // Ctrl keeps the earlier area and adds a new one, giving two sorted entries.
    QTest::newRow("Ctrl+click adds an area")
        << QStringList{"click B2", "ctrl D4"} << QStringList{"B2:B2", "D4:D4"} << "D4";
    QTest::newRow("Ctrl+drag adds an area")
        << QStringList{"drag A1 B2", "ctrl-drag D4 E5"} << QStringList{"A1:B2", "D4:E5"} << "E5";
    // A row header selects the whole row and makes its cell in column A current.
    QTest::newRow("a row header") << QStringList{"row 3"} << QStringList{"3:3"} << "A3";
    QTest::newRow("Shift on a row header") << QStringList{"row 3", "shift-row 5"} << QStringList{"3:5"} << "A5";
    QTest::newRow("a column header") << QStringList{"column C"} << QStringList{"C:C"} << "C1";
    QTest::newRow("the corner") << QStringList{"click B2", "corner"} << QStringList{"all"} << "B2";
    // Whole rows and columns keep reaching the grid's end as it grows.
    QTest::newRow("a column header, the grid grown")
        << QStringList{"column C", "to-the-end"} << QStringList{"C:C"} << "C1";
    QTest::newRow("row headers, the grid grown")
        << QStringList{"row 3", "shift-row 5", "to-the-end"} << QStringList{"3:5"} << "A5";
    QTest::newRow("the corner, the grid grown")
        << QStringList{"click B2", "corner", "to-the-end"} << QStringList{"all"} << "B2";
    QTest::newRow("a drag, the grid grown") << QStringList{"drag B2 D4", "to-the-end"} << QStringList{"B2:D4"} << "D4";
}

void TestSheetMouse::gestures()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, selected);
    QFETCH(QString, current);
    Book b;
    b.text(0, 0, QStringLiteral("unu"));
    show(std::move(b.book));
    QTableView *table = m_view->table();
    const auto cellAt = [&](const QString &ref) {
        // Only one-letter columns are read: "B2" gives row 1, column 1.
        const int column = ref.at(0).unicode() - u'A';
        return cellRect(ref.mid(1).toInt() - 1, column).center();
    };
    for (const QString &step : script) {
        const QStringList words = step.split(u' ');
        const QString &what = words[0];
        if (what == u"click" || what == u"shift" || what == u"ctrl") {
            // Shift+click extends from the anchor, and Ctrl+click adds an area.
            const Qt::KeyboardModifiers keys = what == u"shift"  ? Qt::ShiftModifier
                                               : what == u"ctrl" ? Qt::ControlModifier
                                                                 : Qt::NoModifier;
            QTest::mouseClick(table->viewport(), Qt::LeftButton, keys, cellAt(words[1]));
        } else if (what.endsWith(u"drag")) {
            const Qt::KeyboardModifiers keys = what == u"ctrl-drag" ? Qt::ControlModifier : Qt::NoModifier;
            QTest::mousePress(table->viewport(), Qt::LeftButton, keys, cellAt(words[1]));
            // As the platform sends a move with the button held: with the
            // keys held too, which QTest's move leaves out.
            const QPoint to = cellAt(words[2]);
            QMouseEvent move(QEvent::MouseMove, to, table->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                             keys);
            QApplication::sendEvent(table->viewport(), &move);
            QTest::mouseRelease(table->viewport(), Qt::LeftButton, keys, cellAt(words[2]));
        } else if (what.endsWith(u"row")) {
            QHeaderView *header = table->verticalHeader();
            const int row = words[1].toInt() - 1;
            // The middle of the row's section, in the header viewport's coordinates.
            const QPoint at(header->width() / 2, header->sectionViewportPosition(row) + header->sectionSize(row) / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton,
                              what == u"shift-row" ? Qt::ShiftModifier : Qt::NoModifier, at);
        } else if (what == u"column") {
            QHeaderView *header = table->horizontalHeader();
            // Column "C" is index 2.
            const int column = words[1].at(0).unicode() - u'A';
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                     header->height() / 2));
        } else if (what == u"to-the-end") {
            const int rows = m_view->model().rowCount(), columns = m_view->model().columnCount();
            for (QScrollBar *bar : {table->verticalScrollBar(), table->horizontalScrollBar()})
                bar->setValue(bar->maximum());
            // Both scroll bars at their ends must have grown the grid in both directions.
            QVERIFY(m_view->model().rowCount() > rows && m_view->model().columnCount() > columns);
        } else {
            QVERIFY(what == u"corner");
            // The corner button is the QAbstractButton that QTableView places where its headers
            // meet.
            auto *corner = table->findChild<QAbstractButton *>();
            QVERIFY(corner);
            QTest::mouseClick(corner, Qt::LeftButton);
        }
    }
    QCOMPARE(selection(), selected);
    const QModelIndex now = table->currentIndex();
    QCOMPARE(reference(now.row(), now.column()), current);
}

void TestSheetMouse::wheel_data()
{
    // 120 eighths of a degree is one wheel notch, and a negative y turns the wheel down.
    QTest::addColumn<QList<QPoint>>("turns"); // eighths of a degree, one event each
    QTest::addColumn<int>("keys");            // Qt::KeyboardModifiers
    QTest::addColumn<bool>("frozen");         // turned over the frozen columns
    QTest::addColumn<QPoint>("scrolled");     // columns and rows scrolled
    // The system's lines per notch, so the expected scroll follows the platform's setting.
    const int lines = QApplication::wheelScrollLines();
    QTest::newRow("a notch down") << QList<QPoint>{{0, -120}} << int(Qt::NoModifier) << false << QPoint(0, lines);
    // Two notches down and one up leave one notch down.
    QTest::newRow("two notches down, one up")
        << QList<QPoint>{{0, -120}, {0, -120}, {0, 120}} << int(Qt::NoModifier) << false << QPoint(0, lines);
    // -60, -30 and -30 add up to -120, one notch, so parts of a notch are kept until they add up.
    QTest::newRow("half notches add up") << QList<QPoint>{{0, -60}, {0, -30}, {0, -30}} << int(Qt::NoModifier) << false
                                         << QPoint(0, lines);
    // Shift turns a vertical wheel into a sideways scroll.
    QTest::newRow("Shift scrolls sideways")
        << QList<QPoint>{{0, -120}} << int(Qt::ShiftModifier) << false << QPoint(lines, 0);
    QTest::newRow("a sideways wheel") << QList<QPoint>{{-120, 0}} << int(Qt::NoModifier) << false << QPoint(lines, 0);
    // The wheel over the frozen columns scrolls the main table's rows.
    QTest::newRow("over the frozen columns")
        << QList<QPoint>{{0, -120}} << int(Qt::NoModifier) << true << QPoint(0, lines);
}

void TestSheetMouse::wheel()
{
    QFETCH(QList<QPoint>, turns);
    QFETCH(int, keys);
    QFETCH(bool, frozen);
    QFETCH(QPoint, scrolled);
    Book b;
    b.text(0, 0, QStringLiteral("unu"));
    b.sheet().layout.frozenColumns = frozen ? 1 : 0;
    show(std::move(b.book));
    QTableView *table = m_view->table();
    QWidget *under = frozen ? m_view->frozenColumns()->viewport() : table->viewport();
    // The event goes to `under`, which must be shown first.
    QTRY_VERIFY(under->isVisible());
    // The bars' values are expected to count columns and rows, so their change is compared with
    // the number of lines.
    const QPoint start(table->horizontalScrollBar()->value(), table->verticalScrollBar()->value());
    const QPoint at(under->width() / 2, under->height() / 2);
    for (const QPoint &turn : turns) {
        // No pixel delta, the turn as the angle delta, no buttons, no scroll phase, not inverted.
        QWheelEvent event(at, under->mapToGlobal(at), {}, turn, Qt::NoButton, Qt::KeyboardModifiers(keys),
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(under, &event);
    }
    const QPoint now(table->horizontalScrollBar()->value(), table->verticalScrollBar()->value());
    QCOMPARE(now - start, scrolled);
    // The frozen columns must follow the main table's vertical scroll.
    if (frozen)
        QCOMPARE(m_view->frozenColumns()->verticalScrollBar()->value(), now.y());
}

QTEST_MAIN(TestSheetMouse)
#include "tst_sheetmouse.moc"
