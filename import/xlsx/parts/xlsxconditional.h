#pragma once

#include "conditionalformat.h"
#include "xlsxcolors.h"
#include "xlsxxml.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wifv {
struct Workbook;
}

namespace wifv::xlsx {

// The ranges a sqref value lists ("A1:B5 D7", dollar signs allowed);
// references that cannot be read are left out.
std::vector<CellRange> parseRanges(std::string_view sqref);

// A rule's type attribute, a cellIs rule's operator and a cfvo's type.
ConditionKind conditionKind(std::string_view type);
ConditionOperator conditionOperator(std::string_view op);
ScalePoint::Type scalePointType(std::string_view type);

// Reads the conditional formats of a worksheet as its parse goes by: the
// sheet reader hands it every element it does not take itself, and it takes
// the conditionalFormatting elements with all they hold, and the extension
// list's conditional formats (data bar settings of a later version). A rule
// it cannot read is left out; nothing here fails the sheet.
class ConditionalReader {
public:
    ConditionalReader(std::vector<ConditionalFormat> &formats, const Palette &palette)
        : m_formats(formats), m_palette(palette)
    {}

    // Whether the element belongs to a conditional format (and was taken).
    bool start(std::string_view name, Attributes a)
    {
        if (m_depth == 0 && name != "conditionalFormatting" && name != "conditionalFormattings")
            return false;
        open(name, a);
        return true;
    }
    bool end(std::string_view name)
    {
        if (m_depth == 0)
            return false;
        close(name);
        return true;
    }
    void text(std::string_view text)
    {
        if (m_collect && m_collect->size() + text.size() <= kLongestText)
            m_collect->append(text);
    }
    // Puts the extension's data bar settings on the rules they belong to.
    void finish();

private:
    static constexpr size_t kLongestText = 16384;
    static constexpr size_t kMostRules = 100000;
    // The data bar settings of an extension rule, by the id the rule names.
    struct BarExtension {
        QString id;
        DataBar bar;
        bool hasNegative = false;
        std::vector<ScalePoint> ends; // the bar's low and high ends, when it gives both
    };

    void open(std::string_view name, Attributes a);
    void close(std::string_view name);
    void startRule(Attributes a);
    void startRuleChild(std::string_view name, Attributes a);
    // A data bar's or icon set's element with its settings.
    void startVisual(std::string_view name, Attributes a);
    void startScale(std::string_view name, Attributes a, std::vector<ScalePoint> &points);
    void startExtension(std::string_view name, Attributes a);
    ScalePoint point(Attributes a) const;
    void storeEndFormula();

    std::vector<ConditionalFormat> &m_formats;
    const Palette &m_palette;
    int m_depth = 0;
    bool m_extension = false; // in the extension list's conditionalFormattings
    size_t m_rules = 0;
    int m_barPoints = 0;               // the data bar's points read
    ConditionalRule *m_rule = nullptr; // the rule being read
    ConditionalFormat m_format;        // the format being read
    std::vector<BarExtension> m_bars;
    bool m_inBar = false; // in an extension rule that is kept
    bool m_inEnd = false; // in one of its ends (x14:cfvo)
    std::string *m_collect = nullptr;
    std::string m_text;
    std::string_view m_collecting; // the element whose text is collected
};

// Reads the differential formats (dxfs) of the styles part into
// book.differentialFormats, colours resolved with `palette`. A part that
// cannot be read leaves the book without them.
void readDifferentialFormats(const Package &package, const QString &part, Workbook &book, const Palette &palette);

} // namespace wifv::xlsx
