// The view's table model without a view: the texts a cell shows, sends and
// starts its editor with, its tool tip, what typed entries become, and the
// edit history.
#include "celltext.h"
#include "romanian.h"
#include "sheetbook.h"
#include "workbookmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

using namespace wifv;
using wifv::test::Book;
using wifv::test::romanian;

namespace {

// A cell by its reference, 0-based: "C2" is row 1, column 2.
QPair<int, int> at(const QString &reference)
{
    // Reads only a single-letter column: the letter's distance from 'A' gives the column, and the
    // digits after it, less one, give the row. For example, "D4" gives (3, 3) and "C4" gives (3,
    // 2). Every reference used in this file is in columns A to E.
    return {reference.mid(1).toInt() - 1, reference.at(0).unicode() - u'A'};
}

// A one-sheet book for the history cases: B2 the text "vechi", C2 1234.5
// as #,##0.00.
Workbook editingBook()
{
    Book b;
    b.text(1, 1, QStringLiteral("vechi"));
    b.value(1, 2, CellKind::Number, 1234.5, b.format(QStringLiteral("#,##0.00")));
    // The Book builder's workbook is a member, and a return does not move a member implicitly, so
    // std::move hands it out without a copy.
    return std::move(b.book);
}

// Three sheets, the first one active.
Workbook threeSheets()
{
    Book b;
    b.text(0, 0, QStringLiteral("primul"));
    // Only the first sheet gets a cell. "Doi" and "Trei" are appended with no cells.
    for (const char *name : {"Doi", "Trei"}) {
        b.book.sheets.emplace_back();
        b.book.sheets.back().name = QString::fromLatin1(name);
    }
    return std::move(b.book);
}

} // namespace

// Each private slot is a Qt Test function. A slot ending in _data supplies the rows for the test
// of the same name, and that test reads them with QFETCH.
class TestWorkbookModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void shownTexts_data();
    void shownTexts();
    void typedEntries_data();
    void typedEntries();
    void editorClosedUnchanged_data();
    void editorClosedUnchanged();
    void installedMarksRepaint();
    void formulasFollowTheirCells();
    void toolTips_data();
    void toolTips();
    void linkTips_data();
    void linkTips();
    void loadAndClearEmptyTheHistory();
    void history_data();
    void history();
    void undoReturnsToTheSheet();
    void typedTextLeavesTheRuns_data();
    void typedTextLeavesTheRuns();
    void modelContract();

private:
    // init creates this model and cleanup drops it, so settings, clock and history never carry
    // from one test function into the next. modelContract builds its own model instead.
    std::unique_ptr<WorkbookModel> m_model;
};

void TestWorkbookModel::init()
{
    m_model = std::make_unique<WorkbookModel>();
}

void TestWorkbookModel::cleanup()
{
    m_model.reset();
}

void TestWorkbookModel::shownTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("editor");
    // Kinds travel through the table as int and are cast back with CellKind(kind) in the test.
    const int number = int(CellKind::Number);
    const auto row = [](const char *name, int kind, double value, const char *format, const QString &shown,
                        const QString &sent, const QString &editor) {
        QTest::newRow(name) << kind << value << QString::fromLatin1(format) << shown << sent << editor;
    };
    // Each row gives three texts under Romanian settings. "shown" is the grid's DisplayRole,
    // "sent" is cellText, and "editor" is the EditRole. Here 1234.5 is displayed with point
    // grouping and two decimals, but is sent and edited bare, with a decimal comma.
    row("price with grouping", number, 1234.5, "#,##0.00", "1.234,50", "1234,5", "1234,5");
    // The display rounds to two places, while the sent and editor texts keep 15 significant
    // digits: 1234.56789012345678 becomes "1234,56789012346".
    row("price to the last digit", number, 1234.56789012345678, "#,##0.00", "1.234,57", "1234,56789012346",
        "1234,56789012346");
    // Serial 45866 is 28.07.2025. The mmm-yy display uses the Romanian month abbreviation, but the
    // sent and editor texts give the full date.
    row("date as month and year", number, 45866.0, "mmm-yy", "iul.-25", "28.07.2025", "28.07.2025");
    // The fraction .75 is 18:00. The sent text always carries seconds; the editor drops them when
    // they are zero.
    row("date and time", number, 45866.75, "dd/mm/yyyy hh:mm", "28.07.2025 18:00", "28.07.2025 18:00:00",
        "28.07.2025 18:00");
    row("time", number, 0.75, "h:mm", "18:00", "18:00:00", "18:00");
    // 18*3600+5*60+9 = 65109 seconds. h:mm hides the 9 seconds in the grid, but the editor keeps
    // them so that retyping loses nothing.
    row("time with seconds", number, (18 * 3600 + 5 * 60 + 9) / 86400.0, "h:mm", "18:05", "18:05:09", "18:05:09");
    row("general number", number, 0.5, "General", "0,5", "0,5", "0,5");
    // The grid and the editor show the percent, but Importa is sent the plain fraction 0,125.
    row("percent", number, 0.125, "0.0%", "12,5%", "0,125", "12,5%");
    // The second section of "0.00;0%" is only for negatives, so 0.5 is shown with the first
    // section and no percent appears anywhere.
    row("percent in the second section only", number, 0.5, "0.00;0%", "0,50", "0,5", "0,5");
    // Parentheses come only from the format's negative section; the sent and editor texts carry a
    // minus sign.
    row("negative in parentheses", number, -3.0, "0;(0)", "(3)", "-3", "-3");
    row("logical", int(CellKind::Logical), 1.0, "General", "TRUE", "TRUE", "TRUE");
    // A text cell ignores its number format in all three texts.
    row("text in a number format", int(CellKind::Text), 0.0, "0.00", "abc", "abc", "abc");
}

// The grid shows a cell as its number format shows it; Importa gets the
// cell text; the editor starts with the value as it would be typed.
void TestWorkbookModel::shownTexts()
{
    QFETCH(int, kind);
    QFETCH(double, number);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QFETCH(QString, sent);
    QFETCH(QString, editor);
    Book b;
    // A text row stores "abc" and ignores its number column; every other row stores the number
    // with the given kind.
    if (CellKind(kind) == CellKind::Text)
        b.text(0, 0, QStringLiteral("abc"), b.format(format));
    else
        b.value(0, 0, CellKind(kind), number, b.format(format));
    m_model->setRegionalSettings(romanian());
    m_model->setWorkbook(std::move(b.book));
    const QModelIndex a1 = m_model->index(0, 0);
    QCOMPARE(a1.data(Qt::DisplayRole).toString(), shown);
    QCOMPARE(cellText(m_model->workbook(), m_model->activeSheet()->cell(0, 0), m_model->regionalSettings()), sent);
    QCOMPARE(a1.data(Qt::EditRole).toString(), editor);
    // Other settings bring another formatter.
    m_model->setRegionalSettings(RegionalSettings{});
    if (shown.contains(u','))
        QVERIFY2(a1.data(Qt::DisplayRole).toString() != shown, qPrintable(a1.data(Qt::DisplayRole).toString()));
}

void TestWorkbookModel::typedEntries_data()
{
    QTest::addColumn<QString>("settings");   // "ro" or "en"
    QTest::addColumn<QString>("cellFormat"); // the format of the cell typed into
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");   // a text, or a formula as stored
    QTest::addColumn<QString>("format"); // the cell's format after the entry
    QTest::addColumn<QString>("editor"); // what the editor starts with afterwards
    const auto row = [](const char *name, const char *settings, const char *cellFormat, const QString &entry,
                        CellKind kind, double number, const QString &text, const QString &format,
                        const QString &editor) {
        QTest::newRow(name) << QString::fromLatin1(settings) << QString::fromLatin1(cellFormat) << entry << int(kind)
                            << number << text << format << editor;
    };
    // The number helper leaves the text column empty.
    const auto number = [&](const char *name, const char *settings, const char *cellFormat, const QString &entry,
                            double value, const QString &format, const QString &editor) {
        row(name, settings, cellFormat, entry, CellKind::Number, value, {}, format, editor);
    };
    // Entries that stay text are always Romanian. Their format is left as it was, and the editor
    // shows the stored text.
    const auto text = [&](const char *name, const char *cellFormat, const QString &entry, const QString &value) {
        row(name, "ro", cellFormat, entry, CellKind::Text, 0, value, QString::fromLatin1(cellFormat), value);
    };
    // A formula's number is its calculated result; NaN for an error.
    const auto formula = [&](const char *name, const char *settings, const QString &entry, const QString &stored,
                             double result) {
        // The editor gives back the formula in the settings' own separators, while the stored text
        // uses commas and decimal points.
        row(name, settings, "General", entry, CellKind::Formula, result, stored, "General", entry);
    };
    // 14.5/24 is 14:30 as a fraction of a day, about 0.6042.
    const double halfPastTwo = 14.5 / 24;
    // Romanian settings.
    number("number", "ro", "General", "12,50", 12.5, "General", "12,5");
    number("number grouped", "ro", "General", "1.234,5", 1234.5, "General", "1234,5");
    // The 18 digits after the comma are stored as the nearest double, and the editor cuts them to
    // 15 significant digits.
    number("number to 15 digits", "ro", "General", "1,23456789012345678", 1.2345678901234568, "General",
           "1,23456789012346");
    number("number with leading zero", "ro", "General", "0123", 123, "General", "123");
    // A decimal percent gets "0.00%"; the whole percent in the next row gets "0%".
    number("percent", "ro", "General", "12,5%", 0.125, "0.00%", "12,5%");
    number("percent whole", "ro", "General", "12%", 0.12, "0%", "12%");
    // A typed date becomes a serial number with the "mm-dd-yy" format. The editor still shows it
    // in the settings' day.month.year order.
    number("date", "ro", "General", "28.07.2025", 45866, "mm-dd-yy", "28.07.2025");
    // The year comes from the clock set in the test, 31.12.2031. 45866 plus the days from 2026 to
    // 2031 (365+365+366+365+365+365 = 2191) gives 48057.
    number("day and month by the clock", "ro", "General", "28.07", 48057, "mm-dd-yy", "28.07.2031");
    // "29" is read as 2029: 45866 + 365 + 365 + 366 + 365 = 47327.
    number("two-digit year", "ro", "General", "28.07.29", 47327, "mm-dd-yy", "28.07.2029");
    number("time", "ro", "General", "14:30", halfPastTwo, "h:mm", "14:30");
    // 14.5*3600+36 = 52236 seconds over 86400. The seconds bring the "h:mm:ss" format.
    number("time with seconds", "ro", "General", "14:30:36", (14.5 * 3600 + 36) / 86400, "h:mm:ss", "14:30:36");
    number("date and time", "ro", "General", "28.07.2025 14:30", 45866 + halfPastTwo, "m/d/yy h:mm",
           "28.07.2025 14:30");
    // A trailing "RON" makes the value an amount with a RON currency format, but the editor shows
    // only the number.
    number("amount", "ro", "General", "12,50 RON", 12.5, "#,##0.00 \"RON\"", "12,5");
    number("number keeps a price format", "ro", "#,##0.00 \"EUR\"", "12,50", 12.5, "#,##0.00 \"EUR\"", "12,5");
    // A cell that already has a non-General format keeps it. A date typed into "0.00" stays 45866,
    // and the editor shows that serial.
    number("date keeps a number format", "ro", "0.00", "28.07.2025", 45866, "0.00", "45866");
    number("percent keeps its format", "ro", "0.0%", "12,5%", 0.125, "0.0%", "12,5%");
    // The reverse also holds: an amount typed into a date cell keeps the date format, so the
    // editor shows 28.07.2025.
    number("amount keeps a date format", "ro", "dd.mm.yyyy", "45866 RON", 45866, "dd.mm.yyyy", "28.07.2025");
    row("logical", "ro", "General", "TRUE", CellKind::Logical, 1, {}, "General", "TRUE");
    // Logical entries are read in any case and stored as 1 or 0. The editor always shows them in
    // upper case.
    row("logical in lower case", "ro", "General", "false", CellKind::Logical, 0, {}, "General", "FALSE");
    // A leading apostrophe forces text and is not stored.
    text("apostrophe", "General", "'0123", "0123");
    text("word", "General", "factura", "factura");
    // The "@" format keeps every entry as text, even one starting with "=".
    text("text format keeps a number", "@", "12,5", "12,5");
    text("text format keeps a formula", "@", "=1+2", "=1+2");
    // Under Romanian settings a point is not a decimal separator, so "12.50" stays text.
    text("decimal point is no decimal separator", "General", "12.50", "12.50");
    // The Romanian ";" argument separator is stored as ",". E26 is empty, so the result is
    // ROUND(0,1) = 0.
    formula("formula", "ro", "=ROUND(E26*2;1)", "ROUND(E26*2,1)", 0);
    // Inside the array, "1,5" becomes 1.5 and the "\" separator becomes a comma. The ";" inside
    // the string literal is left alone. The result is 1.5+2+LEN("a;b") = 1.5+2+3 = 6.5.
    formula("formula with an array and a text", "ro", "=SUM({1,5\\2};LEN(\"a;b\"))", "SUM({1.5,2},LEN(\"a;b\"))", 6.5);
    // The comma inside the quoted sheet name stays, while 0,5 becomes 0.5. No sheet has that name,
    // so the result is an error, marked here by NaN.
    formula("formula on a sheet with a comma", "ro", "='Vanzari, 2025'!A1*0,5", "'Vanzari, 2025'!A1*0.5", qQNaN());
    // English settings.
    number("en number", "en", "General", "1,234.5", 1234.5, "General", "1234.5");
    number("en percent", "en", "General", "12.5%", 0.125, "0.00%", "12.5%");
    number("en date", "en", "General", "7/28/2025", 45866, "mm-dd-yy", "7/28/2025");
    // A 12-hour entry brings the "h:mm AM/PM" format.
    number("en time", "en", "General", "2:30 PM", halfPastTwo, "h:mm AM/PM", "2:30 PM");
    number("en amount", "en", "General", "$12.50", 12.5, "\"$\"#,##0.00", "12.5");
    // A1 is empty, so ROUND(1.26,1) gives 1.3.
    formula("en formula", "en", "=ROUND(A1+1.26,1)", "ROUND(A1+1.26,1)", 1.3);
}

// What a typed entry makes of a cell: its kind, value and format, what the
// editor then starts with; undone, the cell is as it was, redone, as typed.
// The cell keeps its looks when it takes a format.
void TestWorkbookModel::typedEntries()
{
    QFETCH(QString, settings);
    QFETCH(QString, cellFormat);
    QFETCH(QString, entry);
    QFETCH(int, kind);
    QFETCH(double, number);
    QFETCH(QString, text);
    QFETCH(QString, format);
    QFETCH(QString, editor);
    Book b;
    // B2 starts with no value, a bold font and the row's format. The font index is read before the
    // book moves, so the check can confirm that the entry keeps the font even when the format
    // changes.
    FontStyle bold;
    bold.bold = true;
    const std::uint16_t boldStyle = b.font(bold);
    b.put(1, 1, b.format(cellFormat, boldStyle)); // B2: no value, a bold font and the format
    const std::uint16_t font = b.book.styles[boldStyle].font;
    WorkbookModel &model = *m_model;
    model.setRegionalSettings(settings == u"ro" ? romanian() : RegionalSettings{});
    // A fixed clock makes the day-and-month entry resolve to 2031 whatever the date of the run.
    model.setClock([] { return QDateTime(QDate(2031, 12, 31), QTime(9, 0)); });
    model.setWorkbook(std::move(b.book));
    const QModelIndex b2 = model.index(1, 1);
    // setData with no role is an EditRole entry, as a closed editor makes it.
    QVERIFY(model.setData(b2, entry));
    const Workbook &book = model.workbook();
    const Sheet &sheet = *model.activeSheet();
    // The same checks run after the entry and again after redo. Redo must restore the typed state
    // exactly.
    const auto checkTyped = [&] {
        const auto cell = sheet.cell(1, 1);
        QVERIFY(cell);
        QCOMPARE(int(cell->kind), kind);
        QCOMPARE(book.format(*cell), format);
        QCOMPARE(book.style(*cell).font, font);
        // Only numbers and logicals are compared, within 1e-9, because dates and times are
        // fractions. On failure the message prints the stored value to 17 digits.
        if (cell->kind == CellKind::Number || cell->kind == CellKind::Logical)
            QVERIFY2(std::abs(cell->number - number) < 1e-9, qPrintable(QString::number(cell->number, 'g', 17)));
        if (cell->kind == CellKind::Text)
            QCOMPARE(book.text(*cell), text);
        const auto stored = sheet.formulas.find(1, 1);
        // A formula record exists exactly when the cell's kind is Formula, so any other entry must
        // leave none.
        QCOMPARE(stored.has_value(), cell->kind == CellKind::Formula);
        if (stored) {
            // Calculated as it is typed: no sheet of that name gives #REF!.
            QCOMPARE(cell->result, std::isnan(number) ? ResultKind::Error : ResultKind::Number);
            if (!std::isnan(number))
                QCOMPARE(cell->number, number);
            QCOMPARE(book.strings.text(stored->text), text);
            // A typed formula is its own origin, at B2.
            QCOMPARE(stored->originRow, 1u);
            QCOMPARE(stored->originColumn, 1u);
        }
        QCOMPARE(b2.data(Qt::EditRole).toString(), editor);
    };
    checkTyped();
    // A QVERIFY that fails inside the lambda returns only from the lambda, so the test has to stop
    // here itself.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(model.canUndo());
    // After undo, B2 still exists but is Empty. It keeps its original format and formula-free
    // state, and its editor is blank.
    model.undo();
    const auto undone = sheet.cell(1, 1);
    QVERIFY(undone);
    QCOMPARE(undone->kind, CellKind::Empty);
    QCOMPARE(book.format(*undone), cellFormat);
    QVERIFY(!sheet.formulas.find(1, 1));
    QCOMPARE(b2.data(Qt::EditRole).toString(), QString());
    model.redo();
    checkTyped();
}

void TestWorkbookModel::editorClosedUnchanged_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("editor");
    QTest::newRow("price to the last digit") << "A1"
                                             << "1234,56789012346";
    QTest::newRow("date and time") << "A2"
                                   << "28.07.2025 14:30";
    QTest::newRow("percent") << "A3"
                             << "12,5%";
    QTest::newRow("digits kept as text") << "A4"
                                         << "0123";
    QTest::newRow("formula") << "A5"
                             << "=ROUND(A1;1)";
    QTest::newRow("logical") << "A6"
                             << "FALSE";
    // A7 shares A5's record, so its editor shows A5's text shifted two rows: A1 becomes A3.
    QTest::newRow("shared formula's cell") << "A7"
                                           << "=ROUND(A3;1)";
}

// An editor closed on the text it started with changes nothing: no step in
// the history, the cell as it was, to its last digit.
void TestWorkbookModel::editorClosedUnchanged()
{
    QFETCH(QString, reference);
    QFETCH(QString, editor);
    Book b;
    b.value(0, 0, CellKind::Number, 1234.56789012345678, b.format(QStringLiteral("#,##0.00")));
    b.value(1, 0, CellKind::Number, 45866 + 14.5 / 24, b.format(QStringLiteral("dd.mm.yyyy hh:mm")));
    b.value(2, 0, CellKind::Number, 0.125, b.format(QStringLiteral("0.0%")));
    b.text(3, 0, QStringLiteral("0123"));
    Cell formula;
    formula.kind = CellKind::Formula;
    formula.result = ResultKind::Number;
    formula.number = 1234.6;
    b.sheet().set(4, 0, formula);
    // A5's record holds "ROUND(A1,1)", written for A5. The cell's stored result 1234.6 is kept as
    // it stands.
    b.sheet().formulas.set(4, 0, Formula{b.book.addString(QStringLiteral("ROUND(A1,1)")), 4, 0});
    b.value(5, 0, CellKind::Logical, 0);
    // A7 shares A5's formula: the text written for A5, moved two rows down.
    b.sheet().set(6, 0, formula);
    // A7 gets a copy of A5's record rather than its own text. This is what makes its editor shift
    // the references.
    b.sheet().formulas.set(6, 0, *b.sheet().formulas.find(4, 0));
    WorkbookModel &model = *m_model;
    model.setRegionalSettings(romanian());
    model.setWorkbook(std::move(b.book));
    const auto [row, column] = at(reference);
    const auto before = model.activeSheet()->cell(std::uint32_t(row), std::uint32_t(column));
    const QModelIndex index = model.index(row, column);
    // This precondition confirms the editor really starts with the row's text.
    QCOMPARE(index.data(Qt::EditRole).toString(), editor);
    // The unchanged text is accepted but records no step.
    QVERIFY(model.setData(index, editor));
    QVERIFY(!model.canUndo());
    const auto after = model.activeSheet()->cell(std::uint32_t(row), std::uint32_t(column));
    QVERIFY(before && after);
    QCOMPARE(after->kind, before->kind);
    // The number is compared exactly. Re-reading "1234,56789012346" would give a different double
    // than 1234.56789012345678, so the cell must not be rewritten from the text.
    QCOMPARE(after->number, before->number);
    QCOMPARE(after->text, before->text);
    // Both records, A5's and A7's, survive.
    QCOMPARE(model.activeSheet()->formulas.size(), size_t(2));
}

// Marks installed on the model repaint every cell of the grid: the view
// redraws what the model announces.
void TestWorkbookModel::installedMarksRepaint()
{
    // This mark source gives Corner for every cell, so any cell can be checked.
    class CornerEverywhere final : public CellMarks {
    public:
        Mark at(std::uint32_t, std::uint32_t) const override { return Mark::Corner; }
    };
    WorkbookModel &model = *m_model;
    model.setWorkbook(editingBook());
    QSignalSpy changed(&model, &WorkbookModel::dataChanged);
    model.setCellMarks(std::make_unique<CornerEverywhere>());
    // Installing the marks sends one dataChanged over the whole grid, from A1 to the last row and
    // column, with MarkRole among its roles.
    QCOMPARE(changed.count(), 1);
    const QList<QVariant> arguments = changed.takeFirst();
    QCOMPARE(arguments.at(0).toModelIndex(), model.index(0, 0));
    QCOMPARE(arguments.at(1).toModelIndex(), model.index(model.rowCount() - 1, model.columnCount() - 1));
    QVERIFY(arguments.at(2).value<QList<int>>().contains(WorkbookModel::MarkRole));
    QCOMPARE(model.index(3, 3).data(WorkbookModel::MarkRole).toInt(), int(CellMarks::Mark::Corner));
    // With no sheet there is nothing to repaint.
    model.clear();
    model.setCellMarks(std::make_unique<CornerEverywhere>());
    // takeFirst emptied the spy, so zero means no new signal once clear has left no sheet.
    QCOMPARE(changed.count(), 0);
}

// A workbook's formulas in the model: those stored without a result are
// calculated on opening while stored results stand; every edit, clearing
// and undo recalculates the formulas reading the cell, and the view is told.
void TestWorkbookModel::formulasFollowTheirCells()
{
    Book b;
    b.value(0, 0, CellKind::Number, 2); // A1
    // The helper stores a formula cell in column A with an optional stored result. Its record
    // takes its own row as origin.
    const auto formula = [&](std::uint32_t row, const QString &text, std::optional<double> stored) {
        Cell cell;
        cell.kind = CellKind::Formula;
        if (stored) {
            cell.result = ResultKind::Number;
            cell.number = *stored;
        }
        b.sheet().set(row, 0, cell);
        b.sheet().formulas.set(row, 0, Formula{b.book.addString(text), row, 0, false, row, 0});
    };
    formula(1, QStringLiteral("A1*3"), std::nullopt); // A2: no result stored
    formula(2, QStringLiteral("SUM(A1:A2)"), 99);     // A3: a stale result stored
    WorkbookModel &model = *m_model;
    model.setWorkbook(std::move(b.book));
    const auto shown = [&](int row) { return model.index(row, 0).data().toString(); };
    // A2 has no stored result, so it is calculated on load: A1*3 = 2*3 = 6. A3's stale 99 is shown
    // as stored.
    QCOMPARE(shown(1), QString("6"));
    QCOMPARE(shown(2), QString("99"));

    QSignalSpy changed(&model, &WorkbookModel::dataChanged);
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("5")));
    // Once A1 becomes 5, A2 gives 15 and A3 is recalculated from it: 5+15 = 20. The stored 99 is
    // gone.
    QCOMPARE(shown(1), QString("15"));
    QCOMPARE(shown(2), QString("20"));
    // At least one dataChanged must span rows 1 to 2, so the view repaints both results.
    const bool toldOfResults = std::any_of(changed.begin(), changed.end(), [&](const QList<QVariant> &a) {
        return a.at(0).toModelIndex().row() <= 1 && a.at(1).toModelIndex().row() >= 2;
    });
    QVERIFY(toldOfResults);

    model.undo();
    QCOMPARE(shown(0), QString("2"));
    QCOMPARE(shown(1), QString("6"));
    // Undo recalculates from A1 = 2: A2 = 6, and A3 = 2+6 = 8, not the old 99.
    QCOMPARE(shown(2), QString("8"));
    model.redo();
    QCOMPARE(shown(2), QString("20"));
    QVERIFY(model.clearCells(QItemSelection(model.index(0, 0), model.index(0, 0))));
    // A cleared A1 reads as 0, so both formulas give 0.
    QCOMPARE(shown(1), QString("0"));
    QCOMPARE(shown(2), QString("0"));
}

void TestWorkbookModel::toolTips_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("tip");
    QTest::newRow("number") << "A1"
                            << "Tip: numar\nValoare: 1234.5\nFormat: #,##0.00\nImporta trimite: \"1234,5\"";
    QTest::newRow("text with a blank") << "A2"
                                       << "Tip: text\nValoare: \"VNT \"\nFormat: General\nImporta trimite: \"VNT \"";
    QTest::newRow("date")
        << "A3"
        << "Tip: numar\nValoare: 45866.25\nFormat: dd/mm/yyyy\nImporta trimite: \"28.07.2025 06:00:00\"";
    QTest::newRow("logical") << "A4"
                             << "Tip: logic\nValoare: FALSE\nFormat: General\nImporta trimite: \"FALSE\"";
    QTest::newRow("formula with a number") << "A5"
                                           << "Tip: formula, rezultat numar\nValoare: 2\nFormat: General\nImporta "
                                              "trimite: \"2\"";
    QTest::newRow("formula without a result") << "A6"
                                              << "Tip: formula fara rezultat\nFormat: General\nImporta trimite: \"0\"";
    QTest::newRow("formatted cell without a value") << "A7"
                                                    << "Tip: gol\nFormat: 0.00\nImporta trimite: \"\"";
    QTest::newRow("no cell") << "A8"
                             << "";
}

void TestWorkbookModel::toolTips()
{
    QFETCH(QString, reference);
    QFETCH(QString, tip);
    Book b;
    b.value(0, 0, CellKind::Number, 1234.5, b.format(QStringLiteral("#,##0.00")));
    b.text(1, 0, QStringLiteral("VNT "));
    b.value(2, 0, CellKind::Number, 45866.25, b.format(QStringLiteral("dd/mm/yyyy")));
    b.value(3, 0, CellKind::Logical, 0);
    Cell formula;
    formula.kind = CellKind::Formula;
    formula.result = ResultKind::Number;
    formula.number = 2;
    b.sheet().set(4, 0, formula);
    // The same Cell is reused for A6, with its result reset to None.
    formula.result = ResultKind::None;
    formula.number = 0;
    b.sheet().set(5, 0, formula);
    // put gives A7 a style but no value.
    b.put(6, 0, b.format(QStringLiteral("0.00")));
    m_model->setRegionalSettings(romanian());
    m_model->setWorkbook(std::move(b.book));
    const auto [row, column] = at(reference);
    QCOMPARE(m_model->index(row, column).data(Qt::ToolTipRole).toString(), tip);
}

void TestWorkbookModel::linkTips_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("tip");
    // The link's own tool tip comes first. The location is joined to the target after "#".
    const QString web = QStringLiteral("Factura online\nLegatura: https://furnizor.example/f?id=7#sus\n"
                                       "Ctrl + clic o deschide");
    QTest::newRow("a web link after the cell's value")
        << "A1"
        << "Tip: text\nValoare: \"Site\"\nFormat: General\nImporta trimite: \"Site\"\n\n" + web;
    QTest::newRow("a mail link on an empty cell") << "A2"
                                                  << "Legatura: mailto:contabil@furnizor.example\n"
                                                     "Ctrl + clic o deschide";
    // A link to a place in the workbook says "duce acolo" instead of "o deschide".
    QTest::newRow("a place, inside the range it covers") << "C4"
                                                         << "Legatura: 'My sheet'!B5\nCtrl + clic duce acolo";
    QTest::newRow("a file, which is never opened") << "A5"
                                                   << "Legatura: file:///c:/temp/plata.exe\n"
                                                      "Nu se deschide din program";
    QTest::newRow("a link, then the note") << "A6"
                                           << "Legatura: Sheet2!A1\nCtrl + clic duce acolo\n\nIon:\nde verificat";
    QTest::newRow("next to the links") << "D4"
                                       << "";
}

void TestWorkbookModel::linkTips()
{
    QFETCH(QString, reference);
    QFETCH(QString, tip);
    Book b;
    b.text(0, 0, QStringLiteral("Site"));
    // The helper builds a Hyperlink from a range, target, location and tool tip, with its fourth
    // field left default.
    auto link = [](CellRange range, const char *target, const char *location, const char *tooltip = "") {
        return Hyperlink{range, QString::fromUtf8(target), QString::fromUtf8(location), {}, QString::fromUtf8(tooltip)};
    };
    b.sheet().hyperlinks.assign(
        {link({0, 0, 0, 0}, "https://furnizor.example/f?id=7", "sus", "Factura online"),
         link({1, 0, 1, 0}, "mailto:contabil@furnizor.example", ""), link({2, 1, 3, 2}, "", "'My sheet'!B5"),
         link({4, 0, 4, 0}, "file:///c:/temp/plata.exe", ""), link({5, 0, 5, 0}, "", "Sheet2!A1")});
    Note note;
    note.row = 5;
    note.author = QStringLiteral("Ion");
    note.text = QStringLiteral("de verificat");
    b.sheet().notes.assign({note});
    m_model->setRegionalSettings(romanian());
    m_model->setWorkbook(std::move(b.book));
    const auto [row, column] = at(reference);
    QCOMPARE(m_model->index(row, column).data(Qt::ToolTipRole).toString(), tip);
}

void TestWorkbookModel::loadAndClearEmptyTheHistory()
{
    WorkbookModel &model = *m_model;
    model.setWorkbook(editingBook());
    QVERIFY(!model.canUndo());
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("x")));
    QVERIFY(model.canUndo());
    // Loading a workbook again empties the history.
    model.setWorkbook(editingBook());
    QVERIFY(!model.canUndo());
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("x")));
    model.undo();
    QVERIFY(model.canRedo());
    // clear drops both the undo and the redo steps.
    model.clear();
    QVERIFY(!model.canUndo() && !model.canRedo());
    // With no sheet left, clearCells reports false.
    QVERIFY(!model.clearCells(QItemSelection(model.index(0, 0), model.index(0, 0))));
}

void TestWorkbookModel::history_data()
{
    // Steps by name: "=A1:text" types the text into a cell, "clear:A1:B2"
    // empties a range, "undo" and "redo".
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("b2"); // B2 and C2 as the editor starts with them
    QTest::addColumn<QString>("c2");
    QTest::addColumn<bool>("canUndo");
    QTest::addColumn<bool>("canRedo");
    // The count of undoStateChanged signals. The rows show that it is emitted for each edit, undo
    // or redo that changes the history, even when canUndo and canRedo keep their values, and not
    // for steps that do nothing.
    QTest::addColumn<int>("emitted"); // undoStateChanged emitted
    const QString price = QStringLiteral("1234,5");
    QTest::newRow("nothing done") << QStringList{} << "vechi" << price << false << false << 0;
    QTest::newRow("an edit") << QStringList{"=B2:nou"} << "nou" << price << true << false << 1;
    QTest::newRow("the same text again is no edit")
        << QStringList{"=B2:vechi"} << "vechi" << price << false << false << 0;
    QTest::newRow("an edit undone") << QStringList{"=B2:nou", "undo"} << "vechi" << price << false << true << 2;
    QTest::newRow("and redone") << QStringList{"=B2:nou", "undo", "redo"} << "nou" << price << true << false << 3;
    // Edit, edit and undo give three signals, although the second edit leaves both flags as they
    // were.
    QTest::newRow("two edits, one undone")
        << QStringList{"=B2:a", "=B2:b", "undo"} << "a" << price << true << true << 3;
    // The new edit into C2 discards the undone B2 edit, so the final redo does nothing and emits
    // nothing. B2 is back to "vechi".
    QTest::newRow("a new edit drops the redo") << QStringList{"=B2:a", "undo", "=C2:b", "redo"} << "vechi"
                                               << "b" << true << false << 3;
    QTest::newRow("undo with nothing to undo") << QStringList{"undo"} << "vechi" << price << false << false << 0;
    QTest::newRow("redo with nothing to redo") << QStringList{"=B2:a", "redo"} << "a" << price << true << false << 1;
    // Clearing B2:C2 records one step, so a single undo restores both cells.
    QTest::newRow("a cleared range is one step")
        << QStringList{"clear:B2:C2", "undo"} << "vechi" << price << false << true << 2;
    QTest::newRow("a cleared range redone") << QStringList{"clear:B2:C2", "undo", "redo"} << ""
                                            << "" << true << false << 3;
    // Nothing is recorded and nothing is emitted when the cleared cells already have no value.
    QTest::newRow("clearing empty cells is no step")
        << QStringList{"clear:D5:E6"} << "vechi" << price << false << false << 0;
}

void TestWorkbookModel::history()
{
    QFETCH(QStringList, script);
    QFETCH(QString, b2);
    QFETCH(QString, c2);
    QFETCH(bool, canUndo);
    QFETCH(bool, canRedo);
    QFETCH(int, emitted);
    WorkbookModel &model = *m_model;
    model.setRegionalSettings(romanian());
    model.setWorkbook(editingBook());
    // The spy starts after the workbook loads, so only the script's steps are counted.
    const QSignalSpy changed(&model, &WorkbookModel::undoStateChanged);
    for (const QString &step : script) {
        // A step is split on ":". "=B2:nou" gives "=B2" and "nou", so no entry text in these
        // scripts may contain a colon.
        const QStringList parts = step.split(u':');
        if (step == u"undo") {
            model.undo();
        } else if (step == u"redo") {
            model.redo();
        } else if (parts.front() == u"clear") {
            const auto [row, column] = at(parts[1]);
            const auto [lastRow, lastColumn] = at(parts[2]);
            model.clearCells(QItemSelection(model.index(row, column), model.index(lastRow, lastColumn)));
        } else {
            // The leading "=" is dropped before the reference is read.
            const auto [row, column] = at(parts[0].mid(1));
            QVERIFY(model.setData(model.index(row, column), parts[1]));
        }
    }
    QCOMPARE(model.index(1, 1).data(Qt::EditRole).toString(), b2);
    QCOMPARE(model.index(1, 2).data(Qt::EditRole).toString(), c2);
    QCOMPARE(model.canUndo(), canUndo);
    QCOMPARE(model.canRedo(), canRedo);
    QCOMPARE(changed.count(), emitted);
}

// An edit is undone on its own sheet: that sheet comes back on display.
void TestWorkbookModel::undoReturnsToTheSheet()
{
    Book b;
    b.text(0, 0, QStringLiteral("unu"));
    b.book.sheets.emplace_back();
    b.book.sheets[1].name = QStringLiteral("Doi");
    WorkbookModel &model = *m_model;
    model.setWorkbook(std::move(b.book));
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("schimbat")));
    // The second sheet "Doi" has no cells, so its A1 is blank.
    model.setActiveSheet(1);
    QCOMPARE(model.workbook().activeSheet, 1);
    QCOMPARE(model.index(0, 0).data().toString(), QString());
    const QSignalSpy shown(&model, &WorkbookModel::activeSheetChanged);
    // Undo switches back to the edited sheet and emits activeSheetChanged once, with index 0.
    model.undo();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.front().front().toInt(), 0);
    QCOMPARE(model.workbook().activeSheet, 0);
    QCOMPARE(model.index(0, 0).data().toString(), QString("unu"));
    // Redone on the first sheet too, from wherever the view is.
    model.setActiveSheet(1);
    // Redo also shows the first sheet again, though sheet 1 was active.
    model.redo();
    QCOMPARE(model.workbook().activeSheet, 0);
    QCOMPARE(model.index(0, 0).data().toString(), QString("schimbat"));
}

void TestWorkbookModel::modelContract()
{
    WorkbookModel model;
    // The tester watches every model signal from here on and reports any broken model rule as a Qt
    // Test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // index(99, 25) has to be valid, so an empty model already offers 100 rows and 26 columns. The
    // next checks show the grid then reaches one row and one column past the cell.
    model.setData(model.index(99, 25), QStringLiteral("colt")); // grows the grid by a row and a column
    QCOMPARE(model.rowCount(), 101);
    QCOMPARE(model.columnCount(), 27);
    // Column 26 is the first two-letter header, "AA". Row headers count from 1.
    QCOMPARE(model.headerData(26, Qt::Horizontal).toString(), QString("AA"));
    QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);
    QCOMPARE(model.data(model.index(99, 25), Qt::ToolTipRole).toString(),
             QString("Tip: text\nValoare: \"colt\"\nFormat: General\nImporta trimite: \"colt\""));
    model.setWorkbook(threeSheets());
    model.setActiveSheet(1);
    // clear after a sheet switch leaves no rows, with the tester checking each transition.
    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

// Typing into a cell whose text is formatted in parts gives it a new text
// without runs; undo brings the runs back. The editor closed on the text
// it started with edits nothing: the runs stay.
void TestWorkbookModel::typedTextLeavesTheRuns_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("kind"); // CellKind after the entry
    QTest::addColumn<int>("runs"); // after the entry
    // Closing the editor on its own text is no edit, so both runs stay.
    QTest::newRow("the editor's own text") << "Bold plain" << int(CellKind::Text) << 2;
    QTest::newRow("other characters") << "altul" << int(CellKind::Text) << 0;
    // The apostrophe gives the same characters but counts as a typed entry, so the runs are
    // dropped.
    QTest::newRow("the same characters kept as text") << "'Bold plain" << int(CellKind::Text) << 0;
    QTest::newRow("a number") << "12" << int(CellKind::Number) << 0;
}

void TestWorkbookModel::typedTextLeavesTheRuns()
{
    QFETCH(QString, entry);
    QFETCH(int, kind);
    QFETCH(int, runs);
    Book b;
    b.text(1, 1, QStringLiteral("Bold plain"));
    RunFont bold;
    bold.given = RunFont::Bold;
    bold.font.bold = true;
    // The runs cover "Bold plain": 4 bold characters from 0, then 6 plain ones from 4.
    const TextRun read[] = {{0, 4, b.book.richTexts.addFont(bold)}, {4, 6, b.book.richTexts.addFont(RunFont{})}};
    b.book.richTexts.set(b.sheet().cell(1, 1)->text, read);
    WorkbookModel &model = *m_model;
    model.setWorkbook(std::move(b.book));
    const auto runsOfB2 = [&] {
        const auto cell = model.activeSheet()->cell(1, 1);
        // Only a text cell has runs; any other kind counts as 0.
        return cell && cell->kind == CellKind::Text ? model.workbook().richTexts.runs(cell->text).size() : size_t(0);
    };
    QCOMPARE(runsOfB2(), size_t(2));
    QVERIFY(model.setData(model.index(1, 1), entry));
    QCOMPARE(int(model.activeSheet()->cell(1, 1)->kind), kind);
    QCOMPARE(runsOfB2(), size_t(runs));
    // Undo brings back both the text and its two runs. For the unchanged row, there is nothing to
    // undo, so they simply stay.
    model.undo();
    QCOMPARE(model.shownText(1, 1).text, QStringLiteral("Bold plain"));
    QCOMPARE(runsOfB2(), size_t(2));
    model.redo();
    QCOMPARE(runsOfB2(), size_t(runs));
}

// The test runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestWorkbookModel)
#include "tst_workbookmodel.moc"
