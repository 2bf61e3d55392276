/*
 * Shows file patches as rows of text, either in one unified column or as two halves side by side.
 * New patches or a change of mode rebuild the rows and measure the longest text and largest line
 * number; the scroll ranges follow from these and from the viewport's size. Painting starts at the
 * row given by the vertical scroll bar and stops at the bottom edge. Vertical scrolling therefore
 * counts rows, while horizontal scrolling counts pixels and moves the text but not the line
 * numbers.
 */
#include "kelto-editor/diff_view.hpp"

#include <algorithm>

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>

#include "kelto-kit/kit.hpp"

namespace kelto {

namespace {

struct DiffColors {
    QColor background, text, gutter_text, gutter_border, added_background, removed_background, added_text,
        removed_text, empty_side, hunk_background, hunk_text, file_background, note_text;
};

DiffColors diff_colors(const Theme& t) {
    using C = ThemeColor;
    // The values are matched to the fields by position alone, and all have the same type, so a new
    // colour must be added at the same place in both lists or the others shift unnoticed.
    return {t.color(C::EditorBackground), t.color(C::EditorText), t.color(C::EditorGutterText),
            t.color(C::EditorGutterBorder), t.color(C::DiffAddedBackground), t.color(C::DiffRemovedBackground),
            t.color(C::DiffAddedText), t.color(C::DiffRemovedText), t.color(C::DiffEmptySide),
            t.color(C::DiffHunkBackground), t.color(C::DiffHunkText), t.color(C::DiffFileBackground),
            t.color(C::DiffNoteText)};
}

constexpr int kFontPixels = 13;
constexpr int kTabWidth = 4;

// Each tab becomes four spaces wherever it stands, without alignment to tab stops: "a\tb" takes 6
// columns. display_columns counts by the same rule, and the two must change together.
QString display_text(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1Char('\t'), QString(kTabWidth, QLatin1Char(' ')));
    return shown;
}

// The columns display_text takes: one per character (UTF-8 lead byte), kTabWidth per tab.
std::size_t display_columns(std::string_view text) {
    // Continuation bytes add nothing, so "é" followed by a tab counts 1 + 4 = 5 columns although
    // it takes three bytes.
    std::size_t columns = 0;
    for (char c : text) {
        if (c == '\t') {
            columns += kTabWidth;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++columns;
        }
    }
    return columns;
}

}  // namespace

DiffView::DiffView(QWidget* parent) : QAbstractScrollArea(parent) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(kFontPixels);
    setFont(mono);
    QFontMetrics metrics(mono);
    // The row height and character width must be set before rebuild_rows at the end, which
    // multiplies and divides by them.
    row_height_ = metrics.lineSpacing() + 4;
    char_width_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        bar->setPalette(scroll_bar_palette(theme()));
    }
    setCornerWidget(new QWidget(this));
    cornerWidget()->setPalette(scroll_bar_palette(theme()));
    // A plain child widget does not paint its background by itself, so without this the corner
    // between the scroll bars would ignore the palette.
    cornerWidget()->setAutoFillBackground(true);
    rebuild_rows();
}

void DiffView::set_patches(std::vector<FilePatch> patches) {
    // Setting equal patches again costs only the comparison, with no rebuilding or repainting.
    if (patches == patches_) {
        return;
    }
    patches_ = std::move(patches);
    rebuild_rows();
}

void DiffView::set_unified(bool unified) {
    if (unified != unified_) {
        unified_ = unified;
        rebuild_rows();
    }
}

void DiffView::rebuild_rows() {
    rows_ = unified_ ? unified_rows(patches_) : split_rows(patches_);
    // Both extents are measured here, once per content, so a repaint costs the same for any length.
    std::size_t longest = 0;
    std::uint32_t largest_number = 1;
    // Both sides count in either mode, so one width serves the left and right number columns.
    // Starting the largest number at 1 leaves room for one digit even without rows.
    for (const DiffRow& row : rows_) {
        for (const auto* cell : {&row.left, &row.right}) {
            if (*cell) {
                longest = std::max(longest, display_columns((*cell)->text));
                largest_number = std::max(largest_number, (*cell)->line);
            }
        }
    }
    widest_text_ = static_cast<int>(longest) * char_width_;
    // Two characters are added to the digits: a largest number of 1234 gives a column six
    // characters wide.
    number_width_ = (static_cast<int>(std::to_string(largest_number).size()) + 2) * char_width_;
    update_scrollbars();
    viewport()->update();
}

void DiffView::update_scrollbars() {
    // Scroll values are kept as they are (clamped by the new ranges), so the view stays put.
    int visible = std::max(1, viewport()->height() / row_height_);
    // The value is the index of the top row, so 100 rows with 30 visible give 0..70, and the last
    // page ends with the last row.
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(rows_.size()) - visible));
    verticalScrollBar()->setPageStep(visible);
    int columns = unified_ ? 1 : 2;
    // The unified view has two number columns, a split half has one. With a width of 800, numbers
    // of 40 and characters of 8, the text gets 800 - 80 - 16 = 704 pixels unified and 400 - 40 -
    // 16 = 344 split.
    int text_room = viewport()->width() / columns - (unified_ ? 2 : 1) * number_width_ - 2 * char_width_;
    // Both halves share this one bar, so the range follows the longest text on either side. The
    // two extra characters leave room for the inset and the unified view's prefix.
    horizontalScrollBar()->setRange(0, std::max(0, widest_text_ + 2 * char_width_ - text_room));
    horizontalScrollBar()->setPageStep(std::max(1, text_room));
    horizontalScrollBar()->setSingleStep(char_width_ * 4);
}

void DiffView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    update_scrollbars();
}

// Painting reads both scroll values afresh, so a repaint is all that scrolling needs.
void DiffView::scrollContentsBy(int, int) { viewport()->update(); }

// Draws one side of a row. A missing cell gets its background only, which is how the empty side of
// a change appears.
void DiffView::paint_cell(QPainter& painter, QRect area, const std::optional<DiffCell>& cell, const QColor& background,
                          const QColor& text, char prefix) const {
    painter.fillRect(area, background);
    if (!cell) {
        return;
    }
    // In the unified view paintEvent draws both number columns itself and passes an area that
    // starts after them.
    const int numbers = unified_ ? 0 : number_width_;
    // A line of 0 means that the cell has no number to show.
    if (!unified_ && cell->line != 0) {
        painter.setPen(theme().color(ThemeColor::EditorGutterText));
        painter.drawText(QRect(area.left(), area.top(), numbers - char_width_, area.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(cell->line));
    }
    QRect text_area(area.left() + numbers, area.top(), area.width() - numbers, area.height());
    painter.save();
    // Scrolled text starts left of its area, and without the clip it would run over the line
    // numbers or the other half. The restore below lifts the clip for the next cell.
    painter.setClipRect(text_area);
    painter.setPen(text);
    QString shown = (prefix != 0 ? QString(QLatin1Char(prefix)) : QString()) + display_text(cell->text);
    painter.drawText(text_area.adjusted(char_width_ / 2 - horizontalScrollBar()->value(), 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, shown);
    painter.restore();
}

void DiffView::paintEvent(QPaintEvent*) {
    const DiffColors c = diff_colors(theme());
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.fillRect(area, c.background);
    const int numbers = number_width_;
    const int half = area.width() / 2;

    int y = 0;
    // Only rows that fit the viewport are visited. The continue statements in the loop still
    // advance y, because that happens in the loop header.
    for (std::size_t index = static_cast<std::size_t>(verticalScrollBar()->value());
         index < rows_.size() && y < area.height(); ++index, y += row_height_) {
        const DiffRow& row = rows_[index];
        const QRect full(0, y, area.width(), row_height_);
        switch (row.kind) {
            case DiffRowKind::File: {
                painter.fillRect(full, c.file_background);
                QFont bold = font();
                bold.setBold(true);
                painter.setFont(bold);
                painter.setPen(c.text);
                painter.drawText(full.adjusted(char_width_, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                 QString::fromStdString(row.left->text));
                // The painter keeps its font between rows, so the bold one has to be replaced
                // before the next row is drawn.
                painter.setFont(font());
                continue;
            }
            case DiffRowKind::Hunk:
            case DiffRowKind::Note: {
                bool hunk = row.kind == DiffRowKind::Hunk;
                QRect where = full;
                // In the split view, a row with a right cell has its text placed in the right
                // half, while a hunk's background still spans the full width.
                if (!unified_ && row.right) {
                    where = QRect(half, y, area.width() - half, row_height_);
                }
                if (hunk) {
                    painter.fillRect(full, c.hunk_background);
                }
                painter.setPen(QColor(hunk ? c.hunk_text : c.note_text));
                // At least one side must be present in these rows, as the chosen cell is read
                // without a check.
                const auto& cell = row.left ? row.left : row.right;
                painter.drawText(where.adjusted(unified_ ? 2 * numbers + char_width_ : numbers + char_width_ / 2, 0, 0, 0),
                                 Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(cell->text));
                continue;
            }
            default:
                break;
        }

        if (unified_) {
            QColor background = c.background;
            QColor text = c.text;
            char prefix = ' ';
            // An added line exists only on the right; removed and context lines are read from the
            // left.
            const auto& cell = row.kind == DiffRowKind::Added ? row.right : row.left;
            if (row.kind == DiffRowKind::Added) {
                background = c.added_background;
                text = c.added_text;
                prefix = '+';
            } else if (row.kind == DiffRowKind::Removed) {
                background = c.removed_background;
                text = c.removed_text;
                prefix = '-';
            }
            // Filled across the full width because paint_cell covers only the part after the two
            // number columns, which would otherwise lack the row's colour.
            painter.fillRect(full, background);
            painter.setPen(c.gutter_text);
            if (row.left && row.left->line != 0) {
                painter.drawText(QRect(0, y, numbers - char_width_, row_height_), Qt::AlignRight | Qt::AlignVCenter,
                                 QString::number(row.left->line));
            }
            if (row.right && row.right->line != 0) {
                painter.drawText(QRect(numbers, y, numbers - char_width_, row_height_),
                                 Qt::AlignRight | Qt::AlignVCenter, QString::number(row.right->line));
            }
            paint_cell(painter, QRect(2 * numbers, y, area.width() - 2 * numbers, row_height_), cell, background,
                       row.kind == DiffRowKind::Context ? c.text : text, prefix);
        } else {
            bool change = row.kind == DiffRowKind::Change;
            // Only change rows are tinted. In such a row, a side without a cell gets the empty
            // colour, so a pure addition shows a blank left half beside a coloured right one.
            QColor left_background = !change ? c.background : row.left ? c.removed_background : c.empty_side;
            QColor right_background = !change ? c.background : row.right ? c.added_background : c.empty_side;
            paint_cell(painter, QRect(0, y, half, row_height_), row.left, left_background, change ? c.removed_text : c.text, 0);
            // The right half takes what integer division leaves over: a width of 801 splits into
            // 400 and 401, with no bare column at the edge.
            paint_cell(painter, QRect(half, y, area.width() - half, row_height_), row.right, right_background,
                       change ? c.added_text : c.text, 0);
        }
    }
    if (!unified_ && !rows_.empty()) {
        // Drawn after the rows, since their backgrounds would cover it.
        painter.setPen(c.gutter_border);
        painter.drawLine(half, 0, half, area.height());
    }
}

}  // namespace kelto
