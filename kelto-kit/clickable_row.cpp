/*
 * Turns mouse events on a surface into clicked() and right_pressed(), and swaps the background
 * while the pointer is inside. pressed_ links a left press to its release: a click needs both,
 * with the release inside the row. Both mouse handlers accept their events, so these go no further
 * up the parents.
 */
#include "kelto-kit/clickable_row.hpp"

#include "kelto-kit/element_id.hpp"
#include "kelto-kit/kit.hpp"

#include <QMouseEvent>

namespace kelto {

ClickableRow::ClickableRow(const QString& id, std::optional<int> key, const SurfaceStyle& style, QWidget* parent)
    : Surface(style, parent), hover_background_(theme().color(ThemeColor::RowHover)) {
    set_element_id(*this, id, key);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

QColor ClickableRow::current_background() const {
    return hovered_ ? hover_background_ : surface_style().background;
}

void ClickableRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
    } else if (event->button() == Qt::RightButton) {
        emit right_pressed(mapTo(window(), event->position()));
    }
    event->accept();
}

void ClickableRow::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared on any left release, inside the row or not, and before clicked() goes out, so slots
    // find the row at rest.
    if (event->button() == Qt::LeftButton) pressed_ = false;
    event->accept();
    if (click) emit clicked();
}

void ClickableRow::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    Surface::enterEvent(event);
}

void ClickableRow::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    Surface::leaveEvent(event);
}

}  // namespace kelto
