/*
 * Builds one Shape from the start, end and text events of the elements inside a drawing shape or
 * connector. The reader keeps a path of the open elements and routes each element by where it
 * sits. Colour elements open a colour whose child modifiers adjust it, and when the colour element
 * closes, the value goes to the target its path chose. Children of spPr set geometry, place, fill
 * and outline, and children of txBody build paragraphs and runs. begin must come before each
 * shape's events and finish after them; finish applies the style's referenced colours where the
 * shape wrote none.
 */
#include "xlsxshapes.h"

#include "xlsxvalues.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace wifv::xlsx {

namespace {

// A 32-bit colour as red, green and blue shares of 0..1.
struct Rgb {
    // Each channel lies in 0..1 as read; toArgb clamps any value that modifiers push out of range.
    double r = 0, g = 0, b = 0;
};

// Only the low 24 bits are read and the alpha byte is dropped, so 0xFF336699 gives r 0.2, g 0.4, b
// 0.6.
Rgb toRgb(Argb color)
{
    return {double((color >> 16) & 0xFF) / 255, double((color >> 8) & 0xFF) / 255, double(color & 0xFF) / 255};
}

Argb toArgb(Rgb c, Argb alpha)
{
    // Each channel is clamped to 0..1 and rounded to the nearest of 0..255, so a lightness offset
    // past either end saturates instead of wrapping.
    auto channel = [](double v) { return Argb(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    // Only the top byte of alpha survives; the colour bits come from c alone.
    return (alpha & 0xFF000000) | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

struct Hsl {
    double h = 0, s = 0, l = 0;
};

// Hue comes out as a share of a full turn (0..1), not in degrees.
Hsl toHsl(Rgb c)
{
    const double high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
    Hsl out;
    out.l = (high + low) / 2;
    const double d = high - low;
    // A grey has equal channels and so no hue or saturation; returning here also avoids dividing
    // by a zero d.
    if (d <= 0)
        return out;
    out.s = out.l > 0.5 ? d / (2 - high - low) : d / (high + low);
    // The hue is first found in sixths of a turn. Adding 6 when green is below blue keeps
    // red-sector hues positive: magenta (1,0,1) gives -1 + 6 = 5, and 5/6 ≈ 0.833.
    if (high == c.r)
        out.h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
    else if (high == c.g)
        out.h = (c.b - c.r) / d + 2;
    else
        out.h = (c.r - c.g) / d + 4;
    out.h /= 6;
    return out;
}

// One channel of the HSL-to-RGB conversion. t is the hue shifted by a third of a turn for this
// channel and wrapped into 0..1 by subtracting its floor, so -1/3 becomes 2/3.
double hueChannel(double p, double q, double t)
{
    t -= std::floor(t);
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

Rgb fromHsl(Hsl c)
{
    // Without saturation every channel equals the lightness.
    if (c.s <= 0)
        return {c.l, c.l, c.l};
    // q and p are the top and bottom of the channel range: l 0.5 with s 1 gives q 1 and p 0, so
    // hue 0 comes back as (1,0,0).
    const double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const double p = 2 * c.l - q;
    return {hueChannel(p, q, c.h + 1.0 / 3), hueChannel(p, q, c.h), hueChannel(p, q, c.h - 1.0 / 3)};
}

// The theme's colour that a scheme colour name stands for.
std::optional<Argb> schemeColor(const ThemeColors &theme, std::string_view name)
{
    // The background and text names share the theme slots of the light and dark names, for example
    // bg1 and lt1 both pick slot 0.
    static constexpr std::array<std::pair<std::string_view, int>, 16> kNames{{{"bg1", 0},
                                                                              {"lt1", 0},
                                                                              {"tx1", 1},
                                                                              {"dk1", 1},
                                                                              {"bg2", 2},
                                                                              {"lt2", 2},
                                                                              {"tx2", 3},
                                                                              {"dk2", 3},
                                                                              {"accent1", 4},
                                                                              {"accent2", 5},
                                                                              {"accent3", 6},
                                                                              {"accent4", 7},
                                                                              {"accent5", 8},
                                                                              {"accent6", 9},
                                                                              {"hlink", 10},
                                                                              {"folHlink", 11}}};
    for (const auto &[key, index] : kNames)
        if (key == name)
            return theme[size_t(index)] | 0xFF000000;
    return std::nullopt;
}

std::optional<Argb> presetColor(std::string_view name)
{
    // Only these nine names are known; any other preset name gives no colour.
    static constexpr std::array<std::pair<std::string_view, Argb>, 9> kNames{{{"black", 0xFF000000},
                                                                              {"white", 0xFFFFFFFF},
                                                                              {"red", 0xFFFF0000},
                                                                              {"green", 0xFF008000},
                                                                              {"lime", 0xFF00FF00},
                                                                              {"blue", 0xFF0000FF},
                                                                              {"yellow", 0xFFFFFF00},
                                                                              {"gray", 0xFF808080},
                                                                              {"orange", 0xFFFFA500}}};
    for (const auto &[key, color] : kNames)
        if (key == name)
            return color;
    return std::nullopt;
}

// A value in thousandths of a percent (100000 is the whole), as a share.
double share(Attributes a, const char *name = "val")
{
    const char *text = attribute(a, name);
    const auto value = text ? parseNumber(text) : std::nullopt;
    // A missing or unparsable value counts as 0. The clamp keeps the share within ±100, and val
    // 75000 becomes 0.75.
    return value ? std::clamp(*value, -1e7, 1e7) / 100000 : 0;
}

bool flag(Attributes a, const char *name)
{
    const char *text = attribute(a, name);
    // Only "1" or "true" count as set; any other text, or no attribute, is false.
    return text && (std::string_view(text) == "1" || std::string_view(text) == "true");
}

std::int64_t length(Attributes a, const char *name, std::int64_t otherwise)
{
    const char *text = attribute(a, name);
    const auto value = text ? parseNumber(text) : std::nullopt;
    // Beyond about a thousand inches a length means nothing on a sheet.
    constexpr double kLongest = 1e9;
    // A missing or unparsable length returns the caller's fallback, which lets ln keep a width it
    // already has. Out-of-range values saturate at ±1e9.
    return value ? std::int64_t(std::clamp(*value, -kLongest, kLongest)) : otherwise;
}

ShapeGeometry geometryOf(std::string_view preset)
{
    // The order of the tests matters: flowChartConnector is matched as an Ellipse before the
    // "Connector" substring test would make it a Line.
    if (preset == "roundRect" || preset == "wedgeRoundRectCallout")
        return ShapeGeometry::RoundRect;
    if (preset == "ellipse" || preset == "wedgeEllipseCallout" || preset == "flowChartConnector")
        return ShapeGeometry::Ellipse;
    if (preset == "line" || preset.find("Connector") != std::string_view::npos)
        return ShapeGeometry::Line;
    if (preset == "triangle" || preset == "flowChartExtract")
        return ShapeGeometry::Triangle;
    // Any preset not named above, including a missing one, draws as a rectangle.
    return ShapeGeometry::Rect;
}

LineEnd lineEndOf(Attributes a)
{
    // A missing type and any unknown type give no line end.
    const char *type = attribute(a, "type");
    const std::string_view kind = type ? type : "";
    if (kind == "triangle")
        return LineEnd::Triangle;
    if (kind == "arrow")
        return LineEnd::Arrow;
    if (kind == "stealth")
        return LineEnd::Stealth;
    if (kind == "diamond")
        return LineEnd::Diamond;
    if (kind == "oval")
        return LineEnd::Oval;
    return LineEnd::None;
}

ShapeAlign alignOf(std::string_view align)
{
    if (align == "ctr")
        return ShapeAlign::Center;
    if (align == "r")
        return ShapeAlign::Right;
    if (align == "just" || align == "dist")
        return ShapeAlign::Justify;
    // "l", a missing value and any unknown value all align left.
    return ShapeAlign::Left;
}

bool isColorElement(std::string_view name)
{
    return name == "srgbClr" || name == "schemeClr" || name == "sysClr" || name == "prstClr" || name == "scrgbClr";
}

// The widths of the default theme's three line styles, which a style's
// line reference picks by its index.
constexpr std::array<std::int64_t, 3> kThemeLineWidths{9525, 25400, 38100};

} // namespace

// Clears every per-shape field. A connector starts as a line, which a prstGeom inside it can still
// change.
void ShapeParser::begin(bool connector)
{
    m_shape = Shape{};
    m_place = ShapePlace{};
    m_connector = connector;
    if (connector)
        m_shape.geometry = ShapeGeometry::Line;
    m_hidden = false;
    m_fillSet = m_lineSet = m_widthSet = false;
    m_styleFill = m_styleLine = m_styleFont = std::nullopt;
    m_styleLineIndex = m_styleFillIndex = 0;
    m_path.clear();
    m_skipped = 0;
    m_color = Color{};
    m_inText = false;
}

bool ShapeParser::within(std::string_view name) const
{
    // A linear scan is enough because start caps the path at 64 elements.
    return std::any_of(m_path.begin(), m_path.end(), [&](const std::string &open) { return open == name; });
}

ShapeParser::Target ShapeParser::colorTarget() const
{
    // A colour under a style element belongs to the reference that holds it. A colour under a
    // style element but outside lnRef, fillRef and fontRef is dropped.
    if (within("style")) {
        if (within("lnRef"))
            return Target::StyleLine;
        if (within("fillRef"))
            return Target::StyleFill;
        return within("fontRef") ? Target::StyleFont : Target::None;
    }
    // Outside the style, only colours under solidFill or a gradient stop count. Run properties are
    // tested before ln, and ln before spPr, because ln sits inside spPr.
    if (!within("solidFill") && !within("gs"))
        return Target::None;
    if (within("rPr") || within("defRPr"))
        return Target::Run;
    if (within("ln"))
        return Target::Line;
    return within("spPr") ? Target::Fill : Target::None;
}

void ShapeParser::start(std::string_view name, Attributes a)
{
    // Elements past this depth in a shape are left out with all they hold:
    // no shape nests so deep, and the open elements the reader looks
    // through for each element stay few.
    constexpr size_t kDeepestElement = 64;
    // Once skipping starts, each nested element adds one and each end takes one away, so the count
    // returns to zero at the close of the first skipped element. Skipped elements never enter the
    // path.
    if (m_skipped > 0 || m_path.size() >= kDeepestElement) {
        ++m_skipped;
        return;
    }
    // While a colour is open, every child is a modifier, applied in document order. The depth
    // count lets end know when the colour element itself closes.
    if (m_color.depth > 0) {
        modifyColor(name, a);
        ++m_color.depth;
    } else if (isColorElement(name)) {
        startColor(name, a);
    } else if (name == "cNvPr") {
        const char *shapeName = attribute(a, "name");
        m_shape.name = QString::fromUtf8(shapeName ? shapeName : "");
        m_hidden = flag(a, "hidden");
    } else if (within("spPr")) {
        startShapeProperty(name, a);
    } else if (name == "lnRef" || name == "fillRef") {
        const char *index = attribute(a, "idx");
        const auto value = index ? parseIndex(index) : std::nullopt;
        (name == "lnRef" ? m_styleLineIndex : m_styleFillIndex) = int(std::min<std::uint32_t>(value.value_or(0), 3));
    } else if (within("txBody")) {
        startBody(name, a);
    }
    // The current element is pushed only after it is handled, so m_path.back() in the handlers
    // above is the parent element.
    m_path.emplace_back(name);
}

void ShapeParser::startShapeProperty(std::string_view name, Attributes a)
{
    if (name == "xfrm") {
        // rot is in 60000ths of a degree: 5400000 gives 90, and 27000000 gives 450, which fmod
        // wraps to 90. fmod keeps the sign, so a negative rotation stays negative.
        m_shape.rotation = std::fmod(double(length(a, "rot", 0)) / 60000, 360);
        m_shape.flipH = flag(a, "flipH");
        m_shape.flipV = flag(a, "flipV");
    } else if (name == "off" && m_path.back() == "xfrm") {
        m_place.x = length(a, "x", 0);
        m_place.y = length(a, "y", 0);
    } else if (name == "ext" && m_path.back() == "xfrm") {
        m_place.width = std::max<std::int64_t>(0, length(a, "cx", 0));
        m_place.height = std::max<std::int64_t>(0, length(a, "cy", 0));
        // Records that the size was written, as opposed to left at zero.
        m_place.given = true;
    } else if (name == "prstGeom") {
        const char *preset = attribute(a, "prst");
        m_shape.geometry = geometryOf(preset ? preset : "");
    } else if (name == "gd" && within("prstGeom")) {
        readAdjust(a);
    } else if (name == "ln") {
        // A missing w keeps the outline's current width, and finish may then take the theme width.
        m_widthSet = attribute(a, "w") != nullptr;
        m_shape.outline.width = std::max<std::int64_t>(0, length(a, "w", m_shape.outline.width));
    } else if (name == "noFill" || name == "solidFill" || name == "gradFill" || name == "pattFill" ||
               name == "blipFill") {
        startFill(name);
    } else if (name == "headEnd" || name == "tailEnd") {
        (name == "headEnd" ? m_shape.outline.head : m_shape.outline.tail) = lineEndOf(a);
    }
}

// The corner of a rounded rectangle: "val N", N in thousandths of a percent
// of the shorter side.
void ShapeParser::readAdjust(Attributes a)
{
    // Only the guide named adj with a formula of the form "val N" is read.
    const char *formula = attribute(a, "fmla");
    const std::string_view text = formula ? formula : "";
    const char *which = attribute(a, "name");
    if (!which || std::string_view(which) != "adj" || text.substr(0, 4) != "val ")
        return;
    if (const auto value = parseNumber(text.substr(4)))
        m_shape.corner = std::clamp(*value / 100000, 0.0, 0.5);
}

// A fill of the shape or of its outline: set, so the style's is not taken;
// none when it is noFill.
void ShapeParser::startFill(std::string_view name)
{
    // Only a fill directly under ln or spPr counts. A fill anywhere else, such as in run
    // properties, sets neither flag.
    if (m_path.back() == "ln") {
        m_lineSet = true;
        if (name == "noFill")
            m_shape.outline.color.reset();
    } else if (m_path.back() == "spPr") {
        m_fillSet = true;
        if (name == "noFill")
            m_shape.fill.reset();
    }
}

void ShapeParser::readBodyProperties(Attributes a)
{
    ShapeText &body = m_shape.text;
    // Each inset keeps its current value when missing and is never negative.
    body.left = std::max<std::int64_t>(0, length(a, "lIns", body.left));
    body.top = std::max<std::int64_t>(0, length(a, "tIns", body.top));
    body.right = std::max<std::int64_t>(0, length(a, "rIns", body.right));
    body.bottom = std::max<std::int64_t>(0, length(a, "bIns", body.bottom));
    const char *anchor = attribute(a, "anchor");
    const std::string_view where = anchor ? anchor : "t";
    // The anchor is top unless it is "ctr" or "b".
    body.anchor = where == "ctr" ? ShapeAnchor::Middle : where == "b" ? ShapeAnchor::Bottom : ShapeAnchor::Top;
    const char *wrap = attribute(a, "wrap");
    // Text wraps unless wrap is exactly "none".
    body.wrap = !(wrap && std::string_view(wrap) == "none");
}

void ShapeParser::startBody(std::string_view name, Attributes a)
{
    ShapeText &body = m_shape.text;
    if (name == "bodyPr") {
        readBodyProperties(a);
    } else if (name == "p") {
        // A run is kept only once a paragraph exists, so runs before any p are dropped when they
        // end.
        body.paragraphs.emplace_back();
    } else if (name == "pPr" && !body.paragraphs.empty()) {
        const char *align = attribute(a, "algn");
        // pPr with no paragraph open is ignored.
        body.paragraphs.back().align = alignOf(align ? align : "l");
    } else if (name == "r" || name == "fld" || name == "br") {
        // r, fld and br each start a fresh run, so properties never carry over from the run
        // before.
        m_run = ShapeRun{};
    } else if (name == "rPr") {
        startRunProperties(a);
    } else if (name == "latin" && within("rPr")) {
        const char *face = attribute(a, "typeface");
        const std::string_view typeface = face ? face : "";
        // "+mn-lt" and "+mj-lt" name the theme's fonts: the default face.
        if (!typeface.empty() && typeface.front() != '+')
            m_run.face = QString::fromUtf8(typeface.data(), qsizetype(typeface.size()));
    } else if (name == "t" && (within("r") || within("fld"))) {
        m_inText = true;
    }
}

void ShapeParser::startRunProperties(Attributes a)
{
    if (const char *size = attribute(a, "sz")) {
        const auto value = parseNumber(size);
        // sz is in hundredths of a point and is accepted only from 1 to 4000 points, so 1100 gives
        // 11. Out-of-range sizes are ignored.
        if (value && *value >= 100 && *value <= 400000)
            m_run.points = *value / 100;
    }
    // Bold and italic are set on every rPr; a missing attribute means off.
    m_run.bold = flag(a, "b");
    m_run.italic = flag(a, "i");
    const char *underline = attribute(a, "u");
    m_run.underline = underline && std::string_view(underline) != "none";
}

void ShapeParser::startColor(std::string_view name, Attributes a)
{
    // Depth 1 marks the colour element itself as open. The target is fixed from the path at this
    // point.
    m_color = Color{colorTarget(), std::nullopt, 1};
    // sysClr carries its resolved colour in lastClr rather than val.
    const char *value = attribute(a, name == "sysClr" ? "lastClr" : "val");
    const std::string_view text = value ? value : "";
    if (name == "srgbClr" || name == "sysClr") {
        if (const auto color = parseArgb(text))
            m_color.value = *color | 0xFF000000;
    } else if (name == "schemeClr") {
        m_color.value = schemeColor(m_theme, text);
    } else if (name == "prstClr") {
        m_color.value = presetColor(text);
    } else {
        // The scRGB components are read as shares like other percentages and then clamped to 0..1
        // by toArgb.
        const Rgb rgb{share(a, "r"), share(a, "g"), share(a, "b")};
        m_color.value = toArgb(rgb, 0xFF000000);
    }
}

void ShapeParser::modifyColor(std::string_view name, Attributes a)
{
    // A colour that did not resolve stays unset, and its modifiers are ignored.
    if (!m_color.value)
        return;
    const Argb alpha = *m_color.value & 0xFF000000;
    const double amount = share(a);
    if (name == "lumMod" || name == "lumOff") {
        Hsl hsl = toHsl(toRgb(*m_color.value));
        // lumMod scales the lightness and lumOff adds to it: lumMod 75000 on lightness 0.8 gives
        // 0.6.
        hsl.l = std::clamp(name == "lumMod" ? hsl.l * amount : hsl.l + amount, 0.0, 1.0);
        m_color.value = toArgb(fromHsl(hsl), alpha);
    } else if (name == "tint" || name == "shade") {
        Rgb rgb = toRgb(*m_color.value);
        const double keep = std::clamp(amount, 0.0, 1.0);
        for (double *c : {&rgb.r, &rgb.g, &rgb.b})
            *c = name == "shade" ? *c * keep : 1 - (1 - *c) * keep;
        m_color.value = toArgb(rgb, alpha);
    } else if (name == "alpha") {
        const auto opacity = Argb(std::lround(std::clamp(amount, 0.0, 1.0) * 255));
        // alpha replaces the opacity byte: 50000 gives lround(127.5), which is 128.
        m_color.value = (*m_color.value & 0x00FFFFFF) | opacity << 24;
    }
}

void ShapeParser::endColor()
{
    const std::optional<Argb> value = m_color.value;
    switch (m_color.target) {
    case Target::Fill:
        // The fill takes only the first colour it meets, so in a gradient the first stop wins. A
        // noFill under spPr resets the fill, and a later colour can then set it again.
        if (!m_shape.fill)
            m_shape.fill = value;
        break;
    // Unlike the fill, the outline and the style targets keep the last colour read.
    case Target::Line: m_shape.outline.color = value; break;
    case Target::Run: m_run.color = value; break;
    case Target::StyleFill: m_styleFill = value; break;
    case Target::StyleLine: m_styleLine = value; break;
    case Target::StyleFont: m_styleFont = value; break;
    case Target::None: break;
    }
    // Clearing the colour sets the depth back to zero, so the next element is not read as a
    // modifier.
    m_color = Color{};
}

void ShapeParser::end(std::string_view name)
{
    // The end of a skipped element only takes one from the skip count; the path holds none of
    // them.
    if (m_skipped > 0) {
        --m_skipped;
        return;
    }
    if (!m_path.empty())
        m_path.pop_back();
    // Modifier ends only lower the depth, and the colour element's own end reaches zero and hands
    // the value over. The early return is safe because a colour element is never t, r or br.
    if (m_color.depth > 0 && --m_color.depth == 0) {
        endColor();
        return;
    }
    if (name == "t")
        m_inText = false;
    const bool run = name == "r" || name == "fld";
    if ((run || name == "br") && !m_shape.text.paragraphs.empty()) {
        // A line break is stored as a run holding a single newline.
        if (name == "br")
            m_run.text = QStringLiteral("\n");
        // A run with no text is dropped.
        if (!m_run.text.isEmpty())
            m_shape.text.paragraphs.back().runs.push_back(std::move(m_run));
        m_run = ShapeRun{};
    }
}

void ShapeParser::text(std::string_view text)
{
    // A run's text is kept to a length any shape can show.
    constexpr qsizetype kLongestRun = 32768;
    // The length is checked before each append, so a run can pass the limit by at most one chunk
    // of text.
    if (m_inText && m_run.text.size() < kLongestRun)
        m_run.text += QString::fromUtf8(text.data(), qsizetype(text.size()));
}

Shape ShapeParser::finish()
{
    // The style fill is used only when the shape wrote no fill, is not a connector, and its
    // fillRef idx is above 0. It replaces the fill even when the style colour itself is unset.
    if (!m_fillSet && !m_connector && m_styleFillIndex > 0)
        m_shape.fill = m_styleFill;
    if (!m_lineSet) {
        // A style outline needs both a positive lnRef index and a resolved colour. Index 1 gives
        // width 9525 and index 2 gives 25400, unless ln gave its own w.
        if (m_styleLineIndex > 0 && m_styleLine) {
            m_shape.outline.color = m_styleLine;
            if (!m_widthSet)
                m_shape.outline.width = kThemeLineWidths[size_t(m_styleLineIndex - 1)];
        }
    }
    // The fontRef colour becomes the colour of the whole text body.
    if (m_styleFont)
        m_shape.text.color = *m_styleFont;
    // The shape is moved out of the reader, so begin must run before the reader is used for the
    // next shape.
    return std::move(m_shape);
}

} // namespace wifv::xlsx
