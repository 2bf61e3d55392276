#pragma once
// What a key press or a wheel turn on the focused terminal does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelto {

struct TerminalKey {
    std::string key;                      // one character ("a", "C", ",") or a name ("enter", "pageup")
    std::optional<std::string> key_text;  // what the key would type, when the platform says
    bool control = false;
    bool alt = false;
    bool shift = false;
};

struct TerminalKeyAction {
    enum class Kind : std::uint8_t {
        PassThrough,  // not consumed: the application's key bindings see it
        Copy,         // consumed: copy the visible text
        Paste,        // consumed: paste the clipboard text
        Send,         // consumed: `bytes` go to the shell
    };
    Kind kind = Kind::PassThrough;
    std::string bytes;

    friend bool operator==(const TerminalKeyAction&, const TerminalKeyAction&) = default;
};

// The decision for one key press while a terminal is active. The chords bound to application
// actions always pass through.
TerminalKeyAction terminal_key_action(const TerminalKey& key);

// Clipboard text as the shell receives it: every line break becomes CR.
std::string terminal_paste_bytes(std::string_view text);

// Rows to scroll back (positive) or forward for one wheel event: 3 per line, one per 18 px,
// rounded half away from zero.
std::int64_t terminal_wheel_lines(float delta, bool delta_in_lines);

}  // namespace kelto
