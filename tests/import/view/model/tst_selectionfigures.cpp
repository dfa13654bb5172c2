// The figures of a selection (Sum, Count, Average) from the cells of a
// sheet built in code, and their text as the view's status shows it; then
// the tracker over a real model and selection model, following selections,
// edits, undo and sheet switches.
#include "romanian.h"
#include "selectionfigures.h"
#include "sheetbook.h"
#include "sheetgeometry.h"
#include "workbookmodel.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

using namespace wifv;
using wifv::test::Book;
using wifv::test::romanian;

namespace {

// A column by its letters: "A" is 0, "AA" is 26.
std::uint32_t columnOf(QStringView letters)
{
    // Each letter is read as a digit from 1 to 26 in a base-26 count with no zero, and one is
    // taken off at the end for a 0-based index: "AA" gives 1, then 1*26+1 = 27, so 26; "A" gives
    // 1, so 0.
    std::uint32_t column = 0;
    for (const QChar c : letters)
        column = column * 26 + std::uint32_t(c.unicode() - u'A' + 1);
    return column - 1;
}

// A cell reference split into its letters and its 1-based row ("" when
// the reference is a whole column).
std::pair<std::uint32_t, std::uint32_t> cellOf(const QString &reference, std::uint32_t wholeColumnRow)
{
    // Leading letters are counted as the column; whatever follows them is the 1-based row number.
    qsizetype digits = 0;
    while (digits < reference.size() && reference.at(digits).isLetter())
        ++digits;
    const std::uint32_t column = columnOf(QStringView(reference).left(digits));
    const QString row = reference.mid(digits);
    // The pair is (0-based row, 0-based column), so "B2" gives (1, 1); "C" has no digits and takes
    // wholeColumnRow, which lets one function serve both ends of a whole-column reference.
    return {row.isEmpty() ? wholeColumnRow : std::uint32_t(row.toUInt() - 1), column};
}

// "B2", "B2:C4" or a whole column "C:C", 0-based and inclusive.
CellRange areaOf(const QString &text)
{
    // A single reference has one part, so front and back are the same cell; for "C:C" the first
    // end gets row 0 and the last end gets row kSheetRows - 1.
    const QStringList ends = text.split(u':');
    const auto [firstRow, firstColumn] = cellOf(ends.front(), 0);
    const auto [lastRow, lastColumn] = cellOf(ends.back(), kSheetRows - 1);
    return {firstRow, firstColumn, lastRow, lastColumn};
}

// Stores the cells given as "ref kind value[ | format]": kinds n (number),
// t (text), b (logical), e (error), fn, ft, fb, fe (a formula with that
// result), x (an empty cell with a format only).
void putCells(Book &b, const QStringList &cells)
{
    for (const QString &spec : cells) {
        // The part after " | " is a number format; the rest splits on spaces into reference, kind
        // and value, and the value is joined back so it may hold spaces itself.
        const QStringList parts = spec.split(QStringLiteral(" | "));
        const QStringList words = parts.front().split(u' ');
        const CellRange at = areaOf(words.at(0));
        const QString kind = words.at(1);
        const QString value = words.mid(2).join(u' ');
        Cell cell;
        if (parts.size() > 1)
            cell.style = b.format(parts.at(1));
        // A two-letter kind starting with 'f' is a formula, and its last letter picks the result;
        // a one-letter kind picks the cell kind, and anything unknown, such as x, falls to Empty.
        const bool formula = kind.size() == 2 && kind.front() == u'f';
        const QChar type = kind.back();
        cell.kind = formula        ? CellKind::Formula
                    : type == u'n' ? CellKind::Number
                    : type == u't' ? CellKind::Text
                    : type == u'b' ? CellKind::Logical
                    : type == u'e' ? CellKind::Error
                                   : CellKind::Empty;
        // For "fe", and for any other formula letter, the result falls to Error.
        if (formula)
            cell.result = type == u'n'   ? ResultKind::Number
                          : type == u't' ? ResultKind::Text
                          : type == u'b' ? ResultKind::Logical
                                         : ResultKind::Error;
        // Texts and errors go to the book's string table and the cell keeps what addString
        // returns; every other kind keeps its value as a number, so a logical is 1 or 0 and an x
        // cell, whose value is empty, parses to 0.
        if (type == u't' || type == u'e')
            cell.text = b.book.addString(value);
        else
            cell.number = value.toDouble();
        // Only the area's first cell is written, so each spec names a single cell.
        b.sheet().set(at.firstRow, at.firstColumn, cell);
    }
}

// Hides rows ("3") and columns ("C") and merges areas ("merge A1:B2").
void layOut(SheetLayout &layout, const QStringList &settings)
{
    for (const QString &setting : settings) {
        // "merge " is six characters long, so mid(6) is the area's reference.
        if (setting.startsWith(QStringLiteral("merge "))) {
            layout.merges.push_back(areaOf(setting.mid(6)));
        } else if (setting.front().isDigit()) {
            // A setting starting with a digit is a 1-based row number, so "12" hides index 11.
            RowFormat row;
            row.row = setting.toUInt() - 1;
            row.hidden = true;
            layout.rows.push_back(row);
        } else {
            // Any other setting is column letters, hidden as a span of that one column.
            ColumnSpan span;
            span.first = span.last = columnOf(setting);
            span.hidden = true;
            layout.columns.push_back(span);
        }
    }
}

// Each reference text becomes an area, in order and with duplicates kept, so the figures
// themselves must count a shared cell once.
std::vector<CellRange> areasOf(const QStringList &texts)
{
    std::vector<CellRange> areas;
    for (const QString &text : texts)
        areas.push_back(areaOf(text));
    return areas;
}

} // namespace

// figures checks the text computed from a sheet built in code, and tracker drives a live model and
// selection model one step at a time.
class TestSelectionFigures : public QObject {
    Q_OBJECT
private slots:
    void figures_data();
    void figures();
    void tracker_data();
    void tracker();
};

void TestSelectionFigures::figures_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("layout"); // hidden rows and columns, merges
    QTest::addColumn<QStringList>("areas");
    QTest::addColumn<QString>("regional"); // "en" or "ro"
    QTest::addColumn<QString>("text");

    const QStringList none;
    const QString price = QStringLiteral("#,##0.00");
    const QStringList threeNumbers{"A1 n 1", "A2 n 2", "A3 n 3.5"};
    // 1 + 2 + 3.5 = 6.5 over 3 cells; the average 2.1666… is cut to 15 significant digits.
    QTest::newRow("numbers only") << threeNumbers << none << QStringList{"A1:A3"} << "en"
                                  << "Sum: 6.5    Count: 3    Average: 2.16666666666667";
    // With no number in the areas, Sum and Average drop out and Count counts every non-empty cell:
    // A3 and A5 are empty, so 3.
    QTest::newRow("texts only: the cells holding a value")
        << QStringList{"A1 t unu", "A2 t doi", "A4 t trei"} << none << QStringList{"A1:A5"} << "en"
        << "Count: 3";
    // Once numbers are present, Count counts only them: 10, 45000 and 2.5 give 45012.5 over 3,
    // while the text and the logical are passed over; the date format sits on one cell of three,
    // so the figures show General.
    QTest::newRow("mixed: texts, logicals, a date and numbers")
        << QStringList{"A1 n 10", "A2 t zece", "A3 n 45000 | dd.mm.yyyy", "A4 b 1", "A5 n 2.5"} << none
        << QStringList{"A1:A5"} << "en"
        << "Sum: 45012.5    Count: 3    Average: 15004.1666666667";
    // A number under a time format is still a number, and as the only number its format is shared,
    // so Sum and Average both show 06:00.
    QTest::newRow("a time is a number") << QStringList{"B1 n 0.25 | hh:mm", "B2 t ora"} << none << QStringList{"B1:B2"}
                                        << "en"
                                        << "Sum: 06:00    Count: 1    Average: 06:00";
    QTest::newRow("logicals alone: the cells holding a value")
        << QStringList{"A1 b 1", "A2 b 0"} << none << QStringList{"A1:A2"} << "en"
        << "Count: 2";
    // Formula cells count by their result: the 4 and A3's 6 make 10 over 2, and the text and
    // logical results are passed over.
    QTest::newRow("formula results: numbers summed, texts counted only")
        << QStringList{"A1 fn 4", "A2 ft patru", "A3 n 6", "A4 fb 1"} << none << QStringList{"A1:A4"} << "en"
        << "Sum: 10    Count: 2    Average: 5";
    // An error among numbers takes away Sum and Average, and Count stays over the two numbers.
    QTest::newRow("an error: Count alone")
        << QStringList{"A1 n 1", "A2 e #DIV/0!", "A3 n 2"} << none << QStringList{"A1:A3"} << "en"
        << "Count: 2";
    QTest::newRow("a formula's error: Count alone")
        << QStringList{"A1 n 1", "A2 fe #REF!", "A3 n 2"} << none << QStringList{"A1:A3"} << "en"
        << "Count: 2";
    // With no number present, an error counts as a value just like the text beside it.
    QTest::newRow("an error among texts: the cells holding a value")
        << QStringList{"A1 t a", "A2 e #N/A"} << none << QStringList{"A1:A2"} << "en"
        << "Count: 2";
    // Rows 2 and 4 are hidden, so 100 and the error both drop out and Sum comes back: 1 + 2 over
    // 2.
    QTest::newRow("hidden rows left out") << QStringList{"A1 n 1", "A2 n 100", "A3 n 2", "A4 e #N/A"}
                                          << QStringList{"2", "4"} << QStringList{"A1:A4"} << "en"
                                          << "Sum: 3    Count: 2    Average: 1.5";
    QTest::newRow("hidden columns left out")
        << QStringList{"A1 n 1", "B1 n 100", "C1 n 3"} << QStringList{"B"} << QStringList{"A1:C1"} << "en"
        << "Sum: 4    Count: 2    Average: 2";
    // A1:B2 and B2:C3 both hold B2, and so does B1:B3; B2 counts once, so 1 + 10 + 100 = 111 over
    // 3 cells.
    QTest::newRow("overlapping areas count a cell once")
        << QStringList{"A1 n 1", "B2 n 10", "C3 n 100"} << none << QStringList{"A1:B2", "B2:C3", "B1:B3"} << "en"
        << "Sum: 111    Count: 3    Average: 37";
    // B1's 50 lies outside both areas, leaving 1 + 2 + 7 = 10.
    QTest::newRow("cells outside the areas left out")
        << QStringList{"A1 n 1", "B1 n 50", "A2 n 2", "D2 n 7"} << none << QStringList{"A1:A2", "D2"} << "en"
        << "Sum: 10    Count: 3    Average: 3.33333333333333";
    // When every number shares one format the figures use it, here with Romanian grouping and
    // decimal marks: 1000 + 200 + 34.5 = 1234.5, and 1234.5 / 3 = 411.5.
    QTest::newRow("a shared format, Romanian separators")
        << QStringList{"C2 n 1000 | " + price, "C3 n 200 | " + price, "C4 n 34.5 | " + price} << none
        << QStringList{"C2:C4"} << "ro"
        << "Sum: 1.234,50    Count: 3    Average: 411,50";
    QTest::newRow("a shared format, English separators")
        << QStringList{"C2 n 1000 | " + price, "C3 n 200 | " + price, "C4 n 34.5 | " + price} << none
        << QStringList{"C2:C4"} << "en"
        << "Sum: 1,234.50    Count: 3    Average: 411.50";
    // The sum 45002 and the average 22501 are both written in the shared date format.
    QTest::newRow("a shared date format")
        << QStringList{"A1 n 45000 | dd.mm.yyyy", "A2 n 2 | dd.mm.yyyy"} << none << QStringList{"A1:A2"} << "en"
        << "Sum: 17.03.2023    Count: 2    Average: 08.08.1961";
    // Two different formats fall back to General, with no grouping and a Romanian decimal comma:
    // 1000.25 + 234.25 = 1234.5.
    QTest::newRow("mixed formats: General")
        << QStringList{"A1 n 1000.25 | " + price, "A2 n 234.25 | 0.0"} << none << QStringList{"A1:A2"} << "ro"
        << "Sum: 1234,5    Count: 2    Average: 617,25";
    // The text is passed over: 0.5 - 2.25 = -1.75, and half of that is -0.875.
    QTest::newRow("General with Romanian separators")
        << QStringList{"A1 n 0.5", "A2 n -2.25", "A3 t x"} << none << QStringList{"A1:A3"} << "ro"
        << "Sum: -1,75    Count: 2    Average: -0,875";
    // The _ and * parts of the format leave no spacing in the text; only the #,##0.00 digits show.
    QTest::newRow("a format's padding is not shown")
        << QStringList{"A1 n 5 | _-* #,##0.00_-", "A2 n 7 | _-* #,##0.00_-"} << none << QStringList{"A1:A2"} << "en"
        << "Sum: 12.00    Count: 2    Average: 6.00";
    // A1 holds only a format, so it is neither counted nor summed.
    QTest::newRow("formatted empty cells hold no value")
        << QStringList{"A1 x | 0.000", "A2 n 5", "A3 n 6"} << none << QStringList{"A1:A3"} << "en"
        << "Sum: 11    Count: 2    Average: 5.5";
    // Added left to right in doubles, 1e16 + 1 rounds back to 1e16 and the total would come out 0;
    // the expected 1 needs the lost part carried along.
    QTest::newRow("compensated sum") << QStringList{"A1 n 1e16", "A2 n 1", "A3 n -1e16"} << none << QStringList{"A1:A3"}
                                     << "en"
                                     << "Sum: 1    Count: 3    Average: 0.333333333333333";
    // The seven tenths add to 2 in decimal, and the text must show exactly 2 with no binary
    // rounding tail; 2/7 is shown to 15 significant digits.
    QTest::newRow("tenths sum as their digits say")
        << QStringList{"A1 n 0.1", "A2 n 0.2", "A3 n 0.3", "A4 n 0.4", "A5 n 0.1", "A6 n 0.2", "A7 n 0.7"} << none
        << QStringList{"A1:A7"} << "en"
        << "Sum: 2    Count: 7    Average: 0.285714285714286";
    // B:B runs to the sheet's last row, so B1048576 lies inside it, while C5 does not.
    QTest::newRow("a whole column to the sheet's last row")
        << QStringList{"B1 n 2", "B1048576 n 3", "C5 n 40"} << none << QStringList{"B:B"} << "en"
        << "Sum: 5    Count: 2    Average: 2.5";
    // A3:XFD3 spans row 3 from column index 0 to 16383; A4 lies below it.
    QTest::newRow("a whole row") << QStringList{"A3 n 2", "XFD3 n 4", "A4 n 40"} << none << QStringList{"A3:XFD3"}
                                 << "en"
                                 << "Sum: 6    Count: 2    Average: 3";
    // Two single cells already make a selection worth figures: 1 + 3.5.
    QTest::newRow("two single cells") << threeNumbers << none << QStringList{"A1", "A3"} << "en"
                                      << "Sum: 4.5    Count: 2    Average: 2.25";
    // A selection of one cell shows no figures at all.
    QTest::newRow("one cell: nothing") << threeNumbers << none << QStringList{"A2"} << "en"
                                       << "";
    // A2 and A2:A2 are the same cell, so the selection is still one cell.
    QTest::newRow("one cell twice: nothing") << threeNumbers << none << QStringList{"A2", "A2:A2"} << "en"
                                             << "";
    // A whole merged area counts as one cell, so nothing is shown even though B2 under it holds a
    // number.
    QTest::newRow("one merged area: nothing")
        << QStringList{"A1 n 1", "B2 n 2"} << QStringList{"merge A1:B2"} << QStringList{"A1:B2"} << "en"
        << "";
    // The merged area and C1 make two cells; A1's 1 and C1's 2 give 3.
    QTest::newRow("a merged area and a cell beside it")
        << QStringList{"A1 n 1", "C1 n 2"} << QStringList{"merge A1:B2"} << QStringList{"A1:B2", "C1"} << "en"
        << "Sum: 3    Count: 2    Average: 1.5";
    // The area spans many cells but none holds a value, so nothing is shown.
    QTest::newRow("empty cells: nothing") << QStringList{"A1 x | 0.00"} << none << QStringList{"A1:C9"} << "en"
                                          << "";
    QTest::newRow("no area: nothing") << threeNumbers << none << QStringList{} << "en"
                                      << "";
}

void TestSelectionFigures::figures()
{
    QFETCH(QStringList, cells);
    QFETCH(QStringList, layout);
    QFETCH(QStringList, areas);
    QFETCH(QString, regional);
    QFETCH(QString, text);
    Book b;
    putCells(b, cells);
    layOut(b.sheet().layout, layout);
    // The geometry is built after layOut, so the hidden rows, hidden columns and merges are all in
    // it.
    const SheetGeometry geometry(b.sheet().layout, 7, 96);
    // A default RegionalSettings stands for "en".
    const DisplayFormatter formatter(regional == u"ro" ? romanian() : RegionalSettings{});
    const SelectionFigures figures = selectionFigures(b.book, b.sheet(), geometry, areasOf(areas));
    // The text is made with the book's date system, which the date rows depend on.
    QCOMPARE(figuresText(figures, formatter, b.book.date1904), text);
    // shown must be true exactly when there is text, so an empty string is never offered as a
    // status.
    QCOMPARE(figures.shown, !text.isEmpty());
}

void TestSelectionFigures::tracker_data()
{
    QTest::addColumn<QStringList>("steps"); // the first selects an area
    QTest::addColumn<QStringList>("texts"); // the text after each step

    // C2:C4 hold 1000, 200 and 34.5 under #,##0.00, written with Romanian marks.
    const QString three = QStringLiteral("Sum: 1.234,50    Count: 3    Average: 411,50");
    // With C3 set to 300: 1334.5 over 3 is 444.833…, cut to the format's two decimals.
    const QString edited = QStringLiteral("Sum: 1.334,50    Count: 3    Average: 444,83");
    QTest::newRow("an edit") << QStringList{"select C2:C4", "edit C3 300"} << QStringList{three, edited};
    // A text typed into C4 leaves two numbers: 1200 over 2.
    QTest::newRow("a text typed over a number") << QStringList{"select C2:C4", "edit C4 nimic"}
                                                << QStringList{three, "Sum: 1.200,00    Count: 2    Average: 600,00"};
    // Undo brings back the first text and redo the edited one, so both must reach the tracker.
    QTest::newRow("undo and redo") << QStringList{"select C2:C4", "edit C3 300", "undo", "redo"}
                                   << QStringList{three, edited, three, edited};
    // C5 gets the formula result 1234.5; four numbers under two formats fall back to General: 2469
    // over 4.
    QTest::newRow("a formula reading the cells") << QStringList{"select C2:C5", "edit C5 =SUM(C2:C4)"}
                                                 << QStringList{three, "Sum: 2469    Count: 4    Average: 617,25"};
    // Leaving the sheet clears the text, and coming back does not restore it until a new selection
    // is made.
    QTest::newRow("another sheet and back")
        << QStringList{"select C2:C4", "sheet 1", "sheet 0", "select C2:C4"} << QStringList{three, "", "", three};
    // Shrinking the selection to one cell empties the text.
    QTest::newRow("the selection grows and shrinks to one cell")
        << QStringList{"select C2:C3", "select C2:C4", "select C3"}
        << QStringList{"Sum: 1.200,00    Count: 2    Average: 600,00", three, ""};
    // Changing the regional settings empties the text, and the next selection shows English marks.
    QTest::newRow("other regional settings") << QStringList{"select C2:C4", "english", "select C2:C4"}
                                             << QStringList{three, "", "Sum: 1,234.50    Count: 3    Average: 411.50"};
}

void TestSelectionFigures::tracker()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, texts);
    // Each step needs exactly one expected text.
    QCOMPARE(steps.size(), texts.size());
    Book b;
    // A1 holds a text that lies outside every area selected here.
    putCells(b, {"C2 n 1000 | #,##0.00", "C3 n 200 | #,##0.00", "C4 n 34.5 | #,##0.00", "A1 t titlu"});
    // The second sheet, named Doi, is what "sheet 1" switches to.
    b.book.sheets.emplace_back();
    b.book.sheets.back().name = QStringLiteral("Doi");
    WorkbookModel model;
    // Romanian settings are set before the workbook, so the first figures already use them.
    model.setRegionalSettings(romanian());
    // From here on the model owns the workbook, and every change goes through the model.
    model.setWorkbook(std::move(b.book));
    QItemSelectionModel selection(&model);
    const SheetGeometry geometry;
    // The tracker reads the geometry through this callback, so geometry must outlive it; declared
    // first, it is destroyed last.
    const SelectionFiguresTracker tracker(model, selection, [&]() -> const SheetGeometry & { return geometry; });
    // The spy records each textChanged together with its text argument.
    QSignalSpy changed(&tracker, &SelectionFiguresTracker::textChanged);
    QString shown;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QStringList words = steps.at(i).split(u' ');
        const QString &verb = words.front();
        if (verb == u"select") {
            const CellRange a = areaOf(words.at(1));
            // ClearAndSelect replaces the whole selection, so each select step stands alone.
            selection.select(QItemSelection(model.index(int(a.firstRow), int(a.firstColumn)),
                                            model.index(int(a.lastRow), int(a.lastColumn))),
                             QItemSelectionModel::ClearAndSelect);
        } else if (verb == u"edit") {
            const CellRange at = areaOf(words.at(1));
            // setData takes the typed text as a user would, so "=SUM(C2:C4)" must become a formula
            // and "nimic" a text for the expected figures to hold.
            QVERIFY(model.setData(model.index(int(at.firstRow), int(at.firstColumn)), words.at(2)));
        } else if (verb == u"undo") {
            model.undo();
        } else if (verb == u"redo") {
            model.redo();
        } else if (verb == u"sheet") {
            // The word after "sheet" is the 0-based sheet index.
            model.setActiveSheet(words.at(1).toInt());
        } else if (verb == u"english") {
            model.setRegionalSettings(RegionalSettings{});
        } else {
            // An unknown verb fails the data row and names the step.
            QFAIL(qPrintable(steps.at(i)));
        }
        // A new text is waited for; a text kept is read once the step has
        // been worked out, and no change is told.
        const qsizetype told = changed.size();
        if (texts.at(i) != shown) {
            // QTRY_COMPARE keeps running the event loop until the text arrives or the wait times
            // out.
            QTRY_COMPARE(tracker.text(), texts.at(i));
            QCOMPARE(changed.size(), told + 1);
            QCOMPARE(changed.last().at(0).toString(), texts.at(i));
        } else {
            // For an unchanged text the test first waits until nothing is pending, so a late,
            // unwanted change would still show up in the count.
            QTRY_VERIFY(!tracker.pending());
            QCOMPARE(tracker.text(), texts.at(i));
            QCOMPARE(changed.size(), told);
        }
        // shown follows the expected text and decides whether the next step waits for a change.
        shown = texts.at(i);
    }
}

// QTEST_MAIN makes an application object, so the event loop that the QTRY macros turn has one to
// run in.
QTEST_MAIN(TestSelectionFigures)
#include "tst_selectionfigures.moc"
