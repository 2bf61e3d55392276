/*
 * Draws a text centred in a rounded pill, using the same style font to measure and to paint. A new
 * text or style asks the layout for a new size as well as a repaint, since the fixed size policy
 * ties the widget to its hint.
 */
#include "kelto-kit/pill_badge.hpp"

#include "kelto-kit/theme.hpp"

#include <QFontMetrics>
#include <QPainter>

namespace kelto {

PillBadge::PillBadge(const QString& text, const PillStyle& style, QWidget* parent)
    : QWidget(parent), text_(text), style_(style) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PillBadge::set_text(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void PillBadge::set_style(const PillStyle& style) {
    style_ = style;
    updateGeometry();
    update();
}

QSize PillBadge::sizeHint() const {
    const int text_width = QFontMetrics(ui_font(style_.font_px, style_.weight)).horizontalAdvance(text_);
    // At the default height of 14 and padding of 4, a 5 px text gives 14, a circle, and a 20 px
    // text gives 28.
    return {std::max(style_.height, text_width + 2 * style_.padding_x), style_.height};
}

void PillBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style_.background);
    const qreal radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setFont(ui_font(style_.font_px, style_.weight));
    painter.setPen(style_.foreground);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace kelto
