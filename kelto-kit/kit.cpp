/*
 * Keeps the theme on a named child of the application and derives the palette and style sheet from
 * it. install_kit() creates that child first, then sets style, font, palette and, if asked, the
 * sheet; theme() looks the child up on each call and falls back to a default Theme. set_theme()
 * needs the child to exist, so before install_kit() it does nothing.
 */
#include "kelto-kit/kit.hpp"

#include "kelto-kit/icons.hpp"
#include "kelto-kit/key_bindings.hpp"
#include "kelto-kit/style_sheet.hpp"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

#include <optional>

namespace kelto {
namespace {

const char* const kThemeHostName = "kelto-kit-theme";

// Holds the theme in force as a child of the application.
class ThemeHost : public QObject {
public:
    explicit ThemeHost(QObject* parent) : QObject(parent) { setObjectName(kThemeHostName); }
    Theme theme;
};

ThemeHost* theme_host() {
    // ThemeHost has no Q_OBJECT, so the lookup tells it from other children by object name alone;
    // no other direct child of the application may use that name. Without an application the
    // result is null.
    return qApp ? qApp->findChild<ThemeHost*>(kThemeHostName, Qt::FindDirectChildrenOnly) : nullptr;
}

QPalette kit_palette(const Theme& t) {
    QPalette p;
    p.setColor(QPalette::Window, t.color(ThemeColor::Background));
    p.setColor(QPalette::WindowText, t.color(ThemeColor::Foreground));
    p.setColor(QPalette::Base, t.color(ThemeColor::InputBackground));
    p.setColor(QPalette::AlternateBase, t.color(ThemeColor::MutedBackground));
    p.setColor(QPalette::Text, t.color(ThemeColor::Foreground));
    p.setColor(QPalette::PlaceholderText, t.color(ThemeColor::MutedForeground));
    p.setColor(QPalette::Button, t.color(ThemeColor::ButtonBackground));
    p.setColor(QPalette::ButtonText, t.color(ThemeColor::ButtonForeground));
    p.setColor(QPalette::Highlight, t.color(ThemeColor::Selection));
    p.setColor(QPalette::HighlightedText, t.color(ThemeColor::Foreground));
    p.setColor(QPalette::ToolTipBase, t.color(ThemeColor::PopoverBackground));
    p.setColor(QPalette::ToolTipText, t.color(ThemeColor::PopoverForeground));
    p.setColor(QPalette::Link, t.color(ThemeColor::Accent));
    // The two-argument setColor() writes every colour group, so the disabled overrides have to
    // come after those calls or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, t.color(ThemeColor::MutedForeground));
    p.setColor(QPalette::Disabled, QPalette::WindowText, t.color(ThemeColor::MutedForeground));
    return p;
}

// Fusion, with the kit's icon on the line edits' clear buttons: Fusion looks its own up anew for
// every line edit made (milliseconds each, before the first frame).
class KitStyle : public QProxyStyle {
public:
    KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
        if (icon != SP_LineEditClearButton) return QProxyStyle::standardIcon(icon, option, widget);
        // Made at the first request and reused from then on; the member is mutable because
        // standardIcon() is const.
        if (!clear_icon_) clear_icon_ = tinted_icon(QStringLiteral("icons/x.svg"), theme().color(ThemeColor::MutedForeground));
        return *clear_icon_;
    }

private:
    mutable std::optional<QIcon> clear_icon_;
};

void apply_style(QApplication& app, const Theme& t) {
    app.setPalette(kit_palette(t));
    app.setStyleSheet(kit_style_sheet(t));
}

}  // namespace

void install_kit(QApplication& app, KitStyleSheet sheet) {
    // The theme host doubles as the installed mark: a second call changes nothing, not even the
    // sheet when it asks for Now.
    if (theme_host()) return;
    new ThemeHost(&app);
    app.setStyle(new KitStyle);
    app.setFont(ui_font(kTextSm));
    app.setPalette(kit_palette(theme()));
    if (sheet == KitStyleSheet::Now) apply_kit_style_sheet(app);
    install_key_routing(app);
}

void apply_kit_style_sheet(QApplication& app) { app.setStyleSheet(kit_style_sheet(theme())); }

const Theme& theme() {
    static const Theme defaults;  // before install_kit: read-only table values
    const ThemeHost* host = theme_host();
    // Refers to the Theme inside the host, which set_theme() assigns in place, so a held reference
    // shows the new colours. One taken before install_kit() stays on the defaults.
    return host ? host->theme : defaults;
}

void set_theme(const Theme& replacement) {
    ThemeHost* host = theme_host();
    if (!host) return;
    host->theme = replacement;
    // Sets the style sheet as well, even when install_kit() was told Later and it has not been
    // applied yet.
    apply_style(*qApp, replacement);
    // Widgets that read theme() while painting, as ModalLayer does for its backdrop, show the new
    // colours only once they repaint.
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
}

}  // namespace kelto
