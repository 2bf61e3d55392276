#pragma once
// The small text of panels and cards: a label in the extra-small UI font, coloured from the theme
// in force; and the colour of any widget's text.

#include "kelto-kit/theme.hpp"

#include <QString>

class QColor;
class QLabel;
class QWidget;

namespace kelto {

QLabel* text_label(const QString& text, ThemeColor color, int weight, QWidget* parent);

// Sets the colour the widget draws its text in. Through its palette, not a style sheet of its own: a
// widget with its own sheet gets a style object of its own, parsed and polished again at each change
// (most of the style sheet's cost at start-up).
void set_text_color(QWidget& widget, const QColor& color);

}  // namespace kelto
