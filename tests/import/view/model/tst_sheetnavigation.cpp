// Where the keys take the current cell on a sheet, worked out from its cells
// and its geometry alone: a small sheet with blocks, gaps, a hidden row and
// column and a merged area, and a sheet of a million rows.
#include "sheetbook.h"
#include "sheetgeometry.h"
#include "sheetnavigation.h"

#include <QRegularExpression>
#include <QTest>

using namespace wifv;
using wifv::test::Book;

namespace {

// A place by its reference: "C2" is row 1, column 2; "XFD1048576" the
// sheet's last cell.
CellPlace place(const QString &reference)
{
    // The pattern accepts capital letters followed by digits, with nothing before or after;
    // anything else ends the run through qFatal.
    static const QRegularExpression pattern(QStringLiteral("^([A-Z]+)([0-9]+)$"));
    const QRegularExpressionMatch match = pattern.match(reference);
    if (!match.hasMatch())
        qFatal("bad reference %s", qPrintable(reference));
    std::uint32_t column = 0;
    // Letters count as in base 26 with no zero digit, A = 1 … Z = 26: "XFD" gives 24, then 24*26+6
    // = 630, then 630*26+4 = 16384, and taking one off gives index 16383.
    for (const QChar letter : match.captured(1))
        column = column * 26 + std::uint32_t(letter.unicode() - u'A' + 1);
    // Both row and column are made 0-based: "C2" is row 1, column 2.
    return {match.captured(2).toUInt() - 1, column - 1};
}

QString reference(CellPlace at)
{
    // This is the inverse of place as long as columnLetters writes the same letters, so row 1
    // comes back as "2".
    return columnLetters(at.column) + QString::number(at.row + 1);
}

// A range by its reference, "B2:C3", or a single cell, "B2".
CellRange range(const QString &text)
{
    // A text with no colon has one part, so both corners are the same cell.
    const QStringList corners = text.split(u':');
    const CellPlace first = place(corners.front()), last = place(corners.back());
    return {first.row, first.column, last.row, last.column};
}

QString reference(const CellRange &area)
{
    // A range is always written with both corners, so a single cell reads "E1:E1".
    return reference(CellPlace{area.firstRow, area.firstColumn}) + u':' +
           reference(CellPlace{area.lastRow, area.lastColumn});
}

// Maps the four names used in the data tables to headings; any other name ends the run.
Heading heading(const QString &name)
{
    if (name == u"Up")
        return Heading::Up;
    if (name == u"Down")
        return Heading::Down;
    if (name == u"Left")
        return Heading::Left;
    if (name == u"Right")
        return Heading::Right;
    qFatal("bad heading %s", qPrintable(name));
}

// The small sheet every case but the large ones walks:
//   A1:C3 a block with B3 empty; E1 alone; H1 in the hidden column H; I1;
//   A6:A8 a run and B8 beside it; D6:E7 merged, filled from D6; G6;
//   A10, A12 in the hidden row 12, A13, A14, A20;
//   B20 and J30 hold a format and no value; K3 a formula.
Sheet smallSheet(Book &b)
{
    // One fill style, used by the cells that hold a format and no value.
    const std::uint16_t yellow = b.fill(0xFFFFFF00);
    // Each filled cell holds its own reference as its text.
    for (const char *at : {"A1", "B1", "C1", "A2", "B2", "C2", "A3",  "C3",  "E1",  "H1",  "I1",
                           "A6", "A7", "A8", "B8", "D6", "G6", "A10", "A12", "A13", "A14", "A20"}) {
        const CellPlace p = place(QLatin1String(at));
        b.text(p.row, p.column, QLatin1String(at));
    }
    // B20 and J30 get only the fill: they are stored cells that should count as empty for
    // navigation.
    for (const char *at : {"B20", "J30"}) {
        const CellPlace p = place(QLatin1String(at));
        b.put(p.row, p.column, yellow);
    }
    // K3 is a formula with a number result and no text.
    Cell formula;
    formula.kind = CellKind::Formula;
    formula.result = ResultKind::Number;
    formula.number = 2;
    b.sheet().set(place(QStringLiteral("K3")).row, place(QStringLiteral("K3")).column, formula);
    SheetLayout &layout = b.sheet().layout;
    // D6:E7 is merged and only D6 holds a value, yet the cases expect the whole area to count as
    // filled.
    layout.merges = {range(QStringLiteral("D6:E7"))};
    // Index 11 is row 12, which is hidden; A12 is filled but sits in it.
    layout.rows = {RowFormat{11, std::nullopt, true, std::nullopt}};
    // Index 7 is column H, which is hidden; H1 is filled but sits in it.
    layout.columns = {ColumnSpan{7, 7, std::nullopt, true, 0}};
    return b.sheet();
}

} // namespace

// Each case builds a SheetNavigation over the shared small sheet, or over a sheet of its own, and
// checks the resulting place or range by its reference.
class TestSheetNavigation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void filled_data();
    void filled();
    void steps_data();
    void steps();
    void jump_data();
    void jump();
    void home_data();
    void home();
    void lastUsed_data();
    void lastUsed();
    void block_data();
    void block();
    void cycle_data();
    void cycle();
    void selectionAnchor_data();
    void selectionAnchor();
    void bounds_data();
    void bounds();
    void millionRows_data();
    void millionRows();

private:
    // m_book is the book the small sheet was built in; m_sheet and m_geometry are set once in
    // initTestCase and read by every case on the small sheet.
    Book m_book;
    Sheet m_sheet;
    SheetGeometry m_geometry;
};

// Runs once, before every case.
void TestSheetNavigation::initTestCase()
{
    m_sheet = smallSheet(m_book);
    // The geometry comes from the sheet's own layout, so hidden rows and columns come out with no
    // height or width.
    m_geometry = SheetGeometry(m_sheet.layout, 7, 96);
    // The sheet is laid out as the cases expect it: row 12 and column H hidden.
    QCOMPARE(m_geometry.rowHeight(11), 0);
    QCOMPARE(m_geometry.columnWidth(7), 0);
    // Shown row 11 is checked as well, so the zero height is known to come from hiding alone.
    QVERIFY(m_geometry.rowHeight(10) > 0);
}

void TestSheetNavigation::filled_data()
{
    QTest::addColumn<QString>("at");
    QTest::addColumn<bool>("expected");
    // Filled means holding a value: a text or a formula counts, a format alone does not.
    QTest::newRow("a text") << "A1" << true;
    QTest::newRow("nothing stored") << "B3" << false;
    QTest::newRow("a format without a value") << "J30" << false;
    QTest::newRow("a formula") << "K3" << true;
    QTest::newRow("the first cell of a merged area") << "D6" << true;
    // E7 holds nothing itself but lies in D6:E7, whose first cell D6 is filled.
    QTest::newRow("the rest of a filled merged area") << "E7" << true;
    // Hiding a row does not empty its cells.
    QTest::newRow("in a hidden row") << "A12" << true;
    // The sheet's last cell lies beyond every stored cell.
    QTest::newRow("past every stored cell") << "XFD1048576" << false;
}

void TestSheetNavigation::filled()
{
    QFETCH(QString, at);
    QFETCH(bool, expected);
    QCOMPARE(SheetNavigation(m_sheet, m_geometry).filled(place(at)), expected);
}

void TestSheetNavigation::steps_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    // step moves one shown cell; steps with a count moves that many, stopping at the sheet's
    // edges.
    QTest::newRow("down one") << "B2"
                              << "Down" << 1 << "B3";
    // Row 12 is hidden, so one step down from row 11 lands on row 13.
    QTest::newRow("over a hidden row") << "A11"
                                       << "Down" << 1 << "A13";
    QTest::newRow("over a hidden row upwards") << "A13"
                                               << "Up" << 1 << "A11";
    QTest::newRow("over a hidden column") << "G1"
                                          << "Right" << 1 << "I1";
    QTest::newRow("into a merged area: its first cell") << "C6"
                                                        << "Right" << 1 << "D6";
    // E7 lies in D6:E7, and landing inside a merged area gives its first cell, D6.
    QTest::newRow("into a merged area from below") << "E8"
                                                   << "Up" << 1 << "D6";
    // From D6 a step right leaves by the area's far side, past column E, to F6.
    QTest::newRow("out of a merged area past its far side") << "D6"
                                                            << "Right" << 1 << "F6";
    // The area spans rows 6 and 7, so the step down from D6 reaches D8.
    QTest::newRow("out of a merged area downwards") << "D6"
                                                    << "Down" << 1 << "D8";
    QTest::newRow("at the first row it stays") << "C1"
                                               << "Up" << 1 << "C1";
    QTest::newRow("at the first column it stays") << "A5"
                                                  << "Left" << 1 << "A5";
    QTest::newRow("at the last row it stays") << "B1048576"
                                              << "Down" << 1 << "B1048576";
    QTest::newRow("at the last column it stays") << "XFD2"
                                                 << "Right" << 1 << "XFD2";
    // Ten shown rows down from row 5 are rows 6 to 16 with row 12 skipped, so A16.
    QTest::newRow("a page of rows over a hidden one") << "A5"
                                                      << "Down" << 10 << "A16";
    QTest::newRow("a page of rows up, stopping at the top") << "A5"
                                                            << "Up" << 10 << "A1";
    // Ten shown columns right from A are B to L with H skipped, so L1.
    QTest::newRow("a page of columns over a hidden one") << "A1"
                                                         << "Right" << 10 << "L1";
    // Row 1048570 plus 10 would pass the last row, so the move stops at 1048576.
    QTest::newRow("a page of rows stopping at the end") << "C1048570"
                                                        << "Down" << 10 << "C1048576";
}

void TestSheetNavigation::steps()
{
    QFETCH(QString, from);
    QFETCH(QString, way);
    QFETCH(int, count);
    QFETCH(QString, expected);
    const SheetNavigation navigation(m_sheet, m_geometry);
    // A count of 1 goes through step and any other count through steps, so both calls are checked.
    const CellPlace to = count == 1 ? navigation.step(place(from), heading(way))
                                    : navigation.steps(place(from), heading(way), std::uint32_t(count));
    QCOMPARE(reference(to), expected);
}

void TestSheetNavigation::jump_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("expected");
    // jump is Ctrl+arrow: along a run of filled cells to its last one, else to the next filled
    // cell, else to the sheet's edge; A1, B1 and C1 are filled, so C1.
    QTest::newRow("along a run to its end") << "A1"
                                            << "Right"
                                            << "C1";
    QTest::newRow("from a run's end over a gap") << "C1"
                                                 << "Right"
                                                 << "E1";
    // H1 is filled but its column is hidden, so the jump passes it and stops at I1.
    QTest::newRow("over a hidden column to the next") << "E1"
                                                      << "Right"
                                                      << "I1";
    // Nothing filled lies right of I1, so the jump ends at the last column, XFD.
    QTest::newRow("past the last: the last column") << "I1"
                                                    << "Right"
                                                    << "XFD1";
    QTest::newRow("from the last column back") << "XFD1"
                                               << "Left"
                                               << "I1";
    QTest::newRow("down a run to its end") << "A1"
                                           << "Down"
                                           << "A3";
    // A4 and A5 are empty, so from A3 the jump goes to the next filled cell, A6.
    QTest::newRow("empty neighbour: the next filled") << "A3"
                                                      << "Down"
                                                      << "A6";
    QTest::newRow("a gap below a run") << "C3"
                                       << "Down"
                                       << "C1048576";
    QTest::newRow("from an empty cell up to the next filled") << "C10"
                                                              << "Up"
                                                              << "C3";
    // E6 lies in the filled merged area D6:E7, so the jump stops there and gives the area's first
    // cell.
    QTest::newRow("on to a merged area: its first cell") << "E1"
                                                         << "Down"
                                                         << "D6";
    QTest::newRow("along a row into a merged area") << "A6"
                                                    << "Right"
                                                    << "D6";
    // Leaving D6:E7, F6 is empty, so the jump goes on to G6.
    QTest::newRow("out of a merged area") << "D6"
                                          << "Right"
                                          << "G6";
    QTest::newRow("back into a merged area") << "G6"
                                             << "Left"
                                             << "D6";
    // A11 is empty and A12 hidden, so A13 is the next shown filled cell.
    QTest::newRow("a hidden row is passed over") << "A10"
                                                 << "Down"
                                                 << "A13";
    // A13 is filled and A12 is hidden, so the run up from A14 ends at A13.
    QTest::newRow("a run stops before a hidden row") << "A14"
                                                     << "Up"
                                                     << "A13";
    QTest::newRow("a run up to its first cell") << "A8"
                                                << "Up"
                                                << "A6";
    // B20 holds only a format, so column B below B8 counts as empty all the way to the last row.
    QTest::newRow("a format without a value is not filled") << "B8"
                                                            << "Down"
                                                            << "B1048576";
    QTest::newRow("the last filled cell, then the last row") << "A20"
                                                             << "Down"
                                                             << "A1048576";
    QTest::newRow("at the first row it stays") << "A1"
                                               << "Up"
                                               << "A1";
    QTest::newRow("at the first column it stays") << "A2"
                                                  << "Left"
                                                  << "A2";
    QTest::newRow("from the last row up an empty column") << "F1048576"
                                                          << "Up"
                                                          << "F1";
    // B2, just above the empty B3, is filled, so the jump stops there.
    QTest::newRow("within a block, from an empty cell") << "B3"
                                                        << "Up"
                                                        << "B2";
}

void TestSheetNavigation::jump()
{
    QFETCH(QString, from);
    QFETCH(QString, way);
    QFETCH(QString, expected);
    QCOMPARE(reference(SheetNavigation(m_sheet, m_geometry).jump(place(from), heading(way))), expected);
}

void TestSheetNavigation::home_data()
{
    QTest::addColumn<int>("frozenRows");
    QTest::addColumn<int>("frozenColumns");
    QTest::addColumn<bool>("hideFirst"); // row 1 and column A hidden
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("home");     // Home
    QTest::addColumn<QString>("ctrlHome"); // Ctrl+Home
    QTest::addColumn<QString>("origin");   // the first shown cell
    // Home goes to the row's first shown column, Ctrl+Home to the first shown cell past the frozen
    // panes, and origin is the first shown cell of the sheet.
    QTest::newRow("no frozen panes") << 0 << 0 << false << "E8"
                                     << "A8"
                                     << "A1"
                                     << "A1";
    // Two frozen rows and one frozen column put Ctrl+Home at B3.
    QTest::newRow("frozen rows and a column") << 2 << 1 << false << "E8"
                                              << "A8"
                                              << "B3"
                                              << "A1";
    // With rows 1 to 11 frozen, row 12 comes first, but it is hidden, so Ctrl+Home goes to A13.
    QTest::newRow("frozen down to a hidden row") << 11 << 0 << false << "C5"
                                                 << "A5"
                                                 << "A13"
                                                 << "A1";
    // With columns A to G frozen, column H comes first, but it is hidden, so Ctrl+Home goes to I1.
    QTest::newRow("frozen up to a hidden column") << 0 << 7 << false << "C5"
                                                  << "A5"
                                                  << "I1"
                                                  << "A1";
    // E7 lies in a merged area starting on row 6, yet Home keeps row 7.
    QTest::newRow("home of a merged area's row") << 0 << 0 << false << "E7"
                                                 << "A7"
                                                 << "A1"
                                                 << "A1";
    // With row 1 and column A hidden, every answer moves to column B and row 2.
    QTest::newRow("the first row and column hidden") << 0 << 0 << true << "E8"
                                                     << "B8"
                                                     << "B2"
                                                     << "B2";
}

void TestSheetNavigation::home()
{
    QFETCH(int, frozenRows);
    QFETCH(int, frozenColumns);
    QFETCH(bool, hideFirst);
    QFETCH(QString, from);
    QFETCH(QString, home);
    QFETCH(QString, ctrlHome);
    QFETCH(QString, origin);
    // Each data row works on a copy, so the shared sheet gets no frozen panes or extra hidden
    // lines.
    Sheet sheet = m_sheet;
    sheet.layout.frozenRows = std::uint32_t(frozenRows);
    sheet.layout.frozenColumns = std::uint32_t(frozenColumns);
    if (hideFirst) {
        // Row 1 and column A are put first, so both lists stay in ascending order ahead of row 12
        // and column H.
        sheet.layout.rows.insert(sheet.layout.rows.begin(), RowFormat{0, std::nullopt, true, std::nullopt});
        sheet.layout.columns.insert(sheet.layout.columns.begin(), ColumnSpan{0, 0, std::nullopt, true, 0});
    }
    // The geometry is rebuilt from the changed layout.
    const SheetGeometry geometry(sheet.layout, 7, 96);
    const SheetNavigation navigation(sheet, geometry);
    QCOMPARE(reference(navigation.rowStart(place(from))), home);
    QCOMPARE(reference(navigation.home()), ctrlHome);
    QCOMPARE(reference(navigation.origin()), origin);
}

void TestSheetNavigation::lastUsed_data()
{
    QTest::addColumn<QStringList>("values");  // cells holding a text
    QTest::addColumn<QStringList>("formats"); // cells holding a format only
    QTest::addColumn<QString>("merge");       // a merged area, or none
    QTest::addColumn<QString>("hiddenRow");   // a hidden row, by a cell of it
    QTest::addColumn<QString>("expected");
    // lastUsed is Ctrl+End: the last used row joined with the last used column, or A1 when nothing
    // is used.
    QTest::newRow("an empty sheet") << QStringList{} << QStringList{} << ""
                                    << ""
                                    << "A1";
    // The corner F7 takes B7's row and F2's column, though F7 itself is empty.
    QTest::newRow("the last row and the last column together") << QStringList{"B7", "F2"} << QStringList{} << ""
                                                               << ""
                                                               << "F7";
    // J30 holds only a format, yet it counts as used.
    QTest::newRow("a format alone counts") << QStringList{"B7"} << QStringList{"J30"} << ""
                                           << ""
                                           << "J30";
    // The merged area reaching down to D9 does not move the corner, which stays at B2.
    QTest::newRow("a merged area reaching further") << QStringList{"B2"} << QStringList{} << "B2:D9"
                                                    << ""
                                                    << "B2";
    // The corner would be C3, from A3's row and C2's column; it lies in the merged area A3:C9, and
    // the expected A3 is that area's first cell.
    QTest::newRow("a merged area ending the used rows") << QStringList{"C2"} << QStringList{"A3"} << "A3:C9"
                                                        << ""
                                                        << "A3";
    // Row 9 is hidden, so the last used row is taken as row 8, the shown one above it.
    QTest::newRow("a hidden last row: the shown one above") << QStringList{"B7", "C9"} << QStringList{} << ""
                                                            << "C9"
                                                            << "C8";
}

void TestSheetNavigation::lastUsed()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, formats);
    QFETCH(QString, merge);
    QFETCH(QString, hiddenRow);
    QFETCH(QString, expected);
    // Each case builds its own book, so the small sheet's cells do not mix with these.
    Book b;
    const std::uint16_t yellow = b.fill(0xFFFFFF00);
    for (const QString &at : values)
        b.text(place(at).row, place(at).column, at);
    for (const QString &at : formats)
        b.put(place(at).row, place(at).column, yellow);
    if (!merge.isEmpty())
        b.sheet().layout.merges = {range(merge)};
    if (!hiddenRow.isEmpty())
        b.sheet().layout.rows = {RowFormat{place(hiddenRow).row, std::nullopt, true, std::nullopt}};
    const SheetGeometry geometry(b.sheet().layout, 7, 96);
    QCOMPARE(reference(SheetNavigation(b.sheet(), geometry).lastUsed()), expected);
}

void TestSheetNavigation::block_data()
{
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("expected");
    // block is Ctrl+A's current region: the area grows while any filled cell touches its border,
    // diagonals included.
    QTest::newRow("a block with an empty cell in it") << "B2"
                                                      << "A1:C3";
    QTest::newRow("from the empty cell of a block") << "B3"
                                                    << "A1:C3";
    QTest::newRow("a filled cell alone") << "E1"
                                         << "E1:E1";
    // D4 touches C3, so the area becomes A1:D4; its border then touches E1, which gives A1:E4.
    QTest::newRow("an empty cell touching a block diagonally") << "D4"
                                                               << "A1:E4";
    // A8's neighbour B8 widens the run A6:A8 to column B.
    QTest::newRow("a run with a cell beside its end") << "A7"
                                                      << "A6:B8";
    QTest::newRow("a merged area alone") << "E7"
                                         << "D6:E7";
    // C6 touches the merged area, and the box C6:E7 then touches B8 diagonally; the box C6:E8 then
    // touches the run in column A, giving A6:E8. G6 stays out because F6 is empty.
    QTest::newRow("an empty cell between a run and a merged area") << "C6"
                                                                   << "A6:E8";
    // A12 is filled though hidden, so it joins A13 and A14; A11 is empty and keeps A10 out.
    QTest::newRow("a hidden row does not break a block") << "A13"
                                                         << "A12:A14";
    // B20 holds a format and no value, so it does not join A20.
    QTest::newRow("a format without a value does not join") << "A20"
                                                            << "A20:A20";
    // An empty cell with nothing around it is an area of its own.
    QTest::newRow("an empty cell touching nothing") << "F25"
                                                    << "F25:F25";
}

void TestSheetNavigation::block()
{
    QFETCH(QString, at);
    QFETCH(QString, expected);
    QCOMPARE(reference(SheetNavigation(m_sheet, m_geometry).block(place(at))), expected);
}

void TestSheetNavigation::cycle_data()
{
    QTest::addColumn<QString>("ranges"); // selected ranges, separated by commas
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("expected");
    // cycle is Enter and Tab inside a selection: Enter walks down each column and then to the next
    // column's top, Tab walks along each row and then to the next row's start, and both wrap at
    // the range's end.
    QTest::newRow("Enter goes down") << "B2:C3"
                                     << "B2"
                                     << "Down"
                                     << "B3";
    QTest::newRow("Enter at a column's end: the next column's top") << "B2:C3"
                                                                    << "B3"
                                                                    << "Down"
                                                                    << "C2";
    QTest::newRow("Enter at the range's end wraps") << "B2:C3"
                                                    << "C3"
                                                    << "Down"
                                                    << "B2";
    QTest::newRow("Shift+Enter at the start wraps to the end") << "B2:C3"
                                                               << "B2"
                                                               << "Up"
                                                               << "C3";
    QTest::newRow("Shift+Enter at a column's top: the last column's bottom") << "B2:C3"
                                                                             << "C2"
                                                                             << "Up"
                                                                             << "B3";
    QTest::newRow("Tab goes right") << "B2:C3"
                                    << "B2"
                                    << "Right"
                                    << "C2";
    QTest::newRow("Tab at a row's end: the next row's start") << "B2:C3"
                                                              << "C2"
                                                              << "Right"
                                                              << "B3";
    QTest::newRow("Tab at the range's end wraps") << "B2:C3"
                                                  << "C3"
                                                  << "Right"
                                                  << "B2";
    QTest::newRow("Shift+Tab at the start wraps") << "B2:C3"
                                                  << "B2"
                                                  << "Left"
                                                  << "C3";
    // Row 12 is hidden, so Enter from A11 goes to A13.
    QTest::newRow("Enter passes over a hidden row") << "A11:B13"
                                                    << "A11"
                                                    << "Down"
                                                    << "A13";
    QTest::newRow("Tab passes over a hidden column") << "G1:I2"
                                                     << "G1"
                                                     << "Right"
                                                     << "I1";
    // C7 ends column C, and column D starts at D6, the merged area's first cell.
    QTest::newRow("Enter lands on a merged area's first cell") << "C6:E7"
                                                               << "C7"
                                                               << "Down"
                                                               << "D6";
    // After D6 the rest of D6:E7 is passed over, D7 and all of column E, so Enter wraps to C6.
    QTest::newRow("Enter passes over the rest of a merged area") << "C6:E7"
                                                                 << "D6"
                                                                 << "Down"
                                                                 << "C6";
    // In row 6, D6 is followed by E6, which is part of the merged area, so Tab goes to the next
    // row's start, C7.
    QTest::newRow("Tab passes over the rest of a merged area") << "C6:E7"
                                                               << "D6"
                                                               << "Right"
                                                               << "C7";
    // In row 7, D7 and E7 both lie inside the merged area and are passed over, so Tab wraps to C6.
    QTest::newRow("Tab from a merged area's last row") << "C6:E7"
                                                       << "C7"
                                                       << "Right"
                                                       << "C6";
    // With more than one range the cycle moves on to the next range, and after the last one back
    // to the first.
    QTest::newRow("past a range's end: the next range") << "A1:A2,C1:C2"
                                                        << "A2"
                                                        << "Down"
                                                        << "C1";
    QTest::newRow("past the last range: the first") << "A1:A2,C1:C2"
                                                    << "C2"
                                                    << "Down"
                                                    << "A1";
    QTest::newRow("backwards into the range before") << "A1:A2,C1:C2"
                                                     << "C1"
                                                     << "Up"
                                                     << "A2";
    // A selection of one cell, or of one merged area, has nothing to cycle through, so the move is
    // an ordinary arrow step.
    QTest::newRow("one cell selected: an arrow step") << "B2"
                                                      << "B2"
                                                      << "Down"
                                                      << "B3";
    QTest::newRow("one merged area selected: an arrow step") << "D6:E7"
                                                             << "D6"
                                                             << "Down"
                                                             << "D8";
    QTest::newRow("one cell selected, Shift+Tab: an arrow step") << "B2"
                                                                 << "B2"
                                                                 << "Left"
                                                                 << "A2";
    // F20 lies outside B2:C3, so Tab is an ordinary step right.
    QTest::newRow("outside the ranges: an arrow step") << "B2:C3"
                                                       << "F20"
                                                       << "Right"
                                                       << "G20";
}

void TestSheetNavigation::cycle()
{
    QFETCH(QString, ranges);
    QFETCH(QString, from);
    QFETCH(QString, way);
    QFETCH(QString, expected);
    std::vector<CellRange> selected;
    // Ranges are split on commas, and a single cell stands for a one-cell range.
    for (const QString &text : ranges.split(u','))
        selected.push_back(range(text));
    QCOMPARE(reference(SheetNavigation(m_sheet, m_geometry).cycle(selected, place(from), heading(way))), expected);
}

namespace {

// Like the list built in cycle, but empty parts are skipped, so "" gives no ranges.
std::vector<CellRange> ranges(const QString &text)
{
    std::vector<CellRange> list;
    for (const QString &one : text.split(u',', Qt::SkipEmptyParts))
        list.push_back(range(one));
    return list;
}

} // namespace

void TestSheetNavigation::selectionAnchor_data()
{
    QTest::addColumn<QString>("selected"); // ranges, separated by commas
    QTest::addColumn<QString>("kept");     // where the last move without Shift left the current cell
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("expected");
    // selectionAnchor is the fixed corner from which a Shift move grows the selection.
    QTest::newRow("the kept corner, still spanned") << "A1:C3"
                                                    << "A1"
                                                    << "C3"
                                                    << "A1";
    // G7 lies outside A1:C3, so the anchor is the corner opposite the current cell C3.
    QTest::newRow("a kept corner no longer spanned: the opposite one") << "A1:C3"
                                                                       << "G7"
                                                                       << "C3"
                                                                       << "A1";
    // The corner opposite A3, the lower left, is C1.
    QTest::newRow("the current cell at the lower left") << "A1:C3"
                                                        << "G7"
                                                        << "A3"
                                                        << "C1";
    QTest::newRow("one cell: itself") << "B2"
                                      << "G7"
                                      << "B2"
                                      << "B2";
    // B2 is no corner, so it is its own anchor.
    QTest::newRow("the current cell inside, not at a corner") << "A1:C3"
                                                              << "G7"
                                                              << "B2"
                                                              << "B2";
    // With two ranges the anchor is the current cell, whatever was kept.
    QTest::newRow("two ranges: the current cell") << "A1:A2,C1:C2"
                                                  << "A1"
                                                  << "C2"
                                                  << "C2";
    // D6 is the merged area's first cell; the kept C6 is still in the span and stays the anchor.
    QTest::newRow("a span grown over a merged area") << "C6:E7"
                                                     << "C6"
                                                     << "D6"
                                                     << "C6";
}

void TestSheetNavigation::selectionAnchor()
{
    QFETCH(QString, selected);
    QFETCH(QString, kept);
    QFETCH(QString, current);
    QFETCH(QString, expected);
    const SheetNavigation navigation(m_sheet, m_geometry);
    QCOMPARE(reference(navigation.selectionAnchor(ranges(selected), place(kept), place(current))), expected);
}

void TestSheetNavigation::bounds_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("expected"); // empty: none
    // boundsOf gives the smallest range holding every selected range, or nothing when there are
    // none.
    QTest::newRow("none") << ""
                          << "";
    QTest::newRow("one range") << "B2:C3"
                               << "B2:C3";
    // B2:C3, E1 and A7 together span rows 1 to 7 and columns A to E: A1:E7.
    QTest::newRow("ranges apart") << "B2:C3,E1,A7"
                                  << "A1:E7";
}

void TestSheetNavigation::bounds()
{
    QFETCH(QString, selected);
    QFETCH(QString, expected);
    const auto round = boundsOf(ranges(selected));
    // An empty result is written as the empty string.
    QCOMPARE(round ? reference(*round) : QString(), expected);
}

void TestSheetNavigation::millionRows_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("expected");
    // Column A filled from row 1 to row 1,000,000, column B every other row
    // of the last thousand and C1000000 only a format.
    QTest::newRow("Ctrl+Down through the column") << "Ctrl+Down"
                                                  << "A1"
                                                  << "A1000000";
    QTest::newRow("Ctrl+Up through the column") << "Ctrl+Up"
                                                << "A1000000"
                                                << "A1";
    // Below A1000000 the column is empty, so the jump runs on to the last row.
    QTest::newRow("Ctrl+Down from below the column") << "Ctrl+Down"
                                                     << "A1000000"
                                                     << "A1048576";
    QTest::newRow("Ctrl+Down down an empty column") << "Ctrl+Down"
                                                    << "D1"
                                                    << "D1048576";
    // Column B is filled at the odd 0-based rows from 999001 on, so the first one, 1-based row
    // 999002, is where Ctrl+Down from B1 lands.
    QTest::newRow("Ctrl+Down to the first of the rest") << "Ctrl+Down"
                                                        << "B1"
                                                        << "B999002";
    QTest::newRow("Ctrl+Up from the last row") << "Ctrl+Up"
                                               << "A1048576"
                                               << "A1000000";
    // C1000000 holds only a format but counts as used, so it sets the corner's column, and the
    // last row is 1000000.
    QTest::newRow("Ctrl+End") << "Ctrl+End"
                              << "A1"
                              << "C1000000";
    // The block from A500000 takes in all of column A and column B's cells, but the format in
    // C1000000 does not join it.
    QTest::newRow("Ctrl+A") << "Ctrl+A"
                            << "A500000"
                            << "A1:B1000000";
}

void TestSheetNavigation::millionRows()
{
    QFETCH(QString, key);
    QFETCH(QString, from);
    QFETCH(QString, expected);
    // The book is static, so the million rows are built on the first data row and reused by the
    // rest.
    static Book b;
    Sheet &sheet = b.sheet();
    if (sheet.cellCount() == 0) {
        const std::uint16_t yellow = b.fill(0xFFFFFF00);
        Cell number;
        number.kind = CellKind::Number;
        // Cells are appended in row order, column A before column B within a row, and finish is
        // called once after the last append.
        for (std::uint32_t row = 0; row < 1000000; ++row) {
            number.number = row;
            sheet.append(row, 0, number);
            // These are 0-based rows 999001, 999003 … 999999, every other row of the last
            // thousand.
            if (row >= 999000 && row % 2 == 1)
                sheet.append(row, 1, number);
        }
        // A cell with a style only and no kind set, so it holds no value.
        Cell format;
        format.style = yellow;
        sheet.append(999999, 2, format);
        sheet.finish();
    }
    const SheetGeometry geometry(sheet.layout, 7, 96);
    const SheetNavigation navigation(sheet, geometry);
    QString to;
    // Any key other than these three is taken as Ctrl+A, the block around the starting cell.
    if (key == u"Ctrl+Down" || key == u"Ctrl+Up")
        to = reference(navigation.jump(place(from), key == u"Ctrl+Down" ? Heading::Down : Heading::Up));
    else if (key == u"Ctrl+End")
        to = reference(navigation.lastUsed());
    else
        to = reference(navigation.block(place(from)));
    QCOMPARE(to, expected);
}

// QTEST_APPLESS_MAIN runs the cases without creating an application object.
QTEST_APPLESS_MAIN(TestSheetNavigation)
#include "tst_sheetnavigation.moc"
