#pragma once

#include "drawing.h"
#include "xlsxcolors.h"
#include "xlsxxml.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wifv::xlsx {

// A shape's own place in the coordinates of what holds it (a:xfrm): the
// sheet's for a shape anchored alone, its group's child space inside a
// group.
struct ShapePlace {
    std::int64_t x = 0, y = 0, width = 0, height = 0;
    bool given = false;
};

// Reads one shape (xdr:sp) or connector (xdr:cxnSp) from the events of the
// elements inside it: its name, preset geometry, fill and outline (written,
// or taken from the style's references), rotation and flips, and its text
// body. Colours are resolved against the workbook's theme.
class ShapeParser {
public:
    explicit ShapeParser(const ThemeColors &theme) : m_theme(theme) {}

    // Starts a new shape; a connector has no fill of its own.
    void begin(bool connector);
    void start(std::string_view name, Attributes a);
    void end(std::string_view name);
    void text(std::string_view text);

    // The shape read, its style's fallbacks applied.
    Shape finish();
    const ShapePlace &place() const { return m_place; }
    bool hidden() const { return m_hidden; }

private:
    enum class Target : std::uint8_t { None, Fill, Line, Run, StyleFill, StyleLine, StyleFont };
    struct Color {
        Target target = Target::None;
        std::optional<Argb> value;
        int depth = 0;
    };

    bool within(std::string_view name) const;
    Target colorTarget() const;
    void startColor(std::string_view name, Attributes a);
    void modifyColor(std::string_view name, Attributes a);
    void endColor();
    void startBody(std::string_view name, Attributes a);
    void startRunProperties(Attributes a);
    void startShapeProperty(std::string_view name, Attributes a);
    void readAdjust(Attributes a);
    void startFill(std::string_view name);
    void readBodyProperties(Attributes a);

    const ThemeColors &m_theme;
    Shape m_shape;
    ShapePlace m_place;
    bool m_connector = false, m_hidden = false;
    bool m_fillSet = false, m_lineSet = false, m_widthSet = false;
    std::optional<Argb> m_styleFill, m_styleLine, m_styleFont;
    int m_styleLineIndex = 0, m_styleFillIndex = 0;
    std::vector<std::string> m_path; // the elements open inside the shape
    size_t m_skipped = 0;            // the elements open past the depth followed
    Color m_color;                   // the colour element being read
    ShapeRun m_run;                  // the run being read
    bool m_inText = false;
};

} // namespace wifv::xlsx
