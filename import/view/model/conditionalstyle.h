#pragma once

#include "calccontext.h"
#include "workbook.h"
#include "workbookcellsource.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace wifv {

// What the conditional formats make of one cell: the differential format
// of the rules that hold (the first rule to give a part wins it), a colour
// scale's fill, a data bar and an icon.
struct ConditionalLook {
    struct Bar {
        double length = 0; // share of the cell's width, 0..1
        Argb color = 0;
        bool gradient = true;
    };
    struct Icon {
        QString set;   // the icon set's name, as 3TrafficLights1
        int index = 0; // 0 is the lowest icon
        int count = 3;
    };
    DifferentialFormat format;
    std::optional<Bar> bar;
    std::optional<Icon> icon;
    bool hideValue = false; // a data bar or icon set shown without the value

    bool any() const
    {
        return format.fill || format.changesFont() || format.changesBorder() || format.numberFormat || bar || icon ||
               hideValue;
    }
};

// Applies the conditional formats of one sheet to its cells, as they are
// painted. The figures a rule takes from its whole range (lowest, highest,
// average, ranks, repeated values) are worked out once per rule when first
// needed, and again after invalidate(), which the view calls whenever cells
// change; a cell on screen costs only its own rules' tests.
class ConditionalStyles {
public:
    ConditionalStyles(const Workbook &book, int sheet, const calc::CalcContext *context = nullptr);
    ~ConditionalStyles();

    bool empty() const { return m_rules.empty(); }
    ConditionalLook at(std::uint32_t row, std::uint32_t column, const std::optional<Cell> &cell) const;
    // Drops the figures worked out; the rules and formulas stay.
    void invalidate();

private:
    struct Figures;
    struct Rule {
        const ConditionalFormat *format;
        const ConditionalRule *rule;
    };

    // A colour scale's colour, a data bar or an icon for a number.
    void applyScale(size_t index, double value, ConditionalLook &look) const;
    bool holds(size_t index, std::uint32_t row, std::uint32_t column, const calc::Value &value) const;
    bool cellIs(const Rule &r, std::uint32_t row, std::uint32_t column, const calc::Value &value) const;
    bool textTest(const ConditionalRule &rule, const calc::Value &value) const;
    bool timePeriod(const ConditionalRule &rule, const calc::Value &value) const;
    bool ranked(size_t index, const calc::Value &value) const;
    bool averaged(size_t index, const calc::Value &value) const;
    bool repeated(size_t index, const calc::Value &value) const;
    // A formula of the rule at the cell: relative references moved from the
    // format's top-left cell to it.
    calc::Value formulaValue(const Rule &r, const QString &formula, std::uint32_t row, std::uint32_t column) const;
    double pointValue(size_t index, const ScalePoint &point, bool high) const;
    std::optional<Argb> scaleColor(size_t index, double value) const;
    std::optional<ConditionalLook::Bar> bar(size_t index, double value) const;
    std::optional<ConditionalLook::Icon> icon(size_t index, double value) const;
    const Figures &figures(size_t index) const;

    const Workbook &m_book;
    const Sheet &m_sheet;
    int m_sheetIndex;
    const calc::CalcContext *m_context;
    calc::WorkbookCellSource m_source;
    std::vector<Rule> m_rules; // by priority
    mutable std::vector<std::unique_ptr<Figures>> m_figures;
};

} // namespace wifv
