// The figures of the selection at the right of the sheet tabs, as the
// operator selects cells with the mouse, edits, deletes, undoes and
// switches sheets.
#include "romanian.h"
#include "sheetbook.h"
#include "spreadsheetview.h"
#include "viewfixture.h"
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include <xlsxwriter.h>

using namespace wifv;
using wifv::test::Book;
using wifv::test::romanian;
using wifv::test::ViewFixture;

namespace {

// A cell by its reference, 0-based: "C2" is row 1, column 2.
QPair<int, int> at(const QString &reference)
{
    return {reference.mid(1).toInt() - 1, reference.at(0).unicode() - u'A'};
}

// Prices in C2:C4 under a heading, a text beside them; a second sheet with
// two plain numbers.
Workbook pricesBook()
{
    Book b;
    const std::uint16_t price = b.format(QStringLiteral("#,##0.00"));
    b.text(0, 2, QStringLiteral("Pret"));
    b.value(1, 2, CellKind::Number, 1000, price);
    b.value(2, 2, CellKind::Number, 200, price);
    b.value(3, 2, CellKind::Number, 34.5, price);
    b.text(1, 1, QStringLiteral("Ana"));
    b.book.sheets.emplace_back();
    b.book.sheets[1].name = QStringLiteral("Doi");
    b.book.sheets[1].set(0, 0, Cell{CellKind::Number, ResultKind::None, 0, 0, 5});
    b.book.sheets[1].set(1, 0, Cell{CellKind::Number, ResultKind::None, 0, 0, 7});
    return std::move(b.book);
}

} // namespace

// Keys are typed in some cases: each case starts with the window active.
class TestViewFigures : public ViewFixture {
    Q_OBJECT
public:
    TestViewFigures() : ViewFixture(Ready::Active) {}

private slots:
    void operatorSteps_data();
    void operatorSteps();
    void loadedWorkbookColumn();

private:
    QLabel *figures() const { return m_view->findChild<QLabel *>(QStringLiteral("dxSpreadSheet1Figures")); }
    void clickColumnHeader(int column);
    // Carries out one step of a case (see operatorSteps_data).
    void act(const QString &step);
};

void TestViewFigures::clickColumnHeader(int column)
{
    QHeaderView *header = m_view->table()->horizontalHeader();
    const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
}

void TestViewFigures::act(const QString &step)
{
    const QString verb = step.section(u' ', 0, 0), what = step.section(u' ', 1);
    QTableView *table = m_view->table();
    const auto [row, column] = at(what.section(u' ', 0, 0));
    const QPoint cell = table->visualRect(m_view->model().index(row, column)).center();
    if (verb == u"click" || verb == u"shift" || verb == u"ctrl") {
        const Qt::KeyboardModifiers modifiers = verb == u"shift"  ? Qt::ShiftModifier
                                                : verb == u"ctrl" ? Qt::ControlModifier
                                                                  : Qt::NoModifier;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, cell);
    } else if (verb == u"header") {
        clickColumnHeader(what.at(0).unicode() - u'A');
    } else if (verb == u"key") {
        const QKeyCombination key = QKeySequence::fromString(what)[0];
        QVERIFY2(key.key() != Qt::Key_unknown, qPrintable(what));
        QTRY_COMPARE(QApplication::focusWidget(), table);
        QTest::keyClick(table, key.key(), key.keyboardModifiers());
    } else if (verb == u"type") {
        // The first key opens the editor of the current cell, which takes
        // the others; Enter stores the entry and moves down.
        QTRY_COMPARE(QApplication::focusWidget(), table);
        QTest::keyClick(table, what.at(0).toLatin1());
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        for (const QChar c : what.mid(1))
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), table);
    } else if (verb == u"edit") {
        QVERIFY(m_view->model().setData(m_view->model().index(row, column), what.section(u' ', 1)));
    } else if (verb == u"tab") {
        QTabBar *tabs = m_view->tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(what.toInt()).center());
    } else {
        QFAIL(qPrintable(step));
    }
}

void TestViewFigures::operatorSteps_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("texts"); // the label after each step

    const QString three = QStringLiteral("Sum: 1.234,50    Count: 3    Average: 411,50");
    const QString two = QStringLiteral("Sum: 1.200,00    Count: 2    Average: 600,00");
    QTest::newRow("a click, then a shift click") << QStringList{"shift C4"} << QStringList{three};
    QTest::newRow("one cell clicked shows nothing") << QStringList{"shift C4", "click C3"} << QStringList{three, ""};
    QTest::newRow("a ctrl click adds a cell") << QStringList{"shift C3", "ctrl C4"} << QStringList{two, three};
    QTest::newRow("a text among the prices is no number") << QStringList{"shift B3"} << QStringList{two};
    QTest::newRow("the column by its header") << QStringList{"header C"} << QStringList{three};
    QTest::newRow("an edit in the selection")
        << QStringList{"shift C4", "edit C3 300"} << QStringList{three, "Sum: 1.334,50    Count: 3    Average: 444,83"};
    // Enter stores the entry and moves on inside the selection, which stays.
    QTest::newRow("a typed entry in the selection")
        << QStringList{"shift C4", "type 300", "click C3"}
        << QStringList{three, "Sum: 1.500,00    Count: 3    Average: 500,00", ""};
    QTest::newRow("Delete, undo and redo")
        << QStringList{"shift C4", "key Delete", "key Ctrl+Z", "key Ctrl+Y"} << QStringList{three, "", three, ""};
    // A sheet shown again comes back with its selection, and its figures.
    QTest::newRow("another sheet") << QStringList{"shift C4", "tab 1", "click A1", "shift A2", "tab 0"}
                                   << QStringList{three, "", "", "Sum: 12    Count: 2    Average: 6", three};
}

void TestViewFigures::operatorSteps()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, texts);
    QCOMPARE(steps.size(), texts.size());
    m_view->model().setRegionalSettings(romanian());
    show(pricesBook());
    QLabel *label = figures();
    QVERIFY(label);
    // Every case starts from C2 clicked: one cell, nothing to show.
    act(QStringLiteral("click C2"));
    QCOMPARE(m_view->table()->currentIndex(), m_view->model().index(1, 2));
    QTRY_COMPARE(label->text(), QString());
    for (qsizetype i = 0; i < steps.size(); ++i) {
        act(steps.at(i));
        QTRY_COMPARE(label->text(), texts.at(i));
    }
}

// A workbook written by libxlsxwriter: prices in column B, one in a hidden
// row, one a formula; the whole column selected by its header.
void TestViewFigures::loadedWorkbookColumn()
{
    m_view->model().setRegionalSettings(romanian());
    show(readXlsx(test::buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *sheet = workbook_add_worksheet(wb, "Preturi");
        lxw_format *price = workbook_add_format(wb);
        format_set_num_format(price, "#,##0.00");
        lxw_row_col_options hidden = {LXW_TRUE, 0, 0};
        worksheet_write_string(sheet, 0, 1, "Pret", nullptr);
        worksheet_write_number(sheet, 1, 1, 10.5, price);
        worksheet_write_number(sheet, 2, 1, 1000, price);
        worksheet_set_row_opt(sheet, 2, LXW_DEF_ROW_HEIGHT, nullptr, &hidden);
        worksheet_write_formula_num(sheet, 3, 1, "=B2*2", price, 21);
        worksheet_write_number(sheet, 4, 1, 0.25, price);
        worksheet_write_number(sheet, 4, 2, 99, nullptr);
    })));
    clickColumnHeader(1);
    QTRY_COMPARE(figures()->text(), QString("Sum: 31,75    Count: 3    Average: 10,58"));
}

QTEST_MAIN(TestViewFigures)
#include "tst_viewfigures.moc"
