// The zoom of the view's sheets and where each sheet is shown: the zoom and
// place a file saved, Ctrl with the wheel and with plus, minus and 0, and
// each sheet found as it was left while the workbook is open.
#include "notepainter.h"
#include "picturebook.h"
#include "sheetbook.h"
#include "sheetgeometry.h"
#include "sheetgrid.h"
#include "spreadsheetview.h"
#include "viewfixture.h"
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include <xlsxwriter.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

using namespace wifv;
using wifv::test::ViewFixture;

namespace {

int runLength(const QImage &image, QPoint from, QPoint step, QRgb color)
{
    QPoint p = from;
    auto inside = [&] { return image.rect().contains(p); };
    while (inside() && image.pixel(p) != color)
        p += step;
    int length = 0;
    for (; inside() && image.pixel(p) == color; p += step)
        ++length;
    return length;
}

QString reference(int row, int column)
{
    return columnLetters(std::uint32_t(column)) + QString::number(row + 1);
}

// The current cell and the selected areas: "E42 D40:E42".
QString placeText(const QTableView &table)
{
    QStringList out;
    const QModelIndex current = table.currentIndex();
    out << (current.isValid() ? reference(current.row(), current.column()) : QStringLiteral("-"));
    for (const QItemSelectionRange &range : table.selectionModel()->selection()) {
        QString text = reference(range.top(), range.left());
        if (range.height() > 1 || range.width() > 1)
            text += u':' + reference(range.bottom(), range.right());
        out << text;
    }
    return out.join(u' ');
}

// The first row and column the main grid shows past the frozen ones.
QString firstShown(const SpreadsheetView &view)
{
    const SheetLayout &layout = view.workbook().sheets.at(size_t(view.workbook().activeSheet)).layout;
    const auto first = [](const QHeaderView *header, std::uint32_t frozen) {
        const int pixels =
            frozen > 0 ? header->sectionPosition(int(frozen) - 1) + header->sectionSize(int(frozen) - 1) : 0;
        return header->logicalIndexAt(pixels);
    };
    return reference(first(view.table()->verticalHeader(), layout.frozenRows),
                     first(view.table()->horizontalHeader(), layout.frozenColumns));
}

// A sheet part's first <sheetView with `attributes` added.
QByteArray withViewAttributes(const QByteArray &package, const QString &part, const QByteArray &attributes)
{
    return test::derive(package, [&](QMap<QString, QByteArray> &parts) {
        QByteArray &sheet = parts[part];
        const qsizetype at = sheet.indexOf("<sheetView ");
        if (at < 0)
            throw std::runtime_error("the sheet has no view");
        sheet.insert(at + qsizetype(sizeof("<sheetView ") - 1), attributes + ' ');
    });
}

// "Unu": A4 red, B4 green in a column 20 characters wide, row 2 30 points
// tall with A2 blue, `zoom` per cent; "Doi": frozen rows 1-2, saved at 150 %
// scrolled to row 41 with B45:C46 selected, B45 current. (A1 is left alone:
// the grid makes it current when it gets the focus.)
QByteArray zoomBook(int zoom)
{
    return test::buildWorkbook([zoom](lxw_workbook *wb) {
        const auto fill = [wb](lxw_color_t color) {
            lxw_format *format = workbook_add_format(wb);
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, color);
            return format;
        };
        lxw_worksheet *one = workbook_add_worksheet(wb, "Unu");
        worksheet_set_column(one, 1, 1, 20, nullptr);
        worksheet_set_row(one, 1, 30, nullptr);
        worksheet_write_blank(one, 3, 0, fill(0xE00000));
        worksheet_write_blank(one, 3, 1, fill(0x00B050));
        worksheet_write_blank(one, 1, 0, fill(0x0070C0));
        worksheet_set_zoom(one, uint16_t(zoom));
        lxw_worksheet *two = workbook_add_worksheet(wb, "Doi");
        for (lxw_row_t r = 0; r < 60; ++r)
            worksheet_write_number(two, r, 0, r + 1, nullptr);
        worksheet_freeze_panes_opt(two, 2, 0, 40, 0, 0);
        worksheet_set_selection(two, 44, 1, 45, 2);
        worksheet_set_zoom(two, 150);
        worksheet_activate(one);
    });
}

void wheel(QWidget *viewport, int angle, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

class TestSheetZoom : public ViewFixture {
    Q_OBJECT
public:
    TestSheetZoom() : ViewFixture(Ready::Active) {}

private slots:
    void savedZoomScalesEverything_data();
    void savedZoomScalesEverything();
    void zoomKeysAndWheel_data();
    void zoomKeysAndWheel();
    void shownNoteScales();
    void pictureScales_data();
    void pictureScales();
    void savedPlace();
    void eachSheetKeepsItsPlace_data();
    void eachSheetKeepsItsPlace();

private:
    void load(const QByteArray &bytes) { show(readXlsx(bytes)); }
    // Column A's and column B's widths and row 2's height as drawn.
    void checkSizes(int zoom);
};

void TestSheetZoom::checkSizes(int zoom)
{
    const double z = zoom / 100.0;
    const int unit = mdw();
    const int dpi = m_view->table()->viewport()->logicalDpiY();
    const SheetLayout &layout = m_view->workbook().sheets.at(0).layout;
    const int standard = defaultColumnWidthPixels(layout, unit);
    const int wide = columnWidthPixels(*layout.columns.at(0).width, unit);
    const int tall = rowHeightPixels(30, dpi);
    const auto near = [](int measured, double expected) { return std::abs(measured - expected) <= 2; };
    // The pixels drawn: the fills end where the columns and rows do.
    const int y = cellRect(3, 0).center().y();
    QTRY_VERIFY2(
        near(runLength(grid(), {0, y}, {1, 0}, kRed), standard * z),
        qPrintable(QStringLiteral("A %1, expected %2").arg(runLength(grid(), {0, y}, {1, 0}, kRed)).arg(standard * z)));
    const QImage image = grid();
    const int green = runLength(image, {0, y}, {1, 0}, kGreen);
    // A column wider than what the window shows of it is drawn to the
    // grid's edge.
    const double shownB = std::min(wide * z, double(image.width() - m_view->table()->columnViewportPosition(1)));
    QVERIFY2(near(green, shownB), qPrintable(QStringLiteral("B %1, expected %2").arg(green).arg(shownB)));
    const int blue = runLength(image, {cellRect(1, 0).center().x(), cellRect(1, 0).top()}, {0, 1}, kBlue);
    QVERIFY2(near(blue, tall * z), qPrintable(QStringLiteral("row 2 %1, expected %2").arg(blue).arg(tall * z)));
    // The cells' fonts and the headers' scale with the sizes.
    QCOMPARE(m_view->look().font(m_view->workbook().normalFont).pointSizeF(), 11 * z);
    const QFont header = m_view->table()->horizontalHeader()->font();
    QCOMPARE(header.pointSizeF(), QApplication::font(m_view->table()->horizontalHeader()).pointSizeF() * z);
}

void TestSheetZoom::savedZoomScalesEverything_data()
{
    QTest::addColumn<int>("zoom");
    QTest::newRow("50 %") << 50;
    QTest::newRow("100 %") << 100;
    QTest::newRow("200 %") << 200;
    QTest::newRow("40 %") << 40;
}

void TestSheetZoom::savedZoomScalesEverything()
{
    QFETCH(int, zoom);
    load(zoomBook(zoom));
    QCOMPARE(m_view->zoom(), zoom);
    checkSizes(zoom);
    // The frozen rows of the other sheet take their zoomed height too.
    m_view->tabs()->setCurrentIndex(1);
    QCOMPARE(m_view->zoom(), 150);
    const int dpi = m_view->table()->viewport()->logicalDpiY();
    QTRY_VERIFY2(std::abs(m_view->frozenRows()->height() - 2 * rowHeightPixels(15, dpi) * 1.5) <= 2,
                 qPrintable(QString::number(m_view->frozenRows()->height())));
}

void TestSheetZoom::zoomKeysAndWheel_data()
{
    QTest::addColumn<int>("saved");
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<int>("zoom");
    QTest::newRow("Ctrl+plus") << 100 << QStringList{"Ctrl+Plus"} << 110;
    QTest::newRow("Ctrl+= zooms in too") << 100 << QStringList{"Ctrl+Equal"} << 110;
    QTest::newRow("Ctrl+minus twice") << 100 << QStringList{"Ctrl+Minus", "Ctrl+Minus"} << 80;
    QTest::newRow("Ctrl+0 is 100 %") << 50 << QStringList{"Ctrl+0"} << 100;
    QTest::newRow("a step from between two steps") << 75 << QStringList{"Ctrl+Plus"} << 80;
    QTest::newRow("no further than 400 %") << 400 << QStringList{"Ctrl+Plus"} << 400;
    QTest::newRow("no smaller than 10 %") << 10 << QStringList{"Ctrl+Minus"} << 10;
    QTest::newRow("Ctrl and a notch away") << 100 << QStringList{"wheel 120"} << 110;
    QTest::newRow("Ctrl and two notches back") << 100 << QStringList{"wheel -240"} << 80;
    QTest::newRow("half notches add up") << 100 << QStringList{"wheel 60", "wheel 60"} << 110;
    QTest::newRow("half a notch is nothing yet") << 100 << QStringList{"wheel 60"} << 100;
    QTest::newRow("the wheel without Ctrl scrolls") << 100 << QStringList{"plain wheel -120"} << 100;
    QTest::newRow("Ctrl+wheel over the frozen rows of a sheet at 150 %")
        << 100 << QStringList{"frozen wheel 120"} << 160;
}

void TestSheetZoom::zoomKeysAndWheel()
{
    QFETCH(int, saved);
    QFETCH(QStringList, script);
    QFETCH(int, zoom);
    const bool frozen = script.first().startsWith(QLatin1String("frozen"));
    load(zoomBook(saved));
    if (frozen)
        m_view->tabs()->setCurrentIndex(1);
    QTableView *table = m_view->table();
    for (const QString &step : script) {
        if (step.startsWith(QLatin1String("Ctrl+"))) {
            const QString name = step.mid(5);
            const Qt::Key key = name == QLatin1String("Plus")    ? Qt::Key_Plus
                                : name == QLatin1String("Equal") ? Qt::Key_Equal
                                : name == QLatin1String("Minus") ? Qt::Key_Minus
                                                                 : Qt::Key_0;
            QTest::keyClick(table, key, Qt::ControlModifier);
        } else {
            const QStringList words = step.split(u' ');
            const int angle = words.last().toInt();
            if (words.first() == QLatin1String("plain"))
                wheel(table->viewport(), angle, Qt::NoModifier);
            else if (words.first() == QLatin1String("frozen"))
                wheel(m_view->frozenRows()->viewport(), angle, Qt::ControlModifier);
            else
                wheel(table->viewport(), angle, Qt::ControlModifier);
        }
    }
    QCOMPARE(m_view->zoom(), zoom);
    if (frozen)
        return;
    // Only the wheel without Ctrl scrolls: the system's lines a notch.
    const bool plain = script.first().startsWith(QLatin1String("plain"));
    QCOMPARE(table->verticalScrollBar()->value(), plain ? QApplication::wheelScrollLines() : 0);
    table->verticalScrollBar()->setValue(0);
    checkSizes(zoom);
}

void TestSheetZoom::shownNoteScales()
{
    // A note always shown, boxed from D1 + (10, 5) to F5 + (20, 8) at 100 %.
    test::Book b;
    Note shown;
    shown.row = 1;
    shown.column = 1;
    shown.text = QStringLiteral("Pret nou");
    shown.shown = true;
    shown.box = NoteBox{3, 0, 5, 4, 10, 5, 20, 8};
    b.sheet().notes.assign({shown});
    show(std::move(b.book));
    m_view->setZoom(200);
    QCOMPARE(m_view->zoom(), 200);
    const QImage pixels = grid();
    const QPoint bottomRight = cellRect(4, 5).topLeft() + QPoint(40, 16);
    QCOMPARE(pixels.pixel(bottomRight - QPoint(3, 3)), NotePainter::kBoxFill);
    QVERIFY(pixels.pixel(bottomRight + QPoint(3, 3)) != NotePainter::kBoxFill);
    QVERIFY(pixels.pixel(cellRect(0, 3).topLeft() + QPoint(17, 7)) != NotePainter::kBoxFill);
    QCOMPARE(pixels.pixel(cellRect(0, 3).topLeft() + QPoint(23, 13)), NotePainter::kBoxFill);
}

void TestSheetZoom::pictureScales_data()
{
    QTest::addColumn<int>("zoom");
    QTest::newRow("50 %") << 50;
    QTest::newRow("100 %") << 100;
    QTest::newRow("200 %") << 200;
}

void TestSheetZoom::pictureScales()
{
    // A picture of 40 x 30 pixels of one colour at B3.
    QFETCH(int, zoom);
    load(test::workbookWithImage(test::imageBytes(QSize(40, 30), kMagenta), {{2, 1}}));
    m_view->setZoom(zoom);
    QCOMPARE(m_view->zoom(), zoom);
    const QImage pixels = grid();
    QRect drawn;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            if (pixels.pixel(x, y) == kMagenta)
                drawn |= QRect(x, y, 1, 1);
    const QPoint corner = cellRect(2, 1).topLeft();
    const auto near = [](int measured, double expected) { return std::abs(measured - expected) <= 2; };
    const QString where = QStringLiteral("%1,%2 %3x%4 at %5,%6")
                              .arg(drawn.x())
                              .arg(drawn.y())
                              .arg(drawn.width())
                              .arg(drawn.height())
                              .arg(corner.x())
                              .arg(corner.y());
    QVERIFY2(near(drawn.x(), corner.x()) && near(drawn.y(), corner.y()), qPrintable(where));
    QVERIFY2(near(drawn.width(), 40 * zoom / 100.0) && near(drawn.height(), 30 * zoom / 100.0), qPrintable(where));
}

void TestSheetZoom::savedPlace()
{
    // "Unu" left scrolled to C20 with D25:E30 selected from E30; "Doi"
    // scrolled to A30 with no selection saved.
    QByteArray bytes = test::buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Unu");
        worksheet_write_string(ws, 0, 0, "x", nullptr);
        worksheet_set_selection(ws, 29, 4, 24, 3);
        workbook_add_worksheet(wb, "Doi");
    });
    bytes = withViewAttributes(bytes, QStringLiteral("xl/worksheets/sheet1.xml"), "topLeftCell=\"C20\"");
    bytes = withViewAttributes(bytes, QStringLiteral("xl/worksheets/sheet2.xml"), "topLeftCell=\"A30\"");
    load(bytes);
    QTableView *table = m_view->table();
    QTRY_COMPARE(firstShown(*m_view), QStringLiteral("C20"));
    QCOMPARE(placeText(*table), QStringLiteral("E30 D25:E30"));
    // Keys go on from the saved current cell.
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(placeText(*table), QStringLiteral("E31 E31"));
    // The next sheet starts at A1, scrolled where its file left it.
    QTest::keyClick(table, Qt::Key_PageDown, Qt::ControlModifier);
    QTRY_COMPARE(m_view->workbook().activeSheet, 1);
    QCOMPARE(placeText(*table), QStringLiteral("A1 A1"));
    QCOMPARE(firstShown(*m_view), QStringLiteral("A30"));

    // A frozen sheet: the lower pane scrolled to row 41 under rows 1-2.
    load(zoomBook(100));
    m_view->tabs()->setCurrentIndex(1);
    QTRY_COMPARE(firstShown(*m_view), QStringLiteral("A41"));
    QCOMPARE(placeText(*table), QStringLiteral("B45 B45:C46"));
    // The frozen rows stay the first ones, the current cell far below them.
    QCOMPARE(m_view->frozenRows()->rowAt(0), 0);
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(m_view->frozenRows()->rowAt(0), 0);
}

void TestSheetZoom::eachSheetKeepsItsPlace_data()
{
    QTest::addColumn<bool>("byKeys"); // Ctrl+PgDn and Ctrl+PgUp, or the tabs
    QTest::newRow("tabs") << false;
    QTest::newRow("Ctrl+PgDn, Ctrl+PgUp") << true;
}

void TestSheetZoom::eachSheetKeepsItsPlace()
{
    QFETCH(bool, byKeys);
    load(zoomBook(100));
    QTableView *table = m_view->table();
    const auto toSheet = [&](int tab) {
        if (byKeys)
            QTest::keyClick(table, tab == 1 ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::ControlModifier);
        else
            m_view->tabs()->setCurrentIndex(tab);
        QTRY_COMPARE(m_view->workbook().activeSheet, tab);
    };
    // On "Unu": to C3, selecting down to C5, zoomed in, scrolled a page down.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down})
        QTest::keyClick(table, key);
    QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(table, Qt::Key_Plus, Qt::ControlModifier);
    table->verticalScrollBar()->setValue(12);
    QTRY_COMPARE(firstShown(*m_view), QStringLiteral("A13"));
    QCOMPARE(placeText(*table), QStringLiteral("C5 C3:C5"));

    // "Doi" comes at its own saved place and zoom.
    toSheet(1);
    QCOMPARE(m_view->zoom(), 150);
    QTRY_COMPARE(firstShown(*m_view), QStringLiteral("A41"));
    QCOMPARE(placeText(*table), QStringLiteral("B45 B45:C46"));
    QTest::keyClick(table, Qt::Key_Up);
    QTest::keyClick(table, Qt::Key_Minus, Qt::ControlModifier);

    // Back and forth: each as it was left.
    toSheet(0);
    QCOMPARE(m_view->zoom(), 110);
    QTRY_COMPARE(firstShown(*m_view), QStringLiteral("A13"));
    QCOMPARE(placeText(*table), QStringLiteral("C5 C3:C5"));
    const int wide = columnWidthPixels(*m_view->workbook().sheets.at(0).layout.columns.at(0).width, mdw());
    QVERIFY(std::abs(table->columnWidth(1) - wide * 1.1) <= 1);
    toSheet(1);
    QCOMPARE(m_view->zoom(), 140);
    QCOMPARE(placeText(*table), QStringLiteral("B44 B44"));

    // The workbook loaded anew starts from the file's places.
    load(zoomBook(100));
    QCOMPARE(m_view->zoom(), 100);
    QTRY_COMPARE(firstShown(*m_view), QStringLiteral("A1"));
    toSheet(1);
    QCOMPARE(m_view->zoom(), 150);
    QCOMPARE(placeText(*table), QStringLiteral("B45 B45:C46"));
}

QTEST_MAIN(TestSheetZoom)
#include "tst_sheetzoom.moc"
