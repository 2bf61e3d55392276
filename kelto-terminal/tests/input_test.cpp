/*
 * Runs the input and sizing helpers on literal values: key chords to actions, pasted text to the
 * bytes sent, wheel deltas to row counts and a pixel area to a grid. The helpers take plain
 * values, so no session or window is needed, and the tests do not depend on one another.
 */
#include "kelto-terminal/grid_fit.hpp"
#include "kelto-terminal/key_input.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelto {
namespace {

using Kind = TerminalKeyAction::Kind;

struct KeyCase {
    const char* what;
    TerminalKey key;
    TerminalKeyAction expected;
};

// The flags here go control, shift, alt, but TerminalKey takes control, alt, shift, so the return
// statement reorders them; swapping two would compile without complaint.
TerminalKey chord(std::string key, bool control, bool shift = false, bool alt = false, std::optional<std::string> text = {}) {
    return {std::move(key), std::move(text), control, alt, shift};
}

TEST(TerminalKeys, EveryRuleAsATable) {
    // A default-constructed action stands for a key the terminal does not handle itself.
    const TerminalKeyAction pass{};
    const auto send = [](std::string bytes) { return TerminalKeyAction{Kind::Send, std::move(bytes)}; };
    // Control with a letter sends the low five bits of its code, so "c" (0x63) gives 0x03 and "Z"
    // (0x5a) gives 0x1a. A named key such as enter wins over the text that came with it.
    const KeyCase cases[] = {
        {"ctrl+c", chord("c", true), send("\x03")},
        {"ctrl+shift+a", chord("a", true, true), send("\x01")},
        {"ctrl+Z", chord("Z", true), send("\x1a")},
        {"ctrl+s", chord("s", true), send("\x13")},
        {"ctrl+w", chord("w", true), send("\x17")},
        {"ctrl+shift+c", chord("c", true, true), {Kind::Copy, {}}},
        {"ctrl+shift+C", chord("C", true, true), {Kind::Copy, {}}},
        {"ctrl+v", chord("v", true), {Kind::Paste, {}}},
        {"ctrl+shift+v", chord("v", true, true), {Kind::Paste, {}}},
        {"ctrl+alt+v", chord("v", true, false, true), {Kind::Paste, {}}},
        {"ctrl+p", chord("p", true), pass},
        {"ctrl+b", chord("b", true), pass},
        {"ctrl+j", chord("j", true), pass},
        {"ctrl+comma", chord(",", true), pass},
        {"ctrl+backquote", chord("`", true), pass},
        {"ctrl+shift+f", chord("f", true, true), pass},
        {"ctrl+shift+G", chord("G", true, true), pass},
        {"ctrl+shift+P", chord("P", true, true), pass},
        {"ctrl+shift+backquote", chord("`", true, true), pass},
        {"ctrl+alt+g with text", chord("g", true, false, true, "\xc2\xa9"), send("\xc2\xa9")},
        {"ctrl+alt+g without text", chord("g", true, false, true), pass},
        {"ctrl+[ with text", chord("[", true, false, false, "["), send("[")},
        {"ctrl+2 without text", chord("2", true), pass},
        {"alt+x: no ESC prefix", chord("x", false, false, true, "x"), send("x")},
        {"up", chord("up", false), send("\x1b[A")},
        {"ctrl+left", chord("left", true), send("\x1b[D")},
        {"home", chord("home", false), send("\x1b[H")},
        {"end", chord("end", false), send("\x1b[F")},
        {"pageup", chord("pageup", false), send("\x1b[5~")},
        {"pagedown", chord("pagedown", false), send("\x1b[6~")},
        {"insert", chord("insert", false), send("\x1b[2~")},
        {"delete", chord("delete", false), send("\x1b[3~")},
        {"escape", chord("escape", false), send("\x1b")},
        {"enter with other text", chord("enter", false, false, false, "\n"), send("\r")},
        {"tab", chord("tab", false), send("\t")},
        {"shift+tab", chord("tab", false, true), send("\x1b[Z")},
        {"backspace", chord("backspace", false), send("\x7f")},
        {"f5", chord("f5", false), pass},
        {"a", chord("a", false, false, false, "a"), send("a")},
        {"empty text", chord("a", false, false, false, ""), pass},
        {"space without text", chord("space", false), send(" ")},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(terminal_key_action(c.key), c.expected) << c.what;
}

TEST(TerminalKeys, PastedLineBreaksBecomeCarriageReturns) {
    EXPECT_EQ(terminal_paste_bytes("a\r\nb\nc\rd"), "a\rb\rc\rd");
    EXPECT_EQ(terminal_paste_bytes(""), "");
    // A CR LF pair counts as one break and the lone LF as another, hence two carriage returns and
    // not three.
    EXPECT_EQ(terminal_paste_bytes("\r\n\n"), "\r\r");
}

TEST(TerminalKeys, WheelDeltasToRows) {
    EXPECT_EQ(terminal_wheel_lines(1, true), 3);
    EXPECT_EQ(terminal_wheel_lines(-1, true), -3);
    EXPECT_EQ(terminal_wheel_lines(9, false), 1);
    EXPECT_EQ(terminal_wheel_lines(-9, false), -1);
    EXPECT_EQ(terminal_wheel_lines(8, false), 0);
    // NaN and infinity need a rule of their own, because converting them straight to an integer is
    // undefined behaviour: NaN scrolls nothing and infinity saturates.
    EXPECT_EQ(terminal_wheel_lines(std::nanf(""), false), 0);
    EXPECT_EQ(terminal_wheel_lines(std::numeric_limits<float>::infinity(), true), std::numeric_limits<std::int64_t>::max());
}

TEST(GridFit, SizesAsATable) {
    struct Case {
        float width, height;
        std::optional<TerminalGrid> expected;
    };
    // The limits themselves give no grid: width 40 fails and 40.5 passes, and height 24 fails too.
    // The grid lists rows first; small areas are raised to 30 columns, and 3000 x 3000 is capped
    // at 120 rows by 260 columns.
    const Case cases[] = {
        {40, 100, std::nullopt},
        {100, 24, std::nullopt},
        {40.5f, 100, TerminalGrid{5, 30}},
        {3000, 3000, TerminalGrid{120, 260}},
        {100, 60, TerminalGrid{4, 30}},
        {1000, 227, TerminalGrid{12, 136}},
        {std::nanf(""), 100, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(fit_terminal_grid(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

}  // namespace
}  // namespace kelto
