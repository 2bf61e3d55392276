#pragma once
// The VT100/xterm screen of one session: libvterm for the parsing and the live screen, our own
// scrollback of whole rows fed by its push and pop callbacks, and the answers to terminal queries.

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
    };

private:
    struct CellView;
    std::pair<int, int> cursor() const;  // 0-based row and column on the active screen
    bool cell_at(int view_row, int col, CellView& out) const;

    friend struct EmulatorCallbacks;

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::uint16_t rows_;
    std::uint16_t cols_;
    std::size_t scrollback_limit_;
    std::deque<StoredLine> scrollback_;  // oldest first
    std::size_t offset_ = 0;
    bool alt_screen_ = false;
    bool cursor_visible_ = true;
    Utf8Repair utf8_;
    QueryScanner scanner_;
    ReplySink replies_;
};

}  // namespace kelto
