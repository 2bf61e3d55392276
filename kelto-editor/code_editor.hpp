#pragma once
// The kit's code editor: a painted text area over a piece table, highlighted by tree-sitter.
// The text it returns is byte for byte the text it was given plus the user's edits; only "\n"
// breaks a line ("\r" before it is drawn as part of the line end, any other "\r" visibly).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QAbstractScrollArea>
#include <QTimer>

#include "kelto-text/edit_history.hpp"
#include "kelto-editor/line_display.hpp"
#include "kelto-editor/syntax_highlighter.hpp"
#include "kelto-text/text_buffer.hpp"

class QTextLayout;

namespace kelto {

// 0-based line, and column in characters from the line's start.
struct CaretPosition {
    std::size_t line = 0;
    std::size_t column = 0;
    friend bool operator==(const CaretPosition&, const CaretPosition&) = default;
};

class CodeEditor : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr double kDefaultFontSize = 14.0;

    // Creating the editor fires no change event.
    CodeEditor(std::string_view language, std::string text, bool soft_wrap, QWidget* parent = nullptr);
    ~CodeEditor() override;

    std::string text() const { return buffer_.text(); }
    const std::string& language() const { return language_; }

    bool soft_wrap() const { return soft_wrap_; }
    void set_soft_wrap(bool on);

    // Text size in px; values that are not finite or outside 6..96 are brought into that range.
    void set_font_size(double px);
    double font_size() const { return font_size_; }

    // Puts the caret at the start of a 0-based line (past the last line: the end of the text)
    // and scrolls it into view.
    void move_caret_to_line(std::uint32_t line);
    void focus();
    CaretPosition caret_position() const;

    // For tests and tools: the document and its highlighter.
    const TextBuffer& buffer() const { return buffer_; }
    SyntaxHighlighter& highlighter() { return *highlighter_; }
    TextSelection selection() const { return {anchor_, caret_}; }
    void set_selection(TextSelection selection);

signals:
    // The user changed the text (typing, deleting, pasting, undo, redo). Never fired by
    // creation, highlighting or caret moves.
    void text_changed();
    void caret_moved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // Tab and Shift+Tab indent here instead of moving the focus.
    bool focusNextPrevChild(bool) override { return false; }

private:
    struct LaidOutLine;
    struct NearbyText;
    struct PaintedLine;
    enum class Unit { Character, Word };

    // Geometry.
    int line_height() const { return line_height_; }
    int gutter_width() const;
    int text_left() const;
    int text_width() const;
    int visible_rows() const;
    std::size_t top_line() const;
    // The line's text without its "\n", and without a "\r" right before it.
    std::size_t display_end(std::size_t line) const;
    // The bytes of a line that are laid out: all of them, or for a long line a piece around a byte.
    std::pair<std::size_t, std::size_t> line_piece(std::size_t line, std::size_t around) const;
    // The byte a long line's piece is laid out around for text at x (from the text's left edge):
    // the byte under x; with soft wrap, the caret on its line, the line's start on others.
    std::size_t byte_near_x(std::size_t line, int x) const;
    LaidOutLine lay_out(std::size_t line, const std::vector<StyleSpan>* spans, std::size_t around) const;
    // lay_out for the paint, taken from the last frame's lines when the line is unchanged; the
    // line moves into `painted`, which becomes the next frame's cache.
    // `changed` tells whether the line at this y looks different from the last frame's.
    const LaidOutLine& lay_out_for_paint(std::size_t line, int y, const std::vector<StyleSpan>& spans,
                                         std::size_t around, std::vector<PaintedLine>& painted, bool& changed);
    // The runs of bytes the viewport shows (at most, as soft wrap may push the last lines out).
    std::vector<std::pair<std::size_t, std::size_t>> shown_runs() const;
    std::optional<std::size_t> offset_at(QPoint point) const;
    QRect caret_rect() const;
    void update_scrollbars();
    // Repaints the rows the last frame drew of the lines meeting [start, end]; the whole viewport
    // instead when rows may move (soft wrap) or nothing was drawn yet.
    void update_bytes(std::size_t start, std::size_t end);
    void ensure_caret_visible();

    // Caret movement.
    std::size_t next_position(std::size_t offset, Unit unit) const;
    std::size_t previous_position(std::size_t offset, Unit unit) const;
    std::size_t vertical_position(std::size_t offset, int rows);
    std::size_t home_position(std::size_t offset) const;
    void move_caret(std::size_t offset, bool extend, bool keep_column = false);
    std::pair<std::size_t, std::size_t> selected_range() const;
    std::pair<std::size_t, std::size_t> word_at(std::size_t offset) const;
    // The line's characters within `reach` bytes either side of offset, cut at character boundaries.
    NearbyText nearby_text(std::size_t line, std::size_t offset, std::size_t reach) const;

    // Editing.
    struct Replacement {
        std::size_t offset = 0;
        std::size_t length = 0;
        std::string text;
    };
    void apply(std::vector<Replacement> replacements, EditKind kind, TextSelection after);
    void insert_text(std::string_view text, EditKind kind = EditKind::Typing);
    void delete_range(std::size_t from, std::size_t to);
    void insert_newline();
    void indent_lines(bool outdent);
    void undo_or_redo(bool redo);
    void replay(const EditGroup& group, bool forward);
    bool handle_shortcut(QKeyEvent* event);
    void copy_selection() const;
    // The line the caret and the anchor are both on, if they are.
    std::optional<std::size_t> selection_line() const;
    // True when the edit made only these steps within that line, broke no line and left the
    // selection on it.
    bool kept_to_line(const std::vector<EditStep>& steps, std::optional<std::size_t> line) const;
    void after_edit(bool one_line);
    void apply_font(double px);

    std::string language_;
    TextBuffer buffer_;
    std::unique_ptr<SyntaxHighlighter> highlighter_;
    EditHistory history_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    std::optional<int> preferred_x_;
    bool soft_wrap_ = false;
    double font_size_ = kDefaultFontSize;
    int line_height_ = 0;
    int char_width_ = 0;
    int widest_line_ = 0;
    QString preedit_;
    QTimer blink_;
    bool caret_shown_ = true;
    QTimer triple_click_;
    QPoint last_double_click_;
    // The lines of the last frame, and what their layouts depend on besides their own text.
    std::vector<PaintedLine> painted_lines_;
    std::size_t painted_for_ = 0;
};

}  // namespace kelto
