#include "richtext.h"

#include <algorithm>

namespace wifv {

FontStyle RunFont::over(const FontStyle &cell) const
{
    FontStyle out = cell;
    if (sets(Name))
        out.name = font.name;
    if (sets(Size))
        out.size = font.size;
    if (sets(Bold))
        out.bold = font.bold;
    if (sets(Italic))
        out.italic = font.italic;
    if (sets(Underline))
        out.underline = font.underline;
    if (sets(Strike))
        out.strike = font.strike;
    if (sets(Color))
        out.color = font.color;
    return out;
}

bool RunFont::operator==(const RunFont &other) const
{
    const FontStyle &a = font, &b = other.font;
    return given == other.given && script == other.script && a.name == b.name && a.size == b.size && a.bold == b.bold &&
           a.italic == b.italic && a.strike == b.strike && a.underline == b.underline && a.color == b.color;
}

size_t qHash(const RunFont &font, size_t seed)
{
    const FontStyle &f = font.font;
    const unsigned flags = unsigned(f.bold) | unsigned(f.italic) << 1 | unsigned(f.strike) << 2 |
                           unsigned(f.underline) << 3 | unsigned(font.script) << 6 | unsigned(f.color.has_value()) << 8;
    return qHashMulti(seed, font.given, f.name, f.size, flags, f.color.value_or(0));
}

std::uint32_t RichTexts::addFont(const RunFont &font)
{
    const auto found = m_fontIndex.constFind(font);
    if (found != m_fontIndex.constEnd())
        return *found;
    const auto index = std::uint32_t(m_fonts.size());
    m_fonts.push_back(font);
    m_fontIndex.insert(font, index);
    return index;
}

void RichTexts::set(std::uint32_t string, std::span<const TextRun> runs)
{
    auto at = std::lower_bound(m_entries.begin(), m_entries.end(), string,
                               [](const Entry &e, std::uint32_t s) { return e.string < s; });
    const bool present = at != m_entries.end() && at->string == string;
    if (runs.empty()) {
        if (present)
            m_entries.erase(at); // its runs stay unused in m_runs
        return;
    }
    const Entry entry{string, std::uint32_t(m_runs.size()), std::uint32_t(runs.size())};
    m_runs.insert(m_runs.end(), runs.begin(), runs.end());
    if (present)
        *at = entry;
    else
        m_entries.insert(at, entry); // at the end while a workbook is read, its texts in order
}

std::span<const TextRun> RichTexts::find(std::uint32_t string) const
{
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), string,
                                     [](const Entry &e, std::uint32_t s) { return e.string < s; });
    if (at == m_entries.end() || at->string != string)
        return {};
    return {m_runs.data() + at->first, at->count};
}

} // namespace wifv
