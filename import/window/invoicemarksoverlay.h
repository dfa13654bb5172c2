#pragma once

#include "cellmarks.h"
#include "invoicemarks.h"

#include <QObject>

#include <optional>

namespace wifv {

class WorkbookModel;

// The invoice marks laid over the import window's view: where Importa reads
// the active sheet, as the view's cell marks. The cells it checks get a
// corner, the invoice lines a frame and the "Grand TOTAL" row a frame in the
// accent colour. They are found again at the first paint after a change
// that can move them: another workbook, sheet or regional settings (a reset
// of the model), or an edit in column A, where the marker is searched.
class InvoiceMarksOverlay : public QObject, public CellMarks {
    Q_OBJECT
public:
    explicit InvoiceMarksOverlay(const WorkbookModel &model);

    Mark at(std::uint32_t row, std::uint32_t column) const override;

    // Installs the invoice marks on the model, which keeps them.
    static void install(WorkbookModel &model);

private:
    // What Importa reads on the model's active sheet, as found now.
    const InvoiceMarks &marks() const;

    const WorkbookModel &m_model;
    mutable std::optional<InvoiceMarks> m_marks; // none: to be found again
};

} // namespace wifv
