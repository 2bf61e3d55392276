/*
 * Paints file patches as a scrollable diff, either in one unified column or as two halves side by
 * side. Setting patches or switching mode rebuilds a flat list of rows, from which the scroll
 * ranges and gutter width are derived; painting then reads that list without changing it. Vertical
 * scroll values count rows while horizontal ones count pixels, and both the range and paint code
 * depend on this.
 */
#include "kelto-kit/diff_view.hpp"

#include <algorithm>

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>

#include "kelto-kit/editor_palette.hpp"

namespace kelto {

namespace {

constexpr int kFontPixels = 13;
constexpr int kTabWidth = 4;

// A tab becomes four spaces wherever it stands, with no alignment to tab stops: "a\tb" puts b in
// column 5, counted from zero.
QString display_text(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1Char('\t'), QString(kTabWidth, QLatin1Char(' ')));
    return shown;
}

}  // namespace

DiffView::DiffView(QWidget* parent) : QAbstractScrollArea(parent) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(kFontPixels);
    setFont(mono);
    QFontMetrics metrics(mono);
    // The extra 4 pixels space the rows out. Every row has this same height, which lets scrolling
    // and painting convert between rows and pixels by plain multiplication and division.
    row_height_ = metrics.lineSpacing() + 4;
    char_width_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        bar->setPalette(editor_palette::scroll_bar_palette());
    }
    setCornerWidget(new QWidget(this));
    cornerWidget()->setPalette(editor_palette::scroll_bar_palette());
    // A plain QWidget does not fill its own background by default, so without this the palette set
    // above would not show in the corner between the scroll bars.
    cornerWidget()->setAutoFillBackground(true);
}

void DiffView::set_patches(std::vector<FilePatch> patches) {
    // Equal patches return early, so a caller that sets the same diff repeatedly causes no rebuild
    // or repaint.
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

// Must run after any change to patches_ or unified_, since rows_ depends on both. The widest text
// is stored before update_scrollbars, which reads it for the horizontal range.
void DiffView::rebuild_rows() {
    rows_ = unified_ ? unified_rows(patches_) : split_rows(patches_);
    std::size_t longest = 0;
    for (const DiffRow& row : rows_) {
        for (const auto& cell : {row.left, row.right}) {
            if (cell) {
                longest = std::max(longest, cell->text.size());
            }
        }
    }
    widest_text_ = static_cast<int>(longest) * char_width_;
    update_scrollbars();
    viewport()->update();
}

// Gives the width of one line number column: the digits of the largest number plus two characters
// of spacing. A largest line of 120 gives 5 character widths. Starting from 1 leaves room for one
// digit even with no rows.
int DiffView::number_width() const {
    std::uint32_t largest = 1;
    for (const DiffRow& row : rows_) {
        for (const auto& cell : {row.left, row.right}) {
            if (cell) {
                largest = std::max(largest, cell->line);
            }
        }
    }
    return (static_cast<int>(std::to_string(largest).size()) + 2) * char_width_;
}

void DiffView::update_scrollbars() {
    // Scroll values are kept as they are (clamped by the new ranges), so the view stays put.
    int visible = std::max(1, viewport()->height() / row_height_);
    // The last scroll position puts the final row at the bottom: 100 rows with 30 visible give a
    // range of 0 to 70. With fewer rows than fit, the range collapses to 0.
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(rows_.size()) - visible));
    verticalScrollBar()->setPageStep(visible);
    int columns = unified_ ? 1 : 2;
    // Unified mode has one text column behind two number columns; split mode has one number column
    // in each half. With an 800 pixel viewport, 8 pixel characters and 40 pixel number columns,
    // split leaves 400 - 40 - 16 = 344 and unified 800 - 80 - 16 = 704.
    int text_room = viewport()->width() / columns - (unified_ ? 2 : 1) * number_width() - 2 * char_width_;
    horizontalScrollBar()->setRange(0, std::max(0, widest_text_ + 2 * char_width_ - text_room));
    horizontalScrollBar()->setPageStep(std::max(1, text_room));
    horizontalScrollBar()->setSingleStep(char_width_ * 4);
}

void DiffView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    update_scrollbars();
}

// Repaints everything instead of shifting pixels, because the line numbers and the centre divider
// stay in place while the text moves sideways.
void DiffView::scrollContentsBy(int, int) { viewport()->update(); }

// Fills the area even for an absent cell, so that side still shows its background. In split mode
// it also draws the line number; in unified mode paintEvent has already drawn both number columns
// and passes only the area to their right.
void DiffView::paint_cell(QPainter& painter, QRect area, const std::optional<DiffCell>& cell, QRgb background,
                          QRgb text, char prefix) const {
    painter.fillRect(area, QColor(background));
    if (!cell) {
        return;
    }
    const int numbers = unified_ ? 0 : number_width();
    if (!unified_ && cell->line != 0) {
        painter.setPen(QColor(editor_palette::kGutterText));
        painter.drawText(QRect(area.left(), area.top(), numbers - char_width_, area.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(cell->line));
    }
    QRect text_area(area.left() + numbers, area.top(), area.width() - numbers, area.height());
    painter.save();
    // Clipping keeps sideways scrolled text out of the line numbers and, in split mode, out of the
    // other half. The surrounding save and restore stop the clip from affecting later cells.
    painter.setClipRect(text_area);
    painter.setPen(QColor(text));
    QString shown = (prefix != 0 ? QString(QLatin1Char(prefix)) : QString()) + display_text(cell->text);
    painter.drawText(text_area.adjusted(char_width_ / 2 - horizontalScrollBar()->value(), 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, shown);
    painter.restore();
}

void DiffView::paintEvent(QPaintEvent*) {
    using namespace editor_palette;
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.fillRect(area, QColor(kBackground));
    const int numbers = number_width();
    // An odd width gives its spare pixel to the right half: 801 splits into 400 and 401.
    const int half = area.width() / 2;

    int y = 0;
    // The scroll value is itself the index of the top row. The loop runs while a row's top edge is
    // inside the viewport, so a partly visible last row is painted too.
    for (std::size_t index = static_cast<std::size_t>(verticalScrollBar()->value());
         index < rows_.size() && y < area.height(); ++index, y += row_height_) {
        const DiffRow& row = rows_[index];
        const QRect full(0, y, area.width(), row_height_);
        switch (row.kind) {
            case DiffRowKind::File: {
                painter.fillRect(full, QColor(kDiffFileBackground));
                QFont bold = font();
                bold.setBold(true);
                painter.setFont(bold);
                painter.setPen(QColor(kText));
                // File rows must carry a left cell, as it is read here without a check.
                painter.drawText(full.adjusted(char_width_, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                 QString::fromStdString(row.left->text));
                // The painter's font persists between rows, so without this reset the rows below
                // would be bold.
                painter.setFont(font());
                continue;
            }
            case DiffRowKind::Hunk:
            case DiffRowKind::Note: {
                bool hunk = row.kind == DiffRowKind::Hunk;
                QRect where = full;
                // In split mode a right cell moves the text to start from the middle, while the
                // hunk background still spans both halves.
                if (!unified_ && row.right) {
                    where = QRect(half, y, area.width() - half, row_height_);
                }
                if (hunk) {
                    painter.fillRect(full, QColor(kDiffHunkBackground));
                }
                painter.setPen(QColor(hunk ? kDiffHunkText : kDiffNoteText));
                // At least one side must be filled for hunk and note rows. Their text ignores the
                // horizontal scroll value, so it stays put when code scrolls.
                const auto& cell = row.left ? row.left : row.right;
                painter.drawText(where.adjusted(unified_ ? 2 * numbers + char_width_ : numbers + char_width_ / 2, 0, 0, 0),
                                 Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(cell->text));
                continue;
            }
            default:
                break;
        }

        if (unified_) {
            QRgb background = kBackground;
            QRgb text = kText;
            char prefix = ' ';
            // Added rows take their text from the right cell and the others from the left. Context
            // rows keep a blank prefix so their text lines up with rows marked + or -.
            const auto& cell = row.kind == DiffRowKind::Added ? row.right : row.left;
            if (row.kind == DiffRowKind::Added) {
                background = kDiffAddedBackground;
                text = kDiffAddedText;
                prefix = '+';
            } else if (row.kind == DiffRowKind::Removed) {
                background = kDiffRemovedBackground;
                text = kDiffRemovedText;
                prefix = '-';
            }
            painter.fillRect(full, QColor(background));
            painter.setPen(QColor(kGutterText));
            // Each number column is filled on its own, so a row with both cells shows both
            // numbers. A line of 0 means there is no number to show.
            if (row.left && row.left->line != 0) {
                painter.drawText(QRect(0, y, numbers - char_width_, row_height_), Qt::AlignRight | Qt::AlignVCenter,
                                 QString::number(row.left->line));
            }
            if (row.right && row.right->line != 0) {
                painter.drawText(QRect(numbers, y, numbers - char_width_, row_height_),
                                 Qt::AlignRight | Qt::AlignVCenter, QString::number(row.right->line));
            }
            paint_cell(painter, QRect(2 * numbers, y, area.width() - 2 * numbers, row_height_), cell, background,
                       row.kind == DiffRowKind::Context ? kText : text, prefix);
        } else {
            bool change = row.kind == DiffRowKind::Change;
            // Only Change rows are coloured. When one has a cell on a single side, the opposite
            // half gets the empty-side colour, so a pure insertion shows that colour on the left
            // and the added colour on the right.
            QRgb left_background = !change ? kBackground : row.left ? kDiffRemovedBackground : kDiffEmptySide;
            QRgb right_background = !change ? kBackground : row.right ? kDiffAddedBackground : kDiffEmptySide;
            paint_cell(painter, QRect(0, y, half, row_height_), row.left, left_background, change ? kDiffRemovedText : kText, 0);
            paint_cell(painter, QRect(half, y, area.width() - half, row_height_), row.right, right_background,
                       change ? kDiffAddedText : kText, 0);
        }
    }
    // Drawn after the rows because their background fills would cover it. It runs the full
    // viewport height, even below the last row.
    if (!unified_ && !rows_.empty()) {
        painter.setPen(QColor(kGutterBorder));
        painter.drawLine(half, 0, half, area.height());
    }
}

}  // namespace kelto
