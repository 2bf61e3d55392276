/*
 * Paints a box in one of two ways: with a radius, as a single rounded shape outlined on every
 * side, or without one, as a filled rectangle with a strip for each side asked for.
 * set_surface_style also creates and removes the separate shadow object to match the style.
 */
#include "kelto-kit/surface.hpp"

#include "kelto-kit/card_shadow.hpp"
#include "kelto-kit/kit.hpp"

#include <QPainter>

namespace kelto {

Surface::Surface(const SurfaceStyle& style, QWidget* parent) : QWidget(parent) { set_surface_style(style); }

void Surface::set_surface_style(const SurfaceStyle& style) {
    // The shadow is rebuilt only when it is switched on or off or its radius changes, so a new
    // colour leaves it in place. The test needs the old style, so style_ is assigned afterwards.
    if (style.shadow != style_.shadow || (style.shadow && style.radius != style_.radius)) {
        delete shadow_;
        shadow_ = style.shadow ? new CardShadow(*this, style.radius) : nullptr;
    }
    style_ = style;
    update();
}

void Surface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor background = current_background();
    const bool has_border = style_.border_edges && style_.border.alpha() > 0;
    if (style_.radius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(has_border ? QPen(style_.border, 1) : Qt::NoPen);
        painter.setBrush(background);
        // The half-pixel inset puts the 1 px outline on whole pixels inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, style_.radius, style_.radius);
        return;
    }
    painter.fillRect(rect(), background);
    if (!has_border) return;
    const QRect r = rect();
    if (style_.border_edges & Qt::TopEdge) painter.fillRect(r.left(), r.top(), r.width(), 1, style_.border);
    if (style_.border_edges & Qt::BottomEdge) painter.fillRect(r.left(), r.bottom(), r.width(), 1, style_.border);
    if (style_.border_edges & Qt::LeftEdge) painter.fillRect(r.left(), r.top(), 1, r.height(), style_.border);
    if (style_.border_edges & Qt::RightEdge) painter.fillRect(r.right(), r.top(), 1, r.height(), style_.border);
}

// The colours are read at the call, so a card keeps them after a theme change until it is given a
// new style.
SurfaceStyle card_surface_style(int radius) {
    return {.background = theme_color(ThemeColor::CardBackground),
            .border = theme_color(ThemeColor::CardBorder),
            .border_edges = Qt::TopEdge | Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge,
            .radius = radius,
            .shadow = true};
}

}  // namespace kelto
