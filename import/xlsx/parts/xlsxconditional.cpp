/*
 * Turns a worksheet's conditional formatting and the styles part's differential formats into the
 * workbook's model. ConditionalReader is fed element events by the sheet reader and tracks depth:
 * a depth-1 conditionalFormatting sets the ranges, its cfRule children become rules, and deeper
 * elements fill a rule's formulas, colour scale, data bar or icon set. Inside the extension list's
 * conditionalFormattings, data bar settings are gathered by rule id into m_bars instead. finish
 * then copies them onto the formats already pushed, so it only sees formats whose elements have
 * closed. DxfHandler is run by readDifferentialFormats over the styles part, and a failure there
 * leaves the book with no differential formats.
 */
#include "xlsxconditional.h"

#include "errors.h"
#include "workbook.h"
#include "xlsxstyles.h"
#include "xlsxvalues.h"

#include <QHash>

#include <algorithm>

namespace wifv::xlsx {

namespace {

// Scans the table in order, so the first matching key wins; a name not in it, the empty one
// included, gives `otherwise`, as when conditionKind("foo") returns Other.
template <class T>
T lookUp(std::string_view name, std::initializer_list<std::pair<std::string_view, T>> table, T otherwise)
{
    for (const auto &[key, value] : table)
        if (key == name)
            return value;
    return otherwise;
}

// A missing attribute becomes an empty view, so lookups fall to their default and QString
// conversions give an empty string.
std::string_view orEmpty(const char *v)
{
    return v ? std::string_view(v) : std::string_view();
}

// A range reference with dollar signs dropped: one cell or "A1:B5".
std::optional<CellRange> parseRange(std::string_view ref)
{
    // Builds a copy without dollar signs, so "$A$1" reads as "A1"; the copy is also needed because
    // parseReference takes a NUL-terminated string.
    std::string text;
    for (char c : ref)
        if (c != '$')
            text += c;
    const size_t colon = text.find(':');
    std::uint32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    // A single cell gives a range whose two corners are the same cell.
    if (colon == std::string::npos) {
        if (!parseReference(text.c_str(), r1, c1))
            return std::nullopt;
        return CellRange{r1, c1, r1, c1};
    }
    // Overwriting the colon splits the copy in place into two C strings: the first parse stops at
    // the NUL and the second starts just past it.
    text[colon] = '\0';
    if (!parseReference(text.c_str(), r1, c1) || !parseReference(text.c_str() + colon + 1, r2, c2))
        return std::nullopt;
    // min and max put the corners in order, so "B5:A1" gives the same range as "A1:B5".
    return CellRange{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
}

// Only numbers within ±1e9 are converted, so the int conversion cannot overflow. Null, unreadable
// or out-of-range text gives `otherwise`, and the conversion truncates a fraction toward zero.
int intOf(const char *v, int otherwise)
{
    const auto n = v ? parseNumber(v) : std::nullopt;
    return n && *n >= -1e9 && *n <= 1e9 ? int(*n) : otherwise;
}

} // namespace

// Pieces are split on single spaces, and at most 1024 ranges are kept, with the rest of the text
// ignored. For "A1 B2:C3", the first pass takes "A1" (at 0, space 2), and the second takes "B2:C3"
// (at 3, space at the end).
std::vector<CellRange> parseRanges(std::string_view sqref)
{
    constexpr size_t kMostRanges = 1024;
    std::vector<CellRange> ranges;
    size_t at = 0;
    while (at < sqref.size() && ranges.size() < kMostRanges) {
        // When find returns npos, the min clamps it to the size, so the last piece runs to the end
        // and `at` then passes the size, ending the loop. The test on the next line skips the
        // empty pieces left by doubled spaces.
        const size_t space = std::min(sqref.find(' ', at), sqref.size());
        if (space > at)
            if (const auto range = parseRange(sqref.substr(at, space - at)))
                ranges.push_back(*range);
        at = space + 1;
    }
    return ranges;
}

ConditionKind conditionKind(std::string_view type)
{
    using K = ConditionKind;
    return lookUp<K>(type,
                     {{"cellIs", K::CellIs},
                      {"expression", K::Expression},
                      {"colorScale", K::ColorScale},
                      {"dataBar", K::DataBar},
                      {"iconSet", K::IconSet},
                      {"top10", K::Top10},
                      {"aboveAverage", K::AboveAverage},
                      {"duplicateValues", K::DuplicateValues},
                      {"uniqueValues", K::UniqueValues},
                      {"containsText", K::ContainsText},
                      {"notContainsText", K::NotContainsText},
                      {"beginsWith", K::BeginsWith},
                      {"endsWith", K::EndsWith},
                      {"containsBlanks", K::ContainsBlanks},
                      {"notContainsBlanks", K::NotContainsBlanks},
                      {"containsErrors", K::ContainsErrors},
                      {"notContainsErrors", K::NotContainsErrors},
                      {"timePeriod", K::TimePeriod}},
                     K::Other);
}

// A missing or unknown operator is taken as Equal.
ConditionOperator conditionOperator(std::string_view op)
{
    using O = ConditionOperator;
    return lookUp<O>(op,
                     {{"between", O::Between},
                      {"notBetween", O::NotBetween},
                      {"equal", O::Equal},
                      {"notEqual", O::NotEqual},
                      {"greaterThan", O::GreaterThan},
                      {"lessThan", O::LessThan},
                      {"greaterThanOrEqual", O::GreaterThanOrEqual},
                      {"lessThanOrEqual", O::LessThanOrEqual}},
                     O::Equal);
}

// A missing or unknown cfvo type is taken as Min.
ScalePoint::Type scalePointType(std::string_view type)
{
    using T = ScalePoint::Type;
    return lookUp<T>(type,
                     {{"min", T::Min},
                      {"max", T::Max},
                      {"num", T::Number},
                      {"percent", T::Percent},
                      {"percentile", T::Percentile},
                      {"formula", T::Formula},
                      {"autoMin", T::AutoMin},
                      {"autoMax", T::AutoMax}},
                     T::Min);
}

// A val that reads as a number becomes the point's value, and any other text is kept as a formula.
// gte is set only when written, so the point's default stands otherwise.
ScalePoint ConditionalReader::point(Attributes a) const
{
    ScalePoint p;
    p.type = scalePointType(orEmpty(attribute(a, "type")));
    if (const char *val = attribute(a, "val")) {
        if (const auto number = parseNumber(val))
            p.value = *number;
        else
            p.formula = QString::fromUtf8(val);
    }
    if (const char *gte = attribute(a, "gte"))
        p.greaterEqual = isTrue(gte);
    return p;
}

// The depth-1 element decides the mode: the extension list's conditionalFormattings, or a sheet
// conditionalFormatting whose sqref gives the ranges. Each one starts a fresh m_format.
void ConditionalReader::open(std::string_view name, Attributes a)
{
    ++m_depth;
    if (m_depth == 1) {
        m_extension = name == "conditionalFormattings";
        m_format = ConditionalFormat{};
        if (!m_extension)
            m_format.ranges = parseRanges(orEmpty(attribute(a, "sqref")));
        return;
    }
    // In extension mode, every deeper element goes to startExtension whatever its depth.
    if (m_extension) {
        startExtension(name, a);
        return;
    }
    // Rules are read only directly under the format, and deeper elements only while a kept rule is
    // open.
    if (m_depth == 2 && name == "cfRule")
        startRule(a);
    else if (m_depth > 2 && m_rule)
        startRuleChild(name, a);
}

void ConditionalReader::startRule(Attributes a)
{
    // m_rule is cleared first, so after kMostRules rules a new cfRule leaves m_rule null, and its
    // children are ignored.
    m_rule = nullptr;
    m_barPoints = 0;
    if (m_rules >= kMostRules)
        return;
    ++m_rules;
    ConditionalRule rule;
    rule.kind = conditionKind(orEmpty(attribute(a, "type")));
    // The defaults are priority 0 and rank 10. A negative rank becomes 0, and stdDev is clamped to
    // 0..3, so stdDev="5" gives 3.
    rule.priority = intOf(attribute(a, "priority"), 0);
    rule.stopIfTrue = isTrue(attribute(a, "stopIfTrue"));
    rule.op = conditionOperator(orEmpty(attribute(a, "operator")));
    if (const char *dxf = attribute(a, "dxfId"))
        if (const auto index = parseIndex(dxf))
            rule.dxf = *index;
    rule.text = QString::fromUtf8(orEmpty(attribute(a, "text")));
    rule.timePeriod = QString::fromUtf8(orEmpty(attribute(a, "timePeriod")));
    rule.rank = std::uint32_t(std::max(intOf(attribute(a, "rank"), 10), 0));
    rule.percent = isTrue(attribute(a, "percent"));
    rule.bottom = isTrue(attribute(a, "bottom"));
    // aboveAverage is set only when written, keeping the rule's default otherwise.
    if (const char *above = attribute(a, "aboveAverage"))
        rule.aboveAverage = isTrue(above);
    rule.equalAverage = isTrue(attribute(a, "equalAverage"));
    rule.stdDev = std::clamp(intOf(attribute(a, "stdDev"), 0), 0, 3);
    m_format.rules.push_back(std::move(rule));
    // This pointer goes into m_format.rules, which the next push may reallocate; it is reset after
    // every push, and only the last rule is ever written through it.
    m_rule = &m_format.rules.back();
}

void ConditionalReader::startRuleChild(std::string_view name, Attributes a)
{
    ConditionalRule &rule = *m_rule;
    // The text of formula and id is gathered into m_text. m_collecting holds a literal naming the
    // element whose close ends the gathering, so the view stays valid.
    if (name == "formula" || name == "id") {
        m_collect = &m_text;
        m_collecting = name == "formula" ? "formula" : "id";
        m_text.clear();
    } else if (name == "colorScale") {
        rule.colorScale.emplace();
    } else if (name == "dataBar" || name == "iconSet") {
        startVisual(name, a);
    } else if (rule.colorScale) {
        startScale(name, a, rule.colorScale->points);
    } else if (rule.dataBar && name == "cfvo") {
        // The first point is the bar's low end, the second its high end.
        (m_barPoints++ == 0 ? rule.dataBar->low : rule.dataBar->high) = point(a);
    } else if (rule.dataBar && name == "color") {
        // A colour that does not resolve leaves the bar's default colour.
        if (const auto color = m_palette.resolve(parseColor(a)))
            rule.dataBar->color = *color;
    } else if (rule.iconSet && name == "cfvo") {
        // An icon set keeps at most five points; later ones are dropped.
        if (rule.iconSet->points.size() < 5)
            rule.iconSet->points.push_back(point(a));
    }
}

// showValue is changed only when written. Lengths default to 10 and 90 and are clamped to 0..100,
// so maxLength="150" gives 100.
void ConditionalReader::startVisual(std::string_view name, Attributes a)
{
    ConditionalRule &rule = *m_rule;
    const char *show = attribute(a, "showValue");
    if (name == "dataBar") {
        rule.dataBar.emplace();
        if (show)
            rule.dataBar->showValue = isTrue(show);
        rule.dataBar->minLength = std::clamp(intOf(attribute(a, "minLength"), 10), 0, 100);
        rule.dataBar->maxLength = std::clamp(intOf(attribute(a, "maxLength"), 90), 0, 100);
        return;
    }
    rule.iconSet.emplace();
    if (const char *set = attribute(a, "iconSet"))
        rule.iconSet->name = QString::fromUtf8(set);
    rule.iconSet->reverse = isTrue(attribute(a, "reverse"));
    if (show)
        rule.iconSet->showValue = isTrue(show);
}

// At most three points and three colours are kept. A colour that does not resolve, such as the
// automatic one, becomes opaque black 0xFF000000, so the colours stay paired with the points by
// position.
void ConditionalReader::startScale(std::string_view name, Attributes a, std::vector<ScalePoint> &points)
{
    ColorScale &scale = *m_rule->colorScale;
    if (name == "cfvo" && points.size() < 3)
        points.push_back(point(a));
    else if (name == "color" && scale.colors.size() < 3)
        scale.colors.push_back(m_palette.resolve(parseColor(a)).value_or(0xFF000000));
}

// Each extension cfRule starts a BarExtension under its id. m_collecting is cleared, so no text
// left open carries over into the new rule.
void ConditionalReader::startExtension(std::string_view name, Attributes a)
{
    if (name == "cfRule") {
        // Rules past the most kept are left out with all they hold.
        m_inBar = m_bars.size() < kMostRules;
        if (m_inBar)
            m_bars.push_back({QString::fromUtf8(orEmpty(attribute(a, "id"))), {}, false, {}});
        m_collecting = {};
        return;
    }
    // Children of a dropped extension rule are ignored.
    if (!m_inBar || m_bars.empty())
        return;
    BarExtension &ext = m_bars.back();
    if (name == "dataBar") {
        if (const char *gradient = attribute(a, "gradient"))
            ext.bar.gradient = isTrue(gradient);
        // Lengths not written are the later version's defaults, 10 and 90.
        ext.bar.minLength = std::clamp(intOf(attribute(a, "minLength"), 10), 0, 100);
        ext.bar.maxLength = std::clamp(intOf(attribute(a, "maxLength"), 90), 0, 100);
    } else if (name == "negativeFillColor") {
        ext.bar.negativeColor = m_palette.resolve(parseColor(a));
        // hasNegative records whether a negative colour resolved, so finish overrides the rule's
        // colour only when one did.
        ext.hasNegative = ext.bar.negativeColor.has_value();
    } else if (name == "cfvo") {
        // An end's type; its value, when it has one, is the text of its
        // xm:f element.
        m_inEnd = ext.ends.size() < 2;
        // Only the first two ends (low, then high) are kept, and m_inEnd lets the f element that
        // follows fill the last one.
        if (m_inEnd)
            ext.ends.push_back(point(a));
    } else if (name == "f" && m_inEnd) {
        m_collect = &m_text;
        m_collecting = "f";
        m_text.clear();
    }
}

// Runs only while m_inEnd is set, so the last extension rule has at least one end. The unescaped
// text becomes the end's value if it reads as a number, else its trimmed formula.
void ConditionalReader::storeEndFormula()
{
    ScalePoint &end = m_bars.back().ends.back();
    unescape(m_text);
    if (const auto number = parseNumber(m_text))
        end.value = *number;
    else
        end.formula = QString::fromUtf8(m_text).trimmed();
}

void ConditionalReader::close(std::string_view name)
{
    // Gathered text is stored when the element named by m_collecting closes. A rule keeps at most
    // three formulas, and an id becomes the rule's extension id.
    if (m_collect && name == m_collecting) {
        m_collect = nullptr;
        if (m_rule && name == "formula" && m_rule->formulas.size() < 3) {
            unescape(m_text);
            m_rule->formulas.push_back(QString::fromUtf8(m_text));
        } else if (m_rule && name == "id") {
            m_rule->extensionId = QString::fromUtf8(m_text).trimmed();
        } else if (m_extension && m_inEnd && name == "f") {
            storeEndFormula();
        }
        m_collecting = {};
    }
    // An extension cfRule sits at depth 3 (conditionalFormattings, conditionalFormatting, cfRule);
    // once it closes, later elements no longer attach to m_bars.back().
    if (m_extension && m_depth == 3 && name == "cfRule")
        m_inBar = false;
    if (m_extension && name == "cfvo")
        m_inEnd = false;
    // Clearing m_rule at a sheet rule's end means stray deeper elements after it attach to no
    // rule.
    if (!m_extension && m_depth == 2 && name == "cfRule") {
        m_collecting = {};
        m_rule = nullptr;
    }
    // Back at depth 0, a sheet format is kept only if it has both ranges and rules. Extension
    // formats are never pushed, since what they hold went to m_bars.
    if (--m_depth == 0) {
        if (!m_extension && !m_format.ranges.empty() && !m_format.rules.empty())
            m_formats.push_back(std::move(m_format));
        m_format = ConditionalFormat{};
        m_rule = nullptr;
    }
}

// A data bar rule with extensionId "{A}" picks up the lengths, gradient, negative colour and ends
// of the extension with id "{A}". For example, an extension minLength of 0 replaces the rule's
// default of 10. Rules without a data bar or an id are skipped.
void ConditionalReader::finish()
{
    // The extension rules by id, looked up once each; of rules sharing an
    // id the last counts.
    QHash<QString, const BarExtension *> byId;
    byId.reserve(qsizetype(m_bars.size()));
    for (const BarExtension &ext : m_bars)
        byId.insert(ext.id, &ext);
    for (ConditionalFormat &format : m_formats)
        for (ConditionalRule &rule : format.rules) {
            if (!rule.dataBar || rule.extensionId.isEmpty())
                continue;
            // value returns null for an id that no extension gave.
            const BarExtension *ext = byId.value(rule.extensionId);
            if (!ext)
                continue;
            rule.dataBar->gradient = ext->bar.gradient;
            rule.dataBar->minLength = ext->bar.minLength;
            rule.dataBar->maxLength = ext->bar.maxLength;
            if (ext->hasNegative)
                rule.dataBar->negativeColor = ext->bar.negativeColor;
            // A later version writes its ends here (autoMin, autoMax among them).
            if (ext->ends.size() == 2) {
                // Ends are replaced only when both were given, so a lone end never pairs with a
                // stale one.
                rule.dataBar->low = ext->ends[0];
                rule.dataBar->high = ext->ends[1];
            }
        }
    // byId points into m_bars, so the clear comes after all lookups; a second call then finds
    // nothing to apply.
    m_bars.clear();
}

namespace {

// An unknown or missing border style gives None.
LineStyle borderLineStyle(std::string_view v)
{
    using L = LineStyle;
    return lookUp<L>(v,
                     {{"thin", L::Thin},
                      {"medium", L::Medium},
                      {"thick", L::Thick},
                      {"dashed", L::Dashed},
                      {"dotted", L::Dotted},
                      {"double", L::Double},
                      {"hair", L::Hair},
                      {"mediumDashed", L::MediumDashed},
                      {"dashDot", L::DashDot},
                      {"mediumDashDot", L::MediumDashDot},
                      {"dashDotDot", L::DashDotDot},
                      {"mediumDashDotDot", L::MediumDashDotDot},
                      {"slantDashDot", L::SlantDashDot}},
                     L::None);
}

// The dxfs section of the styles part: each dxf's font, fill, border and
// number format, as far as it gives them.
class DxfHandler {
public:
    explicit DxfHandler(const Palette &palette) : m_palette(palette) {}

    // The depths are 1 for the root, 2 for dxfs, 3 for each dxf, 4 for its font, fill, border or
    // numFmt, and deeper for their children.
    void start(std::string_view name, Attributes a)
    {
        ++m_depth;
        if (m_depth == 2) {
            m_inDxfs = name == "dxfs";
        } else if (m_inDxfs && m_depth == 3) {
            // A dxf past the most kept is left out with all it holds, which
            // must not land on the last one kept.
            m_inDxf = name == "dxf" && m_formats.size() < kMostFormats;
            if (m_inDxf)
                m_formats.emplace_back();
        } else if (m_inDxf && m_depth >= 4) {
            part(name, a);
        }
    }
    // finishFill runs at a dxf's end, so fill colours read in any order are combined once. The
    // depth is lowered last, so these tests compare against the closing element's own depth.
    void end(std::string_view)
    {
        if (m_depth == 3 && m_inDxf) {
            finishFill();
            m_inDxf = false;
        }
        if (m_depth == 2)
            m_inDxfs = false;
        --m_depth;
    }
    void text(std::string_view) {}

    std::vector<DifferentialFormat> take() { return std::move(m_formats); }

private:
    static constexpr size_t kMostFormats = 65536;

    // m_section is set by each depth-4 element and routes its children until the next one.
    void part(std::string_view name, Attributes a)
    {
        DifferentialFormat &f = m_formats.back();
        if (m_depth == 4) {
            m_section.assign(name);
            if (name == "numFmt")
                if (const char *code = attribute(a, "formatCode"))
                    f.numberFormat = QString::fromUtf8(code);
            return;
        }
        if (m_section == "font" && m_depth == 5)
            font(f, name, a);
        else if (m_section == "fill")
            fill(name, a);
        else if (m_section == "border")
            border(f, name, a);
    }

    void font(DifferentialFormat &f, std::string_view name, Attributes a)
    {
        if (name == "b")
            f.bold = fontFlag(a);
        else if (name == "i")
            f.italic = fontFlag(a);
        else if (name == "strike")
            f.strike = fontFlag(a);
        else if (name == "u")
            f.underline = underlineKind(attribute(a, "val"));
        else if (name == "color")
            f.fontColor = m_palette.resolve(parseColor(a));
    }

    // The presence of patternType is kept apart from its text, since a missing pattern counts as
    // solid. Each fgColor or bgColor replaces the one read before.
    void fill(std::string_view name, Attributes a)
    {
        if (name == "patternFill") {
            m_pattern = orEmpty(attribute(a, "patternType"));
            m_patternGiven = attribute(a, "patternType") != nullptr;
        } else if (name == "fgColor") {
            m_fg = m_palette.resolve(parseColor(a));
        } else if (name == "bgColor") {
            m_bg = m_palette.resolve(parseColor(a));
        }
    }

    // A differential fill paints its background colour when solid or
    // without a pattern named; another pattern shows as its foreground.
    void finishFill()
    {
        DifferentialFormat &f = m_formats.back();
        // With no pattern and only a red bgColor, the fill is red; gray125 with a blue fgColor
        // gives blue. Solid with only fgColor uses it, and "none" gives no fill whatever colours
        // were read.
        const bool solid = !m_patternGiven || m_pattern == "solid";
        if (m_patternGiven && m_pattern == "none")
            f.fill.reset();
        else if (solid && (m_bg || m_fg))
            f.fill = m_bg ? m_bg : m_fg;
        else if (!solid && m_fg)
            f.fill = m_fg;
        // These are reset so the next dxf starts without this one's fill.
        m_pattern = {};
        m_patternGiven = false;
        m_fg.reset();
        m_bg.reset();
    }

    // At depth 5, the side's name picks the line, with start and end taken as left and right. A
    // side without a style leaves m_side null, so its colour is ignored. At depth 6, the colour
    // goes onto the line just set, and an unresolved one becomes opaque black.
    void border(DifferentialFormat &f, std::string_view name, Attributes a)
    {
        if (m_depth == 5) {
            m_side = name == "left" || name == "start"  ? &f.left
                     : name == "right" || name == "end" ? &f.right
                     : name == "top"                    ? &f.top
                     : name == "bottom"                 ? &f.bottom
                                                        : nullptr;
            const char *style = attribute(a, "style");
            if (m_side && style)
                *m_side = BorderLine{borderLineStyle(style)};
            else if (m_side)
                m_side = nullptr;
        } else if (m_depth == 6 && m_side && *m_side && name == "color") {
            (*m_side)->color = m_palette.resolve(parseColor(a)).value_or(0xFF000000);
        }
    }

    // The palette is held by reference, so it must outlive the handler.
    const Palette &m_palette;
    int m_depth = 0;
    bool m_inDxfs = false;
    bool m_inDxf = false; // in a dxf that is kept
    std::vector<DifferentialFormat> m_formats;
    std::string m_section; // the dxf part being read: font, fill, border
    std::string m_pattern;
    bool m_patternGiven = false;
    std::optional<Argb> m_fg, m_bg;
    std::optional<BorderLine> *m_side = nullptr;
};

} // namespace

// The differential formats are assigned only after a whole parse succeeds. An Error is rethrown
// when the package's budget is spent, so the workbook's size limit still ends the import; any
// other Error clears them.
void readDifferentialFormats(const Package &package, const QString &part, Workbook &book, const Palette &palette)
{
    try {
        DxfHandler handler(palette);
        // XmlParse drives the handler's start, end and text as the part is parsed.
        XmlParse<DxfHandler>(handler).run(package, part);
        book.differentialFormats = handler.take();
    } catch (const Error &) {
        // The conditional formats then change no looks; the cells still
        // show. The workbook's size is no fault of this part alone.
        if (package.budget().spent())
            throw;
        book.differentialFormats.clear();
    }
}

} // namespace wifv::xlsx
