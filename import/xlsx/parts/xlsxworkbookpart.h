#pragma once

#include "cellstyle.h"
#include "workbook.h"
#include "xlsxcolors.h"
#include "xlsxpackage.h"

#include <QString>

#include <vector>

namespace wifv::xlsx {

// What the workbook part says: its sheets in order, the sheet shown first,
// the date system, the defined names and whether every formula is to be
// calculated on opening.
struct WorkbookPart {
    struct SheetEntry {
        QString name;
        QString relId; // the workbook relationship that leads to its part
        SheetState state = SheetState::Visible;
    };
    std::vector<SheetEntry> sheets;
    int activeTab = 0; // as written: it may name no sheet
    bool date1904 = false;
    // As written: a name's sheet may be one the workbook does not have.
    std::vector<DefinedName> names;
    bool fullCalcOnLoad = false;
};

// Reads the workbook part. A main document that is no workbook (a text
// document, a presentation) is content this reader does not take.
WorkbookPart readWorkbookPart(const Package &package, const QString &part);

// Adds the shared strings part's strings to the book's pool, in their order,
// and the runs of those formatted in parts to its rich texts, their colours
// resolved by `palette`.
void readSharedStrings(const Package &package, const QString &part, Workbook &book, const Palette &palette);

} // namespace wifv::xlsx
