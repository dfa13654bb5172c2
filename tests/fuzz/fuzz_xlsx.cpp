// Whole files in: a workbook or one of the reader's own errors out. Every
// cell near the top of every sheet is then turned into its text, every
// formula's text is read, every drawing object's anchor looked at, and
// where every link leads worked out.
#include "celltext.h"
#include "errors.h"
#include "xlsxreader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Every link of sheet `index` lies on the sheet, its corners in order, and
// is found on its first cell; where it leads is worked out.
void checkLinks(const wifv::Workbook &book, size_t index)
{
    const wifv::Hyperlinks &links = book.sheets[index].hyperlinks;
    for (const wifv::Hyperlink &link : links.all()) {
        const wifv::CellRange &r = link.range;
        if (r.firstRow > r.lastRow || r.firstColumn > r.lastColumn || r.lastRow >= wifv::kSheetRows ||
            r.lastColumn >= wifv::kSheetColumns || !links.at(r.firstRow, r.firstColumn))
            std::abort();
        (void)wifv::linkKind(link);
        (void)wifv::linkPlace(book, int(index), link.location);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Smaller limits than the program's, so each input stays quick.
    wifv::ReadLimits limits;
    limits.inflatedBytes = 64 << 20;
    limits.cells = 1 << 20;
    try {
        const wifv::Workbook book = wifv::readXlsx(bytes, limits);
        const wifv::RegionalSettings regional;
        for (size_t i = 0; i < book.sheets.size(); ++i) {
            const wifv::Sheet &sheet = book.sheets[i];
            const std::uint32_t rows = std::min(sheet.rowCount(), 64u), columns = std::min(sheet.columnCount(), 64u);
            for (std::uint32_t r = 0; r < rows; ++r) {
                const wifv::Sheet::Row row = sheet.row(r);
                for (std::uint32_t c = 0; c < columns; ++c)
                    (void)wifv::cellText(book, row.cell(c), regional);
            }
            // Every picture has its image's bytes, and cells within the sheet.
            for (const wifv::Picture &picture : sheet.pictures) {
                const wifv::PictureAnchor &anchor = picture.anchor;
                if (!picture.media || anchor.from.row >= wifv::kSheetRows || anchor.to.row >= wifv::kSheetRows ||
                    anchor.from.column >= wifv::kSheetColumns || anchor.to.column >= wifv::kSheetColumns)
                    std::abort();
                (void)wifv::mediaFormat(picture.media->bytes);
            }
            // Shapes and charts have anchors within the sheet, sane sizes
            // and texts.
            auto check = [&](const wifv::PictureAnchor &anchor) {
                if (anchor.from.row >= wifv::kSheetRows || anchor.to.row >= wifv::kSheetRows ||
                    anchor.from.column >= wifv::kSheetColumns || anchor.to.column >= wifv::kSheetColumns)
                    std::abort();
            };
            for (const wifv::Shape &shape : sheet.shapes) {
                check(shape.anchor);
                if (shape.outline.width < 0 || !std::isfinite(shape.rotation) || !std::isfinite(shape.frame.width))
                    std::abort();
                for (const wifv::ShapeParagraph &paragraph : shape.text.paragraphs)
                    for (const wifv::ShapeRun &run : paragraph.runs)
                        if (run.text.isEmpty() || !(run.points > 0))
                            std::abort();
            }
            for (const wifv::Chart &chart : sheet.charts)
                check(chart.anchor);
            // Every formula's text is one the workbook holds, never empty.
            sheet.formulas.forEach([&](std::uint32_t, std::uint32_t, const wifv::Formula &f) {
                if (f.text >= book.strings.size() || book.strings.utf8(f.text).empty())
                    std::abort();
            });
            checkLinks(book, i);
            // Every conditional format covers cells within the sheet, and
            // its rules hold no more formulas than a rule can have.
            for (const wifv::ConditionalFormat &format : sheet.conditionalFormats) {
                if (format.ranges.empty() || format.rules.empty())
                    std::abort();
                for (const wifv::CellRange &r : format.ranges)
                    if (r.firstRow > r.lastRow || r.firstColumn > r.lastColumn || r.lastRow >= wifv::kSheetRows ||
                        r.lastColumn >= wifv::kSheetColumns)
                        std::abort();
                for (const wifv::ConditionalRule &rule : format.rules)
                    if (rule.formulas.size() > 3)
                        std::abort();
            }
        }
        for (const wifv::DefinedName &name : book.names)
            if (name.sheet < -1 || name.sheet >= int(book.sheets.size()))
                std::abort();
    } catch (const wifv::Error &) {
        // a refused file: what the operator sees as a message
    }
    return 0;
}
