#pragma once

#include <cstdint>

namespace wifv {

// Marks a grid draws over the cells of the active sheet, asked for by
// position at each paint. Whoever shows the view decides what is marked and
// installs its marks on the view's model; the view only draws them: a
// corner in the cell's top left, or a frame round each block of
// neighbouring cells with the same mark, in the mark colour or the accent
// colour.
class CellMarks {
public:
    enum class Mark : std::uint8_t { None, Corner, Frame, AccentFrame };

    CellMarks() = default;
    CellMarks(const CellMarks &) = delete;
    CellMarks &operator=(const CellMarks &) = delete;
    virtual ~CellMarks() = default;

    // The mark at a 0-based position of the active sheet.
    virtual Mark at(std::uint32_t row, std::uint32_t column) const = 0;
};

} // namespace wifv
