/*
 * Turns a ButtonLook into a Button by running the setters in turn, and moves the click handler, if
 * one is given, into a connection that ends with the button.
 */
#include "kelto-kit/make_button.hpp"

namespace kelto {

Button* make_button(const QString& id, ButtonLook look, QWidget* parent) {
    auto* button = new Button(id, parent);
    button->set_style(look.style);
    button->set_size(look.size);
    button->set_icon(look.icon);
    button->set_label(look.label);
    button->set_tooltip(look.tooltip);
    if (look.on_click) QObject::connect(button, &QAbstractButton::clicked, button, std::move(look.on_click));
    return button;
}

}  // namespace kelto
