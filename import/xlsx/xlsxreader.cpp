#include "xlsxreader.h"

#include "errors.h"
#include "xlsxdrawing.h"
#include "xlsxnotes.h"
#include "xlsxpackage.h"
#include "xlsxsheet.h"
#include "xlsxstyles.h"
#include "xlsxtheme.h"
#include "xlsxworkbookpart.h"

namespace wifv {

namespace {

using namespace xlsx;

// The styles and shared strings the workbook relates to, the styles'
// colours resolved against its theme (the default theme when it has none).
Styles readWorkbookParts(const Package &package, const QHash<QString, Relationship> &rels, Workbook &book)
{
    const Relationship *theme = firstOfType(package, rels, "/theme");
    const ThemeColors colors = theme ? readTheme(package, theme->target) : defaultThemeColors();
    Styles styles;
    styles.palette = Palette(colors);
    if (const Relationship *part = firstOfType(package, rels, "/styles"))
        styles = readStyles(package, part->target, book, colors);
    // The runs of the strings take their colours from the styles' palette.
    if (const Relationship *strings = firstOfType(package, rels, "/sharedStrings"))
        readSharedStrings(package, strings->target, book, styles.palette);
    return styles;
}

Workbook read(const QByteArray &bytes, const ReadLimits &limits)
{
    ReadBudget budget(limits);
    const Package package(bytes, budget);
    const QString workbookPart = findWorkbookPart(package);
    if (workbookPart.isEmpty())
        unsupported();

    const WorkbookPart workbook = readWorkbookPart(package, workbookPart);
    Workbook book;
    book.date1904 = workbook.date1904;
    // Without its relationships a workbook's sheets cannot be found.
    const auto rels = readRelationships(package, workbookPart, true);
    const Styles styles = readWorkbookParts(package, rels, book);
    const Persons persons = readPersons(package, rels);

    const size_t sharedCount = book.strings.size();
    MediaParts media; // the images read, shared by the pictures of every sheet
    book.sheets.resize(workbook.sheets.size());
    for (size_t i = 0; i < workbook.sheets.size(); ++i) {
        Sheet &sheet = book.sheets[i];
        sheet.name = workbook.sheets[i].name;
        sheet.layout.state = workbook.sheets[i].state;
        const auto rel = rels.find(workbook.sheets[i].relId);
        if (rel == rels.end() || !typeIs(rel->type, "/worksheet")) {
            sheet.chart = true; // chart and dialog sheets hold no cells
            continue;
        }
        if (!package.has(rel->target))
            damaged(rel->target, QStringLiteral("the sheet \"%1\" is missing").arg(sheet.name));
        const QString drawing = readSheet(package, rel->target, book, sheet, styles, sharedCount, budget);
        if (!drawing.isEmpty())
            readDrawing(package, rel->target, drawing, sheet, media, budget, styles.palette.theme());
        readNotes(package, rel->target, persons, sheet);
    }
    if (book.sheets.empty()) {
        book.sheets.emplace_back();
        book.sheets.back().name = QStringLiteral("Sheet1");
    }
    // A name for a sheet the workbook does not have can never be used.
    book.fullCalcOnLoad = workbook.fullCalcOnLoad;
    for (const DefinedName &name : workbook.names)
        if (name.sheet < int(workbook.sheets.size()))
            book.names.push_back(name);
    const int activeTab = workbook.activeTab;
    book.activeSheet = activeTab >= 0 && size_t(activeTab) < book.sheets.size() ? activeTab : 0;
    return book;
}

} // namespace

Workbook readXlsx(const QByteArray &bytes, const ReadLimits &limits)
{
    try {
        return read(bytes, limits);
    } catch (const std::bad_alloc &) {
        // Memory ran out on the way: the load fails like any other that is
        // too large, and whatever it had built is released.
        tooLarge(QStringLiteral("there is not enough memory for it"));
    }
}

} // namespace wifv
