// The keys that move the current cell and select in the view's grid, typed
// into the shown view of a workbook written by libxlsxwriter.
#include "sheetgrid.h"
#include "spreadsheetview.h"
#include "viewfixture.h"
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include <xlsxwriter.h>

using namespace wifv;
using wifv::test::ViewFixture;

namespace {

// A cell by its reference, 0-based: "C2" is row 1, column 2.
QPair<int, int> at(const QString &reference)
{
    // Static, so the pattern is compiled once for all calls. It is anchored and takes only capital
    // letters followed by digits, so "$A1" or "a1" do not match.
    static const QRegularExpression pattern(QStringLiteral("^([A-Z]+)([0-9]+)$"));
    const QRegularExpressionMatch match = pattern.match(reference);
    // qFatal stops the whole run, so a mistyped reference in a data table fails at once instead of
    // testing some other cell.
    if (!match.hasMatch())
        qFatal("bad reference %s", qPrintable(reference));
    // Letters count 1 to 26 in base 26: "XFD" gives ((24)*26+6)*26+4 = 16384, which is column
    // 16383 once 1 is taken off below.
    int column = 0;
    for (const QChar letter : match.captured(1))
        column = column * 26 + (letter.unicode() - u'A' + 1);
    // Both parts are shifted to 0-based, row first: "C2" gives {1, 2}.
    return {match.captured(2).toInt() - 1, column - 1};
}

// Turns 0-based row and column back into a reference, so the view's indexes can be compared as
// text against the expected values in the tables.
QString reference(int row, int column)
{
    return columnLetters(std::uint32_t(column)) + QString::number(row + 1);
}

// The selected ranges as references, "A1:C3" or "B2" for one cell, in the
// order they were selected.
QString selectionText(const QItemSelection &selection)
{
    // The ranges are walked in the selection's own order and joined with commas and no spaces.
    QStringList ranges;
    for (const QItemSelectionRange &range : selection) {
        QString text = reference(range.top(), range.left());
        // Only a range wider or taller than one cell gets its second corner, so one cell is
        // written "B2" and never "B2:B2".
        if (range.height() > 1 || range.width() > 1)
            text += u':' + reference(range.bottom(), range.right());
        ranges << text;
    }
    return ranges.join(u',');
}

// Two visible sheets with a hidden one between them. "Date", the first:
//   A1:C3 a block with B3 empty; E1 alone; H1 in the hidden column H; I1;
//   A6:A8 a run and B8 beside it; D6:E7 merged, filled from D6; G6;
//   A10, A12 in the hidden row 12, A13, A14, A20;
//   B20 and J30 hold a fill and no value.
// "Note", the third, freezes its first two rows and its first column and
// holds A1:C4.
QByteArray keysWorkbook()
{
    // The lambda fills the workbook that buildWorkbook hands it, and the result is the file's
    // bytes.
    return test::buildWorkbook([](lxw_workbook *wb) {
        // The sheets are added in tab order, with the hidden one in the middle. The cases that
        // start on tab 1 therefore expect to end on sheet 2.
        lxw_worksheet *data = workbook_add_worksheet(wb, "Date");
        lxw_worksheet *hidden = workbook_add_worksheet(wb, "Ascunsa");
        lxw_worksheet *notes = workbook_add_worksheet(wb, "Note");
        worksheet_hide(hidden);
        // Each cell holds its own reference as text. B3 is left out so that the A1:C3 block has a
        // hole, and B20 and J30 are left out so that they hold only a fill.
        for (const char *cell : {"A1", "B1", "C1", "A2", "B2", "C2",  "A3",  "C3",  "E1",  "H1", "I1",
                                 "A6", "A7", "A8", "B8", "G6", "A10", "A12", "A13", "A14", "A20"}) {
            // libxlsxwriter takes 0-based rows and columns, which is what at() returns.
            const auto [row, column] = at(QLatin1String(cell));
            worksheet_write_string(data, lxw_row_t(row), lxw_col_t(column), cell, nullptr);
        }
        // Rows 5 to 6 and columns 3 to 4, 0-based, are D6:E7. The text is written into the
        // top-left cell.
        worksheet_merge_range(data, 5, 3, 6, 4, "D6", nullptr);
        lxw_format *yellow = workbook_add_format(wb);
        format_set_pattern(yellow, LXW_PATTERN_SOLID);
        format_set_bg_color(yellow, 0xFFD000);
        // Row 19, column 1 is B20, and row 29, column 9 is J30. Both are blanks with a format, so
        // they have a fill and no value.
        worksheet_write_blank(data, 19, 1, yellow);
        worksheet_write_blank(data, 29, 9, yellow);
        lxw_row_col_options hide = {};
        hide.hidden = LXW_TRUE;
        // Row 11 0-based is row 12. The default height is passed so that only the hidden flag
        // changes.
        worksheet_set_row_opt(data, 11, LXW_DEF_ROW_HEIGHT, nullptr, &hide);
        // Column 7 0-based is H.
        worksheet_set_column_opt(data, 7, 7, LXW_DEF_COL_WIDTH, nullptr, &hide);
        // Freezes two rows and one column, so the first cell outside the panes is B3.
        worksheet_freeze_panes(notes, 2, 1);
        // Fills A1:C4 with r*10+c, so C4 holds 32 and every cell of the block has a value.
        for (lxw_row_t r = 0; r < 4; ++r)
            for (lxw_col_t c = 0; c < 3; ++c)
                worksheet_write_number(notes, r, c, r * 10 + c, nullptr);
    });
}

} // namespace

// Each row of keys_data and pages_data runs against a fresh view built from the same workbook
// bytes.
class TestSheetKeys : public ViewFixture {
    Q_OBJECT
public:
    TestSheetKeys() : ViewFixture(Ready::Active) {}

private slots:
    // Qt Test pairs each slot with the slot of the same name plus "_data": keys() runs once per
    // row that keys_data() adds, and pages() runs once per row of pages_data().
    void keys_data();
    void keys();
    void pages_data();
    void pages();

private:
    // Shows the workbook on tab `tab`, with the focus in the grid, `from`
    // current and `from` to `selectTo` selected.
    void start(int tab, const QString &from, const QString &selectTo);
    // Types each step: a key by its name, or "=text" typed in.
    void type(const QStringList &script);
};

void TestSheetKeys::start(int tab, const QString &from, const QString &selectTo)
{
    // The workbook is built once per process. Every case reads the same bytes again, so a case
    // never sees the edits or moves of the case before it.
    static const QByteArray bytes = keysWorkbook();
    show(readXlsx(bytes));
    // Tab 0 shows "Date" and tab 1 shows "Note". The hidden sheet has no tab of its own.
    m_view->tabs()->setCurrentIndex(tab);
    QTableView *table = m_view->table();
    // The keys in type() go to QApplication::focusWidget(), so the grid must own the focus before
    // the first key. QTRY_VERIFY spins the event loop until it does or times out.
    table->setFocus();
    QTRY_VERIFY(table->hasFocus());
    const QAbstractItemModel *model = table->model();
    const auto [row, column] = at(from);
    // An empty selectTo means the selection is the start cell alone.
    const auto [lastRow, lastColumn] = at(selectTo.isEmpty() ? from : selectTo);
    // The current index is set first. ClearAndSelect then replaces whatever selection that change
    // made, so the selection is exactly from..selectTo while the current cell stays on `from`.
    table->setCurrentIndex(model->index(row, column));
    table->selectionModel()->select(QItemSelection(model->index(row, column), model->index(lastRow, lastColumn)),
                                    QItemSelectionModel::ClearAndSelect);
}

void TestSheetKeys::type(const QStringList &script)
{
    QTableView *table = m_view->table();
    for (const QString &step : script) {
        // Each key goes to whichever widget has the focus, so once typing opens an editor, the
        // keys after it reach the editor and not the grid.
        QVERIFY(QApplication::focusWidget());
        if (step.startsWith(u'=')) {
            // Each character is sent as its Latin-1 key code. The first printable key is expected
            // to open the cell editor.
            for (const QChar c : step.mid(1))
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            // The step is only done once a QLineEdit has the focus. The `continue` skips the wait
            // for the grid below, because the editor keeps the focus until Return.
            QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
            continue;
        }
        // QKeySequence parses names such as "Ctrl+Shift+Down" or "PgDown". Only the first
        // combination is used.
        const QKeyCombination key = QKeySequence::fromString(step)[0];
        // A name Qt cannot parse gives Key_unknown, and the failure message shows the step as
        // written.
        QVERIFY2(key.key() != Qt::Key_unknown, qPrintable(step));
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
        // Enter stores an edit from the event loop: the next key waits for
        // the focus to be back in the grid.
        QTRY_COMPARE(QApplication::focusWidget(), table);
    }
}

void TestSheetKeys::keys_data()
{
    // Tab is the index among the visible tabs. Sheet is the index in the workbook, which counts
    // the hidden sheet too.
    QTest::addColumn<int>("tab");            // the sheet tab the case starts on
    QTest::addColumn<QString>("from");       // the current cell at the start
    QTest::addColumn<QString>("selectTo");   // the selection from it; empty: the cell alone
    QTest::addColumn<QStringList>("script"); // keys by name; "=text" types the text
    QTest::addColumn<QString>("current");
    // The selection at the end; $R stands for the grid's last row, $C for
    // its last column.
    QTest::addColumn<QString>("selection");
    QTest::addColumn<int>("sheet"); // the sheet shown at the end

    // Arrows.
    QTest::newRow("Down") << 0 << "A1"
                          << "" << QStringList{"Down"} << "A2"
                          << "A2" << 0;
    // A11 is empty and row 12 is hidden, so one Down goes straight to A13.
    QTest::newRow("Down over a hidden row") << 0 << "A11"
                                            << "" << QStringList{"Down"} << "A13"
                                            << "A13" << 0;
    // Column H is hidden, so Right from G1 lands on I1.
    QTest::newRow("Right over a hidden column") << 0 << "G1"
                                                << "" << QStringList{"Right"} << "I1"
                                                << "I1" << 0;
    // Entering a merged area makes its top-left cell current and selects the whole D6:E7.
    QTest::newRow("Right into a merged area") << 0 << "C6"
                                              << "" << QStringList{"Right"} << "D6"
                                              << "D6:E7" << 0;
    // Down leaves the merged area below its last row, 7, so it lands on D8 and not D7.
    QTest::newRow("Down out of a merged area") << 0 << "D6"
                                               << "" << QStringList{"Down"} << "D8"
                                               << "D8" << 0;
    QTest::newRow("Up at the top stays") << 0 << "B1"
                                         << "" << QStringList{"Up"} << "B1"
                                         << "B1" << 0;
    QTest::newRow("Left at the first column stays") << 0 << "A2"
                                                    << "" << QStringList{"Left"} << "A2"
                                                    << "A2" << 0;
    // Ctrl with the arrows.
    QTest::newRow("Ctrl+Right along a run") << 0 << "A1"
                                            << "" << QStringList{"Ctrl+Right"} << "C1"
                                            << "C1" << 0;
    // C1 ends the A1:C1 run and D1 is empty, so Ctrl+Right jumps to the next filled cell, E1.
    QTest::newRow("Ctrl+Right over a gap") << 0 << "C1"
                                           << "" << QStringList{"Ctrl+Right"} << "E1"
                                           << "E1" << 0;
    // Nothing is filled right of I1, so Ctrl+Right goes to the sheet's last column, XFD, even past
    // the grid's current extent.
    QTest::newRow("Ctrl+Right past the last: the last column") << 0 << "I1"
                                                               << "" << QStringList{"Ctrl+Right"} << "XFD1"
                                                               << "XFD1" << 0;
    // A3 ends the run A1:A3 and A4:A5 are empty, so the next filled cell is A6.
    QTest::newRow("Ctrl+Down to the next filled") << 0 << "A3"
                                                  << "" << QStringList{"Ctrl+Down"} << "A6"
                                                  << "A6" << 0;
    // A20 is the last filled cell of column A, so Ctrl+Down goes to the sheet's last row.
    QTest::newRow("Ctrl+Down past the last: the last row") << 0 << "A20"
                                                           << "" << QStringList{"Ctrl+Down"} << "A1048576"
                                                           << "A1048576" << 0;
    // From the last row, Ctrl+Up finds A20 as the first filled cell going up.
    QTest::newRow("Ctrl+Down, then Ctrl+Up back") << 0 << "A20"
                                                  << "" << QStringList{"Ctrl+Down", "Ctrl+Up"} << "A20"
                                                  << "A20" << 0;
    // A11 is empty and A12 is filled but hidden, so the first visible filled cell below A10 is
    // A13.
    QTest::newRow("Ctrl+Down over a hidden row") << 0 << "A10"
                                                 << "" << QStringList{"Ctrl+Down"} << "A13"
                                                 << "A13" << 0;
    // A13:A14 is a run whose top is A13, because row 12 is hidden. Ctrl+Up stops there and does
    // not go on to A12.
    QTest::newRow("Ctrl+Up stops before a hidden row") << 0 << "A14"
                                                       << "" << QStringList{"Ctrl+Up"} << "A13"
                                                       << "A13" << 0;
    // From G6, F6 is empty, and the next filled cell leftward is the merged area, which is reached
    // at its top-left and selected whole.
    QTest::newRow("Ctrl+Left into a merged area") << 0 << "G6"
                                                  << "" << QStringList{"Ctrl+Left"} << "D6"
                                                  << "D6:E7" << 0;
    // B20 has a fill and no value, so it does not count as filled. Ctrl+Down from B8 runs past it
    // to the sheet's last row.
    QTest::newRow("Ctrl+Down past a fill without a value") << 0 << "B8"
                                                           << "" << QStringList{"Ctrl+Down"} << "B1048576"
                                                           << "B1048576" << 0;
    // Home and End.
    // End, then a key.
    QTest::newRow("End, Right: as Ctrl+Right") << 0 << "A1"
                                               << "" << QStringList{"End", "Right"} << "C1"
                                               << "C1" << 0;
    // A3 goes to A6 by End then Down, and the second Down is a plain arrow, A6 to A7.
    QTest::newRow("End, Down, Down: End lasts one key") << 0 << "A3"
                                                        << "" << QStringList{"End", "Down", "Down"} << "A7"
                                                        << "A7" << 0;
    // With Shift, the End move extends the selection from the anchor A3 to the cell the move
    // reaches.
    QTest::newRow("End, Shift+Down: extends to the data's edge") << 0 << "A3"
                                                                 << "" << QStringList{"End", "Shift+Down"} << "A6"
                                                                 << "A3:A6" << 0;
    // The second End turns the mode off, so Right moves one cell, A1 to B1.
    QTest::newRow("End twice: no End mode") << 0 << "A1"
                                            << "" << QStringList{"End", "End", "Right"} << "B1"
                                            << "B1" << 0;
    // Here the fill-only J30 counts as used: the last used row is 30 and the last used column is
    // J, unlike for Ctrl+Down past B20.
    QTest::newRow("End, Home: the last used cell") << 0 << "A1"
                                                   << "" << QStringList{"End", "Home"} << "J30"
                                                   << "J30" << 0;
    QTest::newRow("Home") << 0 << "E8"
                          << "" << QStringList{"Home"} << "A8"
                          << "A8" << 0;
    QTest::newRow("Ctrl+Home") << 0 << "E8"
                               << "" << QStringList{"Ctrl+Home"} << "A1"
                               << "A1" << 0;
    QTest::newRow("Ctrl+End: the last used row and column") << 0 << "A1"
                                                            << "" << QStringList{"Ctrl+End"} << "J30"
                                                            << "J30" << 0;
    // On "Note", Ctrl+Home goes to the first cell below and right of the frozen panes, which is
    // B3, not A1.
    QTest::newRow("Ctrl+Home past frozen panes") << 1 << "C4"
                                                 << "" << QStringList{"Ctrl+Home"} << "B3"
                                                 << "B3" << 2;
    // C4 is the end of column C's data, so Ctrl+Down and Ctrl+Right go to the sheet's far corner.
    // Ctrl+Home from there must scroll back so that B3 is shown out from under the panes, which
    // keys() checks after the comparisons.
    QTest::newRow("Ctrl+Home from far down, out from under frozen panes")
        << 1 << "C4"
        << "" << QStringList{"Ctrl+Down", "Ctrl+Right", "Ctrl+Home"} << "B3"
        << "B3" << 2;
    // Home takes no notice of the frozen column and goes to A4.
    QTest::newRow("Home with frozen panes: column A") << 1 << "C4"
                                                      << "" << QStringList{"Home"} << "A4"
                                                      << "A4" << 2;
    // Shift extends the selection from its anchor.
    QTest::newRow("Shift+Down") << 0 << "A1"
                                << "" << QStringList{"Shift+Down"} << "A2"
                                << "A1:A2" << 0;
    QTest::newRow("Shift+Down, Shift+Right") << 0 << "A1"
                                             << "" << QStringList{"Shift+Down", "Shift+Right"} << "B2"
                                             << "A1:B2" << 0;
    // Shrinking back to one cell is written without a colon by selectionText.
    QTest::newRow("Shift+Right and back") << 0 << "A1"
                                          << "" << QStringList{"Shift+Right", "Shift+Left"} << "A1"
                                          << "A1" << 0;
    // The merged D6:E7 is taken whole, so the rectangle from C6 reaches row 7: C6:E7, with D6
    // current.
    QTest::newRow("Shift over a merged area takes it whole") << 0 << "C6"
                                                             << "" << QStringList{"Shift+Right"} << "D6"
                                                             << "C6:E7" << 0;
    // The run A1:A3 ends at A3, so the selection grows to that cell.
    QTest::newRow("Ctrl+Shift+Down") << 0 << "A1"
                                     << "" << QStringList{"Ctrl+Shift+Down"} << "A3"
                                     << "A1:A3" << 0;
    QTest::newRow("Ctrl+Shift+Right, then Shift+Down") << 0 << "A1"
                                                       << "" << QStringList{"Ctrl+Shift+Right", "Shift+Down"} << "C2"
                                                       << "A1:C2" << 0;
    QTest::newRow("Shift+Home") << 0 << "C2"
                                << "" << QStringList{"Shift+Home"} << "A2"
                                << "A2:C2" << 0;
    QTest::newRow("Ctrl+Shift+End") << 0 << "B2"
                                    << "" << QStringList{"Ctrl+Shift+End"} << "J30"
                                    << "B2:J30" << 0;
    // start() leaves B2 current and A1:B2 selected. The corner opposite the current cell, A1,
    // stays fixed while the current cell moves from B2 to C2.
    QTest::newRow("Shift from a selection made before") << 0 << "B2"
                                                        << "A1" << QStringList{"Shift+Right"} << "C2"
                                                        << "A1:C2" << 0;
    // A1 is current with A1:B2 selected, so B2 is the fixed corner. Moving the current cell to B1
    // gives B1:B2.
    QTest::newRow("Shift from a selection's other corner") << 0 << "A1"
                                                           << "B2" << QStringList{"Shift+Right"} << "B1"
                                                           << "B1:B2" << 0;
    QTest::newRow("an arrow without Shift drops the selection") << 0 << "A1"
                                                                << "B2" << QStringList{"Right"} << "B1"
                                                                << "B1" << 0;
    // Ctrl+A, Ctrl+Space, Shift+Space.
    QTest::newRow("Ctrl+A: the block") << 0 << "B2"
                                       << "" << QStringList{"Ctrl+A"} << "B2"
                                       << "A1:C3" << 0;
    // $C and $R are filled in by keys(): with 26 columns and 100 rows, "A1:$C$R" becomes
    // "A1:Z100".
    QTest::newRow("Ctrl+A twice: the sheet") << 0 << "B2"
                                             << "" << QStringList{"Ctrl+A", "Ctrl+A"} << "B2"
                                             << "A1:$C$R" << 0;
    // F25 has no filled neighbour, so the first Ctrl+A already takes the whole grid.
    QTest::newRow("Ctrl+A touching nothing: the sheet") << 0 << "F25"
                                                        << "" << QStringList{"Ctrl+A"} << "F25"
                                                        << "A1:$C$R" << 0;
    // C6 is empty, yet the run A6:A8, B8 and the merged D6:E7 around it join into one rectangle
    // A6:E8.
    QTest::newRow("Ctrl+A between a run and a merged area") << 0 << "C6"
                                                            << "" << QStringList{"Ctrl+A"} << "C6"
                                                            << "A6:E8" << 0;
    // Ctrl+Space takes the selected columns B and C from the first row to the grid's last.
    QTest::newRow("Ctrl+Space: the columns") << 0 << "B2"
                                             << "C3" << QStringList{"Ctrl+Space"} << "B2"
                                             << "B1:C$R" << 0;
    // Shift+Space takes the selected rows 2 and 3 across every column of the grid.
    QTest::newRow("Shift+Space: the rows") << 0 << "B2"
                                           << "C3" << QStringList{"Shift+Space"} << "B2"
                                           << "A2:$C3" << 0;
    // Enter and Tab.
    QTest::newRow("Enter alone moves down") << 0 << "B2"
                                            << "" << QStringList{"Return"} << "B3"
                                            << "B3" << 0;
    QTest::newRow("Shift+Enter alone moves up") << 0 << "B2"
                                                << "" << QStringList{"Shift+Return"} << "B1"
                                                << "B1" << 0;
    QTest::newRow("Shift+Tab alone moves left") << 0 << "B2"
                                                << "" << QStringList{"Shift+Tab"} << "A2"
                                                << "A2" << 0;
    // Inside B2:C3, Enter goes down the column and then to the top of the next column: B2, B3, C2.
    // The selection is kept.
    QTest::newRow("Enter within a selection") << 0 << "B2"
                                              << "C3" << QStringList{"Return", "Return"} << "C2"
                                              << "B2:C3" << 0;
    // The fourth Enter, after C3, wraps back to B2.
    QTest::newRow("Enter wraps within a selection")
        << 0 << "B2"
        << "C3" << QStringList{"Return", "Return", "Return", "Return"} << "B2"
        << "B2:C3" << 0;
    // Tab goes along the row first: B2, C2, then B3.
    QTest::newRow("Tab within a selection") << 0 << "B2"
                                            << "C3" << QStringList{"Tab", "Tab"} << "B3"
                                            << "B2:C3" << 0;
    // Going back from the first cell of the selection wraps to its last, C3.
    QTest::newRow("Shift+Tab wraps back") << 0 << "B2"
                                          << "C3" << QStringList{"Shift+Tab"} << "C3"
                                          << "B2:C3" << 0;
    QTest::newRow("Shift+Enter wraps back") << 0 << "B2"
                                            << "C3" << QStringList{"Shift+Return"} << "C3"
                                            << "B2:C3" << 0;
    // Enter inside the selection skips the hidden row 12: A11 goes to A13.
    QTest::newRow("Enter within a selection over a hidden row") << 0 << "A11"
                                                                << "B13" << QStringList{"Return"} << "A13"
                                                                << "A11:B13" << 0;
    // "=x" opens the editor on B2, and Return stores the edit and moves on as a plain Return
    // would, to B3.
    QTest::newRow("an edit stored with Enter moves on within the selection")
        << 0 << "B2"
        << "C3" << QStringList{"=x", "Return"} << "B3"
        << "B2:C3" << 0;
    // Ctrl+PgUp and Ctrl+PgDn: the sheet tabs, the hidden sheet passed over.
    QTest::newRow("Ctrl+PgDown: the next sheet") << 0 << "A1"
                                                 << "" << QStringList{"Ctrl+PgDown"} << "A1"
                                                 << "A1" << 2;
    // Tab 1 is the last tab, so the key does nothing.
    QTest::newRow("Ctrl+PgDown on the last sheet stays") << 1 << "A1"
                                                         << "" << QStringList{"Ctrl+PgDown"} << "A1"
                                                         << "A1" << 2;
    // Going back, "Date" is shown with A1 current, not the B2 the case started on.
    QTest::newRow("Ctrl+PgUp: the sheet before, at its first cell") << 1 << "B2"
                                                                    << "" << QStringList{"Ctrl+PgUp"} << "A1"
                                                                    << "A1" << 0;
    // The sheet change moves the current cell to A1, so Ctrl+Down runs down the filled A1:A4 to A4
    // and not from C2.
    QTest::newRow("Ctrl+PgDown, then a key moves from the first cell")
        << 0 << "C2"
        << "" << QStringList{"Ctrl+PgDown", "Ctrl+Down"} << "A4"
        << "A4" << 2;
    QTest::newRow("Ctrl+PgUp on the first sheet stays") << 0 << "B2"
                                                        << "" << QStringList{"Ctrl+PgUp"} << "B2"
                                                        << "B2" << 0;
}

void TestSheetKeys::keys()
{
    QFETCH(int, tab);
    QFETCH(QString, from);
    QFETCH(QString, selectTo);
    QFETCH(QStringList, script);
    QFETCH(QString, current);
    QFETCH(QString, selection);
    QFETCH(int, sheet);
    start(tab, from, selectTo);
    type(script);
    QTableView *table = m_view->table();
    const QAbstractItemModel *model = table->model();
    // activeSheet counts the hidden sheet, so "Note" is 2.
    QCOMPARE(m_view->workbook().activeSheet, sheet);
    QCOMPARE(reference(table->currentIndex().row(), table->currentIndex().column()), current);
    // $R becomes the row count, which is the last row in 1-based form. $C becomes the letters of
    // the last 0-based column.
    selection.replace(QStringLiteral("$R"), QString::number(model->rowCount()))
        .replace(QStringLiteral("$C"), columnLetters(std::uint32_t(model->columnCount() - 1)));
    QCOMPARE(selectionText(table->selectionModel()->selection()), selection);
    // The current cell is in view, and not under the frozen panes.
    const QRect cell = table->visualRect(table->currentIndex());
    QVERIFY(table->viewport()->rect().intersects(cell));
    const SheetLayout &layout = m_view->workbook().sheets[size_t(sheet)].layout;
    // A cell below the frozen rows must start at or below the bottom edge of the last frozen row.
    // With 2 frozen rows, frozen is 1 and the edge is the position of row index 1 plus its height.
    if (layout.frozenRows > 0 && std::uint32_t(table->currentIndex().row()) >= layout.frozenRows) {
        const int frozen = int(layout.frozenRows) - 1;
        QVERIFY(cell.top() >= table->verticalHeader()->sectionPosition(frozen) + table->rowHeight(frozen));
    }
    // The same check for columns: with 1 frozen column, the cell must start right of column A's
    // right edge.
    if (layout.frozenColumns > 0 && std::uint32_t(table->currentIndex().column()) >= layout.frozenColumns) {
        const int frozen = int(layout.frozenColumns) - 1;
        QVERIFY(cell.left() >= table->horizontalHeader()->sectionPosition(frozen) + table->columnWidth(frozen));
    }
}

void TestSheetKeys::pages_data()
{
    // A key name, or several separated by commas that pages() presses one after another.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("from");
    // False means the key pages sideways, by columns.
    QTest::addColumn<bool>("rows"); // rows or columns
    // Whether the key is expected to extend the selection from the start cell.
    QTest::addColumn<bool>("extend");
    QTest::newRow("PgDown") << "PgDown"
                            << "B3" << true << false;
    QTest::newRow("PgDown twice") << "PgDown,PgDown"
                                  << "B3" << true << false;
    QTest::newRow("Shift+PgDown") << "Shift+PgDown"
                                  << "B3" << true << true;
    QTest::newRow("Alt+PgDown") << "Alt+PgDown"
                                << "B3" << false << false;
    QTest::newRow("Alt+Shift+PgDown") << "Alt+Shift+PgDown"
                                      << "B3" << false << true;
}

// A page key moves the current cell by a screen: the row (column) partly
// shown at the screen's end becomes the first one, the current cell keeps
// its place on the screen, and the opposite key brings both back.
void TestSheetKeys::pages()
{
    QFETCH(QString, key);
    QFETCH(QString, from);
    QFETCH(bool, rows);
    QFETCH(bool, extend);
    // Every case starts on "Date" at B3, with that cell alone selected.
    start(0, from, QString());
    QTableView *table = m_view->table();
    QHeaderView *header = rows ? table->verticalHeader() : table->horizontalHeader();
    // The viewport's size in pixels along the paging direction, compared below with where each
    // section ends.
    const int length = rows ? table->viewport()->height() : table->viewport()->width();
    const auto place = [&] {
        const QModelIndex current = table->currentIndex();
        return rows ? current.row() : current.column();
    };
    // The current cell's place on screen, which every page key must keep.
    const QPoint origin = table->visualRect(table->currentIndex()).topLeft();
    const QStringList keys = key.split(u',');
    for (const QString &one : keys) {
        const int before = place();
        // The first section not wholly shown, past the current cell.
        int partly = header->logicalIndexAt(0);
        // Walks past hidden sections and those that end within the viewport. With 20-pixel rows
        // and a 390-pixel viewport, a row starting at 380 ends at 400, past 390, so it is the one
        // expected at the top after the key.
        while (header->isSectionHidden(partly) ||
               header->sectionViewportPosition(partly) + header->sectionSize(partly) <= length)
            ++partly;
        type({one});
        // After the key, the partly shown section is the first one in the viewport.
        QCOMPARE(header->logicalIndexAt(0), partly);
        // The current cell moved forward along the paging direction.
        QVERIFY(place() > before);
        QCOMPARE(table->visualRect(table->currentIndex()).topLeft(), origin);
    }
    const QModelIndex paged = table->currentIndex();
    const QItemSelection selection = table->selectionModel()->selection();
    QCOMPARE(selection.size(), 1);
    // With Shift the selection runs from the start cell to the paged cell, and without it the
    // paged cell is selected alone.
    QCOMPARE(selection.front().topLeft(), extend ? table->model()->index(at(from).first, at(from).second) : paged);
    QCOMPARE(selection.front().bottomRight(), paged);
    // Back by as many screens.
    QString back = keys.front();
    back.replace(QStringLiteral("PgDown"), QStringLiteral("PgUp"));
    for (qsizetype i = 0; i < keys.size(); ++i)
        type({back});
    // Paging back as many times brings back both the start cell and a view scrolled to its first
    // section.
    QCOMPARE(table->currentIndex(), table->model()->index(at(from).first, at(from).second));
    QCOMPARE(header->logicalIndexAt(0), 0);
}

// QTEST_MAIN supplies main(), which makes the QApplication and runs the slots. The moc include is
// needed because a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestSheetKeys)
#include "tst_sheetkeys.moc"
