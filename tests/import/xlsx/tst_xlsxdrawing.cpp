// The pictures of a sheet's drawing as the reader finds them: the anchors,
// names, crops and images of workbooks libxlsxwriter writes and of drawings
// written by hand, images shared between pictures, the branch taken of an
// alternate content, and what a drawing that cannot be read, or holds too
// much, leaves of the load.
#include "errors.h"
#include "picturebook.h"
#include "xlsxdrawing.h"
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <xlsxwriter.h>

using namespace wifv;

// Lets CellPoint be used as a QTest data column.
Q_DECLARE_METATYPE(wifv::CellPoint)

namespace {

// The colour of the test image's pixels, with full alpha.
constexpr QRgb kColor = 0xFFC000C0;

// What libxlsxwriter wrote into the drawing part, read with a pattern (not
// the reader under test): the n-th value of element `tag` inside `point`.
qint64 written(const QByteArray &package, const char *point, const char *tag)
{
    // The n-th value is the first one found after `point`. "<xdr:row>" cannot match "<xdr:rowOff>"
    // because the tag name must be followed by '>'.
    const QByteArray drawing = test::unzipParts(package).value(QStringLiteral("xl/drawings/drawing1.xml"));
    const QRegularExpression pattern(
        QStringLiteral("<xdr:%1>.*?<xdr:%2>(-?\\d+)</xdr:%2>").arg(QLatin1String(point), QLatin1String(tag)),
        QRegularExpression::DotMatchesEverythingOption);
    const auto match = pattern.match(QString::fromUtf8(drawing));
    // Throws rather than return a value, so a missing element cannot pass for a zero offset.
    if (!match.hasMatch())
        throw std::runtime_error("no such value in the drawing");
    return match.captured(1).toLongLong();
}

CellPoint writtenPoint(const QByteArray &package, const char *point)
{
    // CellPoint takes the row first, then the column, the row offset and the column offset.
    return {std::uint32_t(written(package, point, "row")), std::uint32_t(written(package, point, "col")),
            written(package, point, "rowOff"), written(package, point, "colOff")};
}

QString writtenName(const QByteArray &package)
{
    const QByteArray drawing = test::unzipParts(package).value(QStringLiteral("xl/drawings/drawing1.xml"));
    // Takes the name of the first cNvPr element only. Without a match, captured(1) is empty.
    const auto match = QRegularExpression(QStringLiteral("<xdr:cNvPr [^>]*name=\"([^\"]*)\"")).match(drawing);
    return match.captured(1);
}

// Compares all four fields one by one.
bool samePoint(const CellPoint &a, const CellPoint &b)
{
    return a.row == b.row && a.column == b.column && a.rowOffset == b.rowOffset && a.columnOffset == b.columnOffset;
}

// An image that deflate cannot shrink: random pixels.
QByteArray noiseImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A fixed seed gives the same image on every run. Setting the alpha bits keeps every pixel
    // opaque.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An EMF's first bytes: its header record, with the signature at 40.
QByteArray emfBytes()
{
    // 88 zero bytes with a record type of 1 and the " EMF" signature at offset 40, enough for
    // mediaFormat to tell it is an EMF.
    QByteArray bytes(88, '\0');
    bytes[0] = 1;
    bytes.replace(40, 4, " EMF");
    return bytes;
}

// pointXml takes the column before the row, which is the reverse of CellPoint: column 2 and row 3
// are read back as CellPoint{3, 2, ...}.
QByteArray oneCellAnchor(const QByteArray &picture, int column, qint64 columnOffset, int row, qint64 rowOffset,
                         qint64 cx, qint64 cy)
{
    return "<xdr:oneCellAnchor>" + test::pointXml("from", column, columnOffset, row, rowOffset) + "<xdr:ext cx=\"" +
           QByteArray::number(cx) + "\" cy=\"" + QByteArray::number(cy) + "\"/>" + picture +
           "<xdr:clientData/></xdr:oneCellAnchor>";
}

// Always spans B2 to D5. Attributes are placed straight after the element name, so they must start
// with a space.
QByteArray twoCellAnchor(const QByteArray &picture, const QByteArray &attributes = {})
{
    return "<xdr:twoCellAnchor" + attributes + ">" + test::pointXml("from", 1, 0, 1, 0) +
           test::pointXml("to", 3, 0, 4, 0) + picture + "<xdr:clientData/></xdr:twoCellAnchor>";
}

} // namespace

class TestXlsxDrawing : public QObject {
    Q_OBJECT
private slots:
    void writtenAnchors_data();
    void writtenAnchors();
    void handWrittenAnchors_data();
    void handWrittenAnchors();
    void sharedImages_data();
    void sharedImages();
    void alternateContent_data();
    void alternateContent();
    void leftOut_data();
    void leftOut();
    void imagesCountAgainstTheBudget_data();
    void imagesCountAgainstTheBudget();

private:
    // m_image is declared before m_base, so it is set first and can be used to build m_base.
    QByteArray m_image = test::imageBytes(QSize(150, 90), kColor);
    // A libxlsxwriter workbook with m_image at A1. Hand-written drawings replace its drawing and
    // point to its image part.
    QByteArray m_base = test::workbookWithImage(m_image, {{0, 0}});
};

void TestXlsxDrawing::writtenAnchors_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("xOffset");
    QTest::addColumn<int>("yOffset");
    QTest::addColumn<int>("editAs");

    // Each row passes the options on to libxlsxwriter and expects the offsets in pixels and the
    // editAs that matches object_position.
    auto add = [&](const char *name, int row, int column, lxw_image_options options, EditAs editAs) {
        QTest::newRow(name) << test::workbookWithImage(m_image, {{row, column}}, options) << row << column
                            << options.x_offset << options.y_offset << int(editAs);
    };
    add("at A1", 0, 0, {}, EditAs::OneCell);
    // Zero-initialised options leave libxlsxwriter its defaults.
    lxw_image_options offsets{};
    offsets.x_offset = 5;
    offsets.y_offset = 7;
    add("at B3, moved by offsets", 2, 1, offsets, EditAs::OneCell);
    lxw_image_options scaled{};
    scaled.x_scale = 2.5;
    scaled.y_scale = 0.5;
    add("scaled", 4, 3, scaled, EditAs::OneCell);
    lxw_image_options sized{};
    sized.object_position = LXW_OBJECT_MOVE_AND_SIZE;
    add("moved and sized with the cells", 1, 2, sized, EditAs::TwoCell);
    lxw_image_options fixed{};
    fixed.object_position = LXW_OBJECT_DONT_MOVE_DONT_SIZE;
    add("neither moved nor sized", 1, 2, fixed, EditAs::Absolute);
}

void TestXlsxDrawing::writtenAnchors()
{
    QFETCH(QByteArray, package);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, xOffset);
    QFETCH(int, yOffset);
    QFETCH(int, editAs);

    const Workbook book = readXlsx(package);
    QCOMPARE(book.sheets.front().pictures.size(), size_t(1));
    const Picture &picture = book.sheets.front().pictures.front();
    // libxlsxwriter writes a two-cell anchor in every row, so only editAs shows the object
    // position.
    QCOMPARE(int(picture.anchor.kind), int(AnchorKind::TwoCell));
    QCOMPARE(int(picture.anchor.editAs), editAs);
    // Pixel offsets become EMU offsets: an x offset of 5 px gives a column offset of 5 *
    // kEmuPerPixel.
    const CellPoint from{std::uint32_t(row), std::uint32_t(column), yOffset * kEmuPerPixel, xOffset * kEmuPerPixel};
    QVERIFY(samePoint(picture.anchor.from, from));
    // The anchor is checked both against what was asked of libxlsxwriter and against what it
    // wrote, so the check does not rest on its rounding.
    QVERIFY(samePoint(picture.anchor.from, writtenPoint(package, "from")));
    QVERIFY(samePoint(picture.anchor.to, writtenPoint(package, "to")));
    QCOMPARE(picture.name, writtenName(package));
    QVERIFY(!picture.name.isEmpty());
    QVERIFY(picture.crop == PictureCrop{});
    QVERIFY(picture.media);
    QCOMPARE(picture.media->bytes, m_image);
    QVERIFY(picture.media->name.startsWith(QStringLiteral("xl/media/")));
}

void TestXlsxDrawing::handWrittenAnchors_data()
{
    QTest::addColumn<QByteArray>("drawing");
    QTest::addColumn<int>("kind");
    QTest::addColumn<CellPoint>("from");
    // Position is checked only for absolute anchors, and size only for one-cell and absolute ones,
    // because two-cell anchors take both from their cells.
    QTest::addColumn<QPoint>("position"); // absolute anchors, EMU
    QTest::addColumn<QSize>("size");      // one-cell and absolute anchors, EMU
    QTest::addColumn<QList<int>>("crop"); // left, top, right, bottom

    const QByteArray picture = test::pictureXml("Logo", "rId1");
    QTest::newRow("one cell, its own size")
        << test::drawingXml(oneCellAnchor(picture, 2, 19050, 3, 9525, 952500, 476250)) << int(AnchorKind::OneCell)
        << CellPoint{3, 2, 9525, 19050} << QPoint() << QSize(952500, 476250) << QList<int>{0, 0, 0, 0};
    QTest::newRow("absolute") << test::drawingXml("<xdr:absoluteAnchor><xdr:pos x=\"190500\" y=\"95250\"/>"
                                                  "<xdr:ext cx=\"1905000\" cy=\"285750\"/>" +
                                                  picture + "<xdr:clientData/></xdr:absoluteAnchor>")
                              << int(AnchorKind::Absolute) << CellPoint{} << QPoint(190500, 95250)
                              << QSize(1905000, 285750) << QList<int>{0, 0, 0, 0};
    // The crop values are kept as written, the negative bottom value included.
    QTest::newRow("cropped") << test::drawingXml(twoCellAnchor(test::pictureXml("Logo", "rId1",
                                                                                "<a:srcRect l=\"10000\" t=\"5000\" "
                                                                                "r=\"25000\" b=\"-2000\"/>")))
                             << int(AnchorKind::TwoCell) << CellPoint{1, 1, 0, 0} << QPoint() << QSize()
                             << QList<int>{10000, 5000, 25000, -2000};
    // The strict namespaces are the default namespace here, so the anchor's elements carry no
    // prefix.
    QTest::newRow("strict names, no prefix on the anchor's elements")
        << QByteArray("<wsDr xmlns=\"http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing\" "
                      "xmlns:a=\"http://purl.oclc.org/ooxml/drawingml/main\" "
                      "xmlns:r=\"http://purl.oclc.org/ooxml/officeDocument/relationships\">"
                      "<oneCellAnchor><from><col>4</col><colOff>0</colOff><row>6</row><rowOff>0</rowOff></from>"
                      "<ext cx=\"9525\" cy=\"9525\"/><pic><nvPicPr><cNvPr id=\"1\" name=\"Logo\"/></nvPicPr>"
                      "<blipFill><a:blip r:embed=\"rId1\"/></blipFill></pic><clientData/></oneCellAnchor></wsDr>")
        << int(AnchorKind::OneCell) << CellPoint{6, 4, 0, 0} << QPoint() << QSize(9525, 9525) << QList<int>{0, 0, 0, 0};
}

void TestXlsxDrawing::handWrittenAnchors()
{
    QFETCH(QByteArray, drawing);
    QFETCH(int, kind);
    QFETCH(CellPoint, from);
    QFETCH(QPoint, position);
    QFETCH(QSize, size);
    QFETCH(QList<int>, crop);

    // rId1 points to m_base's own image, so every picture should carry the same bytes as m_image.
    const Workbook book = readXlsx(test::withDrawing(m_base, drawing, {{"rId1", "../media/image1.png"}}, {}));
    QCOMPARE(book.sheets.front().pictures.size(), size_t(1));
    const Picture &picture = book.sheets.front().pictures.front();
    QCOMPARE(int(picture.anchor.kind), kind);
    QCOMPARE(picture.name, QStringLiteral("Logo"));
    QCOMPARE(picture.media->bytes, m_image);
    if (kind != int(AnchorKind::Absolute))
        QVERIFY(samePoint(picture.anchor.from, from));
    if (kind == int(AnchorKind::Absolute))
        QCOMPARE(QPoint(int(picture.anchor.x), int(picture.anchor.y)), position);
    if (kind != int(AnchorKind::TwoCell))
        QCOMPARE(QSize(int(picture.anchor.width), int(picture.anchor.height)), size);
    QCOMPARE((QList<int>{picture.crop.left, picture.crop.top, picture.crop.right, picture.crop.bottom}), crop);
}

void TestXlsxDrawing::sharedImages_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<int>("pictures");

    QTest::newRow("one image at two cells, by libxlsxwriter")
        << test::workbookWithImage(m_image, {{0, 0}, {10, 4}}) << 2;
    // Unu and Trei share rId1. Doi reaches the same part through rId2's absolute path.
    const QByteArray twice = test::drawingXml(twoCellAnchor(test::pictureXml("Unu", "rId1")) +
                                              twoCellAnchor(test::pictureXml("Doi", "rId2")) +
                                              twoCellAnchor(test::pictureXml("Trei", "rId1")));
    QTest::newRow("two relationships to one part")
        << test::withDrawing(m_base, twice, {{"rId1", "../media/image1.png"}, {"rId2", "/xl/media/image1.png"}}, {})
        << 3;
}

void TestXlsxDrawing::sharedImages()
{
    QFETCH(QByteArray, package);
    QFETCH(int, pictures);

    const Workbook book = readXlsx(package);
    const std::vector<Picture> &found = book.sheets.front().pictures;
    QCOMPARE(int(found.size()), pictures);
    for (const Picture &picture : found) {
        // Compares pointers, not bytes: every picture must share one media object, whichever
        // relationship reached it.
        QCOMPARE(picture.media.get(), found.front().media.get());
        QCOMPARE(picture.media->bytes, m_image);
    }
}

void TestXlsxDrawing::alternateContent_data()
{
    QTest::addColumn<QByteArray>("drawing");
    QTest::addColumn<QStringList>("names");

    const QByteArray emf = test::pictureXml("Vector", "rId2");
    const QByteArray png = test::pictureXml("Raster", "rId1");
    // Wraps its two arguments as the Choice branch, which requires a14, and the Fallback branch.
    auto alternates = [](const QByteArray &choice, const QByteArray &fallback) {
        return "<mc:AlternateContent><mc:Choice Requires=\"a14\">" + choice + "</mc:Choice><mc:Fallback>" + fallback +
               "</mc:Fallback></mc:AlternateContent>";
    };
    // Whichever branch holds the PNG, the PNG picture is kept. The EMF is kept only when no PNG is
    // offered.
    QTest::newRow("inside the anchor: an EMF, a PNG beside it")
        << test::drawingXml(twoCellAnchor(alternates(emf, png))) << QStringList{QStringLiteral("Raster")};
    QTest::newRow("inside the anchor: a PNG, an EMF beside it")
        << test::drawingXml(twoCellAnchor(alternates(png, emf))) << QStringList{QStringLiteral("Raster")};
    QTest::newRow("round the anchors: an EMF, a PNG beside it")
        << test::drawingXml(alternates(twoCellAnchor(emf), twoCellAnchor(png)))
        << QStringList{QStringLiteral("Raster")};
    QTest::newRow("an EMF without a PNG beside it")
        << test::drawingXml(twoCellAnchor(alternates(emf, ""))) << QStringList{QStringLiteral("Vector")};
    // The chosen picture stays in its place between the plain pictures around it.
    QTest::newRow("between plain pictures")
        << test::drawingXml(twoCellAnchor(test::pictureXml("First", "rId1")) + twoCellAnchor(alternates(emf, png)) +
                            twoCellAnchor(test::pictureXml("Last", "rId1")))
        << QStringList{QStringLiteral("First"), QStringLiteral("Raster"), QStringLiteral("Last")};
    // The svgBlip extension points at rId3's SVG, but the picture is expected to load the PNG of
    // its own blip, rId1.
    QTest::newRow("an SVG draws the PNG of its blip")
        << test::drawingXml(twoCellAnchor(test::pictureXml(
               "Svg", "rId1",
               "<a:extLst><a:ext uri=\"{96DAC541-7B7A-43D3-8B79-37D633B846F1}\"><asvg:svgBlip "
               "xmlns:asvg=\"http://schemas.microsoft.com/office/drawing/2016/SVG/main\" r:embed=\"rId3\"/>"
               "</a:ext></a:extLst>")))
        << QStringList{QStringLiteral("Svg")};
}

void TestXlsxDrawing::alternateContent()
{
    QFETCH(QByteArray, drawing);
    QFETCH(QStringList, names);

    // The SVG's blip is the PNG: libxlsxwriter's picture, whose blip it is.
    const QByteArray package = test::withDrawing(
        m_base, drawing,
        {{"rId1", "../media/image1.png"}, {"rId2", "../media/image2.emf"}, {"rId3", "../media/image3.svg"}},
        {{QStringLiteral("xl/media/image2.emf"), emfBytes()},
         {QStringLiteral("xl/media/image3.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"}});
    const Workbook book = readXlsx(package);
    QStringList found;
    for (const Picture &picture : book.sheets.front().pictures) {
        found << picture.name;
        // Reads the format from the loaded bytes, so the check shows which part each picture
        // really loaded.
        const MediaFormat format = mediaFormat(picture.media->bytes);
        QCOMPARE(int(format), int(picture.name == u"Vector" ? MediaFormat::Emf : MediaFormat::Png));
    }
    QCOMPARE(found, names);
}

void TestXlsxDrawing::leftOut_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<int>("pictures");

    // Only rId1 is in the relationships, so rId9 points to no part.
    const QList<QPair<QByteArray, QByteArray>> rels{{"rId1", "../media/image1.png"}};
    const QByteArray good = twoCellAnchor(test::pictureXml("Bun", "rId1"));
    auto drawn = [&](const QByteArray &body) { return test::withDrawing(m_base, test::drawingXml(body), rels, {}); };
    // Broken XML drops every picture of the drawing, the good one included.
    QTest::newRow("damaged XML") << test::withDrawing(m_base, test::drawingXml(good) + "<unclosed", rels, {}) << 0;
    QTest::newRow("a relationship to no part") << drawn(good + twoCellAnchor(test::pictureXml("Lipsa", "rId9"))) << 1;
    QTest::newRow("an image part missing")
        << test::withDrawing(m_base, test::drawingXml(good), {{"rId1", "../media/absent.png"}}, {}) << 0;
    // The name text closes its own attribute and adds hidden="1" to the picture.
    QTest::newRow("a hidden picture") << drawn(good + twoCellAnchor(test::pictureXml("Ascuns\" hidden=\"1", "rId1")))
                                      << 1;
    // Not left out: a group's pictures are drawn where the group puts them.
    QTest::newRow("a picture in a group, kept")
        << drawn(good + "<xdr:twoCellAnchor>" + test::pointXml("from", 0, 0, 0, 0) + test::pointXml("to", 2, 0, 2, 0) +
                 "<xdr:grpSp>" + test::pictureXml("InGrup", "rId1") +
                 "</xdr:grpSp><xdr:clientData/></xdr:twoCellAnchor>")
        << 2;
    // The row index 1048576 is the one the row's name calls past the sheet's last, so only that
    // anchor is dropped.
    QTest::newRow("a row past the sheet's last")
        << drawn(good + "<xdr:oneCellAnchor>" + test::pointXml("from", 0, 0, 1048576, 0) +
                 "<xdr:ext cx=\"1\" cy=\"1\"/>" + test::pictureXml("Departe", "rId1") +
                 "<xdr:clientData/></xdr:oneCellAnchor>")
        << 1;
    // Only the row value is 1 in this point, so replacing ">1<" changes nothing but the row.
    QTest::newRow("a row that is no number")
        << drawn(good + "<xdr:oneCellAnchor>" + QByteArray(test::pointXml("from", 0, 0, 1, 0)).replace(">1<", ">x<") +
                 "<xdr:ext cx=\"1\" cy=\"1\"/>" + test::pictureXml("Gresit", "rId1") +
                 "<xdr:clientData/></xdr:oneCellAnchor>")
        << 1;
    QTest::newRow("the sheet names a drawing that is not there")
        << test::derive(
               m_base,
               [](QMap<QString, QByteArray> &parts) { parts.remove(QStringLiteral("xl/drawings/drawing1.xml")); })
        << 0;
    QByteArray many;
    // Writes kMostDrawingObjects + 1 anchors, since i runs to that value inclusive. The reader
    // should keep exactly the most it looks at.
    for (size_t i = 0; i <= xlsx::kMostDrawingObjects; ++i)
        many += twoCellAnchor(test::pictureXml("P" + QByteArray::number(quint64(i)), "rId1"));
    QTest::newRow("more objects than are looked at") << drawn(many) << int(xlsx::kMostDrawingObjects);
}

void TestXlsxDrawing::leftOut()
{
    QFETCH(QByteArray, package);
    QFETCH(int, pictures);

    // The cells load whatever the drawing holds.
    const Workbook book = readXlsx(package);
    // A1 still loads as text whatever the drawing holds.
    QCOMPARE(book.sheets.front().cell(0, 0)->kind, CellKind::Text);
    QCOMPARE(int(book.sheets.front().pictures.size()), pictures);
    for (const Picture &picture : book.sheets.front().pictures)
        QCOMPARE(picture.media->bytes, m_image);
}

void TestXlsxDrawing::imagesCountAgainstTheBudget_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<bool>("tooLarge");

    // 512 × 512 random pixels make a PNG that stays far larger than the 256 KiB limit below.
    const QByteArray noise = noiseImage(QSize(512, 512));
    const QByteArray withNoise = test::workbookWithImage(noise, {{0, 0}});
    QTest::newRow("an image past the limit") << withNoise << true;
    // The drawing is emptied and has no relationships, so no picture refers to the noise image and
    // the load stays within the limit.
    QTest::newRow("the same workbook without its image")
        << test::withDrawing(withNoise, test::drawingXml(""), {}, {}) << false;
    QTest::newRow("a small image") << m_base << false;
}

void TestXlsxDrawing::imagesCountAgainstTheBudget()
{
    QFETCH(QByteArray, package);
    QFETCH(bool, tooLarge);

    // A limit above every part of the workbooks but the noise image.
    ReadLimits limits;
    // 256 << 10 is 262144 bytes.
    limits.inflatedBytes = 256 << 10;
    try {
        const Workbook book = readXlsx(package, limits);
        QVERIFY(!tooLarge);
        QCOMPARE(book.sheets.front().cell(0, 0)->kind, CellKind::Text);
    } catch (const Error &error) {
        QVERIFY2(tooLarge, qPrintable(error.message()));
        // The image's size fails the whole load with the workbook size error, not just the
        // picture.
        QVERIFY(error.message().startsWith(QStringLiteral("The workbook is too large to load")));
    }
}

QTEST_GUILESS_MAIN(TestXlsxDrawing)
#include "tst_xlsxdrawing.moc"
