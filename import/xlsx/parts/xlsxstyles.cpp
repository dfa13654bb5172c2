/*
 * Reads the workbook's styles part in two stages. While the XML is parsed, StylesHandler tracks
 * element depth: the root is depth 1, and each child of the root at depth 2 picks a section. The
 * section's entries and their children are gathered as raw fonts, fills, borders, cell formats,
 * custom number codes, cell style fonts and indexed colours, with colours still unresolved. Only
 * after the whole part is read does apply build the palette from the theme and the indexed
 * colours, convert each raw entry, append it to the book's tables and map every cell format to a
 * book style index. readStyles then reads the differential formats with that same palette.
 */
#include "xlsxstyles.h"

#include "numberformat.h"
#include "workbook.h"
#include "xlsxconditional.h"
#include "xlsxgradient.h"
#include "xlsxvalues.h"
#include "xlsxxml.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace wifv::xlsx {

// An on/off font element such as <b/> is on when it has no val at all, so a bare <b/> means bold;
// otherwise isTrue decides.
bool fontFlag(Attributes a)
{
    const char *v = attribute(a, "val");
    return !v || isTrue(v);
}

// A bare <u/> means a single underline; a val naming no known kind gives None.
FontStyle::Underline underlineKind(const char *v)
{
    const std::string_view u = v ? v : "single";
    if (u == "single")
        return FontStyle::Underline::Single;
    if (u == "double")
        return FontStyle::Underline::Double;
    if (u == "singleAccounting")
        return FontStyle::Underline::SingleAccounting;
    if (u == "doubleAccounting")
        return FontStyle::Underline::DoubleAccounting;
    return FontStyle::Underline::None;
}

namespace {

// An id attribute; -1 when missing or not an index.
int idOf(Attributes a, const char *name)
{
    const char *v = attribute(a, name);
    if (!v)
        return -1;
    const auto n = parseIndex(v);
    // An index above 0x7FFFFFFF would not fit an int, so it also gives -1; callers treat -1 as
    // absent.
    return n && *n <= 0x7FFFFFFF ? int(*n) : -1;
}

LineStyle lineStyle(const char *v)
{
    static const std::pair<std::string_view, LineStyle> kStyles[] = {
        {"thin", LineStyle::Thin},
        {"medium", LineStyle::Medium},
        {"thick", LineStyle::Thick},
        {"dashed", LineStyle::Dashed},
        {"dotted", LineStyle::Dotted},
        {"double", LineStyle::Double},
        {"hair", LineStyle::Hair},
        {"mediumDashed", LineStyle::MediumDashed},
        {"dashDot", LineStyle::DashDot},
        {"mediumDashDot", LineStyle::MediumDashDot},
        {"dashDotDot", LineStyle::DashDotDot},
        {"mediumDashDotDot", LineStyle::MediumDashDotDot},
        {"slantDashDot", LineStyle::SlantDashDot},
    };
    // A side with no style attribute, or an unknown one, draws no line.
    const std::string_view s = v ? v : "";
    for (const auto &[name, style] : kStyles)
        if (s == name)
            return style;
    return LineStyle::None;
}

HorizontalAlignment horizontal(const char *v)
{
    static const std::pair<std::string_view, HorizontalAlignment> kValues[] = {
        {"left", HorizontalAlignment::Left},
        {"center", HorizontalAlignment::Center},
        {"right", HorizontalAlignment::Right},
        {"fill", HorizontalAlignment::Fill},
        {"justify", HorizontalAlignment::Justify},
        {"centerContinuous", HorizontalAlignment::CenterContinuous},
        {"distributed", HorizontalAlignment::Distributed},
    };
    // A missing or unknown value gives General, as a format without alignment has.
    const std::string_view s = v ? v : "";
    for (const auto &[name, value] : kValues)
        if (s == name)
            return value;
    return HorizontalAlignment::General;
}

VerticalAlignment vertical(const char *v)
{
    static const std::pair<std::string_view, VerticalAlignment> kValues[] = {
        {"top", VerticalAlignment::Top},
        {"center", VerticalAlignment::Center},
        {"justify", VerticalAlignment::Justify},
        {"distributed", VerticalAlignment::Distributed},
    };
    // A missing or unknown value gives Bottom, the same default RawXf starts with.
    const std::string_view s = v ? v : "";
    for (const auto &[name, value] : kValues)
        if (s == name)
            return value;
    return VerticalAlignment::Bottom;
}

// The sections of the styles part this reader takes, each a child of the
// root. Differential formats (dxfs: conditional formats, tables) carry fonts,
// fills, borders and number formats of their own, which may reuse the same
// ids; they belong to no section here and are passed over.
enum class Section { Other, NumFmts, Fonts, Fills, Borders, CellStyleXfs, CellXfs, CellStyles, Colors };

// Any other name gives Other; for example "dxfs" does, so the fonts and fills nested in it are
// never added to m_fonts or m_fills.
Section sectionOf(std::string_view name)
{
    if (name == "numFmts")
        return Section::NumFmts;
    if (name == "fonts")
        return Section::Fonts;
    if (name == "fills")
        return Section::Fills;
    if (name == "borders")
        return Section::Borders;
    if (name == "cellStyleXfs")
        return Section::CellStyleXfs;
    if (name == "cellXfs")
        return Section::CellXfs;
    if (name == "cellStyles")
        return Section::CellStyles;
    if (name == "colors")
        return Section::Colors;
    return Section::Other;
}

// The colour stays unresolved here because the indexedColors it may name can come later in the
// part; apply resolves it once everything is read.
struct RawFont {
    FontStyle style;
    ColorRef color;
};

struct RawFill {
    std::string_view pattern = "none"; // one of kPatterns' names
    // Tells a missing fgColor apart from a default ColorRef, since for patterns other than solid
    // only a given foreground shows.
    bool fgGiven = false;
    ColorRef fg;
    std::optional<GradientReader> gradient; // a gradientFill instead of a pattern
};

struct RawBorder {
    std::array<LineStyle, 4> lines{}; // left, right, top, bottom
    std::array<ColorRef, 4> colors{};
};

struct RawXf {
    // font, fill and border are -1 when their id is missing, which pick later turns into the
    // table's first entry; numFmt 0 is General.
    int numFmt = 0, font = 0, fill = 0, border = 0;
    HorizontalAlignment horizontal = HorizontalAlignment::General;
    VerticalAlignment vertical = VerticalAlignment::Bottom;
    bool wrap = false;
    std::uint8_t indent = 0;
};

// A pattern's name, kept as a view of a static string.
std::string_view patternName(const char *v)
{
    static const std::string_view kPatterns[] = {
        "none",     "solid",     "mediumGray",   "darkGray",    "lightGray",       "darkHorizontal", "darkVertical",
        "darkDown", "darkUp",    "darkGrid",     "darkTrellis", "lightHorizontal", "lightVertical",  "lightDown",
        "lightUp",  "lightGrid", "lightTrellis", "gray125",     "gray0625",
    };
    // An unknown or missing pattern gives "none", so the fill shows no colour; the returned view
    // points into the static table, never into the parser's attribute text.
    const std::string_view s = v ? v : "none";
    for (std::string_view p : kPatterns)
        if (s == p)
            return p;
    return "none";
}

// The border side an element names: 0 left, 1 right, 2 top, 3 bottom; -1
// for others (diagonal). start and end are the left and right of a
// left-to-right sheet.
int sideOf(std::string_view name)
{
    if (name == "left" || name == "start")
        return 0;
    if (name == "right" || name == "end")
        return 1;
    if (name == "top")
        return 2;
    if (name == "bottom")
        return 3;
    return -1;
}

// Receives the parser's start, end and text calls in document order; every start raises m_depth
// and every end lowers it, so the depth tests below place each element relative to its section.
class StylesHandler {
public:
    void start(std::string_view name, Attributes a)
    {
        ++m_depth;
        // At depth 2 the element names the section that the deeper elements belong to.
        if (m_depth == 2) {
            m_section = sectionOf(name);
            return;
        }
        switch (m_section) {
        case Section::NumFmts:
            if (m_depth == 3 && name == "numFmt")
                numberFormat(a);
            break;
        case Section::Fonts: font(name, a); break;
        case Section::Fills: fill(name, a); break;
        case Section::Borders: border(name, a); break;
        case Section::CellStyleXfs:
            if (m_depth == 3 && name == "xf")
                m_styleXfFonts.push_back(idOf(a, "fontId"));
            break;
        case Section::CellXfs: cellXf(name, a); break;
        case Section::CellStyles:
            // Only the first cellStyle with builtinId 0 counts; a missing or negative xfId then
            // gives cell style format 0.
            if (m_depth == 3 && name == "cellStyle" && m_normalXf < 0) {
                const char *builtin = attribute(a, "builtinId");
                if (builtin && std::string_view(builtin) == "0")
                    m_normalXf = std::max(idOf(a, "xfId"), 0);
            }
            break;
        case Section::Colors:
            // Entering any other depth-3 child of colors clears m_inIndexed, so rgbColor elements
            // elsewhere, such as in mruColors, are not taken.
            if (m_depth == 3)
                m_inIndexed = name == "indexedColors";
            else if (m_depth == 4 && m_inIndexed && name == "rgbColor" && m_indexed.size() < 64) {
                const char *rgb = attribute(a, "rgb");
                const auto color = rgb ? parseArgb(rgb) : std::nullopt;
                // At most 64 indexed colours are kept, each forced opaque: "00FF0000" becomes
                // 0xFFFF0000, and a missing or malformed rgb becomes opaque black.
                m_indexed.push_back(0xFF000000 | color.value_or(0));
            }
            break;
        case Section::Other: break;
        }
    }
    void end(std::string_view)
    {
        // The section's own end tag is met at depth 2, so the section is cleared before the depth
        // drops; text between sections then belongs to none.
        if (m_depth == 2)
            m_section = Section::Other;
        --m_depth;
    }
    void text(std::string_view) {}

    // Adds what was read to the book and says which style each cell format became.
    Styles apply(Workbook &book, const ThemeColors &theme) const
    {
        Styles styles;
        styles.palette = Palette(theme);
        // The palette is complete before any font, fill or border colour is resolved through it.
        styles.palette.setIndexed(m_indexed);
        // A book still holding only its defaults takes the part's first
        // font, fill and border as its entry 0.
        const bool fresh =
            book.styles.size() == 1 && book.fonts.size() == 1 && book.fills.size() == 1 && book.borders.size() == 1;
        const auto fonts = add(book.fonts, m_fonts, fresh, [&](const RawFont &f) {
            FontStyle style = f.style;
            style.color = styles.palette.resolve(f.color);
            return style;
        });
        const auto fills =
            add(book.fills, m_fills, fresh, [&](const RawFill &f) { return fillStyle(f, styles.palette); });
        const auto borders = add(book.borders, m_borders, fresh, [&](const RawBorder &b) {
            BorderStyle style;
            BorderLine *lines[] = {&style.left, &style.right, &style.top, &style.bottom};
            for (size_t i = 0; i < 4; ++i) {
                lines[i]->style = b.lines[i];
                lines[i]->color = styles.palette.resolve(b.colors[i]).value_or(0xFF000000);
            }
            return style;
        });
        // An id beyond its table falls back to the table's first entry.
        auto pick = [](const std::vector<std::uint16_t> &table, int id) {
            // For example, fontId -1 or 7 with three fonts read gives the book index of font 0; an
            // empty table gives 0.
            return id >= 0 && size_t(id) < table.size() ? table[size_t(id)] : (table.empty() ? 0 : table.front());
        };
        for (const RawXf &xf : m_xfs) {
            // Once the book holds more than 0xFFFF styles, each remaining format maps to style 0
            // so its index still fits in 16 bits.
            if (book.styles.size() > 0xFFFF) { // past what a cell can index: the default look
                styles.cellFormats.push_back(0);
                continue;
            }
            CellStyle style;
            // A numFmts entry overrides the built-in code for the same id; addFormat gives the
            // code's index in the book.
            style.numberFormat = book.addFormat(m_custom.contains(xf.numFmt) ? m_custom.value(xf.numFmt)
                                                                             : builtinNumberFormat(xf.numFmt));
            style.font = pick(fonts, xf.font);
            style.fill = pick(fills, xf.fill);
            style.border = pick(borders, xf.border);
            style.horizontal = xf.horizontal;
            style.vertical = xf.vertical;
            style.wrap = xf.wrap;
            style.indent = xf.indent;
            // Entry i of cellFormats is the book style of the part's i-th xf, so a cell's or
            // column's s attribute indexes it directly, as SheetLayoutReader::styleOf does.
            styles.cellFormats.push_back(std::uint16_t(book.styles.size()));
            book.styles.push_back(style);
        }
        // The Normal style's font sets the unit of column widths.
        const int normalXf = std::max(m_normalXf, 0);
        // The Normal style's cell style format names a font id; when that format is missing, the
        // part's first font is used, and with no fonts the book's normalFont is left as it was.
        if (size_t(normalXf) < m_styleXfFonts.size())
            book.normalFont = pick(fonts, m_styleXfFonts[size_t(normalXf)]);
        else if (!fonts.empty())
            book.normalFont = fonts.front();
        return styles;
    }

private:
    // Adds a table's entries to the book's (entry 0 replaced when `fresh`),
    // and gives the book index of each.
    template <class Out, class Raw, class Convert>
    static std::vector<std::uint16_t> add(std::vector<Out> &table, const std::vector<Raw> &raw, bool fresh,
                                          Convert convert)
    {
        std::vector<std::uint16_t> indexes;
        indexes.reserve(raw.size());
        for (size_t i = 0; i < raw.size(); ++i) {
            // Entry 0 is overwritten in place only when the book still held nothing but its
            // defaults.
            if (i == 0 && fresh) {
                table[0] = convert(raw[0]);
                indexes.push_back(0);
            } else if (table.size() > 0xFFFF) {
                indexes.push_back(0);
            } else {
                indexes.push_back(std::uint16_t(table.size()));
                table.push_back(convert(raw[i]));
            }
        }
        return indexes;
    }

    // A fill's colour: a gradient's stops; a solid fill's foreground
    // (black, the system's foreground, when it names none); other patterns
    // show as their foreground colour when they give one. The gray125
    // pattern every workbook lists as its second fill gives none.
    static FillStyle fillStyle(const RawFill &f, const Palette &palette)
    {
        FillStyle style;
        if (f.gradient)
            return f.gradient->resolve(palette).value_or(style);
        if (f.pattern == "none")
            return style;
        const auto color = palette.resolve(f.fg);
        // A solid fill always gets a colour, opaque black when its foreground is missing or
        // unresolved; other patterns keep whatever the palette gives, which may be none.
        if (f.pattern == "solid")
            style.color = color.value_or(0xFF000000);
        else if (f.fgGiven)
            style.color = color;
        return style;
    }

    void numberFormat(Attributes a)
    {
        const char *id = attribute(a, "numFmtId");
        const char *code = attribute(a, "formatCode");
        // An id that is no number names no format: it must not take General's 0.
        const auto number = id ? parseIndex(id) : std::nullopt;
        // An entry missing its id or code, or with an id too large for an int, is passed over, so
        // the id keeps its built-in meaning.
        if (number && *number <= 0x7FFFFFFF && code)
            m_custom.insert(int(*number), QString::fromUtf8(code));
    }

    void font(std::string_view name, Attributes a)
    {
        if (m_depth == 3) {
            // Each depth-3 <font> starts a new entry; its depth-4 children then change only the
            // last one, and children before any <font> are ignored.
            if (name == "font") {
                m_fonts.emplace_back();
                m_fonts.back().style = FontStyle{};
            }
            return;
        }
        if (m_depth != 4 || m_fonts.empty())
            return;
        RawFont &f = m_fonts.back();
        const char *val = attribute(a, "val");
        if (name == "b")
            f.style.bold = fontFlag(a);
        else if (name == "i")
            f.style.italic = fontFlag(a);
        else if (name == "strike")
            f.style.strike = fontFlag(a);
        else if (name == "u")
            f.style.underline = underlineKind(val);
        else if (name == "sz") {
            const auto size = val ? parseNumber(val) : std::nullopt;
            // A size outside 1 to 409 points, or no number, leaves the FontStyle default in place.
            if (size && *size >= 1 && *size <= 409)
                f.style.size = *size;
        } else if (name == "name" && val) {
            f.style.name = QString::fromUtf8(val);
        } else if (name == "family") {
            const auto family = val ? parseIndex(val) : std::nullopt;
            // A family above 5, or no index, is stored as 0.
            f.style.family = family && *family <= 5 ? std::uint8_t(*family) : 0;
        } else if (name == "color")
            f.color = parseColor(a);
    }

    void fill(std::string_view name, Attributes a)
    {
        if (m_depth == 3) {
            if (name == "fill")
                m_fills.emplace_back();
            return;
        }
        if (m_fills.empty())
            return;
        RawFill &f = m_fills.back();
        if (m_depth == 4 && name == "patternFill")
            f.pattern = patternName(attribute(a, "patternType"));
        else if (m_depth == 4 && name == "gradientFill")
            f.gradient.emplace().begin(a);
        else if (m_depth > 4 && f.gradient)
            f.gradient->child(name, a, m_depth - 4);
        else if (m_depth == 5 && name == "fgColor") {
            f.fgGiven = true;
            f.fg = parseColor(a);
        }
    }

    void border(std::string_view name, Attributes a)
    {
        if (m_depth == 3) {
            if (name == "border")
                m_borders.emplace_back();
            return;
        }
        if (m_borders.empty())
            return;
        RawBorder &b = m_borders.back();
        if (m_depth == 4) {
            // m_side carries the depth-4 side over to its depth-5 color; a diagonal side gives -1,
            // so its colour is dropped too.
            m_side = sideOf(name);
            if (m_side >= 0)
                b.lines[size_t(m_side)] = lineStyle(attribute(a, "style"));
        } else if (m_depth == 5 && m_side >= 0 && name == "color") {
            b.colors[size_t(m_side)] = parseColor(a);
        }
    }

    void cellXf(std::string_view name, Attributes a)
    {
        if (m_depth == 3) {
            if (name == "xf") {
                RawXf xf;
                // A missing numFmtId gives 0, General, instead of -1.
                xf.numFmt = std::max(idOf(a, "numFmtId"), 0);
                xf.font = idOf(a, "fontId");
                xf.fill = idOf(a, "fillId");
                xf.border = idOf(a, "borderId");
                m_xfs.push_back(xf);
            }
            return;
        }
        if (m_depth != 4 || name != "alignment" || m_xfs.empty())
            return;
        RawXf &xf = m_xfs.back();
        xf.horizontal = horizontal(attribute(a, "horizontal"));
        xf.vertical = vertical(attribute(a, "vertical"));
        xf.wrap = isTrue(attribute(a, "wrapText"));
        const int indent = idOf(a, "indent");
        // A missing or non-index indent gives -1, which the clamp turns into 0; larger values stop
        // at 250 to fit the uint8_t field.
        xf.indent = std::uint8_t(std::clamp(indent, 0, 250));
    }

    int m_depth = 0;
    Section m_section = Section::Other;
    QHash<int, QString> m_custom; // the numFmts list, by id
    std::vector<RawFont> m_fonts;
    std::vector<RawFill> m_fills;
    std::vector<RawBorder> m_borders;
    std::vector<RawXf> m_xfs;
    std::vector<int> m_styleXfFonts; // the font of each cell style format
    int m_normalXf = -1;             // the cell style format of the Normal style
    int m_side = -1;                 // the border side being read
    bool m_inIndexed = false;
    std::vector<Argb> m_indexed;
};

} // namespace

Styles readStyles(const Package &package, const QString &part, Workbook &book, const ThemeColors &theme)
{
    StylesHandler handler;
    // The parse must finish before apply, since cell formats name fonts, fills and borders by
    // position and colours need the indexed table.
    XmlParse<StylesHandler>(handler).run(package, part);
    Styles styles = handler.apply(book, theme);
    // Differential formats are read after the cell formats, with the same palette, so their
    // colours resolve the same way.
    readDifferentialFormats(package, part, book, styles.palette);
    return styles;
}

} // namespace wifv::xlsx
