#pragma once
// Workbooks with shapes, text boxes and charts for the reader's and the
// view's tests: a chart and an image put on a sheet by libxlsxwriter, and
// the drawing rewritten by hand around them where libxlsxwriter cannot
// write the shapes.

#include "picturebook.h"

#include <xlsxwriter.h>

namespace wifv::test {

// A workbook whose sheet "Foaie" holds numbers in A2:A6 and a chart of
// `type` with `title` (none when empty) at E2, written by libxlsxwriter;
// with `image`, that image at A10 too.
inline QByteArray workbookWithChart(std::uint8_t type, const char *title, const QByteArray &image = {})
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("image.png")).toUtf8();
    if (!image.isEmpty()) {
        QFile file(QString::fromUtf8(path));
        if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
            throw std::runtime_error("cannot write the image file");
    }
    return buildWorkbook([&](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Foaie");
        worksheet_write_string(ws, 0, 0, "Factura", nullptr);
        for (int row = 1; row <= 5; ++row)
            worksheet_write_number(ws, lxw_row_t(row), 0, row * 3, nullptr);
        lxw_chart *chart = workbook_add_chart(wb, type);
        chart_add_series(chart, nullptr, "=Foaie!$A$2:$A$6");
        if (title && *title)
            chart_title_set_name(chart, title);
        if (worksheet_insert_chart(ws, 1, 4, chart) != LXW_NO_ERROR)
            throw std::runtime_error("libxlsxwriter did not take the chart");
        if (!image.isEmpty() && worksheet_insert_image(ws, 9, 0, path.constData()) != LXW_NO_ERROR)
            throw std::runtime_error("libxlsxwriter did not take the image");
    });
}

// A workbook with the chart and image above whose drawing is `drawing`;
// in it, relationship rId1 names the image and rId2 the chart.
inline QByteArray workbookWithShapes(const QByteArray &drawing, const QByteArray &image)
{
    return derive(workbookWithChart(LXW_CHART_COLUMN, "Vanzari", image), [&](QMap<QString, QByteArray> &parts) {
        parts[QStringLiteral("xl/drawings/drawing1.xml")] = drawing;
        parts[QStringLiteral("xl/drawings/_rels/drawing1.xml.rels")] =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
            "Target=\"../media/image1.png\"/><Relationship Id=\"rId2\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart\" "
            "Target=\"../charts/chart1.xml\"/></Relationships>";
    });
}

// A shape element: `spPr` inside its properties after the preset geometry
// `preset`, then `more` (a style, a text body).
inline QByteArray shapeXml(const QByteArray &name, const QByteArray &preset, const QByteArray &spPr,
                           const QByteArray &more = {}, const QByteArray &xfrm = "<a:xfrm>",
                           const QByteArray &place = "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"1\" cy=\"1\"/>")
{
    return "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"3\" name=\"" + name +
           "\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>" + xfrm + place + "</a:xfrm><a:prstGeom prst=\"" + preset +
           "\"><a:avLst/></a:prstGeom>" + spPr + "</xdr:spPr>" + more + "</xdr:sp>";
}

// A text body holding `paragraphs` (a:p elements) with body properties
// `bodyPr` (attributes).
inline QByteArray textBodyXml(const QByteArray &bodyPr, const QByteArray &paragraphs)
{
    return "<xdr:txBody><a:bodyPr " + bodyPr + "/><a:lstStyle/>" + paragraphs + "</xdr:txBody>";
}

// A two-cell anchor from B2 to E8 (or the given cells) around `object`.
inline QByteArray anchorXml(const QByteArray &object, int fromColumn = 1, int fromRow = 1, int toColumn = 4,
                            int toRow = 7)
{
    return "<xdr:twoCellAnchor>" + pointXml("from", fromColumn, 0, fromRow, 0) + pointXml("to", toColumn, 0, toRow, 0) +
           object + "<xdr:clientData/></xdr:twoCellAnchor>";
}

// A graphic frame showing the chart of relationship `id`.
inline QByteArray chartFrameXml(const QByteArray &name, const QByteArray &id)
{
    return "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"4\" name=\"" + name +
           "\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/>"
           "<a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData "
           "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
           "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"" +
           id + "\"/></a:graphicData></a:graphic></xdr:graphicFrame>";
}

} // namespace wifv::test
