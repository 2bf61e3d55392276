// Caret movement of the code editor: characters, words, rows, pages, line starts.

#include <algorithm>

#include <QTextLayout>

#include "kelto-editor/code_editor.hpp"
#include "kelto-editor/code_editor_layout.hpp"

namespace kelto {

namespace {

enum class CharClass { Space, Word, Other };

CharClass char_class(QChar c) {
    if (c.isSpace()) {
        return CharClass::Space;
    }
    return c.isLetterOrNumber() || c == u'_' ? CharClass::Word : CharClass::Other;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::pair<std::size_t, std::size_t> CodeEditor::selected_range() const {
    return {std::min(anchor_, caret_), std::max(anchor_, caret_)};
}

void CodeEditor::move_caret(std::size_t offset, bool extend, bool keep_column) {
    caret_ = std::min(offset, buffer_.size());
    if (!extend) {
        anchor_ = caret_;
    }
    if (!keep_column) {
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

std::size_t CodeEditor::next_position(std::size_t offset, Unit unit) const {
    std::size_t line = buffer_.line_of(offset);
    std::size_t end = display_end(line);
    if (offset >= end) {
        return line + 1 < buffer_.line_count() ? buffer_.line_start(line + 1) : buffer_.size();
    }
    std::size_t start = buffer_.line_start(line);
    DisplayLine display = display_line(buffer_.slice(start, end - start));
    const QString& text = display.text;
    int at = display.unit_of_byte(offset - start);
    if (unit == Unit::Character) {
        at += text[at].isHighSurrogate() ? 2 : 1;
    } else {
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
    return start + display.byte_of(std::min<int>(at, static_cast<int>(text.size())));
}

std::size_t CodeEditor::previous_position(std::size_t offset, Unit unit) const {
    std::size_t line = buffer_.line_of(offset);
    std::size_t start = buffer_.line_start(line);
    if (offset <= start) {
        return line > 0 ? display_end(line - 1) : 0;
    }
    std::size_t end = display_end(line);
    DisplayLine display = display_line(buffer_.slice(start, end - start));
    const QString& text = display.text;
    int at = display.unit_of_byte(std::min(offset, end) - start);
    if (unit == Unit::Character) {
        at -= at >= 2 && text[at - 1].isLowSurrogate() ? 2 : 1;
    } else {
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
    return start + display.byte_of(std::max(at, 0));
}

std::size_t CodeEditor::vertical_position(std::size_t offset, int rows) {
    std::size_t line = buffer_.line_of(offset);
    LaidOutLine laid = lay_out(line, nullptr, offset);
    QTextLine row = laid.row_of(offset);
    if (!preferred_x_) {
        preferred_x_ = laid.x + static_cast<int>(row.cursorToX(laid.unit_of(offset)));
    }
    int target = row.lineNumber() + rows;
    while (target < 0) {
        if (line == 0) {
            return 0;
        }
        --line;
        laid = lay_out(line, nullptr, byte_near_x(line, *preferred_x_));
        target += laid.rows;
    }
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
    return offset == first_text ? start : first_text;
}

std::pair<std::size_t, std::size_t> CodeEditor::word_at(std::size_t offset) const {
    std::size_t line = buffer_.line_of(offset);
    std::size_t start = buffer_.line_start(line);
    DisplayLine display = display_line(buffer_.slice(start, display_end(line) - start));
    const QString& text = display.text;
    if (text.isEmpty()) {
        return {offset, offset};
    }
    int at = std::min<int>(display.unit_of_byte(offset - start), static_cast<int>(text.size()) - 1);
    CharClass run = char_class(text[at]);
    int from = at;
    int to = at;
    while (from > 0 && char_class(text[from - 1]) == run) {
        --from;
    }
    while (to < text.size() && char_class(text[to]) == run) {
        ++to;
    }
    return {start + display.byte_of(from), start + display.byte_of(to)};
}

}  // namespace kelto
