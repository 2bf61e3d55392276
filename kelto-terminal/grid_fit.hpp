#pragma once
// How many rows and columns of terminal cells fit a surface.

#include <cstdint>
#include <optional>

namespace kelto {

inline constexpr float kTerminalCellWidth = 7.35f;
inline constexpr float kTerminalRowHeight = 18.0f;

struct TerminalGrid {
    std::uint16_t rows = 0;
    std::uint16_t cols = 0;
    friend bool operator==(TerminalGrid, TerminalGrid) = default;
};

// The grid for a content box (the surface inside its padding) in logical pixels: 30 to 260
// columns, 4 to 120 rows; nothing for a box of at most 40 x 24 px or a size that is not a number.
std::optional<TerminalGrid> fit_terminal_grid(float width, float height);

}  // namespace kelto
