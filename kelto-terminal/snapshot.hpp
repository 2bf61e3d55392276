#pragma once
// What the terminal panel draws of a session: the rows on view cut into runs of equal style.

#include <cstdint>
#include <string>
#include <vector>

namespace kelto {

class TerminalColor {
public:
    enum class Kind : std::uint8_t { Default, Indexed, Rgb };

    static constexpr TerminalColor default_color() { return {Kind::Default, 0, 0, 0}; }
    static constexpr TerminalColor indexed(std::uint8_t index) { return {Kind::Indexed, index, 0, 0}; }
    static constexpr TerminalColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {Kind::Rgb, r, g, b}; }

    constexpr Kind kind() const { return kind_; }
    constexpr bool is_default() const { return kind_ == Kind::Default; }
    constexpr std::uint8_t index() const { return a_; }
    constexpr std::uint8_t red() const { return a_; }
    constexpr std::uint8_t green() const { return b_; }
    constexpr std::uint8_t blue() const { return c_; }

    friend constexpr bool operator==(TerminalColor x, TerminalColor y) {
        if (x.kind_ != y.kind_) return false;
        if (x.kind_ == Kind::Default) return true;
        if (x.kind_ == Kind::Indexed) return x.a_ == y.a_;
        return x.a_ == y.a_ && x.b_ == y.b_ && x.c_ == y.c_;
    }

private:
    constexpr TerminalColor(Kind kind, std::uint8_t a, std::uint8_t b, std::uint8_t c) : kind_(kind), a_(a), b_(b), c_(c) {}
    Kind kind_;
    std::uint8_t a_, b_, c_;  // the index, or red, green and blue
};

struct TerminalSpan {
    std::string text;  // UTF-8; a blank cell gives a space, the right half of a wide character nothing
    // Inverse video already applied: the colours as shown swapped, defaults turned into their values.
    TerminalColor fg = TerminalColor::default_color();
    TerminalColor bg = TerminalColor::default_color();
    bool bold = false;
    bool underline = false;
    bool is_cursor = false;  // always exactly one cell

    friend bool operator==(const TerminalSpan&, const TerminalSpan&) = default;
};

struct TerminalSnapshot {
    std::vector<std::vector<TerminalSpan>> rows;
    std::size_t scrollback = 0;  // offset in rows; 0 = the live screen
    std::uint16_t cols = 80;
    std::uint16_t row_count = 16;
    bool exited = false;
};

}  // namespace kelto
