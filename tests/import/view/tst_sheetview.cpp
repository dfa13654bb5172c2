#include "romanian.h"
#include "sheetgeometry.h"
#include "sheetgrid.h"
#include "spreadsheetview.h"
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include <memory>
#include <xlsxwriter.h>

using namespace wifv;
using wifv::test::romanian;

namespace {

constexpr Argb kRed = 0xFFE00000, kGreen = 0xFF00B050, kBlue = 0xFF0070C0, kYellow = 0xFFFFD000, kMagenta = 0xFFC000C0,
               kCyan = 0xFF00C0C0, kGridGrey = 0xFFD4D4D4;

// A workbook of one sheet, built in code, with helpers to add looks.
struct Book {
    Workbook book;
    Book()
    {
        book.sheets.emplace_back();
        book.sheets[0].name = QStringLiteral("Foaie");
        book.activeSheet = 0;
    }
    Sheet &sheet() { return book.sheets[0]; }
    std::uint16_t style(CellStyle style)
    {
        book.styles.push_back(style);
        return std::uint16_t(book.styles.size() - 1);
    }
    std::uint16_t fill(Argb color)
    {
        book.fills.push_back({color});
        CellStyle s;
        s.fill = std::uint16_t(book.fills.size() - 1);
        return style(s);
    }
    std::uint16_t format(const QString &code, std::uint16_t base = 0)
    {
        CellStyle s = book.styles[base];
        s.numberFormat = book.addFormat(code);
        return style(s);
    }
    std::uint16_t font(FontStyle font, CellStyle s = {})
    {
        book.fonts.push_back(std::move(font));
        s.font = std::uint16_t(book.fonts.size() - 1);
        return style(s);
    }
    void put(std::uint32_t row, std::uint32_t column, std::uint16_t style)
    {
        Cell cell;
        cell.style = style;
        sheet().set(row, column, cell);
    }
    void text(std::uint32_t row, std::uint32_t column, const QString &text, std::uint16_t style = 0)
    {
        Cell cell;
        cell.kind = CellKind::Text;
        cell.text = book.addString(text);
        cell.style = style;
        sheet().set(row, column, cell);
    }
    void value(std::uint32_t row, std::uint32_t column, CellKind kind, double number, std::uint16_t style = 0)
    {
        Cell cell;
        cell.kind = kind;
        cell.number = number;
        if (kind == CellKind::Error)
            cell.text = book.addString(QStringLiteral("#DIV/0!"));
        cell.style = style;
        sheet().set(row, column, cell);
    }
};

bool holdsColor(const QImage &image, const QRect &area, Argb color)
{
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) == color)
                return true;
    return false;
}

} // namespace

class TestSheetView : public QObject {
    Q_OBJECT
private slots:
    void columnWidthPixels_data();
    void columnWidthPixels();
    void defaultColumnWidth_data();
    void defaultColumnWidth();
    void rowHeightPixels_data();
    void rowHeightPixels();
    void sizesOfColumnsAndRows();
    void effectiveStyle_data();
    void effectiveStyle();
    void mergeLookup_data();
    void mergeLookup();

    void init();
    void cleanup();
    void mergedAreaSelectsAsOne();
    void hiddenSheetsHaveNoTab();
    void tabColor();
    void frozenPanesStay();
    void editKeepsTheLooks();
    void writtenSheetSettings();
    void shownTexts_data();
    void shownTexts();
    void toolTips_data();
    void toolTips();
    void editingKeys_data();
    void editingKeys();
    void undoReturnsToTheSheet();
    void loadAndClearEmptyTheHistory();
    void deleteOnAWholeLargeSheet();
    void copyShownTexts();
    void copyStopsAtTheLastValue();
    void invoiceMarks();

private:
    // A one-sheet book for the editing cases: B2 the text "vechi" on green,
    // C2 1234.5 as #,##0.00, shown with a decimal comma.
    Workbook editingBook(std::uint16_t *green = nullptr);
    void selectRange(int row, int column, int lastRow, int lastColumn);
    void show(Workbook book);
    QImage grid() const { return m_view->table()->viewport()->grab().toImage(); }
    // The mdw the view works with: the Normal font's widest digit on the grid.
    int mdw() const
    {
        const Workbook &book = m_view->workbook();
        return maximumDigitWidth(sheetFont(book.fonts[book.normalFont]), m_view->table()->viewport());
    }
    QRect cellRect(int row, int column) const
    {
        return m_view->table()->visualRect(m_view->model().index(row, column));
    }
    std::unique_ptr<SpreadsheetView> m_view;
};

void TestSheetView::columnWidthPixels_data()
{
    QTest::addColumn<double>("characters");
    QTest::addColumn<int>("mdw");
    QTest::addColumn<int>("pixels");
    QTest::newRow("8.43 at 7") << 8.43 << 7 << 59;
    QTest::newRow("9.140625 at 7") << 9.140625 << 7 << 64;
    QTest::newRow("30 at 7") << 30.0 << 7 << 210;
    QTest::newRow("1 at 7") << 1.0 << 7 << 7;
    QTest::newRow("10 at 8") << 10.0 << 8 << 80;
    QTest::newRow("2.5 at 9") << 2.5 << 9 << 22;
    QTest::newRow("0") << 0.0 << 7 << 0;
    QTest::newRow("negative") << -3.0 << 7 << 0;
}

void TestSheetView::columnWidthPixels()
{
    QFETCH(double, characters);
    QFETCH(int, mdw);
    QFETCH(int, pixels);
    QCOMPARE(wifv::columnWidthPixels(characters, mdw), pixels);
}

void TestSheetView::defaultColumnWidth_data()
{
    QTest::addColumn<double>("defaultWidth"); // < 0: none
    QTest::addColumn<double>("baseWidth");
    QTest::addColumn<int>("mdw");
    QTest::addColumn<int>("pixels");
    QTest::newRow("base 8 at 7") << -1.0 << 8.0 << 7 << 64;
    QTest::newRow("base 8 at 8") << -1.0 << 8.0 << 8 << 72;
    QTest::newRow("base 10 at 7") << -1.0 << 10.0 << 7 << 80;
    QTest::newRow("base 0 at 7") << -1.0 << 0.0 << 7 << 8;
    QTest::newRow("defaultColWidth 12") << 12.0 << 8.0 << 7 << 84;
    QTest::newRow("defaultColWidth wins over base") << 9.140625 << 20.0 << 7 << 64;
}

void TestSheetView::defaultColumnWidth()
{
    QFETCH(double, defaultWidth);
    QFETCH(double, baseWidth);
    QFETCH(int, mdw);
    QFETCH(int, pixels);
    SheetLayout layout;
    if (defaultWidth >= 0)
        layout.defaultColumnWidth = defaultWidth;
    layout.baseColumnWidth = baseWidth;
    QCOMPARE(defaultColumnWidthPixels(layout, mdw), pixels);
    QCOMPARE(SheetGeometry(layout, mdw, 96).columnWidth(5000), pixels);
}

void TestSheetView::rowHeightPixels_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    QTest::newRow("15 pt at 96") << 15.0 << 96.0 << 20;
    QTest::newRow("40 pt at 96") << 40.0 << 96.0 << 53;
    QTest::newRow("12.75 pt at 96") << 12.75 << 96.0 << 17;
    QTest::newRow("15 pt at 144") << 15.0 << 144.0 << 30;
    QTest::newRow("0 pt") << 0.0 << 96.0 << 0;
}

void TestSheetView::rowHeightPixels()
{
    QFETCH(double, points);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(wifv::rowHeightPixels(points, dpi), pixels);
}

void TestSheetView::sizesOfColumnsAndRows()
{
    SheetLayout layout;
    layout.defaultRowHeight = 12;
    layout.columns = {{1, 3, 20.0, false, 0}, {4, 4, std::nullopt, true, 0}, {6, 6, std::nullopt, false, 2}};
    layout.rows = {{2, 30.0, false, {}}, {5, std::nullopt, true, {}}, {7, 12.0, false, {}}};
    const SheetGeometry g(layout, 7, 96);
    QCOMPARE(g.defaultRowHeight(), 16);
    QCOMPARE(g.columnWidth(0), 64);
    QCOMPARE(g.columnWidth(1), 140);
    QCOMPARE(g.columnWidth(3), 140);
    QCOMPARE(g.columnWidth(4), 0);
    QCOMPARE(g.columnWidth(5), 64);
    QCOMPARE(g.columnWidth(6), 64); // a span that only sets a format keeps the default width
    QCOMPARE(g.rowHeight(1), 16);
    QCOMPARE(g.rowHeight(2), 40);
    QCOMPARE(g.rowHeight(5), 0);
    QCOMPARE(g.rowHeight(7), 16);
    // Only what differs from the default is listed for the view to set.
    QCOMPARE(g.columnSizes().size(), size_t(2));
    QCOMPARE(g.rowSizes().size(), size_t(2));
}

void TestSheetView::effectiveStyle_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("style");
    // Row 3 has format 7; columns C..E format 5; the stored cell format 9;
    // the sheet's default format is 2.
    QTest::newRow("stored cell") << true << 3 << 3 << 9;
    QTest::newRow("row format over column format") << false << 3 << 3 << 7;
    QTest::newRow("column format") << false << 4 << 2 << 5;
    QTest::newRow("last column of the span") << false << 4 << 4 << 5;
    QTest::newRow("past the span") << false << 4 << 5 << 2;
    QTest::newRow("row without format") << false << 6 << 0 << 2;
}

void TestSheetView::effectiveStyle()
{
    QFETCH(bool, stored);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, style);
    SheetLayout layout;
    layout.columns = {{2, 4, std::nullopt, false, 5}};
    layout.rows = {{3, std::nullopt, false, std::uint16_t(7)}, {6, 20.0, false, {}}};
    layout.defaultStyle = 2;
    std::optional<Cell> cell;
    if (stored) {
        cell = Cell{};
        cell->style = 9;
    }
    QCOMPARE(int(wifv::effectiveStyle(layout, cell, std::uint32_t(row), std::uint32_t(column))), style);
}

void TestSheetView::mergeLookup_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("firstRow"); // -1: not merged
    QTest::addColumn<int>("firstColumn");
    QTest::newRow("top-left") << 0 << 3 << 0 << 3;
    QTest::newRow("inside") << 0 << 5 << 0 << 3;
    QTest::newRow("past the right edge") << 0 << 6 << -1 << -1;
    QTest::newRow("tall area, far below its start") << 500 << 0 << 2 << 0;
    QTest::newRow("beside the tall area") << 500 << 1 << -1 << -1;
    QTest::newRow("later area below the tall one") << 40 << 2 << 40 << 2;
    QTest::newRow("below every area") << 2000 << 0 << -1 << -1;
    QTest::newRow("64 rows, last row") << 163 << 5 << 100 << 5;
    QTest::newRow("64 rows, below") << 164 << 5 << -1 << -1;
    QTest::newRow("65 rows, last row") << 264 << 6 << 200 << 6;
    QTest::newRow("65 rows, below") << 265 << 6 << -1 << -1;
    QTest::newRow("short area far below a tall one") << 900 << 7 << 899 << 7;
}

void TestSheetView::mergeLookup()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, firstRow);
    QFETCH(int, firstColumn);
    SheetLayout layout;
    // Not in order: the lookup orders them itself.
    layout.merges = {{40, 2, 41, 4},   {0, 3, 0, 5},     {2, 0, 1000, 0}, {10, 1, 11, 1},
                     {100, 5, 163, 5}, {200, 6, 264, 6}, {899, 7, 900, 8}};
    const SheetGeometry g(layout, 7, 96);
    const auto merge = g.mergeAt(std::uint32_t(row), std::uint32_t(column));
    QCOMPARE(merge.has_value(), firstRow >= 0);
    if (merge) {
        QCOMPARE(int(merge->firstRow), firstRow);
        QCOMPARE(int(merge->firstColumn), firstColumn);
    }
}

void TestSheetView::init()
{
    m_view = std::make_unique<SpreadsheetView>(nullptr);
    m_view->resize(1000, 560);
    m_view->show();
    // Keys go to the focus widget, which an inactive window does not have.
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
}

void TestSheetView::cleanup()
{
    m_view.reset();
}

void TestSheetView::show(Workbook book)
{
    m_view->model().setWorkbook(std::move(book));
}

// A1 red in a default column, B1 green 30 characters wide, C1 blue in a
// hidden column, D1:F1 yellow merged, G1 magenta; A2 cyan in a 40 pt row.
// B2 holds "ab" in a 60-point row; C2 and D2 are empty, centred across.
void TestSheetView::mergedAreaSelectsAsOne()
{
    Book b;
    b.sheet().layout.merges = {{1, 1, 2, 3}};
    b.text(1, 1, QStringLiteral("Factura"));
    show(std::move(b.book));
    QTableView *table = m_view->table();
    const QRect area = cellRect(1, 1);
    // The area is one cell over its three columns and two rows.
    QCOMPARE(area.width(), table->columnWidth(1) * 3);
    QCOMPARE(area.height(), table->rowHeight(1) * 2);
    // A click on its far corner picks the whole area.
    const QPoint corner = cellRect(2, 3).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, corner);
    QCOMPARE(table->currentIndex(), m_view->model().index(1, 1));
    QVERIFY(table->selectionModel()->isSelected(m_view->model().index(1, 1)));
}

void TestSheetView::hiddenSheetsHaveNoTab()
{
    Workbook book;
    for (const char *name : {"Unu", "Doi", "Trei", "Patru"}) {
        book.sheets.emplace_back();
        book.sheets.back().name = QString::fromLatin1(name);
    }
    book.sheets[1].layout.state = SheetState::Hidden;
    book.sheets[3].layout.state = SheetState::VeryHidden;
    book.sheets[2].set(0, 0, Cell{CellKind::Number, ResultKind::None, 0, 0, 3});
    book.activeSheet = 3; // a hidden sheet marked active still shows
    show(std::move(book));
    QTabBar *tabs = m_view->tabs();
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QString("Unu"));
    QCOMPARE(tabs->tabText(1), QString("Trei"));
    QCOMPARE(tabs->tabText(2), QString("Patru"));
    QCOMPARE(tabs->currentIndex(), 2);
    tabs->setCurrentIndex(1);
    QCOMPARE(m_view->workbook().activeSheet, 2);
    QCOMPARE(m_view->model().data(m_view->model().index(0, 0)).toString(), QString("3"));
    tabs->setCurrentIndex(0);
    QCOMPARE(m_view->workbook().activeSheet, 0);
}

void TestSheetView::tabColor()
{
    Book b;
    b.book.sheets.emplace_back();
    b.book.sheets[1].name = QStringLiteral("Colorata");
    b.book.sheets[1].layout.tabColor = kMagenta;
    show(std::move(b.book));
    QTabBar *tabs = m_view->tabs();
    const QImage image = tabs->grab().toImage();
    QVERIFY(holdsColor(image, tabs->tabRect(1), kMagenta));
    QVERIFY(!holdsColor(image, tabs->tabRect(0), kMagenta));
}

void TestSheetView::frozenPanesStay()
{
    Book b;
    b.sheet().layout.frozenRows = 2;
    b.sheet().layout.frozenColumns = 1;
    b.put(0, 0, b.fill(kRed));   // in the corner
    b.put(1, 3, b.fill(kGreen)); // in the frozen rows
    b.put(5, 0, b.fill(kBlue));  // in the frozen column
    for (std::uint32_t r = 0; r < 300; ++r)
        b.text(r, 40, QStringLiteral("r%1").arg(r));
    show(std::move(b.book));
    QTableView *table = m_view->table();
    const QImage before = m_view->grab().toImage();
    const QPoint green = table->viewport()->mapTo(m_view.get(), cellRect(1, 3).center());
    const QPoint red = table->viewport()->mapTo(m_view.get(), cellRect(0, 0).center());
    QCOMPARE(before.pixel(green), kGreen);
    QCOMPARE(before.pixel(red), kRed);

    // Scrolled down by three rows: the frozen rows stay, the column goes
    // along; scrolled right: the frozen column stays.
    table->verticalScrollBar()->setValue(3);
    table->horizontalScrollBar()->setValue(2);
    const QImage after = m_view->grab().toImage();
    QCOMPARE(after.pixel(red), kRed);
    QVERIFY(!holdsColor(after, QRect(green.x() - 5, green.y() - 3, 10, 6), kGreen));
    // Row 6 (blue in column A) is now three rows higher, still in column A.
    const QPoint blue = table->viewport()->mapTo(m_view.get(), cellRect(5, 0).center());
    QCOMPARE(after.pixel(QPoint(red.x(), blue.y())), kBlue);
    QCOMPARE(table->rowViewportPosition(5), 2 * table->rowHeight(5));
}

void TestSheetView::editKeepsTheLooks()
{
    Book b;
    const std::uint16_t rowStyle = b.fill(kYellow);
    const std::uint16_t own = b.fill(kGreen);
    b.sheet().layout.rows = {{4, std::nullopt, false, rowStyle}};
    b.text(2, 2, QStringLiteral("vechi"), own);
    show(std::move(b.book));
    WorkbookModel &model = m_view->model();
    QVERIFY(model.setData(model.index(2, 2), QStringLiteral("nou")));
    QVERIFY(model.setData(model.index(4, 6), QStringLiteral("tastat")));
    const Sheet &sheet = m_view->workbook().sheets[0];
    QCOMPARE(int(sheet.cell(2, 2)->style), int(own));
    QCOMPARE(int(sheet.cell(4, 6)->style), int(rowStyle));
    QCOMPARE(grid().pixel(cellRect(2, 2).topLeft() + QPoint(2, 2)), kGreen);
}

// A workbook written by libxlsxwriter: a hidden first sheet, then the active
// one with a tab colour, no grid lines and its first row and column frozen.
void TestSheetView::writtenSheetSettings()
{
    show(readXlsx(test::buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *hidden = workbook_add_worksheet(wb, "Ascunsa");
        lxw_worksheet *shown = workbook_add_worksheet(wb, "Factura");
        lxw_worksheet *other = workbook_add_worksheet(wb, "Note");
        worksheet_write_string(other, 0, 0, "nota", nullptr);
        worksheet_hide(hidden);
        worksheet_activate(shown);
        worksheet_set_tab_color(shown, 0x00B050);
        worksheet_gridlines(shown, LXW_HIDE_ALL_GRIDLINES);
        worksheet_freeze_panes(shown, 1, 1);
        lxw_format *red = workbook_add_format(wb);
        format_set_bg_color(red, 0xE00000);
        worksheet_write_blank(shown, 0, 0, red);
        for (lxw_row_t r = 0; r < 200; ++r)
            worksheet_write_number(shown, r, 30, r, nullptr);
    })));
    QTabBar *tabs = m_view->tabs();
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QString("Factura"));
    QVERIFY(holdsColor(tabs->grab().toImage(), tabs->tabRect(0), kGreen));
    QVERIFY(!holdsColor(grid(), QRect(0, 0, 400, 200), kGridGrey));
    auto *frozen = m_view->findChild<QTableView *>(QStringLiteral("dxSpreadSheet1FrozenCorner"));
    QVERIFY(frozen && frozen->isVisible());
    QTableView *table = m_view->table();
    const QPoint a1 = table->viewport()->mapTo(m_view.get(), cellRect(0, 0).center());
    table->verticalScrollBar()->setValue(20);
    table->horizontalScrollBar()->setValue(5);
    QCOMPARE(m_view->grab().toImage().pixel(a1), kRed);
    // The other visible sheet is the second tab.
    tabs->setCurrentIndex(1);
    QCOMPARE(m_view->workbook().activeSheet, 2);
    QVERIFY(!frozen->isVisible());
}

namespace {

// A cell by its reference, 0-based: "C2" is row 1, column 2.
QPair<int, int> at(const QString &reference)
{
    return {reference.mid(1).toInt() - 1, reference.at(0).unicode() - u'A'};
}

} // namespace

void TestSheetView::shownTexts_data()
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
void TestSheetView::shownTexts()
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
    m_view->model().setRegionalSettings(romanian());
    show(std::move(b.book));
    const QModelIndex a1 = m_view->model().index(0, 0);
    QCOMPARE(a1.data(Qt::DisplayRole).toString(), shown);
    QCOMPARE(a1.data(Qt::EditRole).toString(), sent);
    // Other settings bring another formatter.
    m_view->model().setRegionalSettings(RegionalSettings{});
    if (shown.contains(u','))
        QVERIFY2(a1.data(Qt::DisplayRole).toString() != shown, qPrintable(a1.data(Qt::DisplayRole).toString()));
}

void TestSheetView::toolTips_data()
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

void TestSheetView::toolTips()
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
    m_view->model().setRegionalSettings(romanian());
    show(std::move(b.book));
    const auto [row, column] = at(reference);
    QCOMPARE(m_view->model().index(row, column).data(Qt::ToolTipRole).toString(), tip);
}

Workbook TestSheetView::editingBook(std::uint16_t *green)
{
    Book b;
    const std::uint16_t own = b.fill(kGreen);
    if (green)
        *green = own;
    b.text(1, 1, QStringLiteral("vechi"), own);
    b.value(1, 2, CellKind::Number, 1234.5, b.format(QStringLiteral("#,##0.00")));
    return std::move(b.book);
}

void TestSheetView::selectRange(int row, int column, int lastRow, int lastColumn)
{
    QTableView *table = m_view->table();
    const QAbstractItemModel *model = table->model();
    table->setCurrentIndex(model->index(row, column));
    table->selectionModel()->select(QItemSelection(model->index(row, column), model->index(lastRow, lastColumn)),
                                    QItemSelectionModel::ClearAndSelect);
}

void TestSheetView::editingKeys_data()
{
    QTest::addColumn<QString>("selectTo");   // the selection from B2; empty: B2 alone
    QTest::addColumn<QStringList>("script"); // keys by name; "=text" types the text
    QTest::addColumn<QString>("b2");         // texts as the editor starts with them
    QTest::addColumn<QString>("c2");
    QTest::addColumn<QString>("current");

    const QString price = QStringLiteral("1234,5");
    QTest::newRow("typing replaces the content, Enter moves down")
        << "" << QStringList{"=nou", "Return"} << "nou" << price << "B3";
    QTest::newRow("Tab stores and moves right") << "" << QStringList{"=nou", "Tab"} << "nou" << price << "C2";
    QTest::newRow("Escape cancels the edit") << "" << QStringList{"=nou", "Escape"} << "vechi" << price << "B2";
    QTest::newRow("F2 edits the value at its end")
        << "" << QStringList{"F2", "=2", "Return"} << "vechi2" << price << "B3";
    QTest::newRow("Enter without an edit moves down") << "" << QStringList{"Return"} << "vechi" << price << "B3";
    QTest::newRow("Delete empties the cell") << "" << QStringList{"Delete"} << "" << price << "B2";
    QTest::newRow("Ctrl+Z undoes an edit") << "" << QStringList{"=nou", "Return", "Ctrl+Z"} << "vechi" << price << "B3";
    QTest::newRow("Ctrl+Y redoes it") << "" << QStringList{"=nou", "Return", "Ctrl+Z", "Ctrl+Y"} << "nou" << price
                                      << "B3";
    QTest::newRow("Ctrl+Shift+Z redoes it")
        << "" << QStringList{"=nou", "Return", "Ctrl+Z", "Ctrl+Shift+Z"} << "nou" << price << "B3";
    QTest::newRow("two edits undone one at a time")
        << "" << QStringList{"=a", "Return", "Up", "=b", "Return", "Ctrl+Z"} << "a" << price << "B3";
    QTest::newRow("a new edit drops the redo")
        << "" << QStringList{"=a", "Return", "Ctrl+Z", "Up", "=b", "Return", "Ctrl+Y"} << "b" << price << "B3";
    QTest::newRow("Delete on a range") << "C2" << QStringList{"Delete"} << ""
                                       << ""
                                       << "B2";
    QTest::newRow("Delete on a range is one undo step")
        << "C2" << QStringList{"Delete", "Ctrl+Z"} << "vechi" << price << "B2";
    QTest::newRow("Delete on the whole sheet") << "" << QStringList{"Ctrl+A", "Delete"} << ""
                                               << ""
                                               << "B2";
    QTest::newRow("double click edits the value at its end")
        << "" << QStringList{"DoubleClick", "=2", "Return"} << "vechi2" << price << "B3";
    QTest::newRow("undo with nothing to undo") << "" << QStringList{"Ctrl+Z"} << "vechi" << price << "B2";
}

void TestSheetView::editingKeys()
{
    QFETCH(QString, selectTo);
    QFETCH(QStringList, script);
    QFETCH(QString, b2);
    QFETCH(QString, c2);
    QFETCH(QString, current);
    std::uint16_t green = 0;
    m_view->model().setRegionalSettings(romanian());
    show(editingBook(&green));
    QTableView *table = m_view->table();
    table->setFocus();
    QTRY_VERIFY(table->hasFocus());
    if (selectTo.isEmpty())
        selectRange(1, 1, 1, 1);
    else
        selectRange(1, 1, at(selectTo).first, at(selectTo).second);
    for (const QString &step : script) {
        // Each key goes where the focus is: the first typed key opens the
        // editor, which takes the keys after it.
        if (step == u"DoubleClick") {
            // As a platform delivers it: a click, then the double click.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellRect(1, 1).center());
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cellRect(1, 1).center());
        } else if (step.startsWith(u'=')) {
            for (const QChar c : step.mid(1)) {
                QVERIFY(QApplication::focusWidget());
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            }
        } else {
            const QKeyCombination key = QKeySequence::fromString(step)[0];
            QVERIFY2(key.key() != Qt::Key_unknown, qPrintable(step));
            QVERIFY(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
        }
        // Enter stores the edit from the event loop: the next key waits for
        // the focus to be where the step leaves it, in the editor or back in
        // the grid (not merely out of the editor: on a busy machine the
        // focus can be nowhere for a moment).
        const bool editing = step.startsWith(u'=') || step == u"F2" || step == u"DoubleClick";
        if (editing)
            QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        else
            QTRY_COMPARE(QApplication::focusWidget(), table);
    }
    const WorkbookModel &model = m_view->model();
    QCOMPARE(model.index(1, 1).data(Qt::EditRole).toString(), b2);
    QCOMPARE(model.index(1, 2).data(Qt::EditRole).toString(), c2);
    QCOMPARE(table->currentIndex(), model.index(at(current).first, at(current).second));
    QCOMPARE(QApplication::focusWidget(), table);
    // An edited or emptied cell keeps its format.
    QCOMPARE(int(m_view->workbook().sheets[0].cell(1, 1)->style), int(green));
    QCOMPARE(grid().pixel(cellRect(1, 1).topLeft() + QPoint(3, 3)), kGreen);
}

void TestSheetView::undoReturnsToTheSheet()
{
    Book b;
    b.text(0, 0, QStringLiteral("unu"));
    b.book.sheets.emplace_back();
    b.book.sheets[1].name = QStringLiteral("Doi");
    show(std::move(b.book));
    WorkbookModel &model = m_view->model();
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("schimbat")));
    m_view->tabs()->setCurrentIndex(1);
    QCOMPARE(m_view->workbook().activeSheet, 1);
    m_view->table()->setFocus();
    QTest::keyClick(m_view->table(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_view->workbook().activeSheet, 0);
    QCOMPARE(m_view->tabs()->currentIndex(), 0);
    QCOMPARE(model.index(0, 0).data().toString(), QString("unu"));
}

void TestSheetView::loadAndClearEmptyTheHistory()
{
    show(editingBook());
    WorkbookModel &model = m_view->model();
    QVERIFY(!model.canUndo());
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("x")));
    QVERIFY(model.canUndo());
    show(editingBook());
    QVERIFY(!model.canUndo());
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("x")));
    model.undo();
    QVERIFY(model.canRedo());
    m_view->clear();
    QVERIFY(!model.canUndo() && !model.canRedo());
    QVERIFY(!model.clearCells(QItemSelection(model.index(0, 0), model.index(0, 0))));
}

// Delete on every cell of a sheet that reaches its last row and column
// visits the cells stored, not every position of the grid.
void TestSheetView::deleteOnAWholeLargeSheet()
{
    Book b;
    b.text(0, 0, QStringLiteral("sus"));
    b.text(kSheetRows - 1, kSheetColumns - 1, QStringLiteral("jos"));
    show(std::move(b.book));
    QTableView *table = m_view->table();
    table->setFocus();
    QTRY_VERIFY(table->hasFocus());
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(table, Qt::Key_Delete);
    const Sheet &sheet = m_view->workbook().sheets[0];
    QCOMPARE(sheet.cell(0, 0)->kind, CellKind::Empty);
    QCOMPARE(sheet.cell(kSheetRows - 1, kSheetColumns - 1)->kind, CellKind::Empty);
    QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_view->model().index(0, 0).data().toString(), QString("sus"));
    QCOMPARE(m_view->model().index(int(kSheetRows) - 1, int(kSheetColumns) - 1).data().toString(), QString("jos"));
}

void TestSheetView::copyShownTexts()
{
    Book b;
    b.text(1, 1, QStringLiteral("a<b"));
    b.value(1, 2, CellKind::Number, 1234.5, b.format(QStringLiteral("#,##0.00")));
    b.text(2, 2, QStringLiteral("jos"));
    m_view->model().setRegionalSettings(romanian());
    show(std::move(b.book));
    QGuiApplication::clipboard()->clear();
    m_view->table()->setFocus();
    selectRange(1, 1, 2, 2);
    QTest::keyClick(m_view->table(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), QString("a<b\t1.234,50\n\tjos"));
    const QString html = data->html();
    QVERIFY2(html.contains(QStringLiteral("<table>")), qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral("<tr><td>a&lt;b</td><td>1.234,50</td></tr>")), qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral("<tr><td></td><td>jos</td></tr>")), qPrintable(html));
}

// A format stored alone far below and right of the values does not make a
// whole selected sheet copy its empty rows and columns.
void TestSheetView::copyStopsAtTheLastValue()
{
    Book b;
    b.text(0, 0, QStringLiteral("unu"));
    b.text(1, 1, QStringLiteral("doi"));
    b.put(3000, 200, b.fill(0xFFFFFF00));
    show(std::move(b.book));
    QGuiApplication::clipboard()->clear();
    m_view->table()->setFocus();
    m_view->table()->selectAll();
    QTest::keyClick(m_view->table(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->text(), QString("unu\t\n\tdoi"));
}

// Texts repeated over a cell (fill alignment, a format's * fill) are made
// for what can be seen: a merged area across the whole sheet with a text
// of zero width paints without building gigabytes of repeats.
// A number or date too wide for its column shows # signs, never a cut
// number; a General number gives up decimals first.
// _x leaves the room of x and *x repeats x across the cell.
// A section's colour wins over the font's.
// The cells Importa checks carry a corner mark, the invoice lines a frame
// round them and the "Grand TOTAL" row one of another colour; the fills stay.
void TestSheetView::invoiceMarks()
{
    Book b;
    const std::uint16_t yellow = b.fill(kYellow);
    b.text(7, 0, QStringLiteral("VKN: 4417209583"), yellow);
    b.text(24, 0, QStringLiteral("Reservation №"));
    b.text(25, 0, QStringLiteral("R-1"), yellow);
    b.text(26, 0, QStringLiteral("R-2"));
    b.text(27, 0, QStringLiteral("Grand TOTAL"));
    // A second sheet without a marker.
    b.book.sheets.emplace_back();
    b.book.sheets[1].name = QStringLiteral("Note");
    Cell note;
    note.kind = CellKind::Text;
    note.text = b.book.addString(QStringLiteral("nimic"));
    b.book.sheets[1].set(27, 0, note);
    m_view->resize(1000, 900);
    show(std::move(b.book));
    QTableView *table = m_view->table();
    QTRY_VERIFY(table->rowViewportPosition(29) < table->viewport()->height());
    auto image = [&] { return grid(); };
    const Argb read = SheetGrid::kMarkRead, total = SheetGrid::kMarkTotal;
    const QRect a8 = cellRect(7, 0);
    QVERIFY(holdsColor(image(), a8.adjusted(0, 0, -a8.width() / 2, -a8.height() / 2), read));
    // The fill still shows in the middle of a marked cell.
    QCOMPARE(image().pixel(a8.center()), kYellow);
    QCOMPARE(image().pixel(cellRect(25, 0).center()), kYellow);
    QVERIFY(!holdsColor(image(), cellRect(7, 1), read));
    // The lines' frame: the left side of A26, the right side of E27.
    QVERIFY(holdsColor(image(), QRect(cellRect(25, 0).topLeft(), QSize(3, cellRect(25, 0).height())), read));
    QVERIFY(holdsColor(image(), QRect(cellRect(26, 4).topRight() - QPoint(3, 0), QSize(3, cellRect(26, 4).height())),
                       read));
    QVERIFY(!holdsColor(image(), cellRect(25, 5), read));
    QVERIFY(holdsColor(image(), cellRect(27, 2), total));
    QVERIFY(!holdsColor(image(), cellRect(28, 0), total));
    // Moving the marker moves the marks.
    WorkbookModel &model = m_view->model();
    QVERIFY(model.setData(model.index(27, 0), QString()));
    QVERIFY(model.setData(model.index(26, 0), QStringLiteral("Grand TOTAL")));
    QTRY_VERIFY(holdsColor(image(), cellRect(26, 2), total));
    QVERIFY(!holdsColor(image(), cellRect(27, 2), total));
    // The other sheet has no marker: Importa still checks its header cells
    // but collects no lines. Back on the invoice, the marks are back.
    m_view->tabs()->setCurrentIndex(1);
    QCOMPARE(m_view->workbook().activeSheet, 1);
    QTRY_VERIFY(!holdsColor(image(), table->viewport()->rect(), total));
    QVERIFY(holdsColor(image(), cellRect(7, 0), read));
    QVERIFY(!holdsColor(image(), cellRect(25, 0).united(cellRect(27, 4)), read));
    m_view->tabs()->setCurrentIndex(0);
    QTRY_VERIFY(holdsColor(image(), cellRect(26, 2), total));
}

QTEST_MAIN(TestSheetView)
#include "tst_sheetview.moc"
