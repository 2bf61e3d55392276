/*
 * Builds small themed labels and recolours the text of widgets through their palettes.
 */
#include "kelto-kit/text_label.hpp"

#include "kelto-kit/kit.hpp"

#include <QLabel>
#include <QPalette>

namespace kelto {

QLabel* text_label(const QString& text, ThemeColor color, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(ui_font(kTextXs, weight));
    set_text_color(*label, theme_color(color));
    return label;
}

void set_text_color(QWidget& widget, const QColor& color) {
    // Starts from the widget's current palette, so its other colour roles survive.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    widget.setPalette(palette);
}

}  // namespace kelto
