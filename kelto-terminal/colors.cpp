/*
 * Resolves a terminal colour to fixed RGB and converts RGB to hue, saturation and lightness. An
 * indexed colour comes from a 16-entry table, a 6 by 6 by 6 cube or a grey ramp, depending on its
 * index.
 */
#include "kelto-terminal/colors.hpp"

#include <array>
#include <cmath>

namespace kelto {
namespace {

constexpr std::array<std::uint32_t, 16> kPalette{
    0x161b22, 0xf85149, 0x3fb950, 0xd29922, 0x58a6ff, 0xbc8cff, 0x39c5cf, 0xd0d7de,
    0x6e7681, 0xff7b72, 0x56d364, 0xe3b341, 0x79c0ff, 0xd2a8ff, 0x56d4dd, 0xf0f6fc,
};

constexpr Rgb from_hex(std::uint32_t hex) {
    return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8), static_cast<std::uint8_t>(hex)};
}

constexpr std::uint8_t cube_level(int n) { return static_cast<std::uint8_t>(n == 0 ? 0 : 55 + 40 * n); }

Rgb indexed_rgb(int i) {
    if (i < 16) return from_hex(kPalette[static_cast<std::size_t>(i)]);
    if (i < 232) {
        // Index 110 gives c = 94, which splits into 2, 3 and 4 and so into the levels 135, 175 and
        // 215.
        const int c = i - 16;
        return {cube_level(c / 36), cube_level((c % 36) / 6), cube_level(c % 6)};
    }
    // Runs from 8 at index 232 to 238 at index 255, so the cast loses nothing in that range.
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (i - 232));
    return {grey, grey, grey};
}

}  // namespace

Rgb terminal_color_rgb(TerminalColor color, bool is_foreground) {
    switch (color.kind()) {
        case TerminalColor::Kind::Default:
            return is_foreground ? kTerminalDefaultForeground : kTerminalDefaultBackground;
        case TerminalColor::Kind::Indexed:
            return indexed_rgb(color.index());
        case TerminalColor::Kind::Rgb:
            break;
    }
    return {color.red(), color.green(), color.blue()};
}

Hsla rgb_to_hsla(Rgb rgb) {
    const float r = static_cast<float>(rgb.r) / 255.0f;
    const float g = static_cast<float>(rgb.g) / 255.0f;
    const float b = static_cast<float>(rgb.b) / 255.0f;
    const float max = std::fmax(r, std::fmax(g, b));
    const float min = std::fmin(r, std::fmin(g, b));
    const float l = (max + min) * 0.5f;
    const float d = max - min;
    float s = 0;
    // Black and white are left out because their divisor would be zero.
    if (l != 0 && l != 1) s = l < 0.5f ? d / (2 * l) : d / (2 - 2 * l);
    float h = 0;
    if (d != 0) {
        if (max == r) {
            // With red largest the quotient can be negative: r = 1, g = 0, b = 0.5 gives -0.5,
            // raised to 5.5 and divided to about 0.917.
            h = std::fmod((g - b) / d, 6.0f);
            if (h < 0) h += 6;
            h /= 6;
        } else if (max == g) {
            h = ((b - r) / d + 2) / 6;
        } else {
            h = ((r - g) / d + 4) / 6;
        }
    }
    return {h, s, l, 1};
}

Hsla terminal_color_to_hsla(TerminalColor color, bool is_foreground) {
    return rgb_to_hsla(terminal_color_rgb(color, is_foreground));
}

}  // namespace kelto
