/*
 * Draws a text buffer in a scrolling viewport and converts between byte offsets, lines and pixels.
 * The vertical bar counts buffer lines and the horizontal one pixels. line_piece chooses which
 * bytes of a line to shape and lay_out shapes them; painting, hit testing and caret placement all
 * go through this pair, so they agree on where a byte stands. paintEvent keeps its layouts in
 * painted_lines_, from which the next paint takes what still fits and update_bytes learns which
 * rows to redraw.
 */
#include "kelto-editor/code_editor.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include <QApplication>
#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include "kelto-editor/code_editor_layout.hpp"
#include "kelto-kit/kit.hpp"

namespace kelto {

namespace {

constexpr int kTopPadding = 4;
constexpr double kMinFontSize = 6.0;
constexpr double kMaxFontSize = 96.0;
// The width given to unwrapped rows: 16,777,216 pixels, where a piece of 8192 bytes at 100 pixels
// each needs 819,200.
constexpr int kNoWrapWidth = 1 << 24;
// Lines longer than this (minified files) are laid out a piece at a time: the piece around what
// is shown, so a frame never lays out megabytes of one line.
constexpr std::size_t kLongLineLimit = 8192;
// How far a long line's piece reaches before and past what the viewport shows of it.
constexpr std::size_t kPieceLead = 256;

// Without a default label a compiler can warn about a kind left out. paintEvent also calls this
// for every value from 0 to DiffRemoved to notice theme changes, so a kind placed after
// DiffRemoved would escape that check.
ThemeColor highlight_theme_color(HighlightKind kind) {
    switch (kind) {
        case HighlightKind::Plain: return ThemeColor::EditorText;
        case HighlightKind::Keyword: return ThemeColor::SyntaxKeyword;
        case HighlightKind::Type: return ThemeColor::SyntaxType;
        case HighlightKind::Function: return ThemeColor::SyntaxFunction;
        case HighlightKind::String: return ThemeColor::SyntaxString;
        case HighlightKind::Escape: return ThemeColor::SyntaxEscape;
        case HighlightKind::Number: return ThemeColor::SyntaxNumber;
        case HighlightKind::Comment: return ThemeColor::SyntaxComment;
        case HighlightKind::Property: return ThemeColor::SyntaxProperty;
        case HighlightKind::Attribute: return ThemeColor::SyntaxAttribute;
        case HighlightKind::Tag: return ThemeColor::SyntaxTag;
        case HighlightKind::VariableBuiltin: return ThemeColor::SyntaxVariableBuiltin;
        case HighlightKind::Operator: return ThemeColor::SyntaxOperator;
        case HighlightKind::Punctuation: return ThemeColor::SyntaxPunctuation;
        case HighlightKind::Heading: return ThemeColor::SyntaxHeading;
        case HighlightKind::Emphasis: return ThemeColor::SyntaxEmphasis;
        case HighlightKind::Link: return ThemeColor::SyntaxLink;
        case HighlightKind::DiffHeader: return ThemeColor::EditorText;
        case HighlightKind::DiffHunk: return ThemeColor::DiffHunkText;
        case HighlightKind::DiffAdded: return ThemeColor::DiffAddedText;
        case HighlightKind::DiffRemoved: return ThemeColor::DiffRemovedText;
    }
    return ThemeColor::EditorText;
}

}  // namespace

// highlighter_ is built from buffer_, so the class has to declare buffer_ first: members are
// initialised in the order of declaration, not in the order written here.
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
    // The paint covers the whole viewport: nothing under it needs drawing first.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        bar->setPalette(scroll_bar_palette(theme()));
    }
    setCornerWidget(new QWidget(this));
    cornerWidget()->setPalette(scroll_bar_palette(theme()));
    cornerWidget()->setAutoFillBackground(true);
    connect(highlighter_.get(), &SyntaxHighlighter::highlighting_changed, this,
            [this](std::size_t start, std::size_t end) { update_bytes(start, end); });

    // The flash time covers shown and hidden together, so each toggle takes half of it.
    blink_.setInterval(QApplication::cursorFlashTime() > 0 ? QApplication::cursorFlashTime() / 2 : 500);
    connect(&blink_, &QTimer::timeout, this, [this] {
        caret_shown_ = !caret_shown_;
        // An empty range still redraws the caret's line, because update_bytes counts a range that
        // merely touches a line.
        update_bytes(caret_, caret_);
    });
    triple_click_.setSingleShot(true);
    triple_click_.setInterval(QApplication::doubleClickInterval());
    // Sets line_height_ and char_width_, which the geometry methods divide by, so it has to run
    // before anything is laid out or scrolled.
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
    // Adds a quarter of the spacing, at least 2 pixels: a spacing of 16 gives rows of 20, a
    // spacing of 6 gives 8.
    line_height_ = metrics.lineSpacing() + std::max(2, metrics.lineSpacing() / 4);
    char_width_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    // The old width was measured in the old font and elsewhere only grows; starting from 0 lets
    // the horizontal range shrink until the next paint measures again.
    widest_line_ = 0;
    update_scrollbars();
    viewport()->update();
}

void CodeEditor::set_font_size(double px) {
    // clamp would hand a NaN on unchanged, so it and the infinities give the default size instead.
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
    // Wrapped rows start at the left edge, and ensure_caret_visible moves this bar only while wrap
    // is off, so the reset has to happen here.
    horizontalScrollBar()->setValue(0);
    update_scrollbars();
    ensure_caret_visible();
    viewport()->update();
}

void CodeEditor::move_caret_to_line(std::uint32_t line) {
    // A line number past the end means the end of the text; line_of then turns the offset back
    // into a line that exists.
    std::size_t offset = line < buffer_.line_count() ? buffer_.line_start(line) : buffer_.size();
    std::size_t target = buffer_.line_of(offset);
    if (target < top_line() || target >= top_line() + static_cast<std::size_t>(visible_rows())) {
        verticalScrollBar()->setValue(static_cast<int>(target - std::min<std::size_t>(target, visible_rows() / 3)));
    }
    move_caret(offset, false);
}

void CodeEditor::focus() { setFocus(Qt::OtherFocusReason); }

CaretPosition CodeEditor::caret_position() const {
    const std::size_t line = buffer_.line_of(caret_);
    // Counted a block at a time: the status bar asks after every keystroke, and a minified
    // file's line is megabytes long. A block ends before a byte that starts a character, so no
    // character spans two blocks.
    constexpr std::size_t kBlock = 64 * 1024;
    std::size_t column = 0;
    for (std::size_t from = buffer_.line_start(line); from < caret_;) {
        std::size_t to = std::min(caret_, from + kBlock);
        if (to < caret_) {
            std::size_t cut = to;
            // A UTF-8 character has at most three continuation bytes, so three steps back are
            // enough to find its first. If the block would end before the third byte of "€", the
            // cut moves back two bytes and the whole character goes to the next block.
            while (cut > to - 3 && is_continuation_byte(buffer_.at(cut))) {
                --cut;
            }
            // Three continuation bytes before a block's end start no character that reaches past it.
            to = is_continuation_byte(buffer_.at(cut)) ? to : cut;
        }
        column += character_count(buffer_.slice(from, to - from));
        from = to;
    }
    return {line, column};
}

void CodeEditor::set_selection(TextSelection selection) {
    // Both ends are clamped, so a selection taken from a longer text cannot point past this one.
    anchor_ = std::min(selection.anchor, buffer_.size());
    move_caret(std::min(selection.caret, buffer_.size()), true);
}

// ---- geometry -------------------------------------------------------------------------------

int CodeEditor::gutter_width() const {
    int digits = static_cast<int>(std::to_string(buffer_.line_count()).size());
    // Room for at least three digits and three more cells: 50 and 999 lines both give 6 cells,
    // 1000 lines give 7. The text therefore moves sideways only when a file passes a power of ten
    // from 1000 on.
    return (std::max(digits, 3) + 3) * char_width_;
}

int CodeEditor::text_left() const { return gutter_width() + char_width_; }

// At least eight cells, so wrapping has a usable width even when the gutter fills a narrow window.
int CodeEditor::text_width() const { return std::max(char_width_ * 8, viewport()->width() - text_left() - char_width_); }

int CodeEditor::visible_rows() const { return std::max(1, (viewport()->height() - kTopPadding) / line_height_); }

std::size_t CodeEditor::top_line() const {
    // The bar may hold a line past the end until update_scrollbars runs again, so its value is
    // clamped to the last line.
    return std::min<std::size_t>(static_cast<std::size_t>(verticalScrollBar()->value()), buffer_.line_count() - 1);
}

// The "\r" of "ab\r\n" is left out of the display, while that of "ab\r" at the very end of the
// text stays, as no "\n" follows it.
std::size_t CodeEditor::display_end(std::size_t line) const {
    std::size_t end = buffer_.line_end(line);
    bool before_newline = end < buffer_.size();
    if (before_newline && end > buffer_.line_start(line) && buffer_.at(end - 1) == '\r') {
        return end - 1;
    }
    return end;
}

std::pair<std::size_t, std::size_t> CodeEditor::line_piece(std::size_t line, std::size_t around) const {
    const std::size_t start = buffer_.line_start(line);
    const std::size_t end = display_end(line);
    if (end - start <= kLongLineLimit) {
        return {start, end};
    }
    // Shaping grows with the piece, and every keystroke shapes it: only as many bytes as the
    // viewport can show (a row, or with soft wrap all rows, one byte a column) and a lead.
    const std::size_t columns = static_cast<std::size_t>(text_width() / char_width_) + 1;
    const std::size_t shown = soft_wrap_ ? columns * static_cast<std::size_t>(visible_rows() + 1) : columns;
    // For a long unwrapped line starting at byte 0, with 80 cells of text width, `columns` is 81
    // and the length 81 + 512 = 593. Around byte 10000 the piece then runs from 9744 to 10337: the
    // shown bytes and 256 on each side.
    const std::size_t length = std::min(end - start, std::min(kLongLineLimit, shown + 2 * kPieceLead));
    std::size_t from = std::clamp(around, start, end);
    from = std::min(from - std::min(from - start, kPieceLead), end - length);
    while (from > start && is_continuation_byte(buffer_.at(from))) {
        --from;  // cut at character boundaries
    }
    std::size_t to = from + length;
    // Both cuts move backwards, so the piece opens with a whole character and leaves out one that
    // it would split. The `from + 1` bound keeps at least one byte even where the bytes are all
    // continuations.
    while (to < end && to > from + 1 && is_continuation_byte(buffer_.at(to))) {
        --to;
    }
    return {from, to};
}

// A guess on the byte grid: x 800 at 8 pixels a cell is byte 100. It may lie past the line's end,
// which line_piece clamps. With soft wrap x says nothing about the place in the line, so the piece
// follows the caret, or starts at the line's beginning.
std::size_t CodeEditor::byte_near_x(std::size_t line, int x) const {
    if (soft_wrap_) {
        return buffer_.line_of(caret_) == line ? caret_ : buffer_.line_start(line);
    }
    return buffer_.line_start(line) + static_cast<std::size_t>(std::max(0, x) / char_width_);
}

CodeEditor::LaidOutLine CodeEditor::lay_out(std::size_t line, const std::vector<StyleSpan>* spans,
                                            std::size_t around) const {
    LaidOutLine out;
    out.line = line;
    std::tie(out.start, out.end) = line_piece(line, around);
    const std::size_t end = out.end;
    // A long line's bytes sit on a grid of one character width per byte, exact for the ASCII
    // that minified files are made of; a wrapped line's piece starts at the left edge.
    const std::size_t line_start = buffer_.line_start(line);
    out.x = soft_wrap_ ? 0 : static_cast<int>(out.start - line_start) * char_width_;
    out.display = display_line(buffer_.slice(out.start, end - out.start));
    out.layout = std::make_unique<QTextLayout>(out.display.text, font());
    // Keeps the shaped glyphs: otherwise every draw of a kept line shapes it again.
    out.layout->setCacheEnabled(true);

    QTextOption option;
    option.setTabStopDistance(char_width_ * kTabWidth);
    option.setWrapMode(soft_wrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    out.layout->setTextOption(option);

    QList<QTextLayout::FormatRange> formats;
    if (spans != nullptr) {
        // Relies on spans being sorted and not overlapping: the search skips those that end at or
        // before the piece, and the loop stops at the first that starts at or after its end.
        auto first = std::lower_bound(spans->begin(), spans->end(), out.start,
                                      [](const StyleSpan& span, std::size_t at) { return span.end <= at; });
        for (auto span = first; span != spans->end() && span->start < end; ++span) {
            // Clipped in bytes first, then converted, because the layout counts UTF-16 units and
            // not UTF-8 bytes.
            int from = out.unit_of(std::max(span->start, out.start));
            int to = out.unit_of(std::min(span->end, end));
            QTextCharFormat format;
            format.setForeground(theme().color(highlight_theme_color(span->kind)));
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
        format.setForeground(theme().color(ThemeColor::EditorControlCharacter));
        formats.push_back({unit, 1, format});
    }
    out.layout->setFormats(formats);
    // Text being composed is not in the buffer yet, so the layout receives it separately. This has
    // to happen before beginLayout to take part in the line breaking.
    if (!preedit_.isEmpty() && buffer_.line_of(caret_) == line) {
        out.layout->setPreeditArea(out.unit_of(caret_), preedit_);
    }

    out.layout->beginLayout();
    for (int y = 0;; y += line_height_) {
        QTextLine row = out.layout->createLine();
        if (!row.isValid()) {
            break;
        }
        row.setLineWidth(soft_wrap_ ? text_width() : kNoWrapWidth);
        // Rows sit at multiples of line_height_, whatever height their glyphs ask for. offset_at
        // can therefore find a row by division, and a taller fallback font moves nothing.
        row.setPosition(QPointF(0, y));
    }
    out.layout->endLayout();
    out.rows = std::max(1, out.layout->lineCount());
    return out;
}

// Looks for a kept layout by content, not by line number. After a line is inserted above, the same
// text at its new place takes over the old shaping and only its line, start and end are rewritten.
// `changed` is the stricter question: it is false only when the same content was painted at the
// same line and y.
const CodeEditor::LaidOutLine& CodeEditor::lay_out_for_paint(std::size_t line, int y,
                                                              const std::vector<StyleSpan>& spans, std::size_t around,
                                                              std::vector<PaintedLine>& painted, bool& changed) {
    const auto [from, to] = line_piece(line, around);
    PaintedLine key{.line = line,
                    .y = y,
                    .bytes = buffer_.slice(from, to - from),
                    .offset_in_line = from - buffer_.line_start(line)};
    auto first = std::lower_bound(spans.begin(), spans.end(), from,
                                  [](const StyleSpan& span, std::size_t at) { return span.end <= at; });
    for (auto span = first; span != spans.end() && span->start < to; ++span) {
        // Stored relative to the piece, so that edits further up, which shift every offset, still
        // leave the spans equal.
        key.spans.push_back({std::max(span->start, from) - from, std::min(span->end, to) - from, span->kind});
    }
    // The line being composed in an input method is laid out afresh each time.
    const bool composing = !preedit_.isEmpty() && buffer_.line_of(caret_) == line;
    auto looks_same = [&](const PaintedLine& old) {
        return old.offset_in_line == key.offset_in_line && old.bytes == key.bytes && old.spans == key.spans;
    };
    changed = composing || std::none_of(painted_lines_.begin(), painted_lines_.end(), [&](const PaintedLine& old) {
                  return old.line == line && old.y == y && looks_same(old);
              });
    // A layout that was taken leaves a null pointer behind, so two equal lines, such as two blank
    // ones, do not claim the same one.
    auto same = std::find_if(painted_lines_.begin(), painted_lines_.end(),
                             [&](const PaintedLine& old) { return old.laid.layout && looks_same(old); });
    if (!composing && same != painted_lines_.end()) {
        key.laid = std::move(same->laid);
        key.laid.line = line;
        key.laid.start = from;
        key.laid.end = to;
    } else {
        key.laid = lay_out(line, &spans, around);
    }
    if (composing) {
        key.bytes.clear();  // never matched again
    }
    painted.push_back(std::move(key));
    // The reference points into `painted` and may dangle once another entry is pushed; paintEvent
    // uses it within one turn of its loop.
    return painted.back().laid;
}

// Lays out line after line from the top, because a wrapped line's height is known only afterwards.
// A point above the first line counts as its first row, and one below the last line gives the end
// of the text.
std::optional<std::size_t> CodeEditor::offset_at(QPoint point) const {
    const int x = point.x() - text_left() + horizontalScrollBar()->value();
    int y = kTopPadding;
    const std::size_t count = buffer_.line_count();
    for (std::size_t line = top_line(); line < count; ++line) {
        LaidOutLine laid = lay_out(line, nullptr, byte_near_x(line, x));
        int height = laid.rows * line_height_;
        if (point.y() < y + height || line + 1 == count) {
            // With rows of 20 pixels and a line at y 44, a point at 70 gives 26 / 20 = 1, the
            // second row.
            int row = std::clamp((point.y() - y) / line_height_, 0, laid.rows - 1);
            if (point.y() < y) {
                row = 0;
            }
            QTextLine text_row = laid.layout->lineAt(row);
            if (point.y() >= y + height) {
                return buffer_.size();  // below the last line
            }
            return laid.offset_of(text_row.xToCursor(x - laid.x));
        }
        y += height;
    }
    return std::nullopt;
}

// The rectangle is empty when the caret's line is above the top line or starts below the viewport.
// Lines on the way are laid out around the same byte as in painting, so their heights add up to
// the same y.
QRect CodeEditor::caret_rect() const {
    std::size_t caret_line = buffer_.line_of(caret_);
    int y = kTopPadding;
    const int scrolled = horizontalScrollBar()->value();
    for (std::size_t line = top_line(); line <= caret_line && y < viewport()->height(); ++line) {
        LaidOutLine laid = lay_out(line, nullptr, line == caret_line ? caret_ : byte_near_x(line, scrolled));
        if (line == caret_line) {
            QTextLine row = laid.row_of(caret_);
            int x = laid.x + static_cast<int>(row.cursorToX(laid.unit_of(caret_)));
            return QRect(text_left() - horizontalScrollBar()->value() + x, y + static_cast<int>(row.y()), 2,
                         line_height_);
        }
        y += laid.rows * line_height_;
    }
    return {};
}

// The byte ranges that need styling, joined where lines touch so that the highlighter is asked
// once per run and not once per line. The 2 allows for "\r\n": a line shown up to byte 10 joins
// one that starts at byte 12.
std::vector<std::pair<std::size_t, std::size_t>> CodeEditor::shown_runs() const {
    const std::size_t first = top_line();
    const std::size_t last = std::min(buffer_.line_count() - 1, first + static_cast<std::size_t>(visible_rows()));
    const int scrolled = horizontalScrollBar()->value();
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t line = first; line <= last; ++line) {
        const auto [from, to] = line_piece(line, byte_near_x(line, scrolled));
        // Whole lines follow each other across their line break; a long line's piece does not.
        if (!runs.empty() && from <= buffer_.line_start(line) && runs.back().second + 2 >= from) {
            runs.back().second = to;
        } else {
            runs.emplace_back(from, to);
        }
    }
    return runs;
}

void CodeEditor::update_scrollbars() {
    QScrollBar* vertical = verticalScrollBar();
    // The range ends at the last line itself, so that line can be scrolled up to the top.
    vertical->setRange(0, static_cast<int>(buffer_.line_count() - 1));
    vertical->setPageStep(visible_rows());
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    // Four spare cells keep the end of the widest line off the edge. widest_line_ knows just the
    // lines met so far, so the range grows as wider ones appear.
    horizontal->setRange(0, soft_wrap_ ? 0 : std::max(0, widest_line_ + 4 * char_width_ - text_width()));
    horizontal->setPageStep(text_width());
    horizontal->setSingleStep(char_width_ * 4);
}

void CodeEditor::ensure_caret_visible() {
    std::size_t caret_line = buffer_.line_of(caret_);
    std::size_t top = top_line();
    LaidOutLine laid = lay_out(caret_line, nullptr, caret_);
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
        while (new_top > top) {
            int rows = lay_out(new_top - 1, nullptr, byte_near_x(new_top - 1, 0)).rows;
            // Say 10 rows fit and the caret is on the third row of its line. A line of 4 rows
            // above brings `used` to 7 and is taken; a next one of 5 would make 12, so the walk
            // stops there.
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
        int x = laid.x + static_cast<int>(row.cursorToX(laid.unit_of(caret_)));
        widest_line_ = std::max(widest_line_, x);
        // Has to come before the setValue calls below, as the bar cuts values to its range and the
        // caret may stand beyond the old one.
        update_scrollbars();
        QScrollBar* horizontal = horizontalScrollBar();
        if (x < horizontal->value()) {
            horizontal->setValue(std::max(0, x - 4 * char_width_));
        } else if (x > horizontal->value() + text_width() - 2 * char_width_) {
            // Scrolling starts when the caret is within two cells of the right edge and leaves it
            // four cells away, so typing does not scroll at every character.
            horizontal->setValue(x - text_width() + 4 * char_width_);
        }
    }
}

// ---- painting -------------------------------------------------------------------------------

void CodeEditor::update_bytes(std::size_t start, std::size_t end) {
    // Before the first paint no rows are known, so everything is redrawn.
    if (painted_lines_.empty()) {
        viewport()->update();
        return;
    }
    QRegion rows;
    for (const PaintedLine& painted : painted_lines_) {
        if (buffer_.line_start(painted.line) <= end && start <= buffer_.line_end(painted.line)) {
            rows += QRect(0, painted.y, viewport()->width(), painted.laid.rows * line_height_);
        }
    }
    if (soft_wrap_ && !rows.isEmpty()) {
        viewport()->update();  // a wrapped line may take more rows or fewer, moving those below
    } else {
        // When no painted line meets the range the region is empty, and Qt then redraws nothing.
        viewport()->update(rows);
    }
}

void CodeEditor::paintEvent(QPaintEvent* event) {
    // Only the rows meeting the exposed region are drawn, but every shown line is laid out: a
    // line that changed outside the region (colours a re-parse changed) is drawn next.
    const QRegion& exposed = event->region();
    QRegion missed;
    QPainter painter(viewport());
    const Theme& t = theme();
    const QRect area = viewport()->rect();
    painter.fillRect(area, t.color(ThemeColor::EditorBackground));

    const std::size_t count = buffer_.line_count();
    const std::size_t first = top_line();
    std::vector<StyleSpan> spans;
    for (const auto& [styled_from, styled_to] : shown_runs()) {
        highlighter_->show_range(styled_from, styled_to);
        std::vector<StyleSpan> run = highlighter_->spans(styled_from, styled_to);
        // Runs come in line order, so appending them keeps `spans` sorted, as the binary searches
        // in the layout methods need.
        spans.insert(spans.end(), run.begin(), run.end());
    }
    const auto [selection_from, selection_to] = selected_range();
    const std::size_t caret_line = buffer_.line_of(caret_);
    const int scrolled = horizontalScrollBar()->value();
    const int left = text_left() - scrolled;
    const int gutter = gutter_width();
    const bool show_caret = hasFocus() && caret_shown_;

    // Layouts depend on the font, the wrap width and the theme's colours besides the text.
    std::size_t layout_inputs = std::hash<double>{}(font_size_) ^ (std::hash<int>{}(soft_wrap_ ? text_width() : -1) << 1);
    for (int kind = 0; kind <= static_cast<int>(HighlightKind::DiffRemoved); ++kind) {
        layout_inputs = layout_inputs * 31 + theme().color(highlight_theme_color(static_cast<HighlightKind>(kind))).rgba();
    }
    // With wrap off the width enters as -1, so resizing the window keeps the layouts; with wrap on
    // each new width drops them.
    if (layout_inputs != painted_for_) {
        painted_lines_.clear();
        painted_for_ = layout_inputs;
    }
    std::vector<PaintedLine> painted;
    painted.reserve(static_cast<std::size_t>(visible_rows()) + 1);
    std::vector<std::pair<int, std::size_t>> numbers;
    int widest = widest_line_;
    int y = kTopPadding;
    painter.setClipRect(QRect(gutter, 0, area.width() - gutter, area.height()));
    for (std::size_t line = first; line < count && y < area.height(); ++line) {
        bool changed = false;
        const LaidOutLine& laid = lay_out_for_paint(line, y, spans, byte_near_x(line, scrolled), painted, changed);
        const int height = laid.rows * line_height_;
        const QRect row_area = QRect(0, y, area.width(), height) & area;  // the foot cuts the last row
        if (!exposed.intersects(row_area)) {
            if (changed) {
                missed += row_area;
            }
            y += height;
            continue;
        }
        if (changed && !QRegion(row_area).subtracted(exposed).isEmpty()) {
            // The part outside the exposed region would keep its old pixels, so the whole row is
            // drawn again later.
            missed += row_area;  // drawn in part
        }
        if (line == caret_line && selection_from == selection_to) {
            painter.fillRect(QRect(gutter, y, area.width() - gutter, height), t.color(ThemeColor::EditorCurrentLine));
        }
        QList<QTextLayout::FormatRange> selections;
        const std::size_t line_end = buffer_.line_end(line);
        // selection_from may equal line_end: a selection that starts at the line break still has
        // to show the cell for it.
        if (selection_from < selection_to && selection_from <= line_end && selection_to > laid.start) {
            int from = laid.unit_of(std::max(selection_from, laid.start));
            int to = laid.unit_of(std::min(selection_to, line_end));
            QTextCharFormat format;
            format.setBackground(t.color(ThemeColor::EditorSelection));
            selections.push_back({from, to - from, format});
            if (selection_to > line_end && line_end < buffer_.size() && laid.end == display_end(line)) {
                // The selected line break shows as a cell after the text.
                QTextLine row = laid.layout->lineAt(laid.rows - 1);
                painter.fillRect(QRectF(left + laid.x + row.naturalTextWidth(), y + row.y(), char_width_, line_height_),
                                 t.color(ThemeColor::EditorSelection));
            }
        }
        painter.setPen(t.color(ThemeColor::EditorText));
        laid.layout->draw(&painter, QPointF(left + laid.x, y), selections);
        // The caret of a long line may lie outside the piece that is laid out, and is then not
        // drawn.
        if (line == caret_line && show_caret && laid.start <= caret_ && caret_ <= laid.end) {
            painter.setPen(t.color(ThemeColor::EditorCaret));
            // While text is being composed the caret stands after it, not before.
            int unit = laid.unit_of(caret_) + (preedit_.isEmpty() ? 0 : static_cast<int>(preedit_.size()));
            laid.layout->drawCursor(&painter, QPointF(left + laid.x, y), unit, 2);
        }
        // Collected for later, since the clip set above keeps this loop off the gutter.
        numbers.emplace_back(y, line);
        y += height;
    }
    // Measures rows that were not exposed as well, because they too were laid out.
    for (const PaintedLine& line : painted) {
        for (int row = 0; row < line.laid.layout->lineCount(); ++row) {
            widest = std::max(widest, line.laid.x + static_cast<int>(line.laid.layout->lineAt(row).naturalTextWidth()));
        }
        if (!soft_wrap_) {
            // The rest of a long line reaches as far as its bytes on the grid.
            widest = std::max(widest, static_cast<int>(display_end(line.line) - buffer_.line_start(line.line)) * char_width_);
        }
    }

    // Layouts that no shown line took over are freed here, so the store holds no more than one
    // screen.
    painted_lines_ = std::move(painted);

    // The gutter still holds the background: the text was clipped off it.
    painter.setClipping(false);
    painter.setPen(t.color(ThemeColor::EditorGutterBorder));
    painter.drawLine(gutter - 1, 0, gutter - 1, area.height());
    for (const auto& [row_y, line] : numbers) {
        painter.setPen(t.color(line == caret_line ? ThemeColor::EditorGutterCurrentText : ThemeColor::EditorGutterText));
        painter.drawText(QRect(0, row_y, gutter - char_width_ * 2, line_height_), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(line + 1));
    }
    // The width is raised but not lowered here, so the bar does not jump as long lines scroll out
    // of view.
    if (widest > widest_line_) {
        widest_line_ = widest;
        update_scrollbars();
    }
    if (!missed.isEmpty()) {
        // Queued so that the update runs after this paint has ended. `missed` is copied because
        // the local is gone by then, and Qt drops the call if the editor is destroyed first. The
        // next paint finds these lines unchanged, so the requests come to an end unless text is
        // being composed.
        QMetaObject::invokeMethod(this, [this, missed] { viewport()->update(missed); }, Qt::QueuedConnection);
    }
}

void CodeEditor::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Page steps and the horizontal range follow from the viewport's size.
    update_scrollbars();
}

// Shifting the existing pixels would carry the gutter along sideways, so the viewport is painted
// again, mostly from kept layouts.
void CodeEditor::scrollContentsBy(int, int) { viewport()->update(); }

void CodeEditor::focusInEvent(QFocusEvent* event) {
    // Shown at once, so that gaining focus is visible without waiting for the first tick.
    caret_shown_ = true;
    blink_.start();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void CodeEditor::focusOutEvent(QFocusEvent* event) {
    // caret_shown_ may stay true here; painting also asks for focus, so the caret disappears all
    // the same.
    blink_.stop();
    history_.seal();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

}  // namespace kelto
