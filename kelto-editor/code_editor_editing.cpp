// Edits of the code editor: typing, deleting, line breaks, indentation, undo and redo.

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>

#include "kelto-editor/code_editor.hpp"
#include "kelto-editor/code_editor_layout.hpp"

namespace kelto {

namespace {

// Accepts exactly one step with no "\n" on either side. Several steps are refused even if each
// stays within a line, as the callers reason about a single line.
bool breaks_no_line(const std::vector<EditStep>& steps) {
    return steps.size() == 1 && steps.front().removed.find('\n') == std::string::npos &&
           steps.front().inserted.find('\n') == std::string::npos;
}

}  // namespace

std::optional<std::size_t> CodeEditor::selection_line() const {
    const std::size_t line = buffer_.line_of(caret_);
    return buffer_.line_of(anchor_) == line ? std::optional(line) : std::nullopt;
}

// Called once the buffer and the selection are both updated. `line` is the selection's line from
// before the edit; the numbers can be compared because a step without "\n" shifts no line. The
// order of the tests matters: steps.front() is read only after breaks_no_line has found a step.
bool CodeEditor::kept_to_line(const std::vector<EditStep>& steps, std::optional<std::size_t> line) const {
    return line && breaks_no_line(steps) && buffer_.line_of(steps.front().offset) == *line && selection_line() == line;
}

// Replacements run in the given order, each offset counting in the text left by the ones before
// it. `after` is a selection in the final text. If no replacement changes anything, the selection
// stays put, nothing is recorded and no signal fires.
void CodeEditor::apply(std::vector<Replacement> replacements, EditKind kind, TextSelection after) {
    TextSelection before{anchor_, caret_};
    const std::optional<std::size_t> line_before = selection_line();
    std::vector<EditStep> steps;
    for (Replacement& replacement : replacements) {
        if (replacement.length == 0 && replacement.text.empty()) {
            continue;
        }
        // The removed bytes must be sliced out before the replace below, since undo puts them back
        // from this step.
        EditStep step{replacement.offset, buffer_.slice(replacement.offset, replacement.length), replacement.text};
        highlighter_->edited(buffer_.replace(replacement.offset, replacement.length, replacement.text));
        steps.push_back(std::move(step));
    }
    if (steps.empty()) {
        return;
    }
    anchor_ = std::min(after.anchor, buffer_.size());
    caret_ = std::min(after.caret, buffer_.size());
    // Needs the new caret and anchor, and must come before `steps` is moved into the history.
    const bool one_line = kept_to_line(steps, line_before);
    history_.record(std::move(steps), kind, before, after);
    after_edit(one_line);
}

void CodeEditor::after_edit(bool one_line) {
    preferred_x_.reset();
    caret_shown_ = true;
    // Taken before the two calls below, as either may scroll, and then repainting one line would
    // not be enough.
    const QPoint scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    update_scrollbars();
    ensure_caret_visible();
    emit text_changed();
    emit caret_moved();
    // An edit within a line that scrolled nothing changes that line's rows alone; colours it
    // changes elsewhere are found by the paint.
    if (one_line && scrolled == QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value())) {
        update_bytes(caret_, caret_);
    } else {
        viewport()->update();
    }
}

void CodeEditor::insert_text(std::string_view text, EditKind kind) {
    auto [from, to] = selected_range();
    if (from != to) {
        kind = EditKind::Other;
    }
    std::size_t end = from + text.size();
    apply({{from, to - from, std::string(text)}}, kind, {end, end});
}

void CodeEditor::delete_range(std::size_t from, std::size_t to) {
    if (from > to) {
        std::swap(from, to);
    }
    apply({{from, to - from, {}}}, EditKind::Deleting, {from, from});
}

// The new line repeats the blanks that lead the text before the selection's start. With the caret
// after "    if (x) {" the indent is those 4 spaces plus kTabWidth more for the open bracket; with
// the caret 2 spaces into that line it is just 2.
void CodeEditor::insert_newline() {
    auto [from, to] = selected_range();
    std::size_t line = buffer_.line_of(from);
    std::size_t start = buffer_.line_start(line);
    std::string before = buffer_.slice(start, from - start);
    std::string indent = before.substr(0, before.find_first_not_of(" \t"));
    if (indent.size() > before.size()) {
        indent = before;
    }
    std::size_t last = before.find_last_not_of(" \t");
    if (last != std::string::npos && std::string_view("{[(:").find(before[last]) != std::string_view::npos) {
        indent += std::string(kTabWidth, ' ');
    }
    std::string text = "\n" + indent;
    std::size_t end = from + text.size();
    apply({{from, to - from, text}}, EditKind::Other, {end, end});
}

void CodeEditor::indent_lines(bool outdent) {
    auto [from, to] = selected_range();
    std::size_t first = buffer_.line_of(from);
    std::size_t last = buffer_.line_of(to);
    if (!outdent && first == last) {
        // Within a line Tab inserts spaces up to the next tab stop.
        std::size_t column = caret_position().column;
        insert_text(std::string(kTabWidth - column % kTabWidth, ' '));
        return;
    }
    // The `last > first` test keeps a lone caret at a line's start from pushing `last` below
    // `first` when outdenting.
    if (last > first && to == buffer_.line_start(last)) {
        --last;  // a selection ending at a line's start leaves that line alone
    }
    std::vector<Replacement> replacements;
    std::ptrdiff_t delta = 0;
    // The test compares before it decrements, so `first` itself is handled and the unsigned
    // counter works when `first` is 0.
    for (std::size_t line = last + 1; line-- > first;) {  // bottom-up keeps earlier offsets valid
        std::size_t start = buffer_.line_start(line);
        if (outdent) {
            std::size_t remove = 0;
            // One tab counts as a full level; otherwise leading spaces go, up to kTabWidth,
            // stopping at the first other character.
            if (buffer_.at(start) == '\t') {
                remove = 1;
            } else {
                while (remove < kTabWidth && start + remove < display_end(line) && buffer_.at(start + remove) == ' ') {
                    ++remove;
                }
            }
            if (remove > 0) {
                replacements.push_back({start, remove, {}});
                delta -= static_cast<std::ptrdiff_t>(remove);
            }
        } else if (display_end(line) > start) {
            replacements.push_back({start, 0, std::string(kTabWidth, ' ')});
            delta += kTabWidth;
        }
    }
    // Offsets here are still those of the unedited text: if the last line ends at 50 and three
    // lines gain 4 bytes each, the selection ends at 62.
    std::size_t new_end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(display_end(last)) + delta);
    apply(std::move(replacements), EditKind::Other, {buffer_.line_start(first), new_end});
}

void CodeEditor::undo_or_redo(bool redo) {
    const EditGroup* group = redo ? history_.redo() : history_.undo();
    if (group != nullptr) {
        replay(*group, redo);
    }
}

void CodeEditor::replay(const EditGroup& group, bool forward) {
    const std::optional<std::size_t> line_before = selection_line();
    if (forward) {
        for (const EditStep& step : group.steps) {
            highlighter_->edited(buffer_.replace(step.offset, step.removed.size(), step.inserted));
        }
    } else {
        // Undo runs backwards because a later step's offset counts on the earlier ones: after
        // inserting "ab" at 10 and "c" at 12, "c" has to go first.
        for (auto step = group.steps.rbegin(); step != group.steps.rend(); ++step) {
            highlighter_->edited(buffer_.replace(step->offset, step->inserted.size(), step->removed));
        }
    }
    TextSelection selection = forward ? group.after : group.before;
    anchor_ = std::min(selection.anchor, buffer_.size());
    caret_ = std::min(selection.caret, buffer_.size());
    after_edit(kept_to_line(group.steps, line_before));
}

void CodeEditor::copy_selection() const {
    auto [from, to] = selected_range();
    if (from != to) {
        QApplication::clipboard()->setText(QString::fromStdString(buffer_.slice(from, to - from)));
    }
}

}  // namespace kelto
