#pragma once
// The VT100/xterm screen of one session: libvterm for the parsing and the live screen, our own
// scrollback of whole rows fed by its push and pop callbacks, and the answers to terminal queries.
// libvterm keeps no record of which rows wrapped onto the next, so the emulator follows that
// itself from the glyphs it places and the cursor moves between them; the copy text joins such rows.

#include "kelto-terminal/query_scanner.hpp"
#include "kelto-terminal/snapshot.hpp"
#include "kelto-terminal/utf8_repair.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace kelto {

class TerminalEmulator {
public:
    // Receives the bytes that answer a query; they go to the shell's input.
    using ReplySink = std::function<void(std::string_view)>;

    TerminalEmulator(std::uint16_t rows, std::uint16_t cols, std::size_t scrollback_limit, ReplySink replies);
    ~TerminalEmulator();
    TerminalEmulator(const TerminalEmulator&) = delete;
    TerminalEmulator& operator=(const TerminalEmulator&) = delete;

    // Bytes may be cut anywhere; an unfinished sequence is carried over to the next feed.
    void feed(std::string_view bytes);
    void resize(std::uint16_t rows, std::uint16_t cols);

    TerminalSnapshot snapshot(bool exited) const;
    // The rows on view as plain text, without trailing blanks on any line or empty lines at the end.
    std::string visible_text() const;

    // The offset of the active screen; the alternate screen has none.
    std::size_t scrollback_offset() const { return alt_screen_ ? 0 : offset_; }
    std::size_t scrollback_len() const { return scrollback_.size(); }
    void scroll_by(std::int64_t lines);
    void scroll_to_bottom() { offset_ = 0; }

    // Stored rows of the scrollback: cells without the trailing blank ones.
    struct StoredCell {
        char32_t ch = 0;
        TerminalColor fg = TerminalColor::default_color();
        TerminalColor bg = TerminalColor::default_color();
        std::uint8_t flags = 0;
    };
    struct StoredLine {
        std::vector<StoredCell> cells;
        std::vector<std::pair<std::uint16_t, std::u32string>> combining;  // column, marks after its character
        bool wrapped = false;  // the text carries on in the next row
    };

private:
    struct CellView;
    // The glyph last placed, while nothing but more text has come since: one placed next at the
    // start of the following row got there by wrapping.
    struct LastGlyph {
        int row = 0;
        int cursor_col = 0;  // where the cursor stands after it
        bool fresh = false;
    };
    std::pair<int, int> cursor() const;  // 0-based row and column on the active screen
    bool cell_at(int view_row, int col, CellView& out) const;
    // Whether a row on view (at the current offset) wrapped onto the next one.
    bool row_wrapped(int view_row) const;
    std::vector<bool>& screen_wraps() { return wraps_[alt_screen_ ? 1 : 0]; }
    const std::vector<bool>& screen_wraps() const { return wraps_[alt_screen_ ? 1 : 0]; }
    void placed_glyph(int row, int col, int width);
    void cleared(int start_row, int end_row, int end_col);
    void moved_rows(int start_row, int end_row, int shift);

    friend struct EmulatorCallbacks;

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::uint16_t rows_;
    std::uint16_t cols_;
    std::size_t scrollback_limit_;
    std::deque<StoredLine> scrollback_;  // oldest first
    std::size_t offset_ = 0;
    bool alt_screen_ = false;
    std::vector<bool> wraps_[2];  // per row of the main and the alternate screen
    LastGlyph last_glyph_;
    std::size_t rows_pushed_ = 0;  // by the scroll under way: the next one pushed is this row
    bool cursor_visible_ = true;
    Utf8Repair utf8_;
    QueryScanner scanner_;
    ReplySink replies_;
};

}  // namespace kelto
