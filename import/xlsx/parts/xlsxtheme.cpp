/*
 * Reads a theme part's first colour scheme into ThemeColors, starting from the default theme's
 * colours so that entries the part omits keep them. ThemeHandler tracks which scheme element (lt1,
 * dk1, accent1…) is open, and kSchemeNames gives that element's slot in the colours. The first
 * srgbClr or sysClr inside the entry sets the slot. For a sysClr, its lastClr is preferred over
 * the named window colour.
 */
#include "xlsxtheme.h"

#include <array>
#include <string_view>

namespace wifv::xlsx {

namespace {

// The scheme's elements, by the theme index their colour takes.
constexpr std::array<std::string_view, 12> kSchemeNames = {
    "lt1", "dk1", "lt2", "dk2", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink",
};

// A system colour without its last value: the window's colours.
std::optional<Argb> systemColor(const char *name)
{
    const std::string_view n = name ? name : "";
    if (n == "windowText")
        return 0xFF000000;
    if (n == "window")
        return 0xFFFFFFFF;
    return std::nullopt;
}

class ThemeHandler {
public:
    ThemeColors colors = defaultThemeColors();

    void start(std::string_view name, Attributes a)
    {
        if (name == "clrScheme") {
            m_inScheme = !m_schemeSeen; // the first scheme is the theme's own
            m_schemeSeen = true;
            return;
        }
        if (!m_inScheme)
            return;
        // With no entry open, a child of the scheme may start one by its name. Any other element
        // is skipped until an entry opens.
        if (m_entry < 0) {
            for (size_t i = 0; i < kSchemeNames.size(); ++i)
                if (name == kSchemeNames[i])
                    m_entry = int(i);
            return;
        }
        std::optional<Argb> color;
        if (name == "srgbClr") {
            const char *v = attribute(a, "val");
            color = v ? parseArgb(v) : std::nullopt;
        } else if (name == "sysClr") {
            // A sysClr whose lastClr is missing or unreadable falls back to windowText or window.
            // Any other system name gives no colour.
            const char *last = attribute(a, "lastClr");
            color = last ? parseArgb(last) : std::nullopt;
            if (!color)
                color = systemColor(attribute(a, "val"));
        }
        // Only an entry's first colour counts. The alpha byte is forced to FF, so every stored
        // colour is opaque.
        if (color && !m_entryDone) {
            colors[size_t(m_entry)] = 0xFF000000 | *color;
            m_entryDone = true;
        }
    }
    void end(std::string_view name)
    {
        if (name == "clrScheme") {
            m_inScheme = false;
        } else if (m_inScheme && m_entry >= 0 && name == kSchemeNames[size_t(m_entry)]) {
            m_entry = -1;
            m_entryDone = false;
        }
    }
    void text(std::string_view) {}

private:
    bool m_inScheme = false, m_schemeSeen = false;
    int m_entry = -1; // the scheme colour being read
    bool m_entryDone = false;
};

} // namespace

ThemeColors readTheme(const Package &package, const QString &part)
{
    ThemeHandler handler;
    XmlParse<ThemeHandler>(handler).run(package, part);
    return handler.colors;
}

} // namespace wifv::xlsx
