#include "kelto-kit/text_label.hpp"

#include "kelto-kit/kit.hpp"

#include <QLabel>

namespace kelto {

QLabel* text_label(const QString& text, ThemeColor color, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(ui_font(kTextXs, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme_color(color).name()));
    return label;
}

}  // namespace kelto
