#pragma once

#include "cellstyle.h"
#include "displayformat.h"
#include "sheetgeometry.h"
#include "workbook.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QItemSelectionModel;

namespace wifv {

class WorkbookModel;

// The figures a status bar gives of the selected cells. Numbers are the
// cells whose value (a formula's result included) is a number: dates and
// times are numbers too. Texts, logicals and errors are values but no
// numbers; empty cells are neither.
struct SelectionFigures {
    // Nothing to tell: one cell or one merged area is selected, or no
    // selected cell holds a value.
    bool shown = false;
    size_t numbers = 0; // the numbers among the cells
    size_t values = 0;  // the cells holding any value, numbers included
    double sum = 0;     // of the numbers, summed with compensation
    bool error = false; // an error value among the cells: no Sum, no Average
    // The number-format code every number has; none when they differ.
    std::optional<QString> format;

    // The numbers, or the cells holding a value when none is a number.
    size_t count() const { return numbers > 0 ? numbers : values; }
    // Sum and Average are told when there are numbers and no error.
    bool hasSum() const { return numbers > 0 && !error; }
    double average() const { return numbers > 0 ? sum / double(numbers) : 0; }
};

// The figures of the cells of `sheet` in `areas` (0-based, inclusive; a
// whole column runs from row 0 to kSheetRows - 1). Cells in rows or
// columns `geometry` hides are left out, and a cell in several areas
// counts once. Only stored cells are looked at, never the empty positions:
// a whole column of a sheet of a million rows costs the rows stored, not
// the positions of the column.
SelectionFigures selectionFigures(const Workbook &book, const Sheet &sheet, const SheetGeometry &geometry,
                                  const std::vector<CellRange> &areas);

// The figures as a status bar words them, in English, the numbers written
// with the formatter's regional separators in the format they share (else
// as General): "Sum: 1.234,50    Count: 3    Average: 411,50". Empty when
// the figures are not shown.
QString figuresText(const SelectionFigures &figures, const DisplayFormatter &formatter, bool date1904);

// Keeps the figures text of the selection of a grid over `model` current:
// the selection, an edit, an undo or redo and another sheet on display
// each bring it anew, worked out once from the event loop after a burst of
// changes. `geometry` gives the geometry of the sheet on display.
class SelectionFiguresTracker : public QObject {
    Q_OBJECT
public:
    using GeometryOf = std::function<const SheetGeometry &()>;
    SelectionFiguresTracker(const WorkbookModel &model, const QItemSelectionModel &selection, GeometryOf geometry,
                            QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    // A change waits for the event loop to be worked out.
    bool pending() const { return m_pending; }
    // Works the figures out now.
    void refresh();

signals:
    void textChanged(const QString &text);

private:
    void schedule();

    const WorkbookModel &m_model;
    const QItemSelectionModel &m_selection;
    GeometryOf m_geometry;
    QString m_text;
    bool m_pending = false;
};

} // namespace wifv
