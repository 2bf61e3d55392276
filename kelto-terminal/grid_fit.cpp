/*
 * Turns a pixel size into whole terminal cells.
 */
#include "kelto-terminal/grid_fit.hpp"

#include <algorithm>
#include <cmath>

namespace kelto {
namespace {

// Converting an out-of-range float to an integer is undefined, so both ends are cut off first.
std::uint16_t saturate_u16(float value) {
    if (!(value > 0)) return 0;
    if (value >= 65535.0f) return 65535;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<TerminalGrid> fit_terminal_grid(float width, float height) {
    // Negated so that NaN fails too. A box of 800 x 600 gives 108 columns and 33 rows.
    if (!(width > 40.0f && height > 24.0f)) return std::nullopt;
    const std::uint16_t cols = saturate_u16(std::floor(width / kTerminalCellWidth));
    const std::uint16_t rows = saturate_u16(std::floor(height / kTerminalRowHeight));
    return TerminalGrid{std::clamp<std::uint16_t>(rows, 4, 120), std::clamp<std::uint16_t>(cols, 30, 260)};
}

}  // namespace kelto
