#pragma once
// Terminal colours as fixed RGB values and their hue-saturation-lightness form for the UI.

#include "kelto-terminal/snapshot.hpp"

#include <cstdint>

namespace kelto {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

// Hue as a fraction of a full turn; every component from 0 to 1.
struct Hsla {
    float h = 0, s = 0, l = 0, a = 1;
};

inline constexpr Rgb kTerminalDefaultForeground{0xe6, 0xed, 0xf3};
inline constexpr Rgb kTerminalDefaultBackground{0x0b, 0x0e, 0x14};
inline constexpr Rgb kTerminalCursor{0x7c, 0x9c, 0xff};

// `Default` stands for the default foreground or background by role.
Rgb terminal_color_rgb(TerminalColor color, bool is_foreground);
Hsla rgb_to_hsla(Rgb rgb);
Hsla terminal_color_to_hsla(TerminalColor color, bool is_foreground);

}  // namespace kelto
