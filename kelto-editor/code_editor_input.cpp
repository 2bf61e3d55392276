// Keyboard, mouse and input-method handling of the code editor.

#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextLayout>

#include "kelto-editor/code_editor.hpp"
#include "kelto-editor/code_editor_layout.hpp"

namespace kelto {

// Returns true once the event has been used, which makes keyPressEvent stop there. It runs before
// the motion table and the text branch, so a sequence matched here never reaches either of them.
bool CodeEditor::handle_shortcut(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo)) {
        undo_or_redo(false);
    } else if (event->matches(QKeySequence::Redo)) {
        undo_or_redo(true);
    } else if (event->matches(QKeySequence::Copy)) {
        copy_selection();
    } else if (event->matches(QKeySequence::Cut)) {
        // The copy has to precede the edit, which removes the selected bytes from the buffer.
        copy_selection();
        auto [from, to] = selected_range();
        apply({{from, to - from, {}}}, EditKind::Other, {from, from});
    } else if (event->matches(QKeySequence::Paste)) {
        // Other programs may break lines with "\r\n"; the editor's lines break at "\n" alone and
        // the file's own style is applied when it is saved. A lone "\r" is kept.
        const QString pasted = QApplication::clipboard()->text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        insert_text(pasted.toStdString(), EditKind::Other);
    } else if (event->matches(QKeySequence::SelectAll)) {
        // move_caret leaves the anchor alone when extending, and it emits caret_moved, so the
        // anchor must already be at 0 before the call.
        anchor_ = 0;
        move_caret(buffer_.size(), true);
    } else {
        return false;
    }
    return true;
}

void CodeEditor::keyPressEvent(QKeyEvent* event) {
    if (handle_shortcut(event)) {
        return;
    }
    using SK = QKeySequence::StandardKey;
    // One row of the motion table: a key sequence that moves, its selecting twin, and a function
    // from the caret's offset to the new one. keep_column is set for line and page motions, so
    // that move_caret does not forget preferred_x_ between them.
    struct Motion {
        SK move;
        SK select;
        std::function<std::size_t(std::size_t)> target;
        bool keep_column = false;
    };
    // A page is one row less than what is visible, so one row stays in view as context: 30 visible
    // rows give 29. The lower bound of 1 keeps the page keys moving in a very low viewport.
    const int page = std::max(1, visible_rows() - 1);
    const Motion motions[] = {
        {SK::MoveToNextChar, SK::SelectNextChar, [&](std::size_t at) { return next_position(at, Unit::Character); }},
        {SK::MoveToPreviousChar, SK::SelectPreviousChar,
         [&](std::size_t at) { return previous_position(at, Unit::Character); }},
        {SK::MoveToNextWord, SK::SelectNextWord, [&](std::size_t at) { return next_position(at, Unit::Word); }},
        {SK::MoveToPreviousWord, SK::SelectPreviousWord, [&](std::size_t at) { return previous_position(at, Unit::Word); }},
        {SK::MoveToNextLine, SK::SelectNextLine, [&](std::size_t at) { return vertical_position(at, 1); }, true},
        {SK::MoveToPreviousLine, SK::SelectPreviousLine, [&](std::size_t at) { return vertical_position(at, -1); }, true},
        {SK::MoveToNextPage, SK::SelectNextPage, [&](std::size_t at) { return vertical_position(at, page); }, true},
        {SK::MoveToPreviousPage, SK::SelectPreviousPage, [&](std::size_t at) { return vertical_position(at, -page); },
         true},
        {SK::MoveToStartOfLine, SK::SelectStartOfLine, [&](std::size_t at) { return home_position(at); }},
        {SK::MoveToEndOfLine, SK::SelectEndOfLine, [&](std::size_t at) { return display_end(buffer_.line_of(at)); }},
        {SK::MoveToStartOfDocument, SK::SelectStartOfDocument, [](std::size_t) { return std::size_t{0}; }},
        {SK::MoveToEndOfDocument, SK::SelectEndOfDocument, [&](std::size_t) { return buffer_.size(); }},
    };
    for (const Motion& motion : motions) {
        // When the selecting sequence matches, the anchor stays and the selection grows or shrinks
        // at the caret; otherwise the motion drops the selection.
        bool extend = event->matches(motion.select);
        if (!extend && !event->matches(motion.move)) {
            continue;
        }
        auto [from, to] = selected_range();
        bool sideways = motion.move == SK::MoveToNextChar || motion.move == SK::MoveToPreviousChar;
        // With 3..7 selected, plain Right goes to 7 and plain Left to 3, not one character beyond.
        // Other motions start from caret_, whichever end of the selection that is.
        if (!extend && sideways && from != to) {
            move_caret(motion.move == SK::MoveToNextChar ? to : from, false);  // collapse the selection
        } else {
            // The target is computed before move_caret runs, so vertical_position can still read
            // the column that a motion without keep_column is about to reset.
            move_caret(motion.target(caret_), extend, motion.keep_column);
        }
        return;
    }

    // The deletions below share one scheme. With a selection, exactly from..to goes; without one,
    // from and to both equal the caret and one end is replaced by a neighbouring position. With
    // the caret at 10 and its word starting at 6, deleting to the word's start removes 6..10.
    auto [from, to] = selected_range();
    if (event->matches(SK::DeleteStartOfWord)) {
        delete_range(from != to ? from : previous_position(caret_, Unit::Word), to);
    } else if (event->matches(SK::DeleteEndOfWord)) {
        delete_range(from, from != to ? to : next_position(caret_, Unit::Word));
    } else if (event->key() == Qt::Key_Backspace) {
        // Testing the key itself also accepts Backspace with modifiers such as Shift. The word
        // deletions are tested earlier, so a Backspace combination bound to them does not end up
        // here.
        delete_range(from != to ? from : previous_position(caret_, Unit::Character), to);
    } else if (event->matches(SK::Delete)) {
        delete_range(from, from != to ? to : next_position(caret_, Unit::Character));
    } else if (event->key() == Qt::Key_Tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        indent_lines(false);
    } else if (event->key() == Qt::Key_Backtab) {
        indent_lines(true);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        insert_newline();
    } else if (!event->text().isEmpty() && event->text().front().isPrint() &&
               (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != Qt::ControlModifier) {
        // Ctrl alone is refused, but Ctrl together with Alt is let through, because Windows
        // reports AltGr that way and many layouts need it to type characters such as "@" or "{".
        insert_text(event->text().toStdString());
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void CodeEditor::inputMethodEvent(QInputMethodEvent* event) {
    // A replacement can come with an empty commit string and then only deletes text, so either one
    // is enough to enter.
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0) {
            // The replacement is given in code units around the caret, within its line.
            LaidOutLine laid = lay_out(buffer_.line_of(caret_), nullptr, caret_);
            int size = static_cast<int>(laid.display.text.size());
            // Input methods count UTF-16 units while the buffer counts bytes, so the range is
            // worked out in units and converted back. With the caret at unit 5, start -3 and
            // length 3 give units 2..5. Clamping keeps a range that reaches too far inside the
            // laid-out text.
            int from = std::clamp(laid.unit_of(caret_) + event->replacementStart(), 0, size);
            int to = std::clamp(from + event->replacementLength(), 0, size);
            anchor_ = laid.offset_of(from);
            caret_ = laid.offset_of(to);
        }
        insert_text(event->commitString().toStdString());
    }
    // The uncommitted text is held outside the buffer and overwritten by each event, so an event
    // with an empty preedit string ends the composition on screen.
    preedit_ = event->preeditString();
    viewport()->update();
    event->accept();
}

// Answers about the caret's line only, except for the selection, which may span several. Positions
// are given in units of the same display text that ImSurroundingText returns; the two must stay in
// step or the input method would replace the wrong characters.
QVariant CodeEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
    std::size_t line = buffer_.line_of(caret_);
    std::size_t start = buffer_.line_start(line);
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle:
            // The rectangle is relative to the viewport, while Qt expects the widget's own
            // coordinates.
            return caret_rect().translated(viewport()->pos());
        case Qt::ImFont:
            return font();
        case Qt::ImHints:
            return static_cast<int>(Qt::ImhMultiLine);
        case Qt::ImSurroundingText:
            return display_line(buffer_.slice(start, display_end(line) - start)).text;
        case Qt::ImCursorPosition:
        case Qt::ImAnchorPosition: {
            DisplayLine display = display_line(buffer_.slice(start, display_end(line) - start));
            // The anchor may lie on another line, so it is clamped to this one: for a line
            // covering 100..120, an anchor at 40 is reported as the line's start.
            std::size_t at = query == Qt::ImCursorPosition ? caret_ : std::clamp(anchor_, start, display_end(line));
            return display.unit_of_byte(at - start);
        }
        case Qt::ImCurrentSelection: {
            auto [from, to] = selected_range();
            return QString::fromStdString(buffer_.slice(from, to - from));
        }
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void CodeEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    setFocus(Qt::MouseFocusReason);
    std::optional<std::size_t> offset = offset_at(event->position().toPoint());
    if (!offset) {
        return;
    }
    // The distance is the sum of both axes: a shift of (2, 1) counts as 3 and still qualifies, (2,
    // 2) counts as 4 and does not.
    bool near_double_click = (event->position().toPoint() - last_double_click_).manhattanLength() < 4;
    // Qt reports the third click as an ordinary press, so it is recognised by the timer and
    // position that mouseDoubleClickEvent left behind.
    if (triple_click_.isActive() && near_double_click) {
        std::size_t line = buffer_.line_of(*offset);
        anchor_ = buffer_.line_start(line);
        // The selection runs to the start of the next line and so includes the line break; the
        // last line has none and ends with the buffer.
        move_caret(line + 1 < buffer_.line_count() ? buffer_.line_start(line + 1) : buffer_.size(), true);
        return;
    }
    move_caret(*offset, event->modifiers() & Qt::ShiftModifier);
}

void CodeEditor::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    QPoint point = event->position().toPoint();
    QScrollBar* vertical = verticalScrollBar();
    // Dragging past the top or bottom edge scrolls by one step per move event. This comes before
    // offset_at, so that the hit test sees the new scroll position.
    if (point.y() < 0) {
        vertical->setValue(vertical->value() - 1);
    } else if (point.y() > viewport()->height()) {
        vertical->setValue(vertical->value() + 1);
    }
    if (std::optional<std::size_t> offset = offset_at(point)) {
        // Always extends, so the anchor stays where the press or double click put it.
        move_caret(*offset, true);
    }
}

void CodeEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    std::optional<std::size_t> offset = offset_at(event->position().toPoint());
    if (!offset) {
        return;
    }
    auto [from, to] = word_at(*offset);
    anchor_ = from;
    move_caret(to, true);
    // Remembered for mousePressEvent, which takes a press close to this point while the timer runs
    // as the third click.
    last_double_click_ = event->position().toPoint();
    triple_click_.start();
}

}  // namespace kelto
