// The shapes, text boxes and charts of a sheet's drawing as the reader finds
// them: preset geometries, fills and outlines written or taken from the
// shape's style, colours of the theme with their changes, rotation, the
// text body, the places of objects inside group shapes, the order of all
// objects, and charts' titles and kinds as libxlsxwriter writes them.
#include "errors.h"
#include "shapebook.h"
#include "xlsxdrawing.h"
#include "xlsxreader.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace wifv;

namespace {

// The colour the fixture picture is filled with, so the image bytes given to every workbook in
// m_image are known.
constexpr QRgb kImage = 0xFF20A040;

// Wraps one colour element in a DrawingML solid fill, for a shape's fill or, inside <a:ln>, for
// its outline.
QByteArray solid(const QByteArray &color)
{
    return "<a:solidFill>" + color + "</a:solidFill>";
}

// Builds an sRGB colour element from six hex digits without a '#': rgb("FF0000") gives <a:srgbClr
// val="FF0000"/>.
QByteArray rgb(const char *hex)
{
    return QByteArray("<a:srgbClr val=\"") + hex + "\"/>";
}

// Writes a colour as upper-case hex with its alpha, 0xFFC00000 as "FFC00000", and an absent one as
// "none", the same spelling the data columns use.
QString colorText(std::optional<std::uint32_t> color)
{
    return color ? QString::number(*color, 16).toUpper() : QStringLiteral("none");
}

// Channels of two colours at most one apart: the rounding of the
// luminance's arithmetic.
bool closeColors(std::optional<std::uint32_t> a, std::optional<std::uint32_t> b)
{
    // An absent colour only matches another absent one.
    if (!a || !b)
        return a == b;
    // All four bytes are checked, alpha included. 0xFF95B3D6 against 0xFF95B3D7 passes, but a step
    // of two in any channel fails.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((*a >> shift) & 0xFF) - int((*b >> shift) & 0xFF)) > 1)
            return false;
    return true;
}

} // namespace

class TestXlsxShapes : public QObject {
    Q_OBJECT
private slots:
    void shapes_data();
    void shapes();
    void deepElements();
    void textBody_data();
    void textBody();
    void groups_data();
    void groups();
    // Each slot below that ends in _data fills a table of rows, and the slot of the same name
    // without it runs once for each row.
    void deepScaledGroups();
    void drawingOrder();
    void charts_data();
    void charts();
    void leftOut_data();
    void leftOut();

private:
    // Reads a workbook whose only drawing holds `drawing` and keeps it in m_book. The returned
    // reference is only good until the next call, which replaces the book.
    const Workbook &load(const QByteArray &drawing);

    // Every workbook gets these bytes as its image. groups() checks that a picture's media holds
    // exactly them.
    QByteArray m_image = test::imageBytes(QSize(40, 30), kImage);
    Workbook m_book;
};

const Workbook &TestXlsxShapes::load(const QByteArray &body)
{
    m_book = readXlsx(test::workbookWithShapes(test::drawingXml(body), m_image));
    return m_book;
}

// Colours are hex strings with alpha, or "none". Widths are in EMU, 12700 to a point. Every row
// that writes no width expects 9525, three quarters of a point. Geometry and line end are their
// enums cast to int.
void TestXlsxShapes::shapes_data()
{
    QTest::addColumn<QByteArray>("shape");
    QTest::addColumn<int>("geometry");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("outline");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<bool>("flipH");
    QTest::addColumn<int>("tail");

    // 19050 EMU is one and a half points.
    const QByteArray blueLine = "<a:ln w=\"19050\">" + solid(rgb("0000FF")) + "</a:ln>";
    QTest::newRow("rectangle, solid fill and outline")
        << test::shapeXml("Box", "rect", solid(rgb("FF0000")) + blueLine) << int(ShapeGeometry::Rect) << "FFFF0000"
        << "FF0000FF" << qint64(19050) << 0.0 << false << int(LineEnd::None);
    // noFill both as the fill and inside the line clears both colours, yet the width stays at
    // 9525.
    QTest::newRow("rounded rectangle, no fill, no line")
        << test::shapeXml("Rounded", "roundRect", "<a:noFill/><a:ln><a:noFill/></a:ln>")
        << int(ShapeGeometry::RoundRect) << "none"
        << "none" << qint64(9525) << 0.0 << false << int(LineEnd::None);
    // libxlsxwriter's theme is the 2007 one: accent1 4F81BD; lighter by
    // 40 % as a spreadsheet program shows it: 95B3D7. Dark 1 darker by half.
    QTest::newRow("ellipse, theme colours changed")
        << test::shapeXml("Oval", "ellipse",
                          solid("<a:schemeClr val=\"accent1\"><a:lumMod val=\"60000\"/><a:lumOff "
                                "val=\"40000\"/></a:schemeClr>") +
                              "<a:ln w=\"12700\">" +
                              solid("<a:schemeClr val=\"bg1\"><a:shade val=\"50000\"/></a:schemeClr>") + "</a:ln>")
        << int(ShapeGeometry::Ellipse) << "FF95B3D7"
        << "FF808080" << qint64(12700) << 0.0 << false << int(LineEnd::None);
    // rot counts 60000ths of a degree, so 5400000 is 90 degrees. flipH="1" reads as true.
    QTest::newRow("triangle, turned and mirrored")
        << test::shapeXml("Up", "triangle", solid(rgb("00FF00")), {}, "<a:xfrm rot=\"5400000\" flipH=\"1\">")
        << int(ShapeGeometry::Triangle) << "FF00FF00"
        << "none" << qint64(9525) << 90.0 << true << int(LineEnd::None);
    // A preset with no geometry of its own here is expected to fall back to a rectangle.
    QTest::newRow("callout as its rectangle")
        << test::shapeXml("Say", "wedgeRectCallout", solid(rgb("FFFFCC"))) << int(ShapeGeometry::Rect) << "FFFFFFCC"
        << "none" << qint64(9525) << 0.0 << false << int(LineEnd::None);
    // A connector, not a shape element, counts as a shape of Line geometry with no fill. Its
    // tailEnd of type triangle gives LineEnd::Triangle, and its width of 25400 EMU is two points.
    QTest::newRow("connector with an arrow at its end")
        << QByteArray("<xdr:cxnSp macro=\"\"><xdr:nvCxnSpPr><xdr:cNvPr id=\"5\" name=\"Arrow\"/><xdr:cNvCxnSpPr/>"
                      "</xdr:nvCxnSpPr><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1\" cy=\"1\"/></a:xfrm>"
                      "<a:prstGeom prst=\"straightConnector1\"><a:avLst/></a:prstGeom><a:ln w=\"25400\">" +
                      solid(rgb("000000")) + "<a:tailEnd type=\"triangle\"/></a:ln></xdr:spPr></xdr:cxnSp>")
        << int(ShapeGeometry::Line) << "none"
        << "FF000000" << qint64(25400) << 0.0 << false << int(LineEnd::Triangle);
    // The style's references give what the properties leave out: the fill
    // of accent1, the outline of accent1 darker by half, the theme's second
    // line width.
    QTest::newRow("fill and outline from the style")
        << test::shapeXml("Styled", "rect", {},
                          "<xdr:style><a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"><a:shade val=\"50000\"/>"
                          "</a:schemeClr></a:lnRef><a:fillRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:fillRef>"
                          "<a:effectRef idx=\"0\"><a:schemeClr val=\"accent1\"/></a:effectRef><a:fontRef "
                          "idx=\"minor\"><a:schemeClr val=\"lt1\"/></a:fontRef></xdr:style>")
        << int(ShapeGeometry::Rect) << "FF4F81BD"
        << "FF28415F" << qint64(25400) << 0.0 << false << int(LineEnd::None);
}

void TestXlsxShapes::shapes()
{
    QFETCH(QByteArray, shape);
    QFETCH(int, geometry);
    QFETCH(QString, fill);
    QFETCH(QString, outline);
    QFETCH(qint64, width);
    QFETCH(double, rotation);
    QFETCH(bool, flipH);
    QFETCH(int, tail);

    // test::anchorXml with no places given puts the anchor where the from column is 1 and the to
    // row is 7, as the checks at the end expect.
    const Workbook &book = load(test::anchorXml(shape));
    const Sheet &sheet = book.sheets.front();
    QCOMPARE(sheet.shapes.size(), size_t(1));
    const Shape &found = sheet.shapes.front();
    QVERIFY(!found.name.isEmpty());
    QCOMPARE(int(found.geometry), geometry);
    // Turns a data column back into a colour: "none" is absent, "FFFF0000" is 0xFFFF0000.
    auto parse = [](const QString &text) {
        return text == u"none" ? std::nullopt : std::optional<std::uint32_t>(text.toUInt(nullptr, 16));
    };
    QVERIFY2(closeColors(found.fill, parse(fill)), qPrintable(colorText(found.fill)));
    QVERIFY2(closeColors(found.outline.color, parse(outline)), qPrintable(colorText(found.outline.color)));
    QCOMPARE(found.outline.width, width);
    QCOMPARE(found.rotation, rotation);
    QCOMPARE(found.flipH, flipH);
    QCOMPARE(int(found.outline.tail), tail);
    QCOMPARE(int(found.anchor.kind), int(AnchorKind::TwoCell));
    QCOMPARE(found.anchor.from.column, 1u);
    QCOMPARE(found.anchor.to.row, 7u);
    // A shape anchored straight to the sheet, outside any group, keeps the default frame. Only
    // objects inside a group get a frame, as groups() shows.
    QVERIFY(found.frame == DrawingFrame{});
    QVERIFY(sheet.pictures.empty());
}

// Elements nested past the depth the reader follows are left out with all
// they hold, however deep they go; what comes after them is read.
void TestXlsxShapes::deepElements()
{
    // Wraps `inside` in `levels` copies of an element the reader does not know.
    auto nested = [](int levels, const QByteArray &inside) {
        return QByteArray("<a:x>").repeated(levels) + inside + QByteArray("</a:x>").repeated(levels);
    };
    const QByteArray run = "<a:r><a:t>Adanc</a:t></a:r>";
    // The 80-deep run sits inside a paragraph, so that paragraph stays but is empty. The
    // 50000-deep one sits outside any paragraph and leaves none behind. Hence three texts, not
    // four.
    const QByteArray body =
        test::textBodyXml("", "<a:p><a:r><a:t>Sus</a:t></a:r></a:p><a:p>" + nested(80, run) + "</a:p>" +
                                  nested(50000, run) + "<a:p><a:r><a:t>Jos</a:t></a:r></a:p>");
    const Sheet &sheet =
        load(test::anchorXml(test::shapeXml("Box", "rect", solid(rgb("FF0000")), body))).sheets.front();
    QCOMPARE(sheet.shapes.size(), size_t(1));
    QStringList texts;
    for (const ShapeParagraph &paragraph : sheet.shapes.front().text.paragraphs) {
        QString text;
        for (const ShapeRun &found : paragraph.runs)
            text += found.text;
        texts << text;
    }
    QCOMPARE(texts, (QStringList{"Sus", "", "Jos"}));
    // The shape's own properties are still read around the deep text.
    QCOMPARE(sheet.shapes.front().fill, std::optional<std::uint32_t>(0xFFFF0000));
}

// Insets are in EMU, 914400 to an inch. sz is in hundredths of a point, so 1400 gives 14.0.
void TestXlsxShapes::textBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("paragraphs");
    QTest::addColumn<int>("align"); // of the first paragraph
    QTest::addColumn<int>("anchor");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<qint64>("leftInset");
    QTest::addColumn<QString>("face"); // of the first run
    QTest::addColumn<double>("points");
    QTest::addColumn<QList<bool>>("boldItalicUnderline");
    QTest::addColumn<QString>("color");

    const QByteArray run = "<a:r><a:rPr lang=\"ro-RO\" sz=\"1400\" b=\"1\" i=\"1\" u=\"sng\">" + solid(rgb("C00000")) +
                           "<a:latin typeface=\"Liberation Serif\"/></a:rPr><a:t>PLATIT</a:t></a:r>";
    QTest::newRow("centred in the middle, one run with its font")
        << test::textBodyXml("lIns=\"182880\" anchor=\"ctr\"", "<a:p><a:pPr algn=\"ctr\"/>" + run + "</a:p>")
        << QStringList{"PLATIT"} << int(ShapeAlign::Center) << int(ShapeAnchor::Middle) << true << qint64(182880)
        << "Liberation Serif" << 14.0 << QList<bool>{true, true, true} << "FFC00000";
    // The first run writes no size, face or fill, so it expects 11 points, an empty face and
    // "none". The +mn-lt face and sz 900 belong to the second paragraph. The a:br joins the first
    // paragraph's runs with "\n". wrap="none" reads as false. No algn gives Left, and no lIns
    // gives 91440, a tenth of an inch.
    QTest::newRow("paragraphs, a line break, defaults")
        << test::textBodyXml("wrap=\"none\" anchor=\"b\"",
                             "<a:p><a:r><a:rPr lang=\"ro-RO\"/><a:t>Scadenta</a:t></a:r><a:br><a:rPr/></a:br>"
                             "<a:r><a:t>30 zile</a:t></a:r></a:p><a:p><a:pPr algn=\"r\"/><a:r><a:rPr "
                             "sz=\"900\"><a:latin typeface=\"+mn-lt\"/></a:rPr><a:t>Total</a:t></a:r></a:p>")
        << QStringList{"Scadenta\n30 zile", "Total"} << int(ShapeAlign::Left) << int(ShapeAnchor::Bottom) << false
        << qint64(91440) << QString() << 11.0 << QList<bool>{false, false, false} << "none";
}

void TestXlsxShapes::textBody()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, paragraphs);
    QFETCH(int, align);
    QFETCH(int, anchor);
    QFETCH(bool, wrap);
    QFETCH(qint64, leftInset);
    QFETCH(QString, face);
    QFETCH(double, points);
    QFETCH(QList<bool>, boldItalicUnderline);
    QFETCH(QString, color);

    const Workbook &book = load(test::anchorXml(test::shapeXml("TextBox 1", "rect", "<a:noFill/>", body)));
    QCOMPARE(book.sheets.front().shapes.size(), size_t(1));
    const ShapeText &text = book.sheets.front().shapes.front().text;
    QStringList found;
    for (const ShapeParagraph &paragraph : text.paragraphs) {
        QString line;
        for (const ShapeRun &run : paragraph.runs)
            line += run.text;
        found.push_back(line);
    }
    QCOMPARE(found, paragraphs);
    QCOMPARE(int(text.paragraphs.front().align), align);
    QCOMPARE(int(text.anchor), anchor);
    QCOMPARE(text.wrap, wrap);
    QCOMPARE(text.left, leftInset);
    // Neither row writes tIns, so both expect the default top inset of 45720 EMU, a twentieth of
    // an inch.
    QCOMPARE(text.top, qint64(45720));
    // Only the first run of the first paragraph is checked for its font.
    const ShapeRun &first = text.paragraphs.front().runs.front();
    QCOMPARE(first.face, face);
    QCOMPARE(first.points, points);
    QCOMPARE((QList<bool>{first.bold, first.italic, first.underline}), boldItalicUnderline);
    QCOMPARE(colorText(first.color), color);
}

void TestXlsxShapes::groups_data()
{
    QTest::addColumn<QByteArray>("drawing");
    // Frames are fractions of the group's anchor. In the first row the shape spans x 1000..3000 of
    // the child space 1000..5000, giving left (1000-1000)/4000 = 0 and width 2000/4000 = 0.5. The
    // picture at 4000 gives 3000/4000 = 0.75.
    QTest::addColumn<QList<double>>("shapeFrame"); // left, top, width, height
    QTest::addColumn<QList<double>>("pictureFrame");

    // The group's child space runs 1000..5000 across and 0..2000 down.
    const QByteArray groupProps = "<xdr:grpSpPr><a:xfrm><a:off x=\"50\" y=\"60\"/><a:ext cx=\"8000\" cy=\"4000\"/>"
                                  "<a:chOff x=\"1000\" y=\"0\"/><a:chExt cx=\"4000\" cy=\"2000\"/></a:xfrm>"
                                  "</xdr:grpSpPr>";
    const QByteArray shape = test::shapeXml("Left half", "rect", solid(rgb("FF0000")), {}, "<a:xfrm>",
                                            "<a:off x=\"1000\" y=\"0\"/><a:ext cx=\"2000\" cy=\"2000\"/>");
    auto pictureAt = [](int x, int y, int cx, int cy) {
        return "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"6\" name=\"Logo\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
               "<xdr:blipFill><a:blip r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
               "<xdr:spPr><a:xfrm><a:off x=\"" +
               QByteArray::number(x) + "\" y=\"" + QByteArray::number(y) + "\"/><a:ext cx=\"" + QByteArray::number(cx) +
               "\" cy=\"" + QByteArray::number(cy) +
               "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>";
    };
    const QByteArray picture = pictureAt(4000, 1000, 1000, 500);
    QTest::newRow("a shape and a picture in a group")
        << test::anchorXml("<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"2\" name=\"Group\"/><xdr:cNvGrpSpPr/>"
                           "</xdr:nvGrpSpPr>" +
                           groupProps + shape + picture + "</xdr:grpSp>")
        << QList<double>{0, 0, 0.5, 1} << QList<double>{0.75, 0.5, 0.25, 0.25};
    // An inner group over the right half of the outer one, its child space
    // 0..100 both ways.
    const QByteArray inner = "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"7\" name=\"Inner\"/><xdr:cNvGrpSpPr/>"
                             "</xdr:nvGrpSpPr><xdr:grpSpPr><a:xfrm><a:off x=\"3000\" y=\"0\"/><a:ext cx=\"2000\" "
                             "cy=\"2000\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"100\" cy=\"100\"/></a:xfrm>"
                             "</xdr:grpSpPr>" +
                             test::shapeXml("Inner box", "ellipse", solid(rgb("0000FF")), {}, "<a:xfrm>",
                                            "<a:off x=\"50\" y=\"0\"/><a:ext cx=\"50\" cy=\"50\"/>") +
                             pictureAt(0, 50, 50, 25) + "</xdr:grpSp>";
    // The inner group covers 0.5..1 of the outer group across and all of it down. Its box at
    // 50..100 of 100 lands at 0.5 + 0.5 × 0.5 = 0.75 with width 0.25, and at top 0 with height
    // 0.5.
    QTest::newRow("a group in a group")
        << test::anchorXml("<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"2\" name=\"Group\"/><xdr:cNvGrpSpPr/>"
                           "</xdr:nvGrpSpPr>" +
                           groupProps + inner + "</xdr:grpSp>")
        << QList<double>{0.75, 0, 0.25, 0.5} << QList<double>{0.5, 0.5, 0.25, 0.25};
    // The ext of an extension list is no size of the group.
    QByteArray extended = inner;
    extended.replace("</a:xfrm></xdr:grpSpPr>", "</a:xfrm><a:extLst><a:ext uri=\"{0}\"/></a:extLst></xdr:grpSpPr>");
    // Fails early if the replace matched nothing, since the row would then only repeat the one
    // before it.
    QVERIFY(extended != inner);
    // This outer group has no non-visual properties, so the row also shows that they are not
    // needed.
    QTest::newRow("a group in a group, an extension list in its properties")
        << test::anchorXml("<xdr:grpSp>" + groupProps + extended + "</xdr:grpSp>") << QList<double>{0.75, 0, 0.25, 0.5}
        << QList<double>{0.5, 0.5, 0.25, 0.25};
    // A group element inside a group's properties is no group of its own:
    // its end leaves the group open.
    QByteArray stray = groupProps;
    stray.replace("</xdr:grpSpPr>", "<xdr:grpSp/></xdr:grpSpPr>");
    QTest::newRow("a stray group element in a group's properties")
        << test::anchorXml("<xdr:grpSp>" + stray + shape + picture + "</xdr:grpSp>") << QList<double>{0, 0, 0.5, 1}
        << QList<double>{0.75, 0.5, 0.25, 0.25};
}

void TestXlsxShapes::groups()
{
    QFETCH(QByteArray, drawing);
    QFETCH(QList<double>, shapeFrame);
    QFETCH(QList<double>, pictureFrame);

    // Every row holds exactly one shape and one picture, however deep the nesting.
    const Sheet &sheet = load(drawing).sheets.front();
    QCOMPARE(sheet.shapes.size(), size_t(1));
    QCOMPARE(sheet.pictures.size(), size_t(1));
    auto frameList = [](const DrawingFrame &f) { return QList<double>{f.left, f.top, f.width, f.height}; };
    QCOMPARE(frameList(sheet.shapes.front().frame), shapeFrame);
    QCOMPARE(frameList(sheet.pictures.front().frame), pictureFrame);
    QCOMPARE(sheet.pictures.front().media->bytes, m_image);
    // Both keep the anchor of their group.
    QCOMPARE(sheet.shapes.front().anchor.to.column, 4u);
    QCOMPARE(sheet.pictures.front().anchor.to.column, 4u);
}

// Groups nested deep, each blowing its child space up as far as a length
// goes: the frames of what they hold stay numbers, not infinities.
void TestXlsxShapes::deepScaledGroups()
{
    // Each level maps a child space one unit wide onto 68719476736 = 2^36 EMU. Forty-one levels
    // compound to 2^1476, far past the largest double, near 2^1024.
    const QByteArray props = "<xdr:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"68719476736\" "
                             "cy=\"68719476736\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"1\" cy=\"1\"/>"
                             "</a:xfrm></xdr:grpSpPr>";
    const QByteArray box = test::shapeXml("Box", "rect", solid(rgb("FF0000")), {}, "<a:xfrm>",
                                          "<a:off x=\"-5\" y=\"7\"/><a:ext cx=\"0\" cy=\"1\"/>");
    constexpr int kLevels = 40;
    // The outer props plus kLevels inner groups make kLevels + 1 groups, closed by kLevels + 1 end
    // tags.
    const QByteArray drawing = "<xdr:grpSp>" + props + QByteArray("<xdr:grpSp>" + props).repeated(kLevels) + box +
                               QByteArray("</xdr:grpSp>").repeated(kLevels + 1);
    const Sheet &sheet = load(test::anchorXml(drawing)).sheets.front();
    QCOMPARE(sheet.shapes.size(), size_t(1));
    const DrawingFrame &frame = sheet.shapes.front().frame;
    for (double value : {frame.left, frame.top, frame.width, frame.height})
        QVERIFY2(std::isfinite(value), qPrintable(QString::number(value)));
    // Still where the scales put it: left of the anchor, below it, as wide
    // as nothing.
    QVERIFY(frame.left < 0);
    QVERIFY(frame.top > 1);
    QCOMPARE(frame.width, 0.0);
}

// Pictures, shapes and charts go to separate lists. Their order fields give one position across
// all three, counted in the drawing's order.
void TestXlsxShapes::drawingOrder()
{
    const QByteArray picture = test::pictureXml("Logo", "rId1");
    const Sheet &sheet = load(test::anchorXml(test::shapeXml("Under", "rect", solid(rgb("FF0000")))) +
                              test::anchorXml(picture) + test::anchorXml(test::chartFrameXml("Chart", "rId2")) +
                              test::anchorXml(test::shapeXml("Over", "ellipse", solid(rgb("00FF00")))))
                             .sheets.front();
    // Each object writes its name at its order. An order of 4 or more would fall outside the list,
    // and a gap would leave an empty name that fails the comparison.
    QStringList kinds(4);
    for (const Picture &p : sheet.pictures)
        kinds[qsizetype(p.order)] = p.name;
    for (const Shape &s : sheet.shapes)
        kinds[qsizetype(s.order)] = s.name;
    for (const Chart &c : sheet.charts)
        kinds[qsizetype(c.order)] = c.name;
    QCOMPARE(kinds, (QStringList{"Under", "Logo", "Chart", "Over"}));
}

// The type is a libxlsxwriter chart type, narrowed to a byte when the workbook is built. An empty
// title is expected to read back as empty.
void TestXlsxShapes::charts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("kind");

    QTest::newRow("column, titled") << int(LXW_CHART_COLUMN) << "Vanzari lunare" << int(ChartKind::Column);
    QTest::newRow("bar") << int(LXW_CHART_BAR) << "Pe furnizori" << int(ChartKind::Bar);
    QTest::newRow("line, no title") << int(LXW_CHART_LINE) << "" << int(ChartKind::Line);
    QTest::newRow("pie") << int(LXW_CHART_PIE) << "Cote" << int(ChartKind::Pie);
    QTest::newRow("doughnut") << int(LXW_CHART_DOUGHNUT) << "Inel" << int(ChartKind::Doughnut);
    QTest::newRow("radar") << int(LXW_CHART_RADAR) << "Radar" << int(ChartKind::Radar);
    QTest::newRow("area") << int(LXW_CHART_AREA) << "Arie" << int(ChartKind::Area);
}

void TestXlsxShapes::charts()
{
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(int, kind);

    // The chart drawing is written by libxlsxwriter itself, not by test::drawingXml, so it is read
    // as that library lays it out.
    const Workbook book = readXlsx(test::workbookWithChart(std::uint8_t(type), title.toUtf8().constData()));
    const Sheet &sheet = book.sheets.front();
    QCOMPARE(sheet.charts.size(), size_t(1));
    const Chart &chart = sheet.charts.front();
    QCOMPARE(chart.title, title);
    QCOMPARE(int(chart.kind), kind);
    QVERIFY(!chart.name.isEmpty());
    // libxlsxwriter puts it at E2.
    QCOMPARE(chart.anchor.from.column, 4u);
    QCOMPARE(chart.anchor.from.row, 1u);
}

// Each row gives how many shapes and charts the sheet should keep once the left-out objects are
// dropped. No row expects a chart.
void TestXlsxShapes::leftOut_data()
{
    QTest::addColumn<QByteArray>("drawing");
    QTest::addColumn<int>("shapes");
    QTest::addColumn<int>("charts");

    const QByteArray box = test::shapeXml("Box", "rect", solid(rgb("FF0000")));
    QByteArray hidden = box;
    // Adds hidden="1" to the shape's non-visual properties. The second, visible box keeps the
    // count at one.
    hidden.replace("name=\"Box\"", "name=\"Box\" hidden=\"1\"");
    QTest::newRow("a hidden shape") << test::anchorXml(hidden) + test::anchorXml(box) << 1 << 0;
    QTest::newRow("a chart of a missing relationship")
        << test::anchorXml(test::chartFrameXml("Chart", "rId9")) + test::anchorXml(box) << 1 << 0;
    // rId1 is the image's relationship, so a chart frame pointing at it is dropped like one whose
    // relationship is missing.
    QTest::newRow("a chart of an image relationship")
        << test::anchorXml(test::chartFrameXml("Chart", "rId1")) << 0 << 0;
    // A shape anchored below the sheet's last row is dropped whole.
    QTest::newRow("a shape at a row past the sheet") << test::anchorXml(box, 1, 1, 4, 2000000) << 0 << 0;
    // A shape whose colours, inset, anchor and size cannot be read is still kept.
    QTest::newRow("a shape with a broken colour and size")
        << test::anchorXml(test::shapeXml("Box", "rect", solid("<a:srgbClr val=\"zz\"/><a:schemeClr val=\"no\"/>"),
                                          test::textBodyXml("lIns=\"x\" anchor=\"?\"", "<a:p><a:r><a:rPr sz=\"-5\"/>"
                                                                                       "<a:t>x</a:t></a:r></a:p>")))
        << 1 << 0;
    // Every object inside a group counts against the limit.
    QByteArray many = "<xdr:grpSp><xdr:grpSpPr/>";
    // The group is given kMostDrawingObjects + 5 members with empty properties. The expected count
    // is kMostDrawingObjects - 1, so the group's members are capped together with it.
    for (size_t i = 0; i < xlsx::kMostDrawingObjects + 5; ++i)
        many += "<xdr:sp><xdr:spPr/></xdr:sp>";
    // After a stray group element, the place inside the properties must not swallow the box that
    // follows.
    QTest::newRow("a stray group element, then a place, in a group's properties")
        << test::anchorXml("<xdr:grpSp><xdr:grpSpPr><xdr:grpSp/><a:off x=\"1\" y=\"1\"/></xdr:grpSpPr>" + box +
                           "</xdr:grpSp>")
        << 1 << 0;
    // A hidden group hides all it holds, also its inner groups' objects.
    const QByteArray hiddenGroup = "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"2\" name=\"G\" hidden=\"1\"/>"
                                   "</xdr:nvGrpSpPr><xdr:grpSpPr/>" +
                                   box + test::chartFrameXml("Chart", "rId2") + "<xdr:grpSp><xdr:grpSpPr/>" + box +
                                   "</xdr:grpSp></xdr:grpSp>";
    // The box and chart of the hidden group and its inner group's box are all dropped. Only the
    // box in the second anchor is left.
    QTest::newRow("a hidden group") << test::anchorXml(hiddenGroup) + test::anchorXml(box) << 1 << 0;
    QTest::newRow("a group of more objects than are looked at")
        << test::anchorXml(many + "</xdr:grpSp>") << int(xlsx::kMostDrawingObjects) - 1 << 0;
}

void TestXlsxShapes::leftOut()
{
    QFETCH(QByteArray, drawing);
    QFETCH(int, shapes);
    QFETCH(int, charts);

    // The cells load whatever the drawing holds.
    const Sheet &sheet = load(drawing).sheets.front();
    // A1 still reads as text in every row, so a drawing that is dropped or capped never stops the
    // cells from loading.
    QCOMPARE(sheet.cell(0, 0)->kind, CellKind::Text);
    QCOMPARE(int(sheet.shapes.size()), shapes);
    QCOMPARE(int(sheet.charts.size()), charts);
}

QTEST_GUILESS_MAIN(TestXlsxShapes)
#include "tst_xlsxshapes.moc"
