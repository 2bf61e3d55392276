/*
 * Wraps widgets onto lines from left to right, with one routine that either places them or only
 * measures the height for a width, so both answers agree.
 */
#include "kelto-kit/flow_layout.hpp"

#include <QWidget>

#include <algorithm>

namespace kelto {

FlowLayout::FlowLayout(int gap, QWidget* parent) : QLayout(parent), gap_(gap) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

// The caller owns the returned item; null for a bad index also ends the destructor's loop.
QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int line_height = 0;
    for (QLayoutItem* item : items_) {
        if (item->widget() && item->widget()->isHidden()) continue;
        const QSize hint = item->sizeHint();
        // A line's first item stays even when too wide. QRect::right() is x + width - 1, hence the
        // + 1: at width 100 and gap 10, two 45-wide items end at 100 and share a line.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += line_height + gap_;
            line_height = 0;
        }
        if (place) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        line_height = std::max(line_height, hint.height());
    }
    const QMargins m = contentsMargins();
    // y started below the top margin, so only the bottom one is added.
    return y + line_height - rect.y() + m.bottom();
}

}  // namespace kelto
