/*
 * Paints and hit-tests a column of equally tall rows by arithmetic on a fixed stride, without a
 * widget per row. Rows come from a stored vector or a callback, and setting one drops the other;
 * both setters end in rows_changed, which repairs the indexes, scroll range and layout. The scroll
 * bar value is the single offset that row_rect and painting subtract and row_at adds back, so they
 * must agree on padding and stride. Mouse events turn points into indexes through row_at, where -1
 * stands for no row.
 */
#include "kelto-kit/virtual_list.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>

namespace kelto {

VirtualList::VirtualList(const QString& id, const QString& row_id, const ListStyle& style, QWidget* parent)
    : QAbstractScrollArea(parent), row_id_(row_id), style_(style) {
    setObjectName(id);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Qt no longer clears the viewport before painting, so paintEvent has to cover the whole dirty
    // area, which its fill does.
    if (style_.fill) viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void VirtualList::set_rows(std::vector<ListRow> rows) {
    // Read before the swap, because row_count() answers from whichever of source_ and rows_ is in
    // force.
    const int before = row_count();
    rows_ = std::move(rows);
    source_ = nullptr;
    source_count_ = 0;
    rows_changed(before);
}

void VirtualList::set_row_source(int count, RowSource source) {
    const int before = row_count();
    rows_.clear();
    source_ = std::move(source);
    source_count_ = count;
    rows_changed(before);
}

void VirtualList::rows_changed(int count_before) {
    // An index still in range is kept, so the highlight stays at its position even if another row
    // now sits there.
    if (hovered_ >= row_count()) hovered_ = -1;
    if (pressed_ >= row_count()) pressed_ = -1;
    update_scroll_range();
    // The size the list wants follows its row count alone: new rows of the same count (a keystroke
    // in quick open, mostly) leave the layout around it as it is.
    if (row_count() != count_before) updateGeometry();
    viewport()->update();
}

int VirtualList::content_height() const {
    // The spacing below the last row counts too: 10 rows of 24 with spacing 2 and padding 4 above
    // and below give 8 + 260 = 268.
    return style_.padding.top() + style_.padding.bottom() + row_count() * stride();
}

QSize VirtualList::sizeHint() const { return {200, content_height()}; }

QRect VirtualList::row_rect(int index) const {
    const int top = style_.padding.top() + index * stride() - verticalScrollBar()->value();
    const int left = style_.padding.left();
    return {left, top, viewport()->width() - left - style_.padding.right(), style_.row_height};
}

int VirtualList::row_at(QPoint pos) const {
    // With row height 24, spacing 2, top padding 4 and scroll value 30, a point at y 50 becomes
    // 76: index 2, remainder 24, which lies in the gap below row 2 and gives -1.
    const int y = pos.y() + verticalScrollBar()->value() - style_.padding.top();
    // Negative values are rejected before dividing, since integer division rounds toward zero and
    // would place the top padding in row 0.
    if (y < 0 || stride() <= 0) return -1;
    const int index = y / stride();
    if (index >= row_count() || y % stride() >= style_.row_height) return -1;
    if (pos.x() < style_.padding.left() || pos.x() >= viewport()->width() - style_.padding.right()) return -1;
    return index;
}

void VirtualList::scroll_to_row(int index) {
    const QRect rect = row_rect(index);
    QScrollBar* bar = verticalScrollBar();
    // Scrolls just far enough to show the row plus the padding: a top of -10 with padding 4 moves
    // the value by -14, leaving the row at 4. A row already fully in view causes no move.
    if (rect.top() < 0) bar->setValue(bar->value() + rect.top() - style_.padding.top());
    else if (rect.bottom() >= viewport()->height())
        bar->setValue(bar->value() + rect.bottom() + 1 - viewport()->height() + style_.padding.bottom());
}

void VirtualList::update_scroll_range() {
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, content_height() - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(std::max(1, stride()));
}

void VirtualList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    if (style_.fill) painter.fillRect(dirty, *style_.fill);
    if (row_count() == 0 || stride() <= 0) return;
    const int offset = verticalScrollBar()->value() - style_.padding.top();
    // Only rows touching the dirty area are visited. The clamps matter when that area reaches into
    // the top padding or past the last row.
    const int first = std::max(0, (dirty.top() + offset) / stride());
    const int last = std::min(row_count() - 1, (dirty.bottom() + offset) / stride());
    const qreal ratio = devicePixelRatioF();
    for (int i = first; i <= last; ++i) {
        const QRect rect = row_rect(i);
        const ListRow described = source_ ? source_(i) : ListRow{};
        // Binds to the stored row or to the one just described, so a stored row is not copied and
        // the source is asked once per painted row.
        const ListRow& row = source_ ? described : rows_[size_t(i)];
        // Hovering replaces the row's own background instead of blending with it.
        const std::optional<QColor> background = i == hovered_ ? style_.hover_background : row.background;
        if (background) {
            painter.setRenderHint(QPainter::Antialiasing, style_.radius > 0);
            painter.setPen(Qt::NoPen);
            painter.setBrush(*background);
            painter.drawRoundedRect(rect, style_.radius, style_.radius);
        }
        paint_row(painter, row, rect, style_.geometry, ratio);
    }
}

bool VirtualList::viewportEvent(QEvent* event) {
    // Keeps the filled viewport off the card's rounded bottom corners: the card paints them.
    if (event->type() == QEvent::Resize && style_.fill && style_.bottom_corner_radius > 0) {
        const int radius = style_.bottom_corner_radius;
        QPainterPath shape;
        // The shape starts one radius above the viewport, so its rounded top corners fall outside
        // and only the bottom ones are cut. It depends on the viewport size and is therefore
        // rebuilt on each resize.
        shape.addRoundedRect(QRectF(0, -radius, viewport()->width(), viewport()->height() + radius), radius, radius);
        viewport()->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void VirtualList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The range and page step derive from the viewport height, so both go stale when it changes.
    update_scroll_range();
}

void VirtualList::scrollContentsBy(int, int) {
    hovered_ = -1;  // the next mouse move finds the row now under the pointer
    // Rows are drawn at positions computed from the scroll value, so the whole viewport is
    // repainted instead of shifting pixels.
    viewport()->update();
}

void VirtualList::set_hovered(int index) {
    if (index == hovered_) return;
    // Repaints just the row losing the highlight and the one gaining it.
    if (hovered_ >= 0) viewport()->update(row_rect(hovered_));
    hovered_ = index;
    if (hovered_ >= 0) viewport()->update(row_rect(hovered_));
}

void VirtualList::mouseMoveEvent(QMouseEvent* event) { set_hovered(row_at(event->position().toPoint())); }

void VirtualList::leaveEvent(QEvent* event) {
    set_hovered(-1);
    QAbstractScrollArea::leaveEvent(event);
}

void VirtualList::mousePressEvent(QMouseEvent* event) {
    const int index = row_at(event->position().toPoint());
    // A press outside the rows stores -1, so it cannot pair with a later release.
    if (event->button() == Qt::LeftButton) pressed_ = index;
    if (event->button() == Qt::RightButton && index >= 0)
        emit row_right_pressed(index, viewport()->mapTo(window(), event->position()));
    event->accept();
}

void VirtualList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int index = row_at(event->position().toPoint());
    // A click needs press and release on the same row; dragging to another one cancels it.
    const bool click = index >= 0 && index == pressed_;
    // Reset before emitting, so the press is already over when a handler runs, and no member is
    // touched afterwards.
    pressed_ = -1;
    if (click) emit row_clicked(index);
}

}  // namespace kelto
