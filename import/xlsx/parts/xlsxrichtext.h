#pragma once

#include "richtext.h"
#include "xlsxcolors.h"
#include "xlsxxml.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace wifv::xlsx {

// The runs of one string as it is read, a shared string (<si>) or an inline
// one (<is>): where each <r> starts and ends in the text its reader collects,
// and the font its <rPr> gives (rFont, sz, b, i, u, strike, color, vertAlign;
// family, charset and scheme play no part). The reader of the part collects
// the text itself, the phonetic runs left out; this one only notes where
// the runs lie, so a plain string costs no more than before.
class RunReader {
public:
    explicit RunReader(const Palette &palette) : m_palette(palette) {}

    // A string starts.
    void begin();
    // An element inside the string, other than <t> and the phonetic runs;
    // `collected` is how many bytes of the string's text were read before it.
    void start(std::string_view name, Attributes attrs, size_t collected);
    void end(std::string_view name, size_t collected);
    // Whether a run of the string has a font of its own so far.
    bool formatted() const { return m_formatted; }
    // The runs of the string whose text, as read with its _xHHHH_ escapes,
    // is `raw`: in UTF-16 units of its decoded text, their fonts added to
    // `table`. None when the string reads as one plain text: no run sets a
    // property, or an escape runs across two runs.
    std::vector<TextRun> runs(std::string_view raw, RichTexts &table) const;

private:
    struct Mark {
        size_t at = 0; // the byte where a stretch of the text starts
        int font = -1; // into m_fonts; -1: the cell's font
    };
    void property(std::string_view name, Attributes attrs);

    const Palette &m_palette;
    std::vector<Mark> m_marks;
    std::vector<RunFont> m_fonts;
    bool m_inProperties = false;
    bool m_formatted = false;
};

} // namespace wifv::xlsx
