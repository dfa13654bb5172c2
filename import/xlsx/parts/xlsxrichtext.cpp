/*
 * Records where each run of a rich string begins and ends, as byte offsets into the text the
 * part's reader collects, along with the font each run's properties give. begin resets it for each
 * string, and start and end follow the elements as the parser meets them. Once the string is read,
 * runs cuts the raw text at the recorded marks. It decodes each piece and measures it in UTF-16
 * units, then registers the fonts in a RichTexts table. Consecutive stretches with the same font
 * are merged.
 */
#include "xlsxrichtext.h"

#include "xlsxstyles.h"
#include "xlsxvalues.h"

#include <algorithm>
#include <string>

namespace wifv::xlsx {

namespace {

// The UTF-16 units of a UTF-8 text (valid, as the XML parser gives it and
// the escapes decode): one per character, two for those past U+FFFF.
std::uint32_t utf16Length(std::string_view utf8)
{
    std::uint32_t units = 0;
    // Every byte that is not a continuation byte (10xxxxxx) starts a character. A lead byte of
    // 0xF0 or above adds a second unit for the surrogate pair. "a€😀" takes 1 + 3 + 4 bytes and
    // gives 1 + 1 + 2 = 4 units.
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            ++units;
        if (byte >= 0xF0)
            ++units;
    }
    return units;
}

// A stretch of the decoded text in one font of the reader's (-1: the cell's).
struct Stretch {
    std::uint32_t length = 0;
    int font = -1;
};

} // namespace

void RunReader::begin()
{
    m_marks.clear();
    m_fonts.clear();
    m_inProperties = false;
    m_formatted = false;
}

void RunReader::start(std::string_view name, Attributes attrs, size_t collected)
{
    if (m_inProperties) {
        property(name, attrs);
    } else if (name == "r") {
        // Each run opens a stretch in the cell's font. Its rPr, if any, then attaches a font to
        // that mark.
        m_marks.push_back({collected, -1});
    } else if (name == "rPr" && !m_marks.empty()) {
        m_fonts.emplace_back();
        m_marks.back().font = int(m_fonts.size() - 1);
        m_inProperties = true;
    }
}

void RunReader::end(std::string_view name, size_t collected)
{
    if (name == "rPr" && m_inProperties) {
        m_inProperties = false;
        // A run counts as formatted only if its rPr actually set something. An empty rPr leaves
        // plain strings plain.
        m_formatted = m_formatted || m_fonts.back().given != 0;
    } else if (name == "r" && !m_inProperties) {
        // A closing r inside rPr belongs to no run and is ignored.
        m_marks.push_back({collected, -1}); // text after the run, outside any, is the cell's
    }
}

void RunReader::property(std::string_view name, Attributes attrs)
{
    RunFont &run = m_fonts.back();
    FontStyle &font = run.font;
    const char *val = attribute(attrs, "val");
    const std::string_view value = val ? val : "";
    if (name == "rFont" && val) {
        font.name = QString::fromUtf8(val);
        run.given |= RunFont::Name;
    } else if (name == "sz") {
        const auto size = parseNumber(value);
        // Sizes outside 1 to 409 points are ignored, so the cell's size stays.
        if (size && *size >= 1 && *size <= 409) {
            font.size = *size;
            run.given |= RunFont::Size;
        }
    } else if (name == "b") {
        font.bold = fontFlag(attrs);
        run.given |= RunFont::Bold;
    } else if (name == "i") {
        font.italic = fontFlag(attrs);
        run.given |= RunFont::Italic;
    } else if (name == "strike") {
        font.strike = fontFlag(attrs);
        run.given |= RunFont::Strike;
    } else if (name == "u") {
        font.underline = underlineKind(val);
        run.given |= RunFont::Underline;
    } else if (name == "color") {
        const ColorRef color = parseColor(attrs);
        if (color.kind != ColorRef::Kind::None) {
            font.color = m_palette.resolve(color);
            run.given |= RunFont::Color;
        }
    } else if (name == "vertAlign") {
        // Any value other than superscript or subscript reads as baseline, and still counts as
        // given.
        run.script = value == "superscript" ? RunFont::Script::Superscript
                     : value == "subscript" ? RunFont::Script::Subscript
                                            : RunFont::Script::Baseline;
        run.given |= RunFont::Vertical;
    }
}

std::vector<TextRun> RunReader::runs(std::string_view raw, RichTexts &table) const
{
    if (!m_formatted)
        return {};
    // The stretches between the marks, each decoded on its own.
    const bool escaped = raw.find("_x") != std::string_view::npos;
    std::vector<Stretch> stretches;
    std::string joined;
    // With n marks there are n + 1 stretches. The first, before any mark, is in the cell's font.
    // The rest take the font of the mark that opens them.
    for (size_t i = 0; i <= m_marks.size(); ++i) {
        const size_t from = i == 0 ? 0 : m_marks[i - 1].at;
        const size_t to = i < m_marks.size() ? m_marks[i].at : raw.size();
        // Empty stretches, and marks past the raw text, add nothing.
        if (to <= from || to > raw.size())
            continue;
        std::string piece(raw.substr(from, to - from));
        unescape(piece);
        stretches.push_back({utf16Length(piece), i == 0 ? -1 : m_marks[i - 1].font});
        if (escaped)
            joined += piece;
    }
    // An escape written across two runs decodes only in the whole text:
    // its runs cannot be placed, and the text reads plain.
    if (escaped) {
        std::string whole(raw);
        unescape(whole);
        if (whole != joined)
            return {};
    }
    // If no non-empty stretch carries a font that sets something, the string reads plain.
    const bool shows = std::any_of(stretches.begin(), stretches.end(), [&](const Stretch &s) {
        return s.length > 0 && s.font >= 0 && m_fonts[size_t(s.font)].given != 0;
    });
    if (!shows)
        return {};
    std::vector<TextRun> out;
    std::uint32_t at = 0;
    for (const Stretch &s : stretches) {
        const std::uint32_t font = table.addFont(s.font < 0 ? RunFont{} : m_fonts[size_t(s.font)]);
        // Raw "ab" followed by a bold run "cd" gives marks at 2 (bold) and 4 (the cell's font).
        // The runs are {0, 2, cell font} and {2, 2, bold}. The stretch from 4 to 4 is empty and
        // skipped.
        if (!out.empty() && out.back().font == font)
            out.back().length += s.length;
        else if (s.length > 0)
            out.push_back({at, s.length, font});
        at += s.length;
    }
    return out;
}

} // namespace wifv::xlsx
