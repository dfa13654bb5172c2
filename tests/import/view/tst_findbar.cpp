// The view's find bar driven by its keys: Ctrl+F opens it, Enter and F3
// find the next cell, Shift with them the previous one, Escape closes it;
// found cells become the current and only selected cell on their sheet's
// tab, a text found nowhere is said so. Also the demo's sample invoice.
#include "demoinvoice.h"
#include "findbar.h"
#include "sheetbook.h"
#include "spreadsheetview.h"
#include "viewfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <variant>

using namespace wifv;
using wifv::test::Book;
using wifv::test::ViewFixture;

namespace {

// "Trei!B5": the sheet's name and the 0-based row and column.
struct Reference {
    QString sheet;
    int row = 0, column = 0;
};

// Splits a reference at its '!' into the sheet name and a cell with a single column letter. For
// "Trei!B5", bang is 4, the sheet is "Trei", the cell part is "B5", the row is 5 − 1 = 4 and the
// column is 'B' − 'A' = 1.
Reference referenceOf(const QString &text)
{
    const qsizetype bang = text.indexOf(u'!');
    const QString cell = text.mid(bang + 1);
    return {text.left(bang), cell.mid(1).toInt() - 1, cell.at(0).unicode() - u'A'};
}

} // namespace

// Drives the find bar with keys, buttons and focus changes on the book that showBook builds. Each
// case then checks the current cell, the sheet's tab, the focus, the no-match status and the
// selection.
class TestFindBar : public ViewFixture {
    Q_OBJECT
public:
    TestFindBar() : ViewFixture(Ready::Active) {}

private slots:
    void openFocusesTheText_data();
    void openFocusesTheText();
    void keys_data();
    void keys();
    void sampleInvoice();

private:
    // Three sheets: Unu with A1 "Factura", C3 "factura" and A5000
    // "departe"; Doi, hidden, with A1 "factura"; Trei with B5 "Factura".
    // Unu is on display with A1:B2 selected, A1 current, the grid focused.
    void showBook();
    FindBar *bar() const { return m_view->findBar(); }
    // Finds the bar's text field by its object name, so renaming that object inside FindBar breaks
    // every lookup here.
    QLineEdit *textField() const { return bar()->findChild<QLineEdit *>(QStringLiteral("dxSpreadSheet1FindText")); }
    // The cell the grid's current index stands for, as "Unu!C3".
    QString current() const;
    // Presses a key, by its name ("Shift+F3"), where the focus is.
    void press(const QString &key);
};

void TestFindBar::showBook()
{
    Book b;
    b.sheet().name = QStringLiteral("Unu");
    b.text(0, 0, QStringLiteral("Factura"));
    b.text(2, 2, QStringLiteral("factura"));
    // Row 4999 is A5000, far below the first screen, so finding "departe" also makes the grid
    // scroll.
    b.text(4999, 0, QStringLiteral("departe"));
    Workbook &book = b.book;
    // Doi and Trei are appended after Unu, at sheet indexes 1 and 2, which the hidden state and
    // the cell writes below rely on.
    for (const char *name : {"Doi", "Trei"}) {
        book.sheets.emplace_back();
        book.sheets.back().name = QString::fromLatin1(name);
    }
    // Doi is hidden, so its "factura" is never reached. A second Enter from Unu!C3 goes straight
    // to Trei!B5.
    book.sheets[1].layout.state = SheetState::Hidden;
    // One Cell value is reused: only its string index changes between the two writes.
    Cell text;
    text.kind = CellKind::Text;
    text.text = book.addString(QStringLiteral("factura"));
    book.sheets[1].set(0, 0, text);
    text.text = book.addString(QStringLiteral("Factura"));
    book.sheets[2].set(4, 1, text);
    show(std::move(b.book));
    QTableView *table = m_view->table();
    const QAbstractItemModel *model = table->model();
    // The grid must hold the focus before the current cell is set, so that the Ctrl+F and F2
    // presses reach it.
    table->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), table);
    // The current index is set first and the selection after it. ClearAndSelect then widens the
    // selection to A1:B2 without moving the current cell, giving the four indexes that keys()
    // checks.
    table->setCurrentIndex(model->index(0, 0));
    table->selectionModel()->select(QItemSelection(model->index(0, 0), model->index(1, 1)),
                                    QItemSelectionModel::ClearAndSelect);
}

QString TestFindBar::current() const
{
    // Reads the active sheet's name, not the tab's. For the index (2, 2) on Unu it returns
    // "Unu!C3".
    const QModelIndex index = m_view->table()->currentIndex();
    const Workbook &book = m_view->workbook();
    return book.sheets[size_t(book.activeSheet)].name + u'!' + columnLetters(std::uint32_t(index.column())) +
           QString::number(index.row() + 1);
}

void TestFindBar::press(const QString &key)
{
    // Only the first key combination of the parsed sequence is sent. Key_unknown means the name
    // did not parse.
    const QKeyCombination combination = QKeySequence::fromString(key)[0];
    QVERIFY2(combination.key() != Qt::Key_unknown, qPrintable(key));
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    // The click goes to whichever widget has the focus at that moment, so the same key acts on the
    // grid, the bar or a cell editor.
    QTest::keyClick(focus, combination.key(), combination.keyboardModifiers());
}

void TestFindBar::openFocusesTheText_data()
{
    QTest::addColumn<QString>("from"); // where the focus is when Ctrl+F comes

    QTest::newRow("from the grid") << "grid";
    QTest::newRow("from the bar's check box") << "box";
    QTest::newRow("from the text field, nothing selected") << "text";
    QTest::newRow("from a cell being edited") << "editor";
}

// Ctrl+F gives the text field the focus with the text last looked for
// selected, so that typing replaces it.
void TestFindBar::openFocusesTheText()
{
    QFETCH(QString, from);
    showBook();
    QVERIFY(bar()->isHidden());
    // Gives the field an earlier text, so Ctrl+F has something to select.
    textField()->setText(QStringLiteral("vechi"));
    QTableView *table = m_view->table();
    if (from == u"box" || from == u"text") {
        bar()->open();
        QWidget *focus = from == u"box" ? bar()->findChild<QCheckBox *>(QStringLiteral("dxSpreadSheet1FindMatchCase"))
                                        : static_cast<QWidget *>(textField());
        focus->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focus);
        // Clears any selection made by giving the field the focus, so the selected text checked
        // later can only come from Ctrl+F.
        textField()->deselect();
    } else if (from == u"editor") {
        // F2 starts editing the current cell. The wait is for a line edit other than the find
        // field, which is the cell editor.
        press(QStringLiteral("F2"));
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()) &&
                    QApplication::focusWidget() != textField());
    }
    QVERIFY(!textField()->hasSelectedText());
    press(QStringLiteral("Ctrl+F"));
    QVERIFY(bar()->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), textField());
    QCOMPARE(textField()->selectedText(), QString("vechi"));
    // Typing replaces the selected "vechi" outright, leaving only "nou".
    QTest::keyClicks(textField(), QStringLiteral("nou"));
    QCOMPARE(textField()->text(), QString("nou"));
    // A row over the grid.
    QTRY_VERIFY(bar()->geometry().bottom() < table->geometry().top());
}

void TestFindBar::keys_data()
{
    QTest::addColumn<QStringList>("script"); // keys by name; "=text" types, "grid" focuses it,
                                             // "MatchCase" and "WholeCell" tick the boxes
    QTest::addColumn<QString>("current");    // the current cell at the end
    QTest::addColumn<bool>("open");          // the bar at the end
    QTest::addColumn<QString>("focus");      // "text" or "grid"
    QTest::addColumn<bool>("noMatch");       // the bar says nothing matches
    QTest::addColumn<bool>("kept");          // the selection is A1:B2 still

    // Without Match case or Whole cell, "factura" matches Unu!A1, Unu!C3 and Trei!B5, and the
    // search starts after A1. One Return gives C3, two give B5, and three wrap back to A1.
    // Shift+Return from A1 wraps back to B5.
    const QStringList start{"Ctrl+F", "=factura"};
    QTest::newRow("Enter finds the next cell")
        << start + QStringList{"Return"} << "Unu!C3" << true << "text" << false << false;
    QTest::newRow("Enter again: the next visible sheet")
        << start + QStringList{"Return", "Return"} << "Trei!B5" << true << "text" << false << false;
    QTest::newRow("round to the first sheet's first cell")
        << start + QStringList{"Return", "Return", "Return"} << "Unu!A1" << true << "text" << false << false;
    QTest::newRow("Shift+Enter finds the previous cell")
        << start + QStringList{"Shift+Return"} << "Trei!B5" << true << "text" << false << false;
    QTest::newRow("Enter on the keypad") << start + QStringList{"Enter"} << "Unu!C3" << true << "text" << false
                                         << false;
    QTest::newRow("F3 in the bar") << start + QStringList{"F3"} << "Unu!C3" << true << "text" << false << false;
    QTest::newRow("Shift+F3 in the bar") << start + QStringList{"Shift+F3"} << "Trei!B5" << true << "text" << false
                                         << false;
    // After Return reaches C3, F3 from the grid moves on to Trei!B5, and Shift+F3 goes back to
    // Unu!A1.
    QTest::newRow("F3 from the grid while the bar is open")
        << start + QStringList{"Return", "grid", "F3"} << "Trei!B5" << true << "grid" << false << false;
    QTest::newRow("Shift+F3 from the grid while the bar is open")
        << start + QStringList{"Return", "grid", "Shift+F3"} << "Unu!A1" << true << "grid" << false << false;
    // Escape closes the bar, so F3 in the grid leaves A1 current and A1:B2 selected.
    QTest::newRow("F3 in the grid does nothing once the bar is closed")
        << start + QStringList{"Escape", "F3"} << "Unu!A1" << false << "grid" << false << true;
    QTest::newRow("Escape closes the bar and gives the grid the focus")
        << start + QStringList{"Return", "Escape"} << "Unu!C3" << false << "grid" << false << false;
    QTest::newRow("the Close button") << start + QStringList{"Return", "Close"} << "Unu!C3" << false << "grid" << false
                                      << false;
    QTest::newRow("the Next button") << start + QStringList{"Next"} << "Unu!C3" << true << "text" << false << false;
    QTest::newRow("the Previous button") << start + QStringList{"Previous"} << "Trei!B5" << true << "text" << false
                                         << false;
    // With Match case, "Factura" skips the lower-case C3, so the next match after A1 is Trei!B5.
    QTest::newRow("match case") << QStringList{"Ctrl+F", "=Factura", "MatchCase", "Return"} << "Trei!B5" << true
                                << "text" << false << false;
    // No cell's whole text is "factur", so nothing is found and the selection stays as it was.
    QTest::newRow("whole cell") << QStringList{"Ctrl+F", "=factur", "WholeCell", "Return"} << "Unu!A1" << true << "text"
                                << true << true;
    QTest::newRow("a far cell, scrolled to")
        << QStringList{"Ctrl+F", "=departe", "Return"} << "Unu!A5000" << true << "text" << false << false;
    QTest::newRow("no match leaves the selection")
        << QStringList{"Ctrl+F", "=nicaieri", "Return"} << "Unu!A1" << true << "text" << true << true;
    // Backspace changes the text, which clears the no-match status. The selection from before the
    // search is still kept.
    QTest::newRow("a changed text drops the no match")
        << QStringList{"Ctrl+F", "=nicaieri", "Return", "Backspace"} << "Unu!A1" << true << "text" << false << true;
}

void TestFindBar::keys()
{
    QFETCH(QStringList, script);
    QFETCH(QString, current);
    QFETCH(bool, open);
    QFETCH(QString, focus);
    QFETCH(bool, noMatch);
    QFETCH(bool, kept);
    showBook();
    QTableView *table = m_view->table();
    const QModelIndexList before = table->selectionModel()->selectedIndexes();
    // The A1:B2 selection from showBook, kept as the baseline for the kept cases.
    QCOMPARE(before.size(), 4);
    for (const QString &step : script) {
        if (step.startsWith(u'=')) {
            // Waits for the field to take the focus before typing, since opening the bar may move
            // the focus later.
            QTRY_COMPARE(QApplication::focusWidget(), textField());
            QTest::keyClicks(textField(), step.mid(1));
        } else if (step == u"grid") {
            table->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), table);
        } else if (step == u"MatchCase" || step == u"WholeCell") {
            // The boxes' object names are "dxSpreadSheet1Find" plus the step, for example
            // "dxSpreadSheet1FindMatchCase".
            bar()->findChild<QCheckBox *>(QStringLiteral("dxSpreadSheet1Find") + step)->click();
        } else if (step == u"Next" || step == u"Previous" || step == u"Close") {
            auto *button = bar()->findChild<QAbstractButton *>(QStringLiteral("dxSpreadSheet1Find") + step);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            press(step);
        }
    }
    // `this->` reaches the member function, which the fetched local `current` otherwise hides.
    QCOMPARE(this->current(), current);
    QCOMPARE(bar()->isVisible(), open);
    QTRY_COMPARE(QApplication::focusWidget(), focus == u"grid" ? static_cast<QWidget *>(table) : textField());
    const auto *status = bar()->findChild<QLabel *>(QStringLiteral("dxSpreadSheet1FindStatus"));
    QVERIFY(status);
    QCOMPARE(status->text(), noMatch ? QString("No match") : QString());
    // No match is also shown by the field's Base colour. That colour must equal
    // FindBar::kNoMatchColor exactly when noMatch is true.
    QCOMPARE(textField()->palette().color(QPalette::Base) == QColor::fromRgba(FindBar::kNoMatchColor), noMatch);

    // The tab shows the current cell's sheet.
    const Workbook &book = m_view->workbook();
    // Both the tab bar's current tab and the workbook's active sheet must follow the found cell's
    // sheet.
    QCOMPARE(m_view->tabs()->tabText(m_view->tabs()->currentIndex()), referenceOf(current).sheet);
    QCOMPARE(book.sheets[size_t(book.activeSheet)].name, referenceOf(current).sheet);
    const QModelIndexList selected = table->selectionModel()->selectedIndexes();
    if (kept) {
        // Compared as ordered lists, so the selection must come back in the same order as before.
        QCOMPARE(selected, before);
    } else {
        // The cell found is the only one selected, and in sight.
        QCOMPARE(selected, QModelIndexList{table->currentIndex()});
        // For Unu!A5000 this holds only if the grid scrolled to the cell.
        QVERIFY(table->viewport()->rect().intersects(table->visualRect(table->currentIndex())));
    }
}

// The demo's sample invoice: its seventh line's reservation is found.
void TestFindBar::sampleInvoice()
{
    // The invoice is written to a real xlsx file and loaded with loadFromFile, so the search runs
    // over what the file reader produced.
    const samples::InvoiceWorkbook invoice = samples::demoInvoice("4417209583", samples::TotalRow::Formula);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("factura-vintra.xlsx"));
    samples::writeInvoiceWorkbook(path.toStdString(), invoice);
    m_view->loadFromFile(path);
    // Where the writer put the reservation.
    int row = -1, column = -1;
    // Scans the written cells for the text "R-24007". If several cells hold it, the last one found
    // wins, and -1 remains when none does.
    samples::forEachCell(invoice, [&](const samples::Cell &cell) {
        const auto *text = std::get_if<std::string>(&cell.value);
        if (text && *text == "R-24007") {
            row = int(cell.row);
            column = int(cell.column);
        }
    });
    QVERIFY(row >= 0);
    QTableView *table = m_view->table();
    table->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), table);
    press(QStringLiteral("Ctrl+F"));
    QTRY_COMPARE(QApplication::focusWidget(), textField());
    QTest::keyClicks(textField(), QStringLiteral("R-24007"));
    press(QStringLiteral("Return"));
    // Takes the writer's row and column to be the model's own indexes.
    QCOMPARE(table->currentIndex(), m_view->model().index(row, column));
    QCOMPARE(table->selectionModel()->selectedIndexes(), QModelIndexList{table->currentIndex()});
    QVERIFY(table->viewport()->rect().intersects(table->visualRect(table->currentIndex())));
}

QTEST_MAIN(TestFindBar)
#include "tst_findbar.moc"
