#pragma once

#include "calccontext.h"
#include "cellmarks.h"
#include "displayformat.h"
#include "recalc.h"
#include "regional.h"
#include "workbook.h"

#include <QAbstractTableModel>
#include <QItemSelection>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace wifv {

// The table model of the spreadsheet view over one sheet of the workbook it
// holds: column letters and row numbers as headers, cells as their number
// formats show them. Rows and columns are virtual: nothing is built per row.
// The editor (Qt::EditRole) starts with the cell's value as it would be
// typed (editortext.h); what is typed is read under the regional settings as
// spreadsheet programs read it (typedentry.h): numbers, dates, times,
// percentages, amounts, logicals, formulas and texts. Edits are kept as
// commands on an undo stack of their own, emptied when a workbook is loaded
// or cleared. Marks over the cells come from whoever shows the model
// (setCellMarks); the model itself marks nothing.
class WorkbookModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The mark installed for the position (a CellMarks::Mark as int).
    static constexpr int MarkRole = Qt::UserRole + 1;

    explicit WorkbookModel(QObject *parent = nullptr);
    ~WorkbookModel() override;

    // The settings the cell texts are written and typed entries read with
    // (the platform's by default).
    void setRegionalSettings(const RegionalSettings &regional);
    const RegionalSettings &regionalSettings() const { return m_context.regional; }
    // The clock typed dates take their year from when they give none (the
    // system clock by default).
    void setClock(std::function<QDateTime()> now);
    // The regional settings and the clock, as formulas read them.
    const calc::CalcContext &calcContext() const { return m_context; }
    const DisplayFormatter &formatter() const { return *m_formatter; }

    const Workbook &workbook() const { return m_book; }
    // The sheet on display; null when the workbook has none.
    const Sheet *activeSheet() const;
    // Swaps in a whole workbook; its active sheet is shown. The undo
    // history is emptied.
    void setWorkbook(Workbook book);
    // Removes every sheet: no sheet remains and none is active.
    void clear();
    void setActiveSheet(int index);
    // Grows the grid to at least `rows` rows and `columns` columns, within
    // the sheet's limits; it never shrinks but is set anew to the sheet's
    // extent and a margin when another sheet comes on display. The view
    // calls it as the operator moves or scrolls past the grid's end.
    void reach(int rows, int columns);

    // What the cell at a 0-based position shows by its number format.
    DisplayText shownText(std::uint32_t row, std::uint32_t column) const;
    // The marks drawn over the cells; none unless some are installed. The
    // marks installed are kept until others replace them; installing them
    // repaints every cell.
    const CellMarks &marks() const;
    void setCellMarks(std::unique_ptr<CellMarks> marks);

    // Empties the cells of the selection, keeping their formats: one step
    // of the undo history. False when none of them held a value. Only the
    // cells stored are visited: a whole selected sheet costs its cells.
    bool clearCells(const QItemSelection &selection);
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    void undo();
    void redo();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // Another workbook is about to replace the one shown (a load, Clear).
    void workbookAboutToChange();
    void workbookChanged();
    // Another sheet is on display (an undo of an edit on another sheet).
    void activeSheetChanged(int index);
    void undoStateChanged();

private:
    // One cell before and after an edit, with the formula of a formula cell.
    struct Change {
        int sheet;
        std::uint32_t row, column;
        std::optional<Cell> before, after;
        std::optional<Formula> formulaBefore = {}, formulaAfter = {};
    };
    using Step = std::vector<Change>;
    // One step of the history: a command on the undo stack.
    class Edit;

    void measure();
    // The cell's kind and value, then its note.
    QString toolTip(std::uint32_t row, std::uint32_t column) const;
    QString valueTip(std::uint32_t row, std::uint32_t column) const;
    // The change typing `text` into a cell of the active sheet makes.
    Change typedChange(std::uint32_t row, std::uint32_t column, const QString &text);
    void record(Step step);
    // Puts the cells of a step as they were before (undo) or after it.
    void apply(const Step &step, bool after);
    void write(std::uint32_t row, std::uint32_t column, const std::optional<Cell> &cell,
               const std::optional<Formula> &formula);
    // Every change of cells ends here, once the cells of the step are
    // written: an edit, a clearing, an undo or a redo.
    void cellsChanged(const Step &step);
    // Tells the view of the results written into the cells.
    void showResults(const std::vector<calc::CellAddress> &cells);
    void resetHistory();

    Workbook m_book;
    int m_rows = 0;    // the grid shown: the sheet's extent and a margin,
    int m_columns = 0; // grown by edits, set anew when the sheet changes
    calc::CalcContext m_context;
    std::unique_ptr<DisplayFormatter> m_formatter;
    // Keeps the formula results current; made anew for each workbook.
    std::unique_ptr<calc::Recalculator> m_calc;
    std::unique_ptr<CellMarks> m_marks;
    QUndoStack m_history;
};

} // namespace wifv
