#pragma once
// Kit initialisation and the theme in force. The theme lives on the application object, the one
// piece of global state the program allows.

#include "kelto-kit/theme.hpp"

class QApplication;

namespace kelto {

// Once, after the application exists: compiled-in icons, the kit's dark style for every Qt
// widget (scrollbars, tooltips, menus, inputs, focus rings), the window-wide key routing.
// An app-wide style sheet polishes a widget again at every reparenting, so a program that builds
// a whole window at once asks for the sheet Later and applies it once the window is built.
enum class KitStyleSheet { Now, Later };
void install_kit(QApplication& app, KitStyleSheet sheet = KitStyleSheet::Now);
// The kit's style sheet, after install_kit(app, KitStyleSheet::Later).
void apply_kit_style_sheet(QApplication& app);

// The colours in force (the table's defaults before install_kit).
const Theme& theme();
// One colour of the theme in force.
inline QColor theme_color(ThemeColor id) { return theme().color(id); }
// Replaces the colours in force and repaints every widget.
void set_theme(const Theme& replacement);

}  // namespace kelto
