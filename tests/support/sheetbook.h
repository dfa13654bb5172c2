#pragma once
// Workbooks built in code for the view's tests, and a look at the pixels
// the view paints.

#include "workbook.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <utility>

namespace wifv::test {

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
        book.fills.push_back({color, std::nullopt});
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

// Whether any pixel of `area` in `image` has exactly `color`.
inline bool holdsColor(const QImage &image, const QRect &area, QRgb color)
{
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) == color)
                return true;
    return false;
}

} // namespace wifv::test
