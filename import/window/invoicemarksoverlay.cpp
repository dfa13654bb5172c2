/*
 * Maps the invoice marks found on the model's workbook onto the view's cell-mark kinds. The marks
 * are cached. A model reset or an edit touching column A drops the cache, and the next query
 * searches again.
 */
#include "invoicemarksoverlay.h"

#include "workbookmodel.h"

namespace wifv {

InvoiceMarksOverlay::InvoiceMarksOverlay(const WorkbookModel &model) : m_model(model)
{
    connect(&model, &QAbstractItemModel::modelReset, this, [this] { m_marks.reset(); });
    // A range of cells that takes in column A starts there.
    connect(&model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft) {
        if (topLeft.column() == 0)
            m_marks.reset();
    });
}

const InvoiceMarks &InvoiceMarksOverlay::marks() const
{
    // A paint asks about many cells, but the search runs only once. Later at() calls reuse its
    // result until the cache is dropped.
    if (!m_marks)
        m_marks = InvoiceMarks::find(m_model.workbook(), m_model.regionalSettings());
    return *m_marks;
}

CellMarks::Mark InvoiceMarksOverlay::at(std::uint32_t row, std::uint32_t column) const
{
    switch (marks().at(row, column)) {
    case InvoiceMarks::Mark::Checked: return Mark::Corner;
    case InvoiceMarks::Mark::Line: return Mark::Frame;
    case InvoiceMarks::Mark::Total: return Mark::AccentFrame;
    case InvoiceMarks::Mark::None: break;
    }
    return Mark::None;
}

void InvoiceMarksOverlay::install(WorkbookModel &model)
{
    model.setCellMarks(std::make_unique<InvoiceMarksOverlay>(model));
}

} // namespace wifv
