#pragma once
// Use to build any button of a panel or card: one call from its element id and look, instead of a
// local factory per panel.

#include "kelto-kit/button.hpp"

#include <QString>

#include <functional>

namespace kelto {

struct ButtonLook {
    QString icon;  // "icons/x.svg"; empty for none
    QString label;
    ButtonStyle style = ButtonStyle::Secondary;
    ButtonSize size = ButtonSize::Default;
    QString tooltip;
    std::function<void()> on_click;  // none: the caller connects the click itself, or nothing does
};

Button* make_button(const QString& id, ButtonLook look, QWidget* parent);

}  // namespace kelto
