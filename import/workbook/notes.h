#pragma once

#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace wifv {

// Where a note's box lies when the sheet shows it: from a cell's top left
// moved by pixels to another cell's top left moved by pixels, as the file's
// legacy drawing anchors it.
struct NoteBox {
    std::uint32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
    int left = 0, top = 0, right = 0, bottom = 0; // pixels from those cells' top left
};

// A note on a cell: who wrote it and its text (a thread's replies each on a
// line of their own after it), and whether the sheet shows it always.
struct Note {
    std::uint32_t row = 0, column = 0;
    QString author;
    QString text;
    bool shown = false;
    std::optional<NoteBox> box;
};

// A sheet's notes, ordered by row then column, one per cell.
class Notes {
public:
    const std::vector<Note> &all() const { return m_notes; }
    bool empty() const { return m_notes.empty(); }
    // The note on a cell; null when it has none.
    const Note *at(std::uint32_t row, std::uint32_t column) const
    {
        const auto it = std::lower_bound(m_notes.begin(), m_notes.end(), key(row, column),
                                         [](const Note &note, std::uint64_t at) { return key(note) < at; });
        return it != m_notes.end() && it->row == row && it->column == column ? &*it : nullptr;
    }
    Note *at(std::uint32_t row, std::uint32_t column)
    {
        return const_cast<Note *>(std::as_const(*this).at(row, column));
    }
    // Takes the notes read from a file, in any order; of two on one cell the
    // later one stays.
    void assign(std::vector<Note> notes)
    {
        std::stable_sort(notes.begin(), notes.end(), [](const Note &a, const Note &b) { return key(a) < key(b); });
        m_notes.clear();
        for (Note &note : notes) {
            if (!m_notes.empty() && key(m_notes.back()) == key(note))
                m_notes.back() = std::move(note);
            else
                m_notes.push_back(std::move(note));
        }
    }

private:
    static std::uint64_t key(std::uint32_t row, std::uint32_t column) { return std::uint64_t(row) << 32 | column; }
    static std::uint64_t key(const Note &note) { return key(note.row, note.column); }
    std::vector<Note> m_notes;
};

} // namespace wifv
