/*
 * Translates key presses, pasted text and wheel turns into what the terminal should do with them.
 * For a key the order of the tests decides: application chords, copy and paste, control letters,
 * named keys, and last the text the platform reports. Nothing is kept between calls, and the
 * caller carries out the decision.
 */
#include "kelto-terminal/key_input.hpp"

#include "kelto-terminal/grid_fit.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace kelto {
namespace {

using Kind = TerminalKeyAction::Kind;

constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kNamedKeys{{
    {"up", "\x1b[A"},
    {"down", "\x1b[B"},
    {"right", "\x1b[C"},
    {"left", "\x1b[D"},
    {"home", "\x1b[H"},
    {"end", "\x1b[F"},
    {"pageup", "\x1b[5~"},
    {"pagedown", "\x1b[6~"},
    {"insert", "\x1b[2~"},
    {"delete", "\x1b[3~"},
    {"escape", "\x1b"},
    {"enter", "\r"},
    {"tab", "\t"},
    {"backspace", "\x7f"},
}};

// Shift changes the set: Ctrl+B is a chord, while Ctrl+Shift+B is not and goes to the shell as
// 0x02.
bool is_application_chord(const TerminalKey& key) {
    if (!key.control || key.alt || key.key.size() != 1) return false;
    const char c = key.key[0];
    if (!key.shift) return c == ',' || c == '`' || c == 'b' || c == 'j' || c == 'p';
    return c == 'f' || c == 'F' || c == 'g' || c == 'G' || c == 'p' || c == 'P' || c == '`';
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

TerminalKeyAction terminal_key_action(const TerminalKey& key) {
    if (is_application_chord(key)) return {};
    const bool one_char = key.key.size() == 1;
    const char c = one_char ? key.key[0] : '\0';
    // Shift is required here because plain Ctrl+C must reach the shell as 0x03.
    if (key.control && key.shift && one_char && (c == 'c' || c == 'C')) return {Kind::Copy, {}};
    if (key.control && one_char && (c == 'v' || c == 'V')) return {Kind::Paste, {}};
    if (key.control && !key.alt && one_char && is_ascii_letter(c)) {
        // Bit 0x20 folds upper case to lower, then a to z map to 1 to 26: 'C' becomes 'c', and 99
        // - 97 + 1 = 3.
        const char lower = static_cast<char>(c | 0x20);
        return {Kind::Send, std::string(1, static_cast<char>(lower - 'a' + 1))};
    }
    // Must come before the table, whose "tab" entry ignores Shift.
    if (key.key == "tab" && key.shift) return {Kind::Send, "\x1b[Z"};
    for (const auto& [name, bytes] : kNamedKeys) {
        if (key.key == name) return {Kind::Send, std::string(bytes)};
    }
    if (key.key_text && !key.key_text->empty()) return {Kind::Send, *key.key_text};
    if (key.key == "space") return {Kind::Send, " "};
    return {};
}

std::string terminal_paste_bytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // CR LF counts as one break: "a\r\nb\n" becomes "a\rb\r".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += '\r';
            ++i;
        } else {
            out += text[i] == '\n' ? '\r' : text[i];
        }
    }
    return out;
}

std::int64_t terminal_wheel_lines(float delta, bool delta_in_lines) {
    const double lines = delta_in_lines ? static_cast<double>(delta) * 3.0 : static_cast<double>(delta) / kTerminalRowHeight;
    if (std::isnan(lines)) return 0;
    const double rounded = std::round(lines);  // half away from zero
    // Casting a double outside the int64 range is undefined; 9.2e18 lies just below that limit.
    if (rounded >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (rounded <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

}  // namespace kelto
