/*
 * Draws stored rows of terminal spans onto a fixed grid of cells and turns Qt key, wheel and press
 * events into calls on the listeners or the session. show_frame replaces the session, rows and
 * focus flag together, and painting reads only that stored state, so new session output appears
 * with the next frame. Frames and resizes both go through fit_grid, which sizes the session to the
 * padded area. The fonts and baseline measured in the constructor hold for every later paint.
 */
#include "kelto-editor/terminal_surface.hpp"

#include "kelto-kit/theme.hpp"
#include "kelto-terminal/colors.hpp"
#include "kelto-terminal/grid_fit.hpp"
#include "kelto-terminal/session.hpp"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

#include <utf8proc.h>

namespace kelto {
namespace {

constexpr int kFontPx = 13;
constexpr int kRowHeight = static_cast<int>(kTerminalRowHeight);

QColor ui_color(const Hsla& hsla) {
    // Single-precision rounding can land a hair above 1, which Qt refuses.
    const auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return QColor::fromHslF(unit(hsla.h), unit(hsla.s), unit(hsla.l), unit(hsla.a));
}

QColor ui_color(Rgb rgb) { return ui_color(rgb_to_hsla(rgb)); }

QColor ui_color(TerminalColor color, bool is_foreground) { return ui_color(terminal_color_to_hsla(color, is_foreground)); }

// Every character lands on its cell: the font is shrunk when its advance is wider than a cell and
// spaced out to exactly one cell per character.
QFont grid_font(int weight) {
    QFont font = code_font(kFontPx);
    font.setWeight(static_cast<QFont::Weight>(weight));
    qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
    if (advance > kTerminalCellWidth) {
        // Rounding down keeps the shrunk font from exceeding its cell. With a cell 8 wide and an
        // advance of 9, 13 * 8 / 9 = 11.6 becomes 11.
        font.setPixelSize(static_cast<int>(std::floor(kFontPx * kTerminalCellWidth / advance)));
        // Measured again because the spacing below must fill what the smaller font leaves over.
        advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
    }
    font.setLetterSpacing(QFont::AbsoluteSpacing, kTerminalCellWidth - advance);
    font.setKerning(false);
    return font;
}

// Cells a run of text covers: wide characters take two, combining marks none.
int cell_count(const std::string& text) {
    int cells = 0;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t pos = 0;
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    while (pos < size) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(bytes + pos, size - pos, &cp);
        // An invalid byte takes one cell and one step, so the loop moves on even over broken
        // UTF-8.
        if (n <= 0) {
            ++cells;
            ++pos;
            continue;
        }
        pos += n;
        // Combining marks begin at U+0300, so lower code points skip the width lookup. "e"
        // followed by U+0301 gives 1 + 0 = 1 cell.
        cells += cp < 0x300 ? 1 : utf8proc_charwidth(cp);
    }
    return cells;
}

// Returns null for a key without a name, which sends terminal_key on to its character and function
// key ranges.
const char* named_key(int key) {
    switch (key) {
        case Qt::Key_Up: return "up";
        case Qt::Key_Down: return "down";
        case Qt::Key_Right: return "right";
        case Qt::Key_Left: return "left";
        case Qt::Key_Home: return "home";
        case Qt::Key_End: return "end";
        case Qt::Key_PageUp: return "pageup";
        case Qt::Key_PageDown: return "pagedown";
        case Qt::Key_Insert: return "insert";
        case Qt::Key_Delete: return "delete";
        case Qt::Key_Escape: return "escape";
        case Qt::Key_Return:
        case Qt::Key_Enter: return "enter";
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return "tab";
        case Qt::Key_Backspace: return "backspace";
        case Qt::Key_Space: return "space";
        default: return nullptr;
    }
}

}  // namespace

TerminalSurface::TerminalSurface(Listeners listeners, QWidget* parent)
    : QWidget(parent), listeners_(std::move(listeners)), font_(grid_font(400)), bold_font_(grid_font(600)) {
    setObjectName("kelto-terminal-surface");
    // Only a left press focuses the terminal (through its listener), not a right or middle one.
    setFocusPolicy(Qt::TabFocus);
    // Qt no longer clears the background, so paintEvent has to fill the whole surface itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QFontMetricsF metrics(font_);
    // Centres the regular font in the row; bold text shares this baseline. For a row of 20, a font
    // height of 16 and an ascent of 12, it is 2 + 12 = 14.
    baseline_ = static_cast<int>(std::round((kRowHeight - metrics.height()) / 2 + metrics.ascent()));
}

void TerminalSurface::show_frame(std::shared_ptr<TerminalSession> session, std::vector<std::vector<TerminalSpan>> rows, bool focused) {
    session_ = std::move(session);
    rows_ = std::move(rows);
    focused_ = focused;
    fit_grid();
    update();
}

void TerminalSurface::fit_grid() const {
    // A hidden surface leaves the session's grid alone until a frame or resize arrives while it is
    // visible.
    if (!session_ || !isVisible()) return;
    // The content box: the padding holds no cells, so no column and no row is cut off.
    const QRect box = rect().adjusted(kPadX, kPadY, -kPadX, -kPadY);
    if (const auto grid = fit_terminal_grid(static_cast<float>(box.width()), static_cast<float>(box.height())))
        session_->resize(grid->rows, grid->cols);
}

void TerminalSurface::resizeEvent(QResizeEvent*) { fit_grid(); }

void TerminalSurface::focusInEvent(QFocusEvent*) {
    focused_ = true;
    update();
}

void TerminalSurface::focusOutEvent(QFocusEvent*) {
    focused_ = false;
    update();
}

void TerminalSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ui_color(kTerminalDefaultBackground));
    const QColor cursor = ui_color(kTerminalCursor);
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const int top = kPadY + static_cast<int>(r) * kRowHeight;
        // Rows starting below the bottom edge are skipped, while one that is partly visible is
        // still drawn.
        if (top >= height()) break;
        int column = 0;
        for (const TerminalSpan& span : rows_[r]) {
            const int cells = cell_count(span.text);
            // Whole pixels, so neighbouring runs meet without a seam.
            const int left = kPadX + static_cast<int>(std::lround(column * kTerminalCellWidth));
            column += cells;
            // Edges are rounded from the running column, not added up from rounded widths, so
            // errors don't accumulate. With cells 7.8 wide, columns 1, 2 and 3 start at 8, 16 and
            // 23.
            const int right = kPadX + static_cast<int>(std::lround(column * kTerminalCellWidth));
            const QRect box(left, top, right - left, kRowHeight);
            QColor text = ui_color(span.fg, true);
            if (span.is_cursor && focused_) {
                painter.fillRect(box, cursor);
                text = ui_color(kTerminalDefaultBackground);
            } else if (span.is_cursor) {
                painter.setPen(cursor);
                // A one-pixel pen draws the right and bottom sides just outside the rectangle, so
                // it is shrunk by one to stay within the cell.
                painter.drawRect(box.adjusted(0, 0, -1, -1));
            } else if (!span.bg.is_default()) {
                painter.fillRect(box, ui_color(span.bg, false));
            }
            painter.setFont(span.bold ? bold_font_ : font_);
            // Set after the cursor branches, because the outline leaves the cursor colour in the
            // pen.
            painter.setPen(text);
            painter.drawText(QPoint(box.left(), top + baseline_), QString::fromStdString(span.text));
            if (span.underline) painter.fillRect(QRect(box.left(), top + baseline_ + 2, box.width(), 1), text);
        }
    }
}

TerminalKey TerminalSurface::terminal_key(const QKeyEvent& event) {
    TerminalKey key;
    const Qt::KeyboardModifiers mods = event.modifiers();
    key.control = mods.testFlag(Qt::ControlModifier);
    key.alt = mods.testFlag(Qt::AltModifier);
    // Qt reports shift+tab as Backtab, which named_key turns into plain "tab", so shift is
    // recorded here.
    key.shift = mods.testFlag(Qt::ShiftModifier) || event.key() == Qt::Key_Backtab;
    const int code = event.key();
    if (const char* name = named_key(code)) {
        key.key = name;
    } else if (code >= Qt::Key_A && code <= Qt::Key_Z) {
        const char letter = static_cast<char>('a' + (code - Qt::Key_A));
        key.key = std::string(1, key.shift ? static_cast<char>(letter - 'a' + 'A') : letter);
    } else if (code == Qt::Key_AsciiTilde && key.shift) {
        key.key = "`";  // shift and the backquote key
    } else if (code > 0x20 && code < 0x7f) {
        key.key = std::string(1, static_cast<char>(code));
    } else if (code >= Qt::Key_F1 && code <= Qt::Key_F35) {
        key.key = "f" + std::to_string(code - Qt::Key_F1 + 1);
    }
    // Keys outside every range leave the name empty, but the text they typed is still passed on.
    if (!event.text().isEmpty()) key.key_text = event.text().toStdString();
    return key;
}

bool TerminalSurface::consumes_key(const QKeyEvent& event) const {
    // Only asks what the key would do; nothing is sent to the session.
    return session_ && terminal_key_action(terminal_key(event)).kind != TerminalKeyAction::Kind::PassThrough;
}

void TerminalSurface::keyPressEvent(QKeyEvent* event) {
    if (listeners_.key_down && listeners_.key_down(terminal_key(*event))) {
        event->accept();
    } else {
        // An ignored press goes on to the parent widget.
        event->ignore();
    }
}

void TerminalSurface::wheelEvent(QWheelEvent* event) {
    const bool in_pixels = !event->pixelDelta().isNull();
    // Angle deltas count 120 per wheel notch, so 240 becomes 2. The flag passed below tells
    // notches from pixels.
    const float delta = in_pixels ? static_cast<float>(event->pixelDelta().y()) : static_cast<float>(event->angleDelta().y()) / 120.0f;
    const std::int64_t lines = terminal_wheel_lines(delta, !in_pixels);
    event->ignore();  // the wheel also reaches what lies beneath
    if (lines == 0 || !session_) return;
    // Scrolls before notifying, so the listener finds the view already moved.
    session_->scroll_by(lines);
    if (listeners_.scrolled) listeners_.scrolled();
}

void TerminalSurface::mousePressEvent(QMouseEvent* event) {
    // The base handler, which would ignore the event, isn't called, so presses of any button stop
    // at this widget.
    if (event->button() == Qt::LeftButton && listeners_.left_pressed) listeners_.left_pressed();
}

}  // namespace kelto
