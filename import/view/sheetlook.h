#pragma once

#include "celltextlayout.h"
#include "conditionalstyle.h"
#include "sheetgeometry.h"
#include "workbookmodel.h"

#include <QFont>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPaintDevice;

namespace wifv {

// The font a workbook font is drawn with. A family the machine lacks falls
// back to one with the same metrics (Calibri to Carlito, Arial to Liberation
// Sans, and so on).
QFont sheetFont(const FontStyle &style);
// The widest of the digits 0 to 9 in whole pixels (cut, not rounded), on the
// given device: the unit of column widths.
int maximumDigitWidth(const QFont &font, const QPaintDevice *device);

// Whether a cell holds a value (not only a format).
inline bool holdsValue(const std::optional<Cell> &cell)
{
    return cell && cell->kind != CellKind::Empty;
}

// What the grids of one view draw from: the model, the active sheet's sizes
// in pixels, and the workbook's fonts, worked out once per sheet.
class SheetLook {
public:
    explicit SheetLook(const WorkbookModel &model) : m_model(model) {}
    // Works the sizes and fonts out anew for the active sheet, at the DPI of
    // the device the grid paints on and at `zoom` (1: 100 %): sizes and font
    // sizes scale together.
    void update(const QPaintDevice *device, double zoom = 1);

    const WorkbookModel &model() const { return m_model; }
    const Sheet *sheet() const { return m_model.activeSheet(); }
    const SheetGeometry &geometry() const { return m_geometry; }
    // The mdw at 100 %: the unit the sheet's column widths are given in.
    int maximumDigitWidth() const { return m_mdw; }
    double zoom() const { return m_zoom; }
    const QFont &font(std::uint16_t index) const;
    // The format a position shows with, from the cell found there (if any).
    const CellStyle &style(const std::optional<Cell> &cell, std::uint32_t row, std::uint32_t column) const;
    // What a cell's number needs when it does not fit its column.
    NumberFit numberFit(const Cell &cell) const;
    // The conditional formats of the sheet on display; null when it has none.
    const ConditionalStyles *conditional() const { return m_conditional.get(); }
    // Cells changed: the conditional formats work their figures out anew.
    void cellsChanged()
    {
        if (m_conditional)
            m_conditional->invalidate();
    }

private:
    const WorkbookModel &m_model;
    SheetGeometry m_geometry;
    std::vector<QFont> m_fonts;
    int m_mdw = 7;
    double m_zoom = 1;
    std::unique_ptr<ConditionalStyles> m_conditional;
};

} // namespace wifv
