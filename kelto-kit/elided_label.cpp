/*
 * Draws one line of text cut to the widget's current width; the full string is kept, and the
 * elided form is worked out afresh on each paint.
 */
#include "kelto-kit/elided_label.hpp"

#include <QFontMetrics>
#include <QPainter>

namespace kelto {

ElidedLabel::ElidedLabel(const QString& text, const QColor& color, const QFont& font, QWidget* parent)
    : QWidget(parent), text_(text), color_(color) {
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ElidedLabel::set_text(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // The size hint depends on the text, so the layout must ask for it again; a colour change only
    // needs a repaint.
    updateGeometry();
    update();
}

void ElidedLabel::set_color(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void ElidedLabel::set_font(const QFont& font) {
    setFont(font);
    updateGeometry();
}

QString ElidedLabel::shown_text() const {
    return fontMetrics().elidedText(text_, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    // The spare pixel keeps the text from being elided at its own preferred width.
    return {metrics.horizontalAdvance(text_) + 1, metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(color_);
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown_text());
}

}  // namespace kelto
