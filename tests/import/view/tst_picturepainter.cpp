// The pictures over the grid: a picture of one colour covers the rectangle
// its anchor gives on the grid, and shrinks with the hidden rows and columns
// inside a two-cell anchor; it lies over the selection, shows in the frozen
// panes, and an image the view cannot draw leaves a placeholder or nothing,
// never a failed load.
#include "picturebook.h"
#include "picturecache.h"
#include "spreadsheetview.h"
#include "viewfixture.h"
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <cmath>

using namespace wifv;
using wifv::test::ViewFixture;

namespace {

// The colour every test image is filled with, so boundsOf can find a picture by its pixels alone;
// kPlaceholder is the fill expected where the view cannot decode an image.
constexpr QRgb kPicture = 0xFFC000C0;
constexpr QRgb kPlaceholder = 0xFFF2F2F2;

// The rectangle round every pixel of `color` (each channel within
// `tolerance` of it); empty when there is none.
QRect boundsOf(const QImage &image, QRgb color, int tolerance = 0)
{
    // Only red, green and blue are compared, so alpha never decides a match; with tolerance 0 each
    // channel must be equal.
    const auto close = [&](QRgb pixel) {
        return std::abs(qRed(pixel) - qRed(color)) <= tolerance &&
               std::abs(qGreen(pixel) - qGreen(color)) <= tolerance &&
               std::abs(qBlue(pixel) - qBlue(color)) <= tolerance;
    };
    // A default QRect is null, and uniting it with a pixel's rect gives that rect, so the first
    // match starts the bounds; matches at (3,4) and (5,9) give QRect(3, 4, 3, 6), x 3..5 and y
    // 4..9.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (close(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// How many pixels of `area` are not `color`.
int othersIn(const QImage &image, const QRect &area, QRgb color)
{
    int others = 0;
    // Clipped to the image so pixel() is never asked for a point outside it; an area wholly off
    // the image counts 0.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            others += image.pixel(x, y) != color;
    return others;
}

// True when each of the four edges lies within 2 pixels of the other rect's, room for EMU-to-pixel
// rounding.
bool near(const QRect &a, const QRect &b)
{
    return std::abs(a.left() - b.left()) <= 2 && std::abs(a.top() - b.top()) <= 2 &&
           std::abs(a.right() - b.right()) <= 2 && std::abs(a.bottom() - b.bottom()) <= 2;
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What was found beside what was expected, for a failure's message.
QString versus(const QRect &found, const QRect &expected)
{
    return describe(found) + QStringLiteral(" / expected ") + describe(expected);
}

} // namespace

class TestPicturePainter : public ViewFixture {
    Q_OBJECT
public:
    TestPicturePainter() : ViewFixture(Ready::Exposed) {}

private slots:
    void coversItsAnchor_data();
    void coversItsAnchor();
    void eachImageFormatDrawn_data();
    void eachImageFormatDrawn();
    void liesOverTheSelection();
    void showsInTheFrozenRows();
    void imagesNotDrawn_data();
    void imagesNotDrawn();
    void cropShowsPartOfTheImage();

private:
    // Where an anchor's rectangle lies on the main grid as it is laid out
    // now: each point at its cell's corner moved by its offset (at most
    // across the cell), EMU at the grid's DPI.
    QRect expectedRect(const PictureAnchor &anchor) const;
    QPoint placeOf(const CellPoint &point) const;
    int pixelsX(qint64 emu) const;
    int pixelsY(qint64 emu) const;

    // A 150 x 90 image in kPicture, the picture most cases put on the sheet through the fixture's
    // workbook.
    QByteArray m_image = test::imageBytes(QSize(150, 90), kPicture);
};

int TestPicturePainter::pixelsX(qint64 emu) const
{
    // EMU are scaled by the viewport's logical DPI and rounded to the nearest pixel; with the
    // standard 914400 EMU per inch at 96 DPI, 952500 EMU gives 100 pixels and 19050 gives 2.
    return int(std::lround(double(emu) * m_view->table()->viewport()->logicalDpiX() / kEmuPerInch));
}

int TestPicturePainter::pixelsY(qint64 emu) const
{
    return int(std::lround(double(emu) * m_view->table()->viewport()->logicalDpiY() / kEmuPerInch));
}

QPoint TestPicturePainter::placeOf(const CellPoint &point) const
{
    const QTableView *table = m_view->table();
    const int column = int(point.column), row = int(point.row);
    // Viewport positions make the place follow scrolling and the current row and column sizes; the
    // offset is capped at the cell's width or height so it never reaches into the next cell.
    return {table->columnViewportPosition(column) + std::min(pixelsX(point.columnOffset), table->columnWidth(column)),
            table->rowViewportPosition(row) + std::min(pixelsY(point.rowOffset), table->rowHeight(row))};
}

QRect TestPicturePainter::expectedRect(const PictureAnchor &anchor) const
{
    switch (anchor.kind) {
    case AnchorKind::TwoCell: {
        // The size is the distance between the two points, so hidden rows or columns between them
        // shrink it; when every row it spans is hidden both points share a y and the rect is
        // empty.
        const QPoint from = placeOf(anchor.from), to = placeOf(anchor.to);
        return {from, QSize(to.x() - from.x(), to.y() - from.y())};
    }
    // A one-cell anchor keeps its extent whatever rows or columns lie under it.
    case AnchorKind::OneCell: return {placeOf(anchor.from), QSize(pixelsX(anchor.width), pixelsY(anchor.height))};
    case AnchorKind::Absolute: break;
    }
    // Absolute anchors, and any kind the switch does not return for, start at the default
    // CellPoint's place moved by the anchor's x and y.
    return {placeOf(CellPoint{}) + QPoint(pixelsX(anchor.x), pixelsY(anchor.y)),
            QSize(pixelsX(anchor.width), pixelsY(anchor.height))};
}

void TestPicturePainter::coversItsAnchor_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QList<int>>("hiddenRows");
    QTest::addColumn<QList<int>>("hiddenColumns");

    // Offsets of 5 and 7 pixels put the two-cell anchor's first point inside B3 rather than on its
    // corner.
    lxw_image_options options{};
    options.x_offset = 5;
    options.y_offset = 7;
    // 150 x 90 pixels from B3 reach across columns B to D and rows 3 to 7.
    const QByteArray twoCell = test::workbookWithImage(m_image, {{2, 1}}, options);
    QTest::newRow("two cells") << twoCell << QList<int>{} << QList<int>{};
    // Row 4 counted from 0 is sheet row 5, and column 2 is C, each inside the picture's span.
    QTest::newRow("two cells, a hidden row inside") << twoCell << QList<int>{4} << QList<int>{};
    QTest::newRow("two cells, a hidden column inside") << twoCell << QList<int>{} << QList<int>{2};
    // Rows 2 to 6 are sheet rows 3 to 7, every row the picture covers, so nothing of it may be
    // drawn.
    QTest::newRow("two cells, all rows hidden") << twoCell << QList<int>{2, 3, 4, 5, 6} << QList<int>{};
    const QByteArray picture = test::pictureXml("Logo", "rId1");
    // The ext of 952500 x 476250 EMU is 100 x 50 pixels at 96 DPI; the hidden row must leave that
    // size as it is.
    QTest::newRow("one cell, a hidden row below")
        << test::withDrawing(twoCell,
                             test::drawingXml("<xdr:oneCellAnchor>" + test::pointXml("from", 2, 19050, 3, 9525) +
                                              "<xdr:ext cx=\"952500\" cy=\"476250\"/>" + picture +
                                              "<xdr:clientData/></xdr:oneCellAnchor>"),
                             {{"rId1", "../media/image1.png"}}, {})
        << QList<int>{4} << QList<int>{};
    // 1905000 x 285750 EMU is 200 x 30 pixels at 96 DPI, placed 190500 x 95250 EMU, 20 x 10
    // pixels, from the grid's origin.
    QTest::newRow("absolute") << test::withDrawing(
                                     twoCell,
                                     test::drawingXml("<xdr:absoluteAnchor><xdr:pos x=\"190500\" y=\"95250\"/>"
                                                      "<xdr:ext cx=\"1905000\" cy=\"285750\"/>" +
                                                      picture + "<xdr:clientData/></xdr:absoluteAnchor>"),
                                     {{"rId1", "../media/image1.png"}}, {})
                              << QList<int>{} << QList<int>{};
}

void TestPicturePainter::coversItsAnchor()
{
    QFETCH(QByteArray, package);
    QFETCH(QList<int>, hiddenRows);
    QFETCH(QList<int>, hiddenColumns);

    // This copy is kept to be edited with hidden rows and columns; show() takes its workbook by
    // move, so the first show gets a second read of the same package.
    Workbook book = readXlsx(package);
    QCOMPARE(book.sheets.front().pictures.size(), size_t(1));
    const PictureAnchor anchor = book.sheets.front().pictures.front().anchor;
    // Shown first as the file has it, to know what the hidden rows and
    // columns take away.
    show(readXlsx(package));
    const QRect full = boundsOf(grid(), kPicture);
    QVERIFY2(near(full, expectedRect(anchor)), qPrintable(versus(full, expectedRect(anchor))));
    int hiddenHeight = 0, hiddenWidth = 0;
    for (const int row : hiddenRows) {
        // The height is read while the row is still shown in the first layout, before the edited
        // book is shown with it hidden.
        hiddenHeight += m_view->table()->rowHeight(row);
        book.sheets.front().layout.rows.push_back({std::uint32_t(row), std::nullopt, true, std::nullopt});
    }
    for (const int column : hiddenColumns) {
        hiddenWidth += m_view->table()->columnWidth(column);
        book.sheets.front().layout.columns.push_back(
            {std::uint32_t(column), std::uint32_t(column), std::nullopt, true, 0});
    }
    show(std::move(book));

    const QImage image = grid();
    const QRect found = boundsOf(image, kPicture);
    const QRect expected = expectedRect(anchor);
    // Empty when every spanned row is hidden; then not one pixel of the picture may be found.
    if (expected.isEmpty()) {
        QVERIFY2(found.isEmpty(), qPrintable(describe(found)));
        return;
    }
    QVERIFY2(near(found, expected), qPrintable(versus(found, expected)));
    // Nothing but the picture's colour inside its bounds: no grid line or cell text is painted
    // over it.
    QCOMPARE(othersIn(image, found, kPicture), 0);
    // A two-cell picture loses what its hidden rows and columns took; the
    // others keep their size.
    if (anchor.kind == AnchorKind::TwoCell) {
        // A picture 90 pixels tall over a hidden row 20 pixels high must come out about 70 tall,
        // within 2.
        QVERIFY(std::abs(full.height() - hiddenHeight - found.height()) <= 2);
        QVERIFY(std::abs(full.width() - hiddenWidth - found.width()) <= 2);
    } else {
        QCOMPARE(found.size(), full.size());
    }
}

void TestPicturePainter::eachImageFormatDrawn_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("tolerance"); // a lossy format's colour drifts

    QTest::newRow("PNG") << QByteArray("PNG") << 0;
    QTest::newRow("JPEG") << QByteArray("JPEG") << 12;
    QTest::newRow("GIF") << QByteArray("GIF") << 0;
    QTest::newRow("BMP") << QByteArray("BMP") << 0;
}

// Every raster format a workbook carries is decoded, through the image
// plugins where Qt reads it so (JPEG, GIF): each covers its anchor.
void TestPicturePainter::eachImageFormatDrawn()
{
    QFETCH(QByteArray, format);
    QFETCH(int, tolerance);
    // GIF bytes come from their own helper; the other formats are written by imageBytes in the
    // named format.
    const QByteArray image = format == "GIF" ? test::gifBytes(QSize(150, 90), kPicture)
                                             : test::imageBytes(QSize(150, 90), kPicture, format.constData());
    QVERIFY(!image.isEmpty());
    const QByteArray package = test::workbookWithImage(image, {{2, 1}}, {});
    Workbook book = readXlsx(package);
    QCOMPARE(book.sheets.front().pictures.size(), size_t(1));
    const PictureAnchor anchor = book.sheets.front().pictures.front().anchor;
    show(std::move(book));
    // JPEG compression shifts the colour, so its bounds are looked for within 12 per channel.
    const QRect found = boundsOf(grid(), kPicture, tolerance);
    QVERIFY2(near(found, expectedRect(anchor)), qPrintable(versus(found, expectedRect(anchor))));
}

void TestPicturePainter::liesOverTheSelection()
{
    lxw_image_options options{};
    show(readXlsx(test::workbookWithImage(m_image, {{2, 1}}, options)));
    const QRect before = boundsOf(grid(), kPicture);
    QVERIFY(!before.isEmpty());
    // The current cell inside the picture, everything selected.
    m_view->table()->setCurrentIndex(m_view->model().index(3, 2));
    m_view->table()->selectAll();
    // Waits for the selection to reach a cell well outside the picture, then for that cell to be
    // repainted with a highlight that is not white, so the grab below shows the selection.
    QTRY_VERIFY(m_view->table()->selectionModel()->isSelected(m_view->model().index(12, 8)));
    QTRY_VERIFY(grid().pixel(cellRect(12, 8).center()) != 0xFFFFFFFF);
    const QImage image = grid();
    // The picture's bounds are unchanged and hold no highlight, so it is painted over the
    // selection.
    QCOMPARE(boundsOf(image, kPicture), before);
    QCOMPARE(othersIn(image, before, kPicture), 0);
}

void TestPicturePainter::showsInTheFrozenRows()
{
    Workbook book = readXlsx(test::workbookWithImage(m_image, {{1, 1}}));
    // Eight frozen rows, with the picture's anchor at B2 inside them.
    book.sheets.front().layout.frozenRows = 8;
    show(std::move(book));
    const QRect whole = boundsOf(grid(), kPicture);
    QVERIFY(!whole.isEmpty());
    auto *frozen = m_view->findChild<QTableView *>(QStringLiteral("dxSpreadSheet1FrozenRows"));
    QVERIFY(frozen);
    QTRY_VERIFY(frozen->isVisible());
    m_view->table()->verticalScrollBar()->setValue(m_view->table()->verticalScrollBar()->maximum());
    // Scrolled until a row past 20 shows at the viewport's foot, so the main grid no longer shows
    // the top rows.
    QTRY_VERIFY(m_view->table()->rowAt(m_view->table()->viewport()->height() - 1) > 20);
    // Only the frozen pane's viewport is grabbed; the picture must show there at its full
    // unscrolled size.
    const QImage shown = frozen->viewport()->grab().toImage();
    QCOMPARE(boundsOf(shown, kPicture).size(), whole.size());
}

void TestPicturePainter::imagesNotDrawn_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each row's bytes go into the package as other.bin; placeholder tells whether a filled frame
    // or nothing is expected.
    QTest::addColumn<bool>("placeholder");

    QByteArray emf(88, '\0');
    emf[0] = 1;
    emf.replace(40, 4, " EMF");
    QTest::newRow("an EMF: its placeholder") << emf << true;
    QTest::newRow("a WMF: its placeholder") << QByteArray("\xD7\xCD\xC6\x9A\0\0\0\0", 8) << true;
    QTest::newRow("a damaged PNG: nothing") << QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(64, 'x') << false;
    // A BMP whose header claims 10,000 x 10,000 pixels.
    QByteArray huge = test::imageBytes(QSize(4, 4), kPicture, "BMP");
    const char side[4] = {char(0x10), char(0x27), 0, 0};
    // Bytes 18 and 22 of a BMP's info header hold its width and height as 32-bit little-endian
    // values; the pixel data stays 4 x 4.
    huge.replace(18, 4, QByteArray(side, 4));
    huge.replace(22, 4, QByteArray(side, 4));
    QTest::newRow("a BMP of more pixels than decoded: nothing") << huge << false;
}

void TestPicturePainter::imagesNotDrawn()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, placeholder);

    // The base package's own picture is at A1; its drawing is replaced by one whose only picture
    // points at other.bin.
    const QByteArray base = test::workbookWithImage(m_image, {{0, 0}});
    const QByteArray drawing =
        test::drawingXml("<xdr:twoCellAnchor>" + test::pointXml("from", 1, 0, 2, 0) + test::pointXml("to", 4, 0, 8, 0) +
                         test::pictureXml("Stampila", "rId1") + "<xdr:clientData/></xdr:twoCellAnchor>");
    const Workbook book =
        readXlsx(test::withDrawing(base, drawing, {{"rId1", "../media/other.bin"}}, {{"xl/media/other.bin", bytes}}));
    QCOMPARE(book.sheets.front().pictures.size(), size_t(1));
    // The cache must report the media as not decodable before anything is shown.
    QVERIFY(!PictureCache::shared().decodes(book.sheets.front().pictures.front().media, {}));
    const PictureAnchor anchor = book.sheets.front().pictures.front().anchor;
    // A fresh read is shown; the const book above is kept only for the picture's anchor.
    show(readXlsx(test::withDrawing(base, drawing, {{"rId1", "../media/other.bin"}}, {{"xl/media/other.bin", bytes}})));
    const QImage image = grid();
    const QRect frame = expectedRect(anchor);
    // Looked for round the frame: the text of A1 has pixels of every grey.
    const QRect filled =
        boundsOf(image.copy(frame.adjusted(-8, -8, 8, 8)), kPlaceholder).translated(frame.topLeft() - QPoint(8, 8));
    if (placeholder) {
        // The fill is expected to match the frame less one pixel on each side, within near's 2
        // pixels.
        QVERIFY2(near(filled, frame.adjusted(1, 1, -1, -1)), qPrintable(versus(filled, frame)));
        // The name is written inside.
        QVERIFY(othersIn(image, frame.adjusted(4, 4, -4, -4), kPlaceholder) > 0);
    } else {
        QVERIFY2(filled.isEmpty(), qPrintable(describe(filled)));
        // With nothing drawn the cells under the frame show through, so not every pixel inside it
        // is white.
        QCOMPARE(othersIn(image, frame.adjusted(2, 2, -2, -2), 0xFFFFFFFF) > 0, true);
    }
    // No kPicture pixel anywhere: neither the undecodable media nor the base package's picture is
    // drawn.
    QVERIFY(boundsOf(image, kPicture).isEmpty());
}

void TestPicturePainter::cropShowsPartOfTheImage()
{
    // An image of two halves, left red, right the picture's colour; the
    // crop cuts the left half off.
    QImage halves(QSize(100, 50), QImage::Format_RGB32);
    // The whole 100 x 50 image starts red; columns 50 to 99 are then set to kPicture.
    halves.fill(0xFFE00000);
    for (int y = 0; y < 50; ++y)
        for (int x = 50; x < 100; ++x)
            halves.setPixel(x, y, kPicture);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(halves.save(&buffer, "PNG"));
    const QByteArray base = test::workbookWithImage(m_image, {{0, 0}});
    const QByteArray drawing = test::drawingXml(
        "<xdr:twoCellAnchor>" + test::pointXml("from", 1, 0, 2, 0) + test::pointXml("to", 4, 0, 8, 0) +
        test::pictureXml("Jumatate", "rId1", "<a:srcRect l=\"50000\"/>") + "<xdr:clientData/></xdr:twoCellAnchor>");
    const Workbook book =
        readXlsx(test::withDrawing(base, drawing, {{"rId1", "../media/halves.png"}}, {{"xl/media/halves.png", bytes}}));
    const QRect frame = expectedRect(book.sheets.front().pictures.front().anchor);
    show(readXlsx(
        test::withDrawing(base, drawing, {{"rId1", "../media/halves.png"}}, {{"xl/media/halves.png", bytes}})));
    const QImage image = grid();
    const QRect found = boundsOf(image, kPicture);
    // With the red half cropped away, the kept half covers the whole frame and no other colour
    // remains inside it.
    QVERIFY2(near(found, frame), qPrintable(versus(found, frame)));
    QCOMPARE(othersIn(image, found, kPicture), 0);
}

QTEST_MAIN(TestPicturePainter)
#include "tst_picturepainter.moc"
