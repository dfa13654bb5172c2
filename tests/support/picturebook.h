#pragma once
// Workbooks with pictures for the reader's and the view's tests: images of
// one colour written with QImage, put on a sheet by libxlsxwriter, and
// drawings written by hand where libxlsxwriter cannot make them.

#include "xlsxfixtures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>
#include <xlsxwriter.h>

namespace wifv::test {

// The bytes of an image of one colour in `format` ("PNG", "BMP", "JPG").
inline QByteArray imageBytes(QSize size, QRgb color, const char *format = "PNG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw std::runtime_error("QImage could not write the image");
    return bytes;
}

// The bytes of a GIF of one colour, which Qt reads but does not write:
// every pixel is colour 0 of a two-colour table, coded by LZW at its
// smallest code size (3 bits), the table cleared every two pixels so the
// codes never grow.
inline QByteArray gifBytes(QSize size, QRgb color)
{
    QByteArray gif("GIF89a");
    const auto word = [&gif](int value) {
        gif += char(value & 0xFF);
        gif += char(value >> 8 & 0xFF);
    };
    word(size.width());
    word(size.height());
    gif += char(0x80); // a global table of two colours
    gif += char(0);
    gif += char(0);
    gif += char(qRed(color));
    gif += char(qGreen(color));
    gif += char(qBlue(color));
    gif += QByteArray(3, '\0');
    gif += ',';
    word(0);
    word(0);
    word(size.width());
    word(size.height());
    gif += char(0);
    gif += char(2); // the LZW minimum code size
    QByteArray codes;
    unsigned bits = 0, count = 0;
    const auto put = [&](unsigned code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    constexpr unsigned kClear = 4, kEnd = 5;
    const int pixels = size.width() * size.height();
    for (int i = 0; i < pixels; i += 2) {
        put(kClear);
        put(0);
        if (i + 1 < pixels)
            put(0);
    }
    put(kEnd);
    if (count > 0)
        codes += char(bits & 0xFF);
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif += char(block.size());
        gif += block;
    }
    gif += char(0);
    gif += ';';
    return gif;
}

// A workbook whose first sheet "Foaie" shows `image` (the bytes of a PNG,
// JPEG, GIF or BMP file) at each of `cells` (row, column) with `options`,
// written by libxlsxwriter from a file in a temporary folder.
inline QByteArray workbookWithImage(const QByteArray &image, const QList<QPair<int, int>> &cells,
                                    lxw_image_options options = {})
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.png"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
        throw std::runtime_error("cannot write the image file");
    file.close();
    const QByteArray name = path.toUtf8();
    return buildWorkbook([&](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Foaie");
        worksheet_write_string(ws, 0, 0, "Factura", nullptr);
        for (const auto &[row, column] : cells)
            if (worksheet_insert_image_opt(ws, lxw_row_t(row), lxw_col_t(column), name.constData(), &options) !=
                LXW_NO_ERROR)
                throw std::runtime_error("libxlsxwriter did not take the image");
    });
}

// The drawing part of a workbook: `body` inside the drawing's root element.
inline QByteArray drawingXml(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">" +
           body + "</xdr:wsDr>";
}

// A picture element named `name` showing the image of relationship `embed`;
// `blipFill` goes after the blip (a srcRect).
inline QByteArray pictureXml(const QByteArray &name, const QByteArray &embed, const QByteArray &blipFill = {})
{
    return "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"" + name +
           "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"" + embed + "\"/>" + blipFill +
           "<a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
           "<a:ext cx=\"1\" cy=\"1\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>";
}

// A cell point of an anchor: <xdr:from> or <xdr:to>.
inline QByteArray pointXml(const char *tag, int column, qint64 columnOffset, int row, qint64 rowOffset)
{
    return QByteArray("<xdr:") + tag + "><xdr:col>" + QByteArray::number(column) + "</xdr:col><xdr:colOff>" +
           QByteArray::number(columnOffset) + "</xdr:colOff><xdr:row>" + QByteArray::number(row) +
           "</xdr:row><xdr:rowOff>" + QByteArray::number(rowOffset) + "</xdr:rowOff></xdr:" + tag + ">";
}

// The package `base` (a libxlsxwriter workbook with one picture) with its
// drawing part replaced by `drawing`, the drawing's relationships by `rels`
// (id, target as the drawing names it) and `media` (part name, bytes) added.
inline QByteArray withDrawing(const QByteArray &base, const QByteArray &drawing,
                              const QList<QPair<QByteArray, QByteArray>> &rels,
                              const QList<QPair<QString, QByteArray>> &media)
{
    return derive(base, [&](QMap<QString, QByteArray> &parts) {
        if (!parts.contains(QStringLiteral("xl/drawings/drawing1.xml")))
            throw std::runtime_error("the base package has no drawing");
        parts[QStringLiteral("xl/drawings/drawing1.xml")] = drawing;
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
                         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
        for (const auto &[id, target] : rels)
            xml += "<Relationship Id=\"" + id +
                   "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                   "Target=\"" +
                   target + "\"/>";
        parts[QStringLiteral("xl/drawings/_rels/drawing1.xml.rels")] = xml + "</Relationships>";
        for (const auto &[name, bytes] : media)
            parts[name] = bytes;
    });
}

} // namespace wifv::test
