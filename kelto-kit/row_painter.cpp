/*
 * Paints a ListRow in two passes: cells are measured first, then placed and drawn. paint_row takes
 * each line's height from its tallest cell and centres the block of lines in the row; paint_line
 * shares out the width from left to right and hands each cell its box; paint_cell draws inside
 * that box. Measuring and drawing must use the same fonts, which is why font_of serves both for
 * text cells. Nothing is kept between calls, so a row is measured again at each paint.
 */
#include "kelto-kit/row_painter.hpp"

#include "kelto-kit/icons.hpp"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace kelto {
namespace {

QFont font_of(const RowText& text) { return text.mono ? code_font(text.px) : ui_font(text.px, text.weight); }

// The size a cell asks for. A height of 0 means the cell has no height of its own: it does not
// raise the line, and paint_line gives it the full line height.
struct Measured {
    int width = 0;
    int height = 0;
};

Measured measure(const RowCell& cell) {
    return std::visit(
        [](const auto& c) -> Measured {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, RowIcon>) {
                return {c.size, c.size};
            } else if constexpr (std::is_same_v<T, RowText>) {
                const QFontMetrics metrics(font_of(c));
                // A growing text takes whatever is left, so its own width is never needed.
                return {c.grow ? 0 : metrics.horizontalAdvance(c.text), metrics.height()};
            } else if constexpr (std::is_same_v<T, RowBadge>) {
                const QFontMetrics metrics(ui_font(c.px, c.weight));
                const int height = metrics.height() + 2 * c.padding_y;
                // A badge is at least as wide as it is high, so one digit sits in a circle: at a
                // height of 18 with 6 px padding, a 5 px text would give 17 and is widened to 18.
                return {std::max(height, metrics.horizontalAdvance(c.text) + 2 * c.padding_x), height};
            } else if constexpr (std::is_same_v<T, RowDot>) {
                return {c.size, c.size};
            } else {
                return {c.width, 0};
            }
        },
        cell);
}

void paint_cell(QPainter& painter, const RowCell& cell, const QRect& box, qreal pixel_ratio) {
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, RowIcon>) {
                painter.drawPixmap(box, icon_pixmap(c.path, box.size(), c.color, pixel_ratio));
            } else if constexpr (std::is_same_v<T, RowText>) {
                const QFont font = font_of(c);
                painter.setFont(font);
                painter.setPen(c.color);
                // A text whose box was cut short in paint_line ends in "…" here, whether or not it
                // is the growing one.
                const QString shown = QFontMetrics(font).elidedText(c.text, Qt::ElideRight, box.width());
                painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, shown);
            } else if constexpr (std::is_same_v<T, RowBadge>) {
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(c.border.alpha() ? QPen(c.border, 1) : Qt::NoPen);
                painter.setBrush(c.background);
                // A 1 px pen is centred on the path, so the half-pixel inset keeps the outline
                // inside the box and on whole pixels.
                const QRectF shape = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
                const qreal radius = c.radius < 0 ? shape.height() / 2 : c.radius;
                painter.drawRoundedRect(shape, radius, radius);
                painter.setFont(ui_font(c.px, c.weight));
                painter.setPen(c.foreground);
                painter.drawText(box, Qt::AlignCenter, c.text);
            } else if constexpr (std::is_same_v<T, RowDot>) {
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(c.ring ? QPen(c.color, 1) : Qt::NoPen);
                painter.setBrush(c.ring ? QBrush(Qt::NoBrush) : QBrush(c.color));
                painter.drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
            }
        },
        cell);
}

bool grows(const RowCell& cell) {
    const auto* text = std::get_if<RowText>(&cell);
    return text && text->grow;
}

void paint_line(QPainter& painter, const std::vector<RowCell>& cells, const QRect& line, int gap,
                qreal pixel_ratio) {
    std::vector<Measured> sizes;
    sizes.reserve(cells.size());
    int fixed = 0;
    for (const RowCell& cell : cells) {
        sizes.push_back(measure(cell));
        if (!grows(cell)) fixed += sizes.back().width;
    }
    fixed += gap * std::max(0, int(cells.size()) - 1);
    // On a 200 px line with a 14 px icon, a growing text, a 20 px badge and gaps of 6, fixed is 34
    // + 12 = 46. The text gets 154 and the badge starts at 14 + 6 + 154 + 6 = 180, flush with the
    // right edge.
    const int spare = std::max(0, line.width() - fixed);
    int x = line.left();
    for (size_t i = 0; i < cells.size(); ++i) {
        int width = grows(cells[i]) ? spare : sizes[i].width;
        // QRect::right() is the last pixel inside the rectangle, so the free width needs the + 1.
        width = std::min(width, line.right() + 1 - x);  // what does not fit is cut
        if (width <= 0) break;
        const int height = sizes[i].height ? sizes[i].height : line.height();
        paint_cell(painter, cells[i], QRect(x, line.top() + (line.height() - height) / 2, width, height), pixel_ratio);
        x += width + gap;
    }
}

int line_height(const std::vector<RowCell>& cells) {
    int height = 0;
    for (const RowCell& cell : cells) height = std::max(height, measure(cell).height);
    return height;
}

}  // namespace

// Draws the lines only; row.background is not read here.
void paint_row(QPainter& painter, const ListRow& row, const QRect& rect, const RowGeometry& geometry,
               qreal pixel_ratio) {
    std::vector<int> heights;
    int total = 0;
    for (const auto& line : row.lines) {
        heights.push_back(line_height(line));
        total += heights.back();
    }
    total += geometry.line_gap * std::max(0, int(row.lines.size()) - 1);
    const int left = rect.left() + geometry.padding_left + row.indent;
    // The indent moves the left edge and comes off the width, so cells at the right edge stay
    // aligned across rows of different indent.
    const int width = rect.right() + 1 - geometry.padding_right - left;
    // Lines of 16 and 12 px with a gap of 2 total 30; in a 40 px row the first starts 5 px down
    // and the second 23 px down.
    int y = rect.top() + (rect.height() - total) / 2;
    painter.save();
    // The clip keeps lines taller than the row off its neighbours, and the save and restore around
    // it also undo the fonts, pens and brushes the cells set.
    painter.setClipRect(rect);
    for (size_t i = 0; i < row.lines.size(); ++i) {
        paint_line(painter, row.lines[i], QRect(left, y, width, heights[i]), geometry.gap, pixel_ratio);
        y += heights[i] + geometry.line_gap;
    }
    painter.restore();
}

}  // namespace kelto
