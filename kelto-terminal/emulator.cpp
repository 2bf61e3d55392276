/*
 * Feeds terminal output to libvterm and turns the resulting screen into styled spans or plain
 * text. feed() repairs the bytes, lets the scanner split them, answers queries and passes the rest
 * on. During those writes libvterm calls back into EmulatorCallbacks, which keeps the scrollback,
 * the wrap flags and the cursor's visibility up to date. The wrap flags depend on the order of
 * these calls: pushed rows come before the move of the others, and a glyph before the cursor step
 * it causes. cell_at() hides whether a row on view comes from the scrollback or the live screen,
 * and both readers go through it.
 */
#include "kelto-terminal/emulator.hpp"

#include "kelto-platform/utf8.hpp"
#include "kelto-terminal/colors.hpp"
#include "kelto-platform/text.hpp"

#include <algorithm>
#include <array>

#include <vterm.h>

#include <fmt/format.h>

namespace kelto {
namespace {

constexpr std::uint8_t kBold = 1;
constexpr std::uint8_t kUnderline = 2;
constexpr std::uint8_t kInverse = 4;
// Marks a cell without text of its own: the readers skip it, and popline turns it back into
// libvterm's marker.
constexpr std::uint8_t kWideRight = 8;
// libvterm marks the right half of a wide character this way.
constexpr std::uint32_t kRightHalf = 0xffffffff;

TerminalColor from_vterm(const VTermColor& color) {
    // libvterm sets its default flags beside an RGB or indexed value, so they are tested first;
    // otherwise a default would be read as that fixed colour and lose its role.
    if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color)) return TerminalColor::default_color();
    if (VTERM_COLOR_IS_INDEXED(&color)) return TerminalColor::indexed(color.indexed.idx);
    return TerminalColor::rgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

VTermColor to_vterm(TerminalColor color, const VTermColor& default_color) {
    // Starting from the passed default keeps libvterm's default flag, so a default colour survives
    // the way into the scrollback and back.
    VTermColor out = default_color;
    if (color.kind() == TerminalColor::Kind::Indexed) vterm_color_indexed(&out, color.index());
    if (color.kind() == TerminalColor::Kind::Rgb) vterm_color_rgb(&out, color.red(), color.green(), color.blue());
    return out;
}

std::uint8_t flags_of(const VTermScreenCell& cell) {
    std::uint8_t flags = 0;
    if (cell.attrs.bold) flags |= kBold;
    // libvterm keeps an underline style here, not a yes or no. Any style sets the one bit, so a
    // double underline comes back from the scrollback as a single one.
    if (cell.attrs.underline) flags |= kUnderline;
    if (cell.attrs.reverse) flags |= kInverse;
    if (cell.chars[0] == kRightHalf) flags |= kWideRight;
    return flags;
}

bool is_blank(const TerminalEmulator::StoredCell& cell) {
    // Foreground and bold do not count, since a space shows neither; a background, an underline or
    // inverse video is visible on a space and keeps the cell.
    return (cell.ch == 0 || cell.ch == U' ') && cell.bg.is_default() && !(cell.flags & (kUnderline | kInverse));
}

void drop_replies(const char*, size_t, void*) {}

// libvterm decodes each piece of text into a stack array as long as the piece, so a long feed
// would overflow the stack: hand it over in blocks of the reader's size at most.
void write_to_vterm(VTerm* vt, std::string_view bytes) {
    constexpr std::size_t kBlock = 8192;
    // 20000 bytes go in as 8192, 8192 and 3616. libvterm keeps its parser state between calls, so
    // a cut inside a character or an escape sequence is picked up by the next block.
    for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
        const std::string_view block = bytes.substr(at, kBlock);
        vterm_input_write(vt, block.data(), block.size());
    }
}

// Inverse video swaps the colours as shown: a default colour turns into the value it stands for
// in its role, so default-coloured inverse text (a selection in a pager or an editor) shows
// inverted rather than unchanged.
TerminalColor resolved(TerminalColor color, bool is_foreground) {
    if (!color.is_default()) return color;
    const Rgb rgb = is_foreground ? kTerminalDefaultForeground : kTerminalDefaultBackground;
    return TerminalColor::rgb(rgb.r, rgb.g, rgb.b);
}

}  // namespace

// Common form of a stored cell and a live one. The right half of a wide character also has count
// 0, so readers must test kWideRight before they take count 0 for a blank.
struct TerminalEmulator::CellView {
    std::array<char32_t, VTERM_MAX_CHARS_PER_CELL> chars{};
    std::size_t count = 0;  // 0: an empty cell
    TerminalColor fg = TerminalColor::default_color();
    TerminalColor bg = TerminalColor::default_color();
    std::uint8_t flags = 0;
};

// The user pointer is the emulator registered in the constructor, so the object must keep its
// address for as long as vt_ lives; its deleted copy operations rule out moves as well.
struct EmulatorCallbacks {
    static TerminalEmulator& self(void* user) { return *static_cast<TerminalEmulator*>(user); }

    static int settermprop(VTermProp prop, VTermValue* value, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) self(user).cursor_visible_ = value->boolean != 0;
        // Switches which flags screen_wraps() returns and makes scrollback_offset() 0 while set.
        // offset_ itself is not changed here, so the main screen's scroll position is there again
        // after the switch back, unless scroll_to_bottom() has cleared it.
        if (prop == VTERM_PROP_ALTSCREEN) self(user).alt_screen_ = value->boolean != 0;
        return 1;
    }

    // Takes over a row that leaves the top of the main screen: cuts it behind its last non-blank
    // cell, copies the cells and attaches the wrap flag the row had on the screen.
    static int pushline(int cols, const VTermScreenCell* cells, void* user) {
        TerminalEmulator& emulator = self(user);
        TerminalEmulator::StoredLine line;
        int used = cols;
        while (used > 0) {
            const VTermScreenCell& cell = cells[used - 1];
            // The raw chars[0] is used here, so a right half counts as non-blank and the cut
            // cannot fall between the two halves of a wide character.
            const TerminalEmulator::StoredCell stored{cell.chars[0], from_vterm(cell.fg), from_vterm(cell.bg), flags_of(cell)};
            if (!is_blank(stored)) break;
            --used;
        }
        line.cells.reserve(static_cast<std::size_t>(used));
        for (int c = 0; c < used; ++c) {
            const VTermScreenCell& cell = cells[c];
            // libvterm's marker is no character, so a right half is stored as 0 and told from an
            // empty cell by its kWideRight flag.
            line.cells.push_back({cell.chars[0] == kRightHalf ? 0 : cell.chars[0], from_vterm(cell.fg), from_vterm(cell.bg), flags_of(cell)});
            // A stored cell has room for one character; the marks that follow it are kept beside
            // the cells, under its column.
            if (cell.chars[0] != kRightHalf && cell.chars[0] != 0 && cell.chars[1] != 0) {
                std::u32string marks;
                for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) marks.push_back(cell.chars[i]);
                line.combining.emplace_back(static_cast<std::uint16_t>(c), std::move(marks));
            }
        }
        // A scroll pushes the top rows in order, before it reports the move of the rest.
        const std::vector<bool>& wraps = emulator.wraps_[0];
        // If one scroll pushes three rows, the counter picks flags 0, 1 and 2. They are still
        // unshifted, because moverect comes after the pushes.
        line.wrapped = emulator.rows_pushed_ < wraps.size() && wraps[emulator.rows_pushed_];
        ++emulator.rows_pushed_;
        emulator.scrollback_.push_back(std::move(line));
        // One row came in, so dropping one is enough to get back to the limit; with a limit of 0
        // the scrollback stays empty. The drop comes before the offset is capped, so that the cap
        // uses the final size.
        if (emulator.scrollback_.size() > emulator.scrollback_limit_) emulator.scrollback_.pop_front();
        // A reader who scrolled back keeps the same rows on view while output goes on.
        if (emulator.offset_ > 0) emulator.offset_ = std::min(emulator.offset_ + 1, emulator.scrollback_.size());
        return 1;
    }

    // libvterm asks for rows back when the screen grows taller. The newest stored row is written
    // into cells and removed; returning 0 says there is none to give.
    static int popline(int cols, VTermScreenCell* cells, void* user) {
        TerminalEmulator& emulator = self(user);
        if (emulator.scrollback_.empty()) return 0;
        const TerminalEmulator::StoredLine& line = emulator.scrollback_.back();
        VTermColor default_fg;
        VTermColor default_bg;
        vterm_state_get_default_colors(vterm_obtain_state(emulator.vt_), &default_fg, &default_bg);
        for (int c = 0; c < cols; ++c) {
            VTermScreenCell& cell = cells[c];
            // A default cell is laid down first because the stored line may be shorter than the
            // row: its trailing blanks were cut, or the screen was narrower then.
            cell = VTermScreenCell{};
            cell.width = 1;
            cell.fg = default_fg;
            cell.bg = default_bg;
            if (static_cast<std::size_t>(c) >= line.cells.size()) continue;
            const TerminalEmulator::StoredCell& stored = line.cells[static_cast<std::size_t>(c)];
            cell.chars[0] = (stored.flags & kWideRight) ? kRightHalf : stored.ch;
            cell.fg = to_vterm(stored.fg, default_fg);
            cell.bg = to_vterm(stored.bg, default_bg);
            cell.attrs.bold = (stored.flags & kBold) ? 1 : 0;
            cell.attrs.underline = (stored.flags & kUnderline) ? 1 : 0;
            cell.attrs.reverse = (stored.flags & kInverse) ? 1 : 0;
            // Take a wide character in column 79 with its right half in column 80: with 81 columns
            // it gets width 2, with 80 it becomes a blank.
            const bool wide = static_cast<std::size_t>(c + 1) < line.cells.size() && (line.cells[static_cast<std::size_t>(c) + 1].flags & kWideRight);
            if (wide && c + 1 < cols) {
                cell.width = 2;
            } else if (wide) {
                // Its right half lies past a narrowed screen (libvterm would write past the row):
                // a character that cannot be shown whole is shown as a blank.
                cell.chars[0] = 0;
            }
        }
        for (const auto& [col, marks] : line.combining) {
            if (col >= cols) continue;
            for (std::size_t i = 0; i < marks.size() && i + 1 < VTERM_MAX_CHARS_PER_CELL; ++i) cells[col].chars[i + 1] = marks[i];
        }
        emulator.scrollback_.pop_back();
        // cell_at() and row_wrapped() count back from the scrollback's end by this offset without
        // a further check, so it must not exceed the new size.
        emulator.offset_ = std::min(emulator.offset_, emulator.scrollback_.size());
        return 1;
    }

    // Cells changed: one glyph placed, or a rectangle erased.
    static int damage(VTermRect rect, void* user) {
        TerminalEmulator& emulator = self(user);
        VTermScreenCell cell;
        // A placed glyph is told from an erase by its cell: one row, a character in the first
        // cell, and a rectangle exactly as wide as that character. A wide one at column 10 reports
        // columns 10 to 12, end excluded. An erased cell has chars[0] at 0 and goes to cleared().
        const bool one_glyph = rect.end_row - rect.start_row == 1 &&
                               vterm_screen_get_cell(emulator.screen_, VTermPos{rect.start_row, rect.start_col}, &cell) &&
                               cell.chars[0] != 0 && cell.chars[0] != kRightHalf && rect.end_col - rect.start_col == cell.width;
        if (one_glyph) {
            emulator.placed_glyph(rect.start_row, rect.start_col, cell.width);
        } else {
            emulator.cleared(rect.start_row, rect.end_row, rect.end_col);
        }
        return 1;
    }

    static int moverect(VTermRect dest, VTermRect src, void* user) {
        TerminalEmulator& emulator = self(user);
        // The pushes of this scroll are done, so the next scroll starts counting at the top row
        // again.
        emulator.rows_pushed_ = 0;
        // Only whole rows carry their wraps along; a move inside rows (inserted or deleted
        // characters) leaves them where they are.
        if (src.start_col == 0 && src.end_col >= emulator.cols_)
            emulator.moved_rows(src.start_row, src.end_row, dest.start_row - src.start_row);
        return 1;  // the cells are read when drawn: no damage needed
    }

    static int movecursor(VTermPos pos, VTermPos, int, void* user) {
        TerminalEmulator& emulator = self(user);
        auto& last = emulator.last_glyph_;
        // The step a glyph causes ends at cursor_col and leaves the run intact. A different
        // position means a jump, such as a carriage return from the middle of a row, after which a
        // glyph in column 0 is no proof of a wrap.
        if (pos.row != last.row || pos.col != last.cursor_col) last.fresh = false;
        return 1;
    }
};

namespace {

// libvterm keeps a pointer to this table instead of a copy, so it needs static storage. Null
// entries are skipped by libvterm.
const VTermScreenCallbacks kScreenCallbacks{
    .damage = EmulatorCallbacks::damage,
    .moverect = EmulatorCallbacks::moverect,
    .movecursor = EmulatorCallbacks::movecursor,
    .settermprop = EmulatorCallbacks::settermprop,
    .bell = nullptr,
    .resize = nullptr,
    .sb_pushline = EmulatorCallbacks::pushline,
    .sb_popline = EmulatorCallbacks::popline,
};

}  // namespace

// Infers a wrap from two glyphs in a row. On 80 columns, a glyph at row 4, column 79, followed by
// one at row 5, column 0 with the run still fresh, marks row 4 as wrapped. The cursor step is
// reported after the new glyph, so it does not break the run in between.
void TerminalEmulator::placed_glyph(int row, int col, int width) {
    std::vector<bool>& wraps = screen_wraps();
    if (last_glyph_.fresh && col == 0 && row == last_glyph_.row + 1 && last_glyph_.row >= 0 &&
        static_cast<std::size_t>(last_glyph_.row) < wraps.size())
        wraps[static_cast<std::size_t>(last_glyph_.row)] = true;
    // A narrow glyph in column 79 of 80 would give 80, cut to 79: libvterm holds the cursor in the
    // last column until the next glyph wraps.
    last_glyph_ = {.row = row, .cursor_col = std::min(col + width, static_cast<int>(cols_) - 1), .fresh = true};
}

void TerminalEmulator::cleared(int start_row, int end_row, int end_col) {
    // A row whose last cell was erased no longer carries on into the next.
    if (end_col < cols_) return;
    std::vector<bool>& wraps = screen_wraps();
    for (int r = std::max(start_row, 0); r < end_row && static_cast<std::size_t>(r) < wraps.size(); ++r)
        wraps[static_cast<std::size_t>(r)] = false;
}

void TerminalEmulator::moved_rows(int start_row, int end_row, int shift) {
    std::vector<bool>& wraps = screen_wraps();
    // Flags are read from the old vector and written to the copy, so overlapping ranges come out
    // right for a shift up or down. Rows left vacant keep their old flag here; the erase that
    // libvterm reports after the move clears it through damage().
    std::vector<bool> moved = wraps;
    for (int r = start_row; r < end_row; ++r) {
        const int to = r + shift;
        if (r >= 0 && to >= 0 && static_cast<std::size_t>(r) < wraps.size() && static_cast<std::size_t>(to) < wraps.size())
            moved[static_cast<std::size_t>(to)] = wraps[static_cast<std::size_t>(r)];
    }
    wraps = std::move(moved);
    if (last_glyph_.row >= start_row && last_glyph_.row < end_row) {
        // When text wraps at the bottom of a 24-row screen, row 23 moves to 22 before the next
        // glyph lands in row 23. Following the shift keeps the test for "the row below" in
        // placed_glyph() true.
        last_glyph_.row += shift;
    } else {
        last_glyph_.fresh = false;
    }
}

bool TerminalEmulator::row_wrapped(int view_row) const {
    const auto offset = static_cast<int>(scrollback_offset());
    // With 100 stored rows and an offset of 3, view rows 0 to 2 are stored rows 97 to 99, and view
    // row 3 is the first row of the screen.
    if (view_row < offset) return scrollback_[scrollback_.size() - static_cast<std::size_t>(offset - view_row)].wrapped;
    const std::vector<bool>& wraps = screen_wraps();
    const auto row = static_cast<std::size_t>(view_row - offset);
    return row < wraps.size() && wraps[row];
}

TerminalEmulator::TerminalEmulator(std::uint16_t rows, std::uint16_t cols, std::size_t scrollback_limit, ReplySink replies)
    : rows_(rows), cols_(cols), scrollback_limit_(scrollback_limit), replies_(std::move(replies)) {
    // The reset at the end of this constructor already triggers callbacks that use these flags, so
    // they are sized before libvterm is set up.
    for (auto& wraps : wraps_) wraps.assign(rows, false);
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    // libvterm answers some queries itself, not the way we do; the scanner answers them all.
    vterm_output_set_callback(vt_, drop_replies, nullptr);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
    // Without this libvterm has no second buffer and refuses the switch to the alternate screen.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

// Frees the screen as well: screen_ belongs to vt_ and must not be freed on its own.
TerminalEmulator::~TerminalEmulator() { vterm_free(vt_); }

void TerminalEmulator::feed(std::string_view raw) {
    const std::string_view bytes = utf8_.repair(raw);
    // Read before scan() moves the scanner on: it tells whether the previous feed ended inside a
    // dropped stretch, in which case these bytes are held back until a DropUntil.
    bool dropping = scanner_.dropping();
    std::size_t start = 0;
    for (const ScanEvent& event : scanner_.scan(bytes)) {
        switch (event.kind) {
            case ScanEvent::Kind::Query: {
                // The cursor is reported where the output before the query has left it.
                write_to_vterm(vt_, bytes.substr(start, event.pos - start));
                // From here on, start is the first byte not yet handed over, so the next write
                // joins on without a gap or a repeat.
                start = event.pos;
                const auto [row, col] = cursor();
                replies_(query_reply(event.query, row, col));
                break;
            }
            case ScanEvent::Kind::DropFrom:
                write_to_vterm(vt_, bytes.substr(start, event.pos - start));
                write_to_vterm(vt_, "\x18");  // cancels the part the emulator has seen
                // start stays behind on purpose until DropUntil moves it past the dropped bytes.
                // If that event does not come in this feed, the flag keeps the tail from being
                // written below.
                dropping = true;
                break;
            case ScanEvent::Kind::DropUntil:
                start = event.pos;
                dropping = false;
                break;
        }
    }
    if (!dropping) write_to_vterm(vt_, bytes.substr(start));
}

void TerminalEmulator::resize(std::uint16_t rows, std::uint16_t cols) {
    const bool rows_changed = rows != rows_;
    rows_ = rows;
    cols_ = cols;
    rows_pushed_ = 0;  // a shorter screen pushes its top rows
    // Callbacks run inside this call. They need the new rows_ and cols_, set above, but pushline
    // still reads the old wrap flags, so those are reset only afterwards.
    vterm_set_size(vt_, rows, cols);
    // Rows are not re-flowed to the new width, so what wrapped before no longer does.
    for (auto& wraps : wraps_) wraps.assign(rows, false);
    last_glyph_.fresh = false;
    if (!rows_changed) return;
    // libvterm keeps the top of a scroll region that a shorter screen cuts off and then scrolls a
    // negative height, which crashes it. The region goes back to the whole screen, as other
    // terminals do on a resize; the cursor stays where it is.
    const auto [row, col] = cursor();
    // Resetting the region also sends the cursor to the top left, so its position is read first
    // and put back by the second sequence. Terminal coordinates start at 1: row 4, column 9 is
    // written as 5;10.
    write_to_vterm(vt_, fmt::format("\x1b[r\x1b[{};{}H", row + 1, col + 1));
}

std::pair<int, int> TerminalEmulator::cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row, pos.col};
}

void TerminalEmulator::scroll_by(std::int64_t lines) {
    // The alternate screen has no scrollback; the main screen's offset is left for the return to
    // it.
    if (alt_screen_) return;
    const auto current = static_cast<std::int64_t>(offset_);
    // Positive lines go back in history. The test against INT64_MAX avoids an overflowing sum; a
    // negative count cannot overflow, as current is not negative. From offset 10 with 40 stored
    // rows, 100 gives 110, cut to 40 below, and -25 gives -15, raised to 0.
    std::int64_t next = lines > 0 ? (current > INT64_MAX - lines ? INT64_MAX : current + lines) : std::max<std::int64_t>(current + lines, 0);
    next = std::min<std::int64_t>(next, static_cast<std::int64_t>(std::min(scrollback_.size(), scrollback_limit_)));
    offset_ = static_cast<std::size_t>(next);
}

// Returns false past the end of a stored line or where libvterm has no such cell. out is then left
// as it was, with the previous cell's content, so callers must not read it and put a space
// instead.
bool TerminalEmulator::cell_at(int view_row, int col, CellView& out) const {
    const auto offset = static_cast<int>(scrollback_offset());
    if (view_row < offset) {
        const StoredLine& line = scrollback_[scrollback_.size() - static_cast<std::size_t>(offset) + static_cast<std::size_t>(view_row)];
        if (static_cast<std::size_t>(col) >= line.cells.size()) return false;
        const StoredCell& cell = line.cells[static_cast<std::size_t>(col)];
        out.count = cell.ch == 0 ? 0 : 1;
        out.chars[0] = cell.ch;
        for (const auto& [mark_col, marks] : line.combining) {
            if (mark_col != col) continue;
            for (std::size_t i = 0; i < marks.size() && out.count < out.chars.size(); ++i) out.chars[out.count++] = marks[i];
        }
        out.fg = cell.fg;
        out.bg = cell.bg;
        out.flags = cell.flags;
        return true;
    }
    VTermScreenCell cell;
    if (!vterm_screen_get_cell(screen_, VTermPos{view_row - offset, col}, &cell)) return false;
    out.flags = flags_of(cell);
    // Callers reuse one CellView for many cells, so count starts over here; entries of chars
    // beyond count may be leftovers.
    out.count = 0;
    // A right half keeps count 0. In the loop the comma operator completes the copy before count
    // goes up.
    if (cell.chars[0] != kRightHalf)
        while (out.count < out.chars.size() && cell.chars[out.count] != 0) out.chars[out.count] = cell.chars[out.count], ++out.count;
    out.fg = from_vterm(cell.fg);
    out.bg = from_vterm(cell.bg);
    return true;
}

// Turns each row on view into runs of cells that share colours, bold and underline. The cursor's
// cell keeps a span of its own: plain "abcd" with the cursor on "c" becomes "ab", "c" and "d".
TerminalSnapshot TerminalEmulator::snapshot(bool exited) const {
    TerminalSnapshot snap;
    snap.cols = cols_;
    snap.row_count = rows_;
    snap.exited = exited;
    snap.scrollback = scrollback_offset();
    const auto [cursor_row, cursor_col] = cursor();
    // cursor() counts rows of the live screen while the loop counts rows on view; the two agree
    // only when nothing is scrolled back.
    const bool cursor_shown = cursor_visible_ && snap.scrollback == 0 && !exited;
    snap.rows.reserve(rows_);
    CellView cell;
    for (int r = 0; r < rows_; ++r) {
        std::vector<TerminalSpan> spans;
        for (int c = 0; c < cols_; ++c) {
            TerminalSpan next;
            if (cell_at(r, c, cell)) {
                // The character to its left already stands for both columns.
                if (cell.flags & kWideRight) continue;
                if (cell.count == 0) next.text.push_back(' ');
                for (std::size_t i = 0; i < cell.count; ++i) append_utf8(next.text, cell.chars[i]);
                if (cell.flags & kInverse) {
                    // Each colour is resolved in the role it had before the swap, so an
                    // all-default inverse cell becomes dark text on a light background.
                    next.fg = resolved(cell.bg, false);
                    next.bg = resolved(cell.fg, true);
                } else {
                    next.fg = cell.fg;
                    next.bg = cell.bg;
                }
                next.bold = (cell.flags & kBold) != 0;
                next.underline = (cell.flags & kUnderline) != 0;
            } else {
                next.text.push_back(' ');
            }
            next.is_cursor = cursor_shown && r == cursor_row && c == cursor_col;
            TerminalSpan* last = spans.empty() ? nullptr : &spans.back();
            if (last && !last->is_cursor && !next.is_cursor && last->fg == next.fg && last->bg == next.bg &&
                last->bold == next.bold && last->underline == next.underline) {
                last->text += next.text;
            } else {
                spans.push_back(std::move(next));
            }
        }
        // Removes trailing blanks that would not be seen, across several spans if needed: "ls"
        // followed by a bold span of spaces loses that whole span, then "ls" ends the loop. A
        // blank row ends up with no spans, while the cursor, a background or an underline stops
        // the cut.
        while (!spans.empty()) {
            TerminalSpan& last = spans.back();
            if (last.is_cursor || !last.bg.is_default() || last.underline) break;
            const std::size_t kept = last.text.find_last_not_of(' ');
            if (kept != std::string::npos) {
                last.text.erase(kept + 1);
                break;
            }
            spans.pop_back();
        }
        snap.rows.push_back(std::move(spans));
    }
    return snap;
}

std::string TerminalEmulator::visible_text() const {
    // One line per row, except that a row that wrapped carries on in the next without a break.
    std::vector<std::string> lines(1);
    CellView cell;
    for (int r = 0; r < rows_; ++r) {
        std::string& line = lines.back();
        for (int c = 0; c < cols_; ++c) {
            if (!cell_at(r, c, cell)) {
                line += ' ';
                continue;
            }
            if (cell.flags & kWideRight) continue;
            if (cell.count == 0) line += ' ';
            for (std::size_t i = 0; i < cell.count; ++i) append_utf8(line, cell.chars[i]);
        }
        // A wrapped row leaves its string open for the next one, so blanks at the join survive;
        // trimming comes later, on the joined line. The last row opens no further line.
        if (r + 1 < rows_ && !row_wrapped(r)) lines.emplace_back();
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // trim() gives a view into lines[i], so the pointer distance plus its length is the end to
        // keep: "  ab  " gives 2 + 2 = 4 and leaves "  ab".
        const std::string_view trimmed = text::trim(lines[i]);
        // Only the end of each line is cut; leading blanks are part of the output.
        const std::size_t end = trimmed.empty() ? 0 : static_cast<std::size_t>(trimmed.data() - lines[i].data()) + trimmed.size();
        if (i > 0) text += '\n';
        text.append(lines[i], 0, end);
    }
    // Cuts the empty lines at the end and keeps leading ones. Before "::" the name can only mean
    // the namespace, although a local string is called the same.
    const std::string_view all = text::trim(text);
    const std::size_t end = all.empty() ? 0 : static_cast<std::size_t>(all.data() - text.data()) + all.size();
    text.resize(end);
    return text;
}

}  // namespace kelto
