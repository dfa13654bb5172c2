// The view's table model without a view: the texts a cell shows and sends,
// its tool tip, and the edit history.
#include "romanian.h"
#include "sheetbook.h"
#include "workbookmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace wifv;
using wifv::test::Book;
using wifv::test::romanian;

namespace {

// A cell by its reference, 0-based: "C2" is row 1, column 2.
QPair<int, int> at(const QString &reference)
{
    return {reference.mid(1).toInt() - 1, reference.at(0).unicode() - u'A'};
}

// A one-sheet book for the history cases: B2 the text "vechi", C2 1234.5
// as #,##0.00.
Workbook editingBook()
{
    Book b;
    b.text(1, 1, QStringLiteral("vechi"));
    b.value(1, 2, CellKind::Number, 1234.5, b.format(QStringLiteral("#,##0.00")));
    return std::move(b.book);
}

// Three sheets, the first one active.
Workbook threeSheets()
{
    Book b;
    b.text(0, 0, QStringLiteral("primul"));
    for (const char *name : {"Doi", "Trei"}) {
        b.book.sheets.emplace_back();
        b.book.sheets.back().name = QString::fromLatin1(name);
    }
    return std::move(b.book);
}

} // namespace

class TestWorkbookModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void shownTexts_data();
    void shownTexts();
    void toolTips_data();
    void toolTips();
    void loadAndClearEmptyTheHistory();
    void history_data();
    void history();
    void undoReturnsToTheSheet();
    void modelContract();

private:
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
    const int number = int(CellKind::Number);
    QTest::newRow("price with grouping") << number << 1234.5 << "#,##0.00"
                                         << "1.234,50"
                                         << "1234,5";
    QTest::newRow("date as month and year") << number << 45866.0 << "mmm-yy"
                                            << "iul.-25"
                                            << "28.07.2025";
    QTest::newRow("time") << number << 0.75 << "h:mm"
                          << "18:00"
                          << "18:00:00";
    QTest::newRow("general number") << number << 0.5 << "General"
                                    << "0,5"
                                    << "0,5";
    QTest::newRow("percent") << number << 0.125 << "0.0%"
                             << "12,5%"
                             << "0,125";
    QTest::newRow("negative in parentheses") << number << -3.0 << "0;(0)"
                                             << "(3)"
                                             << "-3";
    QTest::newRow("logical") << int(CellKind::Logical) << 1.0 << "General"
                             << "TRUE"
                             << "TRUE";
    QTest::newRow("text in a number format") << int(CellKind::Text) << 0.0 << "0.00"
                                             << "abc"
                                             << "abc";
}

// The grid shows a cell as its number format shows it; the editor and
// Importa get the cell text.
void TestWorkbookModel::shownTexts()
{
    QFETCH(int, kind);
    QFETCH(double, number);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QFETCH(QString, sent);
    Book b;
    if (CellKind(kind) == CellKind::Text)
        b.text(0, 0, QStringLiteral("abc"), b.format(format));
    else
        b.value(0, 0, CellKind(kind), number, b.format(format));
    m_model->setRegionalSettings(romanian());
    m_model->setWorkbook(std::move(b.book));
    const QModelIndex a1 = m_model->index(0, 0);
    QCOMPARE(a1.data(Qt::DisplayRole).toString(), shown);
    QCOMPARE(a1.data(Qt::EditRole).toString(), sent);
    // Other settings bring another formatter.
    m_model->setRegionalSettings(RegionalSettings{});
    if (shown.contains(u','))
        QVERIFY2(a1.data(Qt::DisplayRole).toString() != shown, qPrintable(a1.data(Qt::DisplayRole).toString()));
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
    formula.result = ResultKind::None;
    formula.number = 0;
    b.sheet().set(5, 0, formula);
    b.put(6, 0, b.format(QStringLiteral("0.00")));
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
    model.setWorkbook(editingBook());
    QVERIFY(!model.canUndo());
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("x")));
    model.undo();
    QVERIFY(model.canRedo());
    model.clear();
    QVERIFY(!model.canUndo() && !model.canRedo());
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
    QTest::addColumn<int>("emitted"); // undoStateChanged emitted
    const QString price = QStringLiteral("1234,5");
    QTest::newRow("nothing done") << QStringList{} << "vechi" << price << false << false << 0;
    QTest::newRow("an edit") << QStringList{"=B2:nou"} << "nou" << price << true << false << 1;
    QTest::newRow("the same text again is no edit")
        << QStringList{"=B2:vechi"} << "vechi" << price << false << false << 0;
    QTest::newRow("an edit undone") << QStringList{"=B2:nou", "undo"} << "vechi" << price << false << true << 2;
    QTest::newRow("and redone") << QStringList{"=B2:nou", "undo", "redo"} << "nou" << price << true << false << 3;
    QTest::newRow("two edits, one undone")
        << QStringList{"=B2:a", "=B2:b", "undo"} << "a" << price << true << true << 3;
    QTest::newRow("a new edit drops the redo") << QStringList{"=B2:a", "undo", "=C2:b", "redo"} << "vechi"
                                               << "b" << true << false << 3;
    QTest::newRow("undo with nothing to undo") << QStringList{"undo"} << "vechi" << price << false << false << 0;
    QTest::newRow("redo with nothing to redo") << QStringList{"=B2:a", "redo"} << "a" << price << true << false << 1;
    QTest::newRow("a cleared range is one step")
        << QStringList{"clear:B2:C2", "undo"} << "vechi" << price << false << true << 2;
    QTest::newRow("a cleared range redone") << QStringList{"clear:B2:C2", "undo", "redo"} << ""
                                            << "" << true << false << 3;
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
    const QSignalSpy changed(&model, &WorkbookModel::undoStateChanged);
    for (const QString &step : script) {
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
    model.setActiveSheet(1);
    QCOMPARE(model.workbook().activeSheet, 1);
    QCOMPARE(model.index(0, 0).data().toString(), QString());
    const QSignalSpy shown(&model, &WorkbookModel::activeSheetChanged);
    model.undo();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.front().front().toInt(), 0);
    QCOMPARE(model.workbook().activeSheet, 0);
    QCOMPARE(model.index(0, 0).data().toString(), QString("unu"));
    // Redone on the first sheet too, from wherever the view is.
    model.setActiveSheet(1);
    model.redo();
    QCOMPARE(model.workbook().activeSheet, 0);
    QCOMPARE(model.index(0, 0).data().toString(), QString("schimbat"));
}

void TestWorkbookModel::modelContract()
{
    WorkbookModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setData(model.index(99, 25), QStringLiteral("colt")); // grows the grid by a row and a column
    QCOMPARE(model.rowCount(), 101);
    QCOMPARE(model.columnCount(), 27);
    QCOMPARE(model.headerData(26, Qt::Horizontal).toString(), QString("AA"));
    QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);
    QCOMPARE(model.data(model.index(99, 25), Qt::ToolTipRole).toString(),
             QString("Tip: text\nValoare: \"colt\"\nFormat: General\nImporta trimite: \"colt\""));
    model.setWorkbook(threeSheets());
    model.setActiveSheet(1);
    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestWorkbookModel)
#include "tst_workbookmodel.moc"
