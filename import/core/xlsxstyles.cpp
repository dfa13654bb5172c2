#include "xlsxstyles.h"

#include "numberformat.h"
#include "workbook.h"
#include "xlsxxml.h"

#include <QHash>

namespace wifv::xlsx {

namespace {

// Collects the number formats and the cell formats of the styles part. Only
// the formats of the numFmts list count: differential formats (conditional
// formats, tables) carry number formats of their own, which may reuse the
// same ids.
class StylesHandler {
public:
    void start(std::string_view name, Attributes a)
    {
        if (name == "numFmts")
            m_inNumFmts = true;
        else if (name == "dxfs" || name == "dxf")
            ++m_inDxfs;
        else if (name == "numFmt" && m_inNumFmts && m_inDxfs == 0)
            numberFormat(a);
        else if (name == "cellXfs")
            m_inCellXfs = true;
        else if (name == "xf" && m_inCellXfs)
            m_xfFormats.push_back(numberFormatId(a));
    }
    void end(std::string_view name)
    {
        if (name == "cellXfs")
            m_inCellXfs = false;
        else if (name == "numFmts")
            m_inNumFmts = false;
        else if (name == "dxfs" || name == "dxf")
            --m_inDxfs;
    }
    void text(std::string_view) {}

    // The number-format code of every cell format, by its index.
    std::vector<QString> cellFormatCodes() const
    {
        std::vector<QString> codes;
        codes.reserve(m_xfFormats.size());
        for (int id : m_xfFormats)
            codes.push_back(m_custom.contains(id) ? m_custom.value(id) : builtinNumberFormat(id));
        return codes;
    }

private:
    static int numberFormatId(Attributes a)
    {
        const char *id = attribute(a, "numFmtId");
        return id ? std::atoi(id) : 0;
    }
    void numberFormat(Attributes a)
    {
        const char *id = attribute(a, "numFmtId");
        const char *code = attribute(a, "formatCode");
        if (id && code)
            m_custom.insert(std::atoi(id), QString::fromUtf8(code));
    }

    QHash<int, QString> m_custom; // the numFmts list, by id
    std::vector<int> m_xfFormats; // the number-format id of each cell format
    bool m_inCellXfs = false, m_inNumFmts = false;
    int m_inDxfs = 0;
};

} // namespace

Styles readStyles(const Package &package, const QString &part, Workbook &book)
{
    StylesHandler handler;
    XmlParse<StylesHandler>(handler).run(package, part);
    Styles styles;
    for (const QString &code : handler.cellFormatCodes()) {
        if (book.styles.size() > 0xFFFF) { // past what a cell can index: the default look
            styles.cellFormats.push_back(0);
            continue;
        }
        CellStyle style;
        style.numberFormat = book.addFormat(code);
        styles.cellFormats.push_back(std::uint16_t(book.styles.size()));
        book.styles.push_back(style);
    }
    return styles;
}

} // namespace wifv::xlsx
