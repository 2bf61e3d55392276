#pragma once
// The small text of panels and cards: a label in the extra-small UI font, coloured from the theme
// in force.

#include "kelto-kit/theme.hpp"

#include <QString>

class QLabel;
class QWidget;

namespace kelto {

QLabel* text_label(const QString& text, ThemeColor color, int weight, QWidget* parent);

}  // namespace kelto
