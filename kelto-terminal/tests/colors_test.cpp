/*
 * Checks two conversions against fixed tables: a terminal colour to the RGB it is shown in, and an
 * RGB value to hue, saturation, lightness and alpha. The tests share no state, so rows can be
 * added to either table freely.
 */
#include "kelto-terminal/colors.hpp"

#include <gtest/gtest.h>

namespace kelto {
namespace {

using C = TerminalColor;

TEST(TerminalColors, IndexesAndRolesMapToFixedRgb) {
    struct Case {
        C color;
        // Decides how the default colour resolves: light text when true, dark background when
        // false.
        bool foreground;
        Rgb expected;
    };
    // Indexes from 16 form a 6x6x6 cube, so 196 = 16 + 36 * 5 is full red; from 232 they are
    // greys, so 244 gives 8 + 10 * 12 = 0x80.
    const Case cases[] = {
        {C::default_color(), true, {0xe6, 0xed, 0xf3}},
        {C::default_color(), false, {0x0b, 0x0e, 0x14}},
        {C::indexed(0), true, {0x16, 0x1b, 0x22}},
        {C::indexed(1), false, {0xf8, 0x51, 0x49}},
        {C::indexed(7), true, {0xd0, 0xd7, 0xde}},
        {C::indexed(15), true, {0xf0, 0xf6, 0xfc}},
        {C::indexed(16), true, {0, 0, 0}},
        {C::indexed(21), true, {0, 0, 0xff}},
        {C::indexed(196), true, {0xff, 0, 0}},
        {C::indexed(231), true, {0xff, 0xff, 0xff}},
        {C::indexed(232), true, {8, 8, 8}},
        {C::indexed(244), true, {0x80, 0x80, 0x80}},
        {C::indexed(255), true, {0xee, 0xee, 0xee}},
        {C::rgb(1, 2, 3), false, {1, 2, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(terminal_color_rgb(c.color, c.foreground), c.expected) << int(c.color.index());
}

TEST(TerminalColors, RgbToHsla) {
    struct Case {
        Rgb rgb;
        float h, s, l;
    };
    // Hue is a fraction of a turn: for {255, 0, 128} it is -128 / 255 / 6 + 1 = 0.91634.
    const Case cases[] = {
        {{0, 0, 0}, 0, 0, 0},
        {{255, 255, 255}, 0, 0, 1},
        {{255, 0, 0}, 0, 1, 0.5f},
        {{0xe6, 0xed, 0xf3}, 0.576923f, 0.351351f, 0.927451f},
        {{0x0b, 0x0e, 0x14}, 0.611111f, 0.290323f, 0.0607843f},
        {{0x7c, 0x9c, 0xff}, 0.625954f, 1, 0.743137f},
        {{255, 0, 128}, 0.916340f, 1, 0.5f},  // red is largest and green < blue: the hue wraps
    };
    for (const Case& c : cases) {
        const Hsla hsla = rgb_to_hsla(c.rgb);
        EXPECT_NEAR(hsla.h, c.h, 1e-5);
        EXPECT_NEAR(hsla.s, c.s, 1e-5);
        EXPECT_NEAR(hsla.l, c.l, 1e-5);
        EXPECT_EQ(hsla.a, 1.0f);
    }
}

}  // namespace
}  // namespace kelto
