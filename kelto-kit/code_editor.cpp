/*
 * Draws and edits text held as bytes in buffer_, laying out lines on demand from top_line() down.
 * Positions are byte offsets, which DisplayLine turns into UTF-16 units for Qt and back. Input
 * handlers either move the caret through move_caret() or hand replacements to apply(), which
 * changes the buffer, tells the highlighter, records the steps in history_ and ends in
 * after_edit(). Undo and redo replay recorded steps and end there too. anchor_ and caret_ are the
 * two ends of the selection and are equal when nothing is selected.
 */
#include "kelto-kit/code_editor.hpp"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include "kelto-kit/editor_palette.hpp"

namespace kelto {

namespace {

constexpr int kTabWidth = 4;
constexpr int kTopPadding = 4;
constexpr double kMinFontSize = 6.0;
constexpr double kMaxFontSize = 96.0;
// Row width for unwrapped lines, about 16.7 million pixels, so the window's width plays no part in
// their layout.
constexpr int kNoWrapWidth = 1 << 24;

enum class CharClass { Space, Word, Other };

CharClass char_class(QChar c) {
    if (c.isSpace()) {
        return CharClass::Space;
    }
    return c.isLetterOrNumber() || c == u'_' ? CharClass::Word : CharClass::Other;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// One buffer line made ready to draw or measure. Offsets are bytes in the whole buffer; units are
// positions in display.text. unit_of() subtracts start without a check, so an offset before the
// line would wrap round to a huge unsigned value. Callers build one for the moment and drop it,
// since any edit makes it stale.
struct CodeEditor::LaidOutLine {
    std::size_t line = 0;
    std::size_t start = 0;
    DisplayLine display;
    std::unique_ptr<QTextLayout> layout;
    int rows = 1;

    int unit_of(std::size_t offset) const { return display.unit_of_byte(offset - start); }
    std::size_t offset_of(int unit) const { return start + display.byte_of(unit); }
    QTextLine row_of(std::size_t offset) const {
        QTextLine row = layout->lineForTextPosition(unit_of(offset));
        // A position that the layout puts on no row falls back to the last row, so callers have a
        // row to measure.
        return row.isValid() ? row : layout->lineAt(layout->lineCount() - 1);
    }
};

// Members are initialised in the order of their declaration, so buffer_ has to be declared before
// highlighter_, which is built from it. apply_font() runs at the end and measures line_height_ and
// char_width_, on which the layout and scrollbar code depends.
CodeEditor::CodeEditor(std::string_view language, std::string text, bool soft_wrap, QWidget* parent)
    : QAbstractScrollArea(parent),
      language_(language),
      buffer_(std::move(text)),
      highlighter_(std::make_unique<SyntaxHighlighter>(language, buffer_)),
      soft_wrap_(soft_wrap) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFrameShape(QFrame::NoFrame);
    viewport()->setCursor(Qt::IBeamCursor);
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        bar->setPalette(editor_palette::scroll_bar_palette());
    }
    setCornerWidget(new QWidget(this));
    cornerWidget()->setPalette(editor_palette::scroll_bar_palette());
    cornerWidget()->setAutoFillBackground(true);
    connect(highlighter_.get(), &SyntaxHighlighter::highlighting_changed, viewport(), qOverload<>(&QWidget::update));

    // The flash time covers a full on and off cycle, so the caret toggles at half of it: 1000 ms
    // gives 500. Zero or less falls back to 500 ms.
    blink_.setInterval(QApplication::cursorFlashTime() > 0 ? QApplication::cursorFlashTime() / 2 : 500);
    connect(&blink_, &QTimer::timeout, this, [this] {
        caret_shown_ = !caret_shown_;
        viewport()->update();
    });
    // Runs after a double click; a press near the same spot before it ends counts as the third
    // click.
    triple_click_.setSingleShot(true);
    triple_click_.setInterval(QApplication::doubleClickInterval());
    apply_font(kDefaultFontSize);
}

CodeEditor::~CodeEditor() = default;

// ---- settings -------------------------------------------------------------------------------

void CodeEditor::apply_font(double px) {
    font_size_ = px;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(static_cast<int>(std::lround(px)));
    setFont(mono);
    QFontMetrics metrics(mono);
    // Adds a quarter of the line spacing between rows, but at least 2 pixels: 16 becomes 20, and 7
    // becomes 9.
    line_height_ = metrics.lineSpacing() + std::max(2, metrics.lineSpacing() / 4);
    char_width_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    // The old value was measured in the old font, so it starts again from zero and grows as lines
    // are painted.
    widest_line_ = 0;
    update_scrollbars();
    viewport()->update();
}

void CodeEditor::set_font_size(double px) {
    // Comparisons with NaN are false, so it would slip through the clamp; it and the infinities
    // become the default size. Other values are held to the range, so 200 gives 96.
    px = std::isfinite(px) ? std::clamp(px, kMinFontSize, kMaxFontSize) : kDefaultFontSize;
    if (px != font_size_) {
        apply_font(px);
        ensure_caret_visible();
    }
}

void CodeEditor::set_soft_wrap(bool on) {
    if (on == soft_wrap_) {
        return;
    }
    soft_wrap_ = on;
    widest_line_ = 0;
    horizontalScrollBar()->setValue(0);
    update_scrollbars();
    ensure_caret_visible();
    viewport()->update();
}

void CodeEditor::move_caret_to_line(std::uint32_t line) {
    std::size_t offset = line < buffer_.line_count() ? buffer_.line_start(line) : buffer_.size();
    std::size_t target = buffer_.line_of(offset);
    if (target < top_line() || target >= top_line() + static_cast<std::size_t>(visible_rows())) {
        verticalScrollBar()->setValue(static_cast<int>(target - std::min<std::size_t>(target, visible_rows() / 3)));
    }
    move_caret(offset, false);
}

void CodeEditor::focus() { setFocus(Qt::OtherFocusReason); }

// Line and column both start at zero. The column is a character count over the bytes between the
// line's start and the caret, so it can be smaller than the byte distance.
CaretPosition CodeEditor::caret_position() const {
    std::size_t line = buffer_.line_of(caret_);
    std::size_t start = buffer_.line_start(line);
    return {line, character_count(buffer_.slice(start, caret_ - start))};
}

void CodeEditor::set_selection(TextSelection selection) {
    // Set before the call because move_caret() leaves the anchor alone when extending, and then
    // emits caret_moved(), whose slots should see both new ends.
    anchor_ = std::min(selection.anchor, buffer_.size());
    move_caret(std::min(selection.caret, buffer_.size()), true);
}

// ---- geometry -------------------------------------------------------------------------------

int CodeEditor::gutter_width() const {
    // Room for at least three digits, plus one character to their left and two to their right: 50
    // lines take 6 characters, 1200 lines take 7. Passing 1000 lines therefore narrows the text
    // area.
    int digits = static_cast<int>(std::to_string(buffer_.line_count()).size());
    return (std::max(digits, 3) + 3) * char_width_;
}

int CodeEditor::text_left() const { return gutter_width() + char_width_; }

// Leaves one character free at the right. The floor of eight characters keeps the wrap width
// positive when the viewport is narrower than the gutter.
int CodeEditor::text_width() const { return std::max(char_width_ * 8, viewport()->width() - text_left() - char_width_); }

int CodeEditor::visible_rows() const { return std::max(1, (viewport()->height() - kTopPadding) / line_height_); }

std::size_t CodeEditor::top_line() const {
    // The scrollbar counts buffer lines, not wrapped rows. After a deletion its value can lie past
    // the end until the range is updated, hence the clamp. The subtraction relies on line_count()
    // being at least 1.
    return std::min<std::size_t>(static_cast<std::size_t>(verticalScrollBar()->value()), buffer_.line_count() - 1);
}

// End of the visible text of a line, leaving out the '\r' of a "\r\n" break: for "ab\r\n"
// line_end() is 3 and this gives 2. A '\r' at the very end of the buffer, with no newline after
// it, stays part of the text.
std::size_t CodeEditor::display_end(std::size_t line) const {
    std::size_t end = buffer_.line_end(line);
    bool before_newline = end < buffer_.size();
    if (before_newline && end > buffer_.line_start(line) && buffer_.at(end - 1) == '\r') {
        return end - 1;
    }
    return end;
}

// Pass spans to get colours for painting; measuring callers pass null. Formats, wrap mode and
// preedit text have to be set before beginLayout(), as the rows are made from them.
CodeEditor::LaidOutLine CodeEditor::lay_out(std::size_t line, const std::vector<StyleSpan>* spans) const {
    LaidOutLine out;
    out.line = line;
    out.start = buffer_.line_start(line);
    std::size_t end = display_end(line);
    out.display = display_line(buffer_.slice(out.start, end - out.start));
    out.layout = std::make_unique<QTextLayout>(out.display.text, font());

    QTextOption option;
    option.setTabStopDistance(char_width_ * kTabWidth);
    option.setWrapMode(soft_wrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    out.layout->setTextOption(option);

    QList<QTextLayout::FormatRange> formats;
    if (spans != nullptr) {
        // The search needs spans in order and free of overlaps. It skips those that end at or
        // before this line. One that began on an earlier line is kept and cut to this line below,
        // so a comment over several lines is coloured on each.
        auto first = std::lower_bound(spans->begin(), spans->end(), out.start,
                                      [](const StyleSpan& span, std::size_t at) { return span.end <= at; });
        for (auto span = first; span != spans->end() && span->start < end; ++span) {
            int from = out.unit_of(std::max(span->start, out.start));
            int to = out.unit_of(std::min(span->end, end));
            QTextCharFormat format;
            format.setForeground(editor_palette::highlight_colour(span->kind));
            if (span->kind == HighlightKind::Comment) {
                format.setFontItalic(true);
            } else if (span->kind == HighlightKind::Heading || span->kind == HighlightKind::Emphasis) {
                format.setFontWeight(QFont::Bold);
            }
            formats.push_back({from, to - from, format});
        }
    }
    for (int unit : out.display.control_units) {
        QTextCharFormat format;
        format.setForeground(QColor(editor_palette::kControlCharacter));
        formats.push_back({unit, 1, format});
    }
    out.layout->setFormats(formats);
    // Text still being composed is not in the buffer. It is shown only in the layout of the
    // caret's line, at the caret.
    if (!preedit_.isEmpty() && buffer_.line_of(caret_) == line) {
        out.layout->setPreeditArea(out.unit_of(caret_), preedit_);
    }

    out.layout->beginLayout();
    // Rows are set at multiples of line_height_ instead of the font's own height, so a row's
    // number follows from its y by division, as offset_at() does.
    for (int y = 0;; y += line_height_) {
        QTextLine row = out.layout->createLine();
        if (!row.isValid()) {
            break;
        }
        row.setLineWidth(soft_wrap_ ? text_width() : kNoWrapWidth);
        row.setPosition(QPointF(0, y));
    }
    out.layout->endLayout();
    out.rows = std::max(1, out.layout->lineCount());
    return out;
}

// Finds the byte offset under a viewport point by laying out lines from the top until one reaches
// the point. With 20 px rows and a first line of two rows, that line covers y 4 to 43, so y 30 is
// row (30 - 4) / 20 = 1. Points above the text use the first row, and points below the last line
// give the end of the buffer.
std::optional<std::size_t> CodeEditor::offset_at(QPoint point) const {
    const int x = point.x() - text_left() + horizontalScrollBar()->value();
    int y = kTopPadding;
    const std::size_t count = buffer_.line_count();
    for (std::size_t line = top_line(); line < count; ++line) {
        LaidOutLine laid = lay_out(line, nullptr);
        int height = laid.rows * line_height_;
        if (point.y() < y + height || line + 1 == count) {
            int row = std::clamp((point.y() - y) / line_height_, 0, laid.rows - 1);
            if (point.y() < y) {
                row = 0;
            }
            QTextLine text_row = laid.layout->lineAt(row);
            if (point.y() >= y + height) {
                return buffer_.size();  // below the last line
            }
            return laid.offset_of(text_row.xToCursor(x));
        }
        y += height;
    }
    return std::nullopt;
}

// Caret box in viewport coordinates, found by adding up the heights of the lines above it. An
// empty rectangle means that the caret's line is above the top line or starts below the viewport.
QRect CodeEditor::caret_rect() const {
    std::size_t caret_line = buffer_.line_of(caret_);
    int y = kTopPadding;
    for (std::size_t line = top_line(); line <= caret_line && y < viewport()->height(); ++line) {
        LaidOutLine laid = lay_out(line, nullptr);
        if (line == caret_line) {
            QTextLine row = laid.row_of(caret_);
            int x = static_cast<int>(row.cursorToX(laid.unit_of(caret_)));
            return QRect(text_left() - horizontalScrollBar()->value() + x, y + static_cast<int>(row.y()), 2,
                         line_height_);
        }
        y += laid.rows * line_height_;
    }
    return {};
}

void CodeEditor::update_scrollbars() {
    QScrollBar* vertical = verticalScrollBar();
    // The range ends at the last line, so that line can be scrolled up to the top of the view.
    vertical->setRange(0, static_cast<int>(buffer_.line_count() - 1));
    vertical->setPageStep(visible_rows());
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    // Four characters of slack go past the widest known line: with 1000 px of text, 8 px
    // characters and a 600 px text area the range is 1000 + 32 - 600 = 432.
    horizontal->setRange(0, soft_wrap_ ? 0 : std::max(0, widest_line_ + 4 * char_width_ - text_width()));
    horizontal->setPageStep(text_width());
    horizontal->setSingleStep(char_width_ * 4);
}

void CodeEditor::ensure_caret_visible() {
    std::size_t caret_line = buffer_.line_of(caret_);
    std::size_t top = top_line();
    LaidOutLine laid = lay_out(caret_line, nullptr);
    QTextLine row = laid.row_of(caret_);
    const int limit = visible_rows();
    if (caret_line < top) {
        verticalScrollBar()->setValue(static_cast<int>(caret_line));
    } else if (!soft_wrap_) {
        if (caret_line >= top + static_cast<std::size_t>(limit)) {
            verticalScrollBar()->setValue(static_cast<int>(caret_line) - limit + 1);
        }
    } else {
        // Walk up from the caret's row while the lines above still fit; stop at the current top.
        int used = row.lineNumber() + 1;
        std::size_t new_top = caret_line;
        // With room for 10 rows and the caret on its line's third row, used starts at 3. A line of
        // 4 rows above makes 7; one of 5 above that would make 12, so the walk stops and the 4-row
        // line becomes the top.
        while (new_top > top) {
            int rows = lay_out(new_top - 1, nullptr).rows;
            if (used + rows > limit) {
                break;
            }
            used += rows;
            --new_top;
        }
        if (new_top > top) {
            verticalScrollBar()->setValue(static_cast<int>(new_top));
        }
    }
    if (!soft_wrap_) {
        int x = static_cast<int>(row.cursorToX(laid.unit_of(caret_)));
        // The range has to grow before the value is set, because a scrollbar cuts its value to the
        // range. A caret at x 900 with 600 px of text area and 8 px characters needs 332, exactly
        // the maximum that update_scrollbars() then allows.
        widest_line_ = std::max(widest_line_, x);
        update_scrollbars();
        QScrollBar* horizontal = horizontalScrollBar();
        if (x < horizontal->value()) {
            horizontal->setValue(std::max(0, x - 4 * char_width_));
        } else if (x > horizontal->value() + text_width() - 2 * char_width_) {
            horizontal->setValue(x - text_width() + 4 * char_width_);
        }
    }
}

// ---- painting -------------------------------------------------------------------------------

void CodeEditor::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.fillRect(area, QColor(editor_palette::kBackground));

    const std::size_t count = buffer_.line_count();
    const std::size_t first = top_line();
    // One line more than fits whole, for the row cut off at the bottom. At 110 px high with 20 px
    // rows, visible_rows() is 5 but six rows start inside the view. Wrapped lines only lower the
    // number, so the spans cover each painted line.
    const std::size_t last = std::min(count - 1, first + static_cast<std::size_t>(visible_rows()));
    const std::vector<StyleSpan> spans = highlighter_->spans(buffer_.line_start(first), buffer_.line_end(last));
    const auto [selection_from, selection_to] = selected_range();
    const std::size_t caret_line = buffer_.line_of(caret_);
    const int left = text_left() - horizontalScrollBar()->value();
    const int gutter = gutter_width();
    const bool show_caret = hasFocus() && caret_shown_;

    std::vector<std::pair<int, std::size_t>> numbers;
    int widest = widest_line_;
    int y = kTopPadding;
    // Scrolling sideways moves the text left, under the gutter, so drawing is kept to the right of
    // it.
    painter.setClipRect(QRect(gutter, 0, area.width() - gutter, area.height()));
    for (std::size_t line = first; line < count && y < area.height(); ++line) {
        LaidOutLine laid = lay_out(line, &spans);
        const int height = laid.rows * line_height_;
        if (line == caret_line && selection_from == selection_to) {
            painter.fillRect(QRect(gutter, y, area.width() - gutter, height), QColor(editor_palette::kCurrentLine));
        }
        QList<QTextLayout::FormatRange> selections;
        const std::size_t line_end = buffer_.line_end(line);
        // A selection that ends exactly at this line's start leaves it unmarked. One that starts
        // at the line's end still enters, with no text to mark, so that the line break's cell is
        // drawn.
        if (selection_from < selection_to && selection_from <= line_end && selection_to > laid.start) {
            int from = laid.unit_of(std::max(selection_from, laid.start));
            int to = laid.unit_of(std::min(selection_to, line_end));
            QTextCharFormat format;
            format.setBackground(QColor(editor_palette::kSelection));
            selections.push_back({from, to - from, format});
            if (selection_to > line_end && line_end < buffer_.size()) {
                // The selected line break shows as a cell after the text.
                QTextLine row = laid.layout->lineAt(laid.rows - 1);
                painter.fillRect(QRectF(left + row.naturalTextWidth(), y + row.y(), char_width_, line_height_),
                                 QColor(editor_palette::kSelection));
            }
        }
        painter.setPen(QColor(editor_palette::kText));
        laid.layout->draw(&painter, QPointF(left, y), selections);
        if (line == caret_line && show_caret) {
            painter.setPen(QColor(editor_palette::kCaret));
            // The preedit text sits at the caret without being in the buffer, so its length is
            // added to draw the caret after it.
            int unit = laid.unit_of(caret_) + (preedit_.isEmpty() ? 0 : static_cast<int>(preedit_.size()));
            laid.layout->drawCursor(&painter, QPointF(left, y), unit, 2);
        }
        for (int row = 0; row < laid.layout->lineCount(); ++row) {
            widest = std::max(widest, static_cast<int>(laid.layout->lineAt(row).naturalTextWidth()));
        }
        // Kept for the gutter, which is painted after the text and needs each line's y.
        numbers.emplace_back(y, line);
        y += height;
    }

    painter.setClipping(false);
    painter.fillRect(QRect(0, 0, gutter, area.height()), QColor(editor_palette::kGutterBackground));
    painter.setPen(QColor(editor_palette::kGutterBorder));
    painter.drawLine(gutter - 1, 0, gutter - 1, area.height());
    for (const auto& [row_y, line] : numbers) {
        painter.setPen(QColor(line == caret_line ? editor_palette::kGutterCurrentText : editor_palette::kGutterText));
        painter.drawText(QRect(0, row_y, gutter - char_width_ * 2, line_height_), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(line + 1));
    }
    // Only painted lines are measured, so the horizontal range grows as longer lines come into
    // view. Edits do not shrink it; a change of font or wrapping starts it afresh.
    if (widest > widest_line_) {
        widest_line_ = widest;
        update_scrollbars();
    }
}

void CodeEditor::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The page steps and the horizontal range depend on the viewport's size.
    update_scrollbars();
}

void CodeEditor::scrollContentsBy(int, int) { viewport()->update(); }

void CodeEditor::focusInEvent(QFocusEvent* event) {
    caret_shown_ = true;
    blink_.start();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void CodeEditor::focusOutEvent(QFocusEvent* event) {
    blink_.stop();
    history_.seal();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

// ---- caret movement -------------------------------------------------------------------------

std::pair<std::size_t, std::size_t> CodeEditor::selected_range() const {
    return {std::min(anchor_, caret_), std::max(anchor_, caret_)};
}

// The common way to move the caret without editing. extend leaves the anchor in place so the
// selection grows or shrinks; otherwise both ends meet. keep_column is for vertical moves, which
// must hold preferred_x_ from one step to the next. Edits set caret_ directly instead and so do
// not call history_.seal().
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
    // Restarting the timer keeps the caret solid for a full interval after each move. Without
    // focus the timer stays off until focusInEvent().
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
    // At the end of the visible text the step goes to the next line's start, passing a "\r\n" in
    // one go: in "ab\r\ncd" offset 2 leads to 4.
    if (offset >= end) {
        return line + 1 < buffer_.line_count() ? buffer_.line_start(line + 1) : buffer_.size();
    }
    std::size_t start = buffer_.line_start(line);
    DisplayLine display = display_line(buffer_.slice(start, end - start));
    const QString& text = display.text;
    int at = display.unit_of_byte(offset - start);
    if (unit == Unit::Character) {
        // A character outside the basic plane takes two UTF-16 units; stopping between them would
        // split it.
        at += text[at].isHighSurrogate() ? 2 : 1;
    } else {
        // Skips spaces, then one run of a single class: in "foo  bar" offset 3 leads to 8, the end
        // of "bar". The text is one line, so a word step stops at the line's end at the latest.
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

// Mirror of next_position(). At a line's start it goes to the visible end of the line above, or
// stays at 0. A word step skips spaces and then a run backwards, so in "foo  bar" offset 5 leads
// to 0.
std::size_t CodeEditor::previous_position(std::size_t offset, Unit unit) const {
    std::size_t line = buffer_.line_of(offset);
    std::size_t start = buffer_.line_start(line);
    if (offset <= start) {
        return line > 0 ? display_end(line - 1) : 0;
    }
    std::size_t end = display_end(line);
    DisplayLine display = display_line(buffer_.slice(start, end - start));
    const QString& text = display.text;
    // An offset between '\r' and '\n' counts as the end of the visible text.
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

// Moves by display rows, so a wrapped line takes several steps. The first vertical move stores the
// caret's x in preferred_x_ and later ones reuse it, so passing through a short line does not lose
// the column. Moving past the first or last row gives the start or end of the buffer.
std::size_t CodeEditor::vertical_position(std::size_t offset, int rows) {
    std::size_t line = buffer_.line_of(offset);
    LaidOutLine laid = lay_out(line, nullptr);
    QTextLine row = laid.row_of(offset);
    if (!preferred_x_) {
        preferred_x_ = static_cast<int>(row.cursorToX(laid.unit_of(offset)));
    }
    int target = row.lineNumber() + rows;
    // target counts rows from the top of the current line. Going up from row 0 gives -1; if the
    // line above has 3 rows, that becomes 2, its last row.
    while (target < 0) {
        if (line == 0) {
            return 0;
        }
        laid = lay_out(--line, nullptr);
        target += laid.rows;
    }
    // Going down from the last of 3 rows gives 3, which becomes row 0 of the next line.
    while (target >= laid.rows) {
        if (line + 1 >= buffer_.line_count()) {
            return buffer_.size();
        }
        target -= laid.rows;
        laid = lay_out(++line, nullptr);
    }
    return laid.offset_of(laid.layout->lineAt(target).xToCursor(*preferred_x_));
}

// Switches between the first text and the line's start: in "    foo" offset 7 leads to 4, 4 leads
// to 0, and 0 leads back to 4. It works on the buffer line, not on a wrapped row.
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

// Range of the run of one class around an offset; a run of spaces counts too. An empty line gives
// an empty range.
std::pair<std::size_t, std::size_t> CodeEditor::word_at(std::size_t offset) const {
    std::size_t line = buffer_.line_of(offset);
    std::size_t start = buffer_.line_start(line);
    DisplayLine display = display_line(buffer_.slice(start, display_end(line) - start));
    const QString& text = display.text;
    if (text.isEmpty()) {
        return {offset, offset};
    }
    // An offset at the line's end has no character after it, so the last one is used: in "foo bar"
    // offset 7 selects "bar".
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

// ---- editing --------------------------------------------------------------------------------

void CodeEditor::apply(std::vector<Replacement> replacements, EditKind kind, TextSelection after) {
    // Replacements run in the order given, and each offset refers to the buffer as the earlier
    // ones left it. Callers with several go from the bottom up so that offsets taken beforehand
    // still hold. The old selection is read first, for undo to restore.
    TextSelection before{anchor_, caret_};
    std::vector<EditStep> steps;
    for (Replacement& replacement : replacements) {
        if (replacement.length == 0 && replacement.text.empty()) {
            continue;
        }
        // The removed bytes have to be copied before replace() takes them out; undo puts them
        // back.
        EditStep step{replacement.offset, buffer_.slice(replacement.offset, replacement.length), replacement.text};
        highlighter_->edited(buffer_.replace(replacement.offset, replacement.length, replacement.text));
        steps.push_back(std::move(step));
    }
    // Nothing changed, as with Backspace at the start of the text: no history entry, no signals,
    // and the selection stays.
    if (steps.empty()) {
        return;
    }
    history_.record(std::move(steps), kind, before, after);
    anchor_ = std::min(after.anchor, buffer_.size());
    caret_ = std::min(after.caret, buffer_.size());
    after_edit();
}

// Shared end of edits and replays, run once buffer and caret agree. The scroll range is updated
// first, because the line count may have changed and the scrollbar cuts new values to its range.
void CodeEditor::after_edit() {
    preferred_x_.reset();
    caret_shown_ = true;
    update_scrollbars();
    ensure_caret_visible();
    emit text_changed();
    emit caret_moved();
    viewport()->update();
}

void CodeEditor::insert_text(std::string_view text, EditKind kind) {
    auto [from, to] = selected_range();
    // Replacing a selection is recorded as Other whatever kind the caller gave. Empty text with a
    // selection simply deletes it.
    if (from != to) {
        kind = EditKind::Other;
    }
    std::size_t end = from + text.size();
    apply({{from, to - from, std::string(text)}}, kind, {end, end});
}

// Takes its ends in either order. An empty range is dropped by apply().
void CodeEditor::delete_range(std::size_t from, std::size_t to) {
    if (from > to) {
        std::swap(from, to);
    }
    apply({{from, to - from, {}}}, EditKind::Deleting, {from, from});
}

void CodeEditor::insert_newline() {
    auto [from, to] = selected_range();
    std::size_t line = buffer_.line_of(from);
    std::size_t start = buffer_.line_start(line);
    // Only the text left of the caret or selection counts, so a caret in the middle of the indent
    // copies just the part before it.
    std::string before = buffer_.slice(start, from - start);
    std::string indent = before.substr(0, before.find_first_not_of(" \t"));
    if (indent.size() > before.size()) {
        indent = before;
    }
    // Blanks after an opening bracket are passed over. A line "    if (x) {" gives 4 + 4 = 8
    // spaces on the new line.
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
        // From column 5 this adds 4 - 5 % 4 = 3 spaces to reach 8; from column 8 it adds a full 4.
        insert_text(std::string(kTabWidth - column % kTabWidth, ' '));
        return;
    }
    if (last > first && to == buffer_.line_start(last)) {
        --last;  // a selection ending at a line's start leaves that line alone
    }
    std::vector<Replacement> replacements;
    std::ptrdiff_t delta = 0;
    for (std::size_t line = last + 1; line-- > first;) {  // bottom-up keeps earlier offsets valid
        std::size_t start = buffer_.line_start(line);
        if (outdent) {
            std::size_t remove = 0;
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
            // Empty lines are passed over, so indenting leaves no trailing spaces on them.
            replacements.push_back({start, 0, std::string(kTabWidth, ' ')});
            delta += kTabWidth;
        }
    }
    // The buffer is still unchanged here, so the old end is shifted by the net change: three
    // indented lines add 12. The sum is signed because outdenting makes delta negative. The new
    // selection covers the touched lines, ready for another Tab.
    std::size_t new_end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(display_end(last)) + delta);
    apply(std::move(replacements), EditKind::Other, {buffer_.line_start(first), new_end});
}

// A null group means there is nothing to undo or redo.
void CodeEditor::undo_or_redo(bool redo) {
    const EditGroup* group = redo ? history_.redo() : history_.undo();
    if (group != nullptr) {
        replay(*group, redo);
    }
}

// Changes the buffer directly rather than through apply(), which would record the replay as a new
// edit. The highlighter still has to hear of each step.
void CodeEditor::replay(const EditGroup& group, bool forward) {
    if (forward) {
        for (const EditStep& step : group.steps) {
            highlighter_->edited(buffer_.replace(step.offset, step.removed.size(), step.inserted));
        }
    } else {
        // Backwards, because each step's offset refers to the buffer left by the steps before it.
        for (auto step = group.steps.rbegin(); step != group.steps.rend(); ++step) {
            highlighter_->edited(buffer_.replace(step->offset, step->inserted.size(), step->removed));
        }
    }
    // Copied out here, so the group is not read again once after_edit() has emitted its signals.
    TextSelection selection = forward ? group.after : group.before;
    anchor_ = std::min(selection.anchor, buffer_.size());
    caret_ = std::min(selection.caret, buffer_.size());
    after_edit();
}

void CodeEditor::copy_selection() const {
    auto [from, to] = selected_range();
    // With nothing selected the clipboard keeps its content.
    if (from != to) {
        QApplication::clipboard()->setText(QString::fromStdString(buffer_.slice(from, to - from)));
    }
}

// ---- input ----------------------------------------------------------------------------------

bool CodeEditor::handle_shortcut(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo)) {
        undo_or_redo(false);
    } else if (event->matches(QKeySequence::Redo)) {
        undo_or_redo(true);
    } else if (event->matches(QKeySequence::Copy)) {
        copy_selection();
    } else if (event->matches(QKeySequence::Cut)) {
        copy_selection();
        auto [from, to] = selected_range();
        // With no selection the range is empty and apply() does nothing. The kind is Other, not
        // the Deleting that delete_range() would give.
        apply({{from, to - from, {}}}, EditKind::Other, {from, from});
    } else if (event->matches(QKeySequence::Paste)) {
        insert_text(QApplication::clipboard()->text().toStdString(), EditKind::Other);
    } else if (event->matches(QKeySequence::SelectAll)) {
        anchor_ = 0;
        // The anchor is already at 0 and extending keeps it there. The view follows the caret to
        // the end.
        move_caret(buffer_.size(), true);
    } else {
        return false;
    }
    return true;
}

// Tries shortcuts, then caret motions, then deletions, then plain text; the first match takes the
// key. What is left goes to the base class.
void CodeEditor::keyPressEvent(QKeyEvent* event) {
    if (handle_shortcut(event)) {
        return;
    }
    using SK = QKeySequence::StandardKey;
    struct Motion {
        SK move;
        SK select;
        std::function<std::size_t(std::size_t)> target;
        bool keep_column = false;
    };
    // One row less than the view, so a page step keeps a row of context when rows are unwrapped.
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
        bool extend = event->matches(motion.select);
        if (!extend && !event->matches(motion.move)) {
            continue;
        }
        auto [from, to] = selected_range();
        bool sideways = motion.move == SK::MoveToNextChar || motion.move == SK::MoveToPreviousChar;
        // Left and Right without Shift only close a selection, at its near or far end. Other
        // motions start from caret_, which may be either end.
        if (!extend && sideways && from != to) {
            move_caret(motion.move == SK::MoveToNextChar ? to : from, false);  // collapse the selection
        } else {
            move_caret(motion.target(caret_), extend, motion.keep_column);
        }
        return;
    }

    // Without a selection from and to both equal the caret, so each branch below replaces one of
    // them with the neighbouring position.
    auto [from, to] = selected_range();
    // Has to come before the Backspace test, which looks at the key alone and would take a
    // Backspace combined with a modifier as a single-character delete.
    if (event->matches(SK::DeleteStartOfWord)) {
        delete_range(from != to ? from : previous_position(caret_, Unit::Word), to);
    } else if (event->matches(SK::DeleteEndOfWord)) {
        delete_range(from, from != to ? to : next_position(caret_, Unit::Word));
    } else if (event->key() == Qt::Key_Backspace) {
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
        // Control alone marks a command, not text. Control with Alt is let through because AltGr
        // is reported that way on some keyboards.
        insert_text(event->text().toStdString());
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

// The commit is put in the buffer first; the new preedit text is only stored for drawing. An empty
// commit with a replacement length deletes that range.
void CodeEditor::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0) {
            // The replacement is given in code units around the caret, within its line.
            LaidOutLine laid = lay_out(buffer_.line_of(caret_), nullptr);
            int size = static_cast<int>(laid.display.text.size());
            // With the caret at unit 5, a start of -3 and a length of 3 give units 2 to 5. The
            // range becomes the selection, which insert_text() then replaces.
            int from = std::clamp(laid.unit_of(caret_) + event->replacementStart(), 0, size);
            int to = std::clamp(from + event->replacementLength(), 0, size);
            anchor_ = laid.offset_of(from);
            caret_ = laid.offset_of(to);
        }
        insert_text(event->commitString().toStdString());
    }
    preedit_ = event->preeditString();
    viewport()->update();
    event->accept();
}

// Text and positions describe the caret's line alone, in UTF-16 units, the same terms in which
// inputMethodEvent() reads a replacement.
QVariant CodeEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
    std::size_t line = buffer_.line_of(caret_);
    std::size_t start = buffer_.line_start(line);
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle:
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
            // The anchor may be on another line, so it is brought to the nearest end of this one
            // to fit the surrounding text.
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
    // Qt reports the third click as an ordinary press, so it is known by time and by distance from
    // the double click: less than 4 px, across plus down.
    bool near_double_click = (event->position().toPoint() - last_double_click_).manhattanLength() < 4;
    if (triple_click_.isActive() && near_double_click) {
        std::size_t line = buffer_.line_of(*offset);
        anchor_ = buffer_.line_start(line);
        // Takes the line break too, so cutting after a triple click removes the whole line. The
        // last line has no break and ends with the buffer.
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
    // Scrolls one line per move event while the pointer is outside. This comes before offset_at(),
    // so the caret lands on the line just brought into view.
    if (point.y() < 0) {
        vertical->setValue(vertical->value() - 1);
    } else if (point.y() > viewport()->height()) {
        vertical->setValue(vertical->value() + 1);
    }
    if (std::optional<std::size_t> offset = offset_at(point)) {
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
    // The anchor goes to the word's start, so a drag that follows extends from there.
    anchor_ = from;
    move_caret(to, true);
    last_double_click_ = event->position().toPoint();
    triple_click_.start();
}

}  // namespace kelto
