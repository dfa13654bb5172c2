#pragma once

#include "cellstyle.h"

#include <QHash>

#include <cstdint>
#include <span>
#include <vector>

namespace wifv {

// The font of one run of a text: the properties the run sets itself; the
// others are the cell's font's.
struct RunFont {
    enum class Script : std::uint8_t { Baseline, Superscript, Subscript };
    // Which properties the run sets.
    enum Property : std::uint16_t {
        Name = 1 << 0,
        Size = 1 << 1,
        Bold = 1 << 2,
        Italic = 1 << 3,
        Underline = 1 << 4,
        Strike = 1 << 5,
        Color = 1 << 6,
        Vertical = 1 << 7,
    };
    std::uint16_t given = 0;
    FontStyle font; // the values of the properties given
    Script script = Script::Baseline;

    bool sets(Property property) const { return (given & property) != 0; }
    // The font the run is drawn with in a cell whose font is `cell`.
    FontStyle over(const FontStyle &cell) const;
    bool operator==(const RunFont &other) const;
};

size_t qHash(const RunFont &font, size_t seed = 0);

// A stretch of a text in one font: its first character and its length in
// UTF-16 units, and its font, an index into RichTexts' fonts.
struct TextRun {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::uint32_t font = 0;

    bool operator==(const TextRun &) const = default;
};

// The runs of the workbook's texts that are formatted in parts (a bold
// phrase, a coloured word), by the text's index in the string pool. A text
// formatted as a whole by its cell has none and costs nothing here: a
// workbook of plain texts keeps this table empty.
class RichTexts {
public:
    // The index of a run font, added when new.
    std::uint32_t addFont(const RunFont &font);
    const RunFont &font(std::uint32_t index) const { return m_fonts[index]; }
    size_t fontCount() const { return m_fonts.size(); }

    // Gives text `string` these runs, ordered and not overlapping, in place
    // of any it had; no runs makes it plain.
    void set(std::uint32_t string, std::span<const TextRun> runs);
    // The runs of text `string`; empty for a plain text.
    std::span<const TextRun> runs(std::uint32_t string) const
    {
        return m_entries.empty() ? std::span<const TextRun>() : find(string);
    }
    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::uint32_t string = 0;
        std::uint32_t first = 0; // into m_runs
        std::uint32_t count = 0;
    };
    std::span<const TextRun> find(std::uint32_t string) const;

    std::vector<Entry> m_entries; // ordered by string
    std::vector<TextRun> m_runs;
    std::vector<RunFont> m_fonts;
    QHash<RunFont, std::uint32_t> m_fontIndex;
};

} // namespace wifv
