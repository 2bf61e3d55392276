// Caret movement of the code editor: characters, words, rows, pages, line starts.

#include <algorithm>

#include <QTextLayout>

#include "kelto-editor/code_editor.hpp"
#include "kelto-editor/code_editor_layout.hpp"
#include "kelto-editor/line_display.hpp"

namespace kelto {

namespace {

enum class CharClass { Space, Word, Other };

// Word motion and word selection stop where the class changes, so "foo->bar" is three runs: a
// word, the two punctuation marks, and another word.
CharClass char_class(QChar c) {
    if (c.isSpace()) {
        return CharClass::Space;
    }
    return c.isLetterOrNumber() || c == u'_' ? CharClass::Word : CharClass::Other;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// How many bytes either side of the caret motion decodes first: the line around it, not all of a
// minified file's megabyte line.
constexpr std::size_t kMotionReach = 256;

}  // namespace

// The selection has no storage of its own: it is whatever lies between anchor_ and caret_, in
// either order. Equal values mean that nothing is selected.
std::pair<std::size_t, std::size_t> CodeEditor::selected_range() const {
    return {std::min(anchor_, caret_), std::max(anchor_, caret_)};
}

// Clamps the offset to the buffer, so callers may pass one beyond the end. Both caret_ and anchor_
// are final before caret_moved is emitted, so its receivers see the new selection.
void CodeEditor::move_caret(std::size_t offset, bool extend, bool keep_column) {
    caret_ = std::min(offset, buffer_.size());
    if (!extend) {
        anchor_ = caret_;
    }
    if (!keep_column) {
        // Forgetting the column makes the next vertical motion measure it afresh from wherever the
        // caret is then.
        preferred_x_.reset();
    }
    history_.seal();
    caret_shown_ = true;
    if (hasFocus()) {
        blink_.start();
    }
    ensure_caret_visible();
    emit caret_moved();
    viewport()->update();
}

CodeEditor::NearbyText CodeEditor::nearby_text(std::size_t line, std::size_t offset, std::size_t reach) const {
    const std::size_t start = buffer_.line_start(line);
    const std::size_t end = display_end(line);
    offset = std::clamp(offset, start, end);
    // Taking the smaller of the two distances first keeps the unsigned subtraction from passing
    // the line's start. In a line covering 0..5000, offset 1000 with a reach of 256 decodes
    // 744..1256.
    std::size_t from = offset - std::min(offset - start, reach);
    std::size_t to = std::min(end, offset + reach);
    // Cut at character boundaries (a character is at most four bytes).
    for (int step = 0; step < 3 && from > start && is_continuation_byte(buffer_.at(from)); ++step) {
        // A window starting at the last byte of the three-byte "€" backs up two bytes. The step
        // limit bounds the search when the bytes are not valid UTF-8.
        --from;
    }
    for (int step = 0; step < 3 && to < end && is_continuation_byte(buffer_.at(to)); ++step) {
        ++to;
    }
    // The two flags let callers tell a run that ends with the line from one merely cut off by the
    // window.
    return {from, display_line(buffer_.slice(from, to - from)), from == start, to == end};
}

std::size_t CodeEditor::next_position(std::size_t offset, Unit unit) const {
    std::size_t line = buffer_.line_of(offset);
    std::size_t end = display_end(line);
    // At the end of the line the whole line break is one step, whatever the unit; on the last line
    // the caret stays at the buffer's end.
    if (offset >= end) {
        return line + 1 < buffer_.line_count() ? buffer_.line_start(line + 1) : buffer_.size();
    }
    // Only the text near the caret is decoded; a word that runs past it is looked at wider.
    for (std::size_t reach = kMotionReach;; reach *= 2) {
        const NearbyText near = nearby_text(line, offset, reach);
        const QString& text = near.display.text;
        int at = near.display.unit_of_byte(offset - near.start);
        if (unit == Unit::Character) {
            // Characters outside the basic plane take two UTF-16 units, and stopping between them
            // would give an offset inside a character.
            at += text[at].isHighSurrogate() ? 2 : 1;
        } else {
            // Spaces are skipped first, then one run of a single class, so the motion stops at the
            // end of a word: in "  foo bar" it goes from 0 to 5.
            while (at < text.size() && char_class(text[at]) == CharClass::Space) {
                ++at;
            }
            if (at < text.size()) {
                CharClass run = char_class(text[at]);
                while (at < text.size() && char_class(text[at]) == run) {
                    ++at;
                }
            }
        }
        // Stopping short of the window's end proves that the run is over. Otherwise it may
        // continue, and the search restarts with twice the reach: 256, 512 and so on, until the
        // window covers the rest of the line.
        if (at < text.size() || near.reaches_end) {
            return near.start + near.display.byte_of(std::min<int>(at, static_cast<int>(text.size())));
        }
    }
}

std::size_t CodeEditor::previous_position(std::size_t offset, Unit unit) const {
    std::size_t line = buffer_.line_of(offset);
    std::size_t start = buffer_.line_start(line);
    if (offset <= start) {
        return line > 0 ? display_end(line - 1) : 0;
    }
    // An offset past the displayed text, within the line break, counts as the display end.
    offset = std::min(offset, display_end(line));
    for (std::size_t reach = kMotionReach;; reach *= 2) {
        const NearbyText near = nearby_text(line, offset, reach);
        const QString& text = near.display.text;
        int at = near.display.unit_of_byte(offset - near.start);
        if (unit == Unit::Character) {
            at -= at >= 2 && text[at - 1].isLowSurrogate() ? 2 : 1;
        } else {
            // The mirror of next_position: spaces before the caret are skipped, then one run,
            // which leaves the caret at the start of a word.
            while (at > 0 && char_class(text[at - 1]) == CharClass::Space) {
                --at;
            }
            if (at > 0) {
                CharClass run = char_class(text[at - 1]);
                while (at > 0 && char_class(text[at - 1]) == run) {
                    --at;
                }
            }
        }
        if (at > 0 || near.reaches_start) {
            return near.start + near.display.byte_of(std::max(at, 0));
        }
    }
}

std::size_t CodeEditor::vertical_position(std::size_t offset, int rows) {
    std::size_t line = buffer_.line_of(offset);
    LaidOutLine laid = lay_out(line, nullptr, offset);
    QTextLine row = laid.row_of(offset);
    if (!preferred_x_) {
        // Measured only on the first of several vertical motions, so crossing a short line does
        // not lose the column. The layout may hold a piece of a long line, hence laid.x turns its
        // x into one from the text's left edge.
        preferred_x_ = laid.x + static_cast<int>(row.cursorToX(laid.unit_of(offset)));
    }
    // From here on target is a row number relative to the first row of line; negative values lie
    // in earlier lines.
    int target = row.lineNumber() + rows;
    if (!soft_wrap_ && target != 0) {
        // Unwrapped, every line is one row: the lines passed over need no layout.
        const auto moved = static_cast<std::ptrdiff_t>(line) + target;
        if (moved < 0) {
            return 0;
        }
        if (moved >= static_cast<std::ptrdiff_t>(buffer_.line_count())) {
            return buffer_.size();
        }
        line = static_cast<std::size_t>(moved);
        laid = lay_out(line, nullptr, byte_near_x(line, *preferred_x_));
        target = 0;
    }
    // Going up, each line adds its rows until target falls inside it: with target at -2, a
    // previous line of 3 rows gives 1, its second row. Running out of lines gives the buffer's
    // start.
    while (target < 0) {
        if (line == 0) {
            return 0;
        }
        --line;
        laid = lay_out(line, nullptr, byte_near_x(line, *preferred_x_));
        target += laid.rows;
    }
    // Going down, each line's rows are taken off: target 4 in a line of 3 rows becomes row 1 of
    // the next line.
    while (target >= laid.rows) {
        if (line + 1 >= buffer_.line_count()) {
            return buffer_.size();
        }
        target -= laid.rows;
        ++line;
        laid = lay_out(line, nullptr, byte_near_x(line, *preferred_x_));
    }
    return laid.offset_of(laid.layout->lineAt(target).xToCursor(*preferred_x_ - laid.x));
}

std::size_t CodeEditor::home_position(std::size_t offset) const {
    std::size_t line = buffer_.line_of(offset);
    std::size_t start = buffer_.line_start(line);
    std::size_t first_text = start;
    std::size_t end = display_end(line);
    while (first_text < end && is_blank(buffer_.at(first_text))) {
        ++first_text;
    }
    // Repeated presses alternate between the first text and the line's start: with four blanks in
    // front, the caret goes from 7 to 4, then to 0, then back to 4. In a line of blanks only, the
    // first text is the display end.
    return offset == first_text ? start : first_text;
}

std::pair<std::size_t, std::size_t> CodeEditor::word_at(std::size_t offset) const {
    const std::size_t line = buffer_.line_of(offset);
    for (std::size_t reach = kMotionReach;; reach *= 2) {
        const NearbyText near = nearby_text(line, offset, reach);
        const QString& text = near.display.text;
        if (text.isEmpty()) {
            return {offset, offset};
        }
        // At the display end there is no unit under the offset, so the last one is used and a
        // double click there selects the run ending the line.
        int at = std::min<int>(near.display.unit_of_byte(offset - near.start), static_cast<int>(text.size()) - 1);
        CharClass run = char_class(text[at]);
        int from = at;
        int to = at;
        while (from > 0 && char_class(text[from - 1]) == run) {
            --from;
        }
        while (to < text.size() && char_class(text[to]) == run) {
            ++to;
        }
        // Both ends must be settled, by a change of class or by the end of the line; if either was
        // cut off by the window, the search is repeated wider.
        if ((from > 0 || near.reaches_start) && (to < text.size() || near.reaches_end)) {
            return {near.start + near.display.byte_of(from), near.start + near.display.byte_of(to)};
        }
    }
}

}  // namespace kelto
