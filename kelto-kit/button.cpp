/*
 * Paints a themed button by hand and keeps its size and enabled state in step with what the
 * setters store. A setter ignores an unchanged value; otherwise it stores it, asks for a new
 * layout when the size may differ, and repaints. Painting reads the stored state and the theme
 * afresh, so no theme colour is kept between paints. disabled_ and loading_ are separate reasons
 * to be off, joined in refresh_enabled(). sizeHint() and paintEvent() measure the content with the
 * same metrics and font, and must stay in step or the text no longer fits.
 */
#include "kelto-kit/button.hpp"

#include "kelto-kit/icons.hpp"
#include "kelto-kit/kit.hpp"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>

namespace kelto {
namespace {

// Pixel measures for one button size. metrics_for() fills them by position, so a field added in
// the middle shifts the values after it.
struct Metrics {
    int height;
    int padding;
    int icon;
    int gap;
    int radius;
    int font_px;
};

Metrics metrics_for(ButtonSize size) {
    switch (size) {
    case ButtonSize::ExtraSmall: return {22, 6, 13, 4, 4, kTextXs};
    case ButtonSize::Small: return {26, 9, 14, 6, 5, kTextXs};
    case ButtonSize::Default: return {32, 12, 16, 6, 6, kTextSm};
    }
    // Reached only by a value outside the enum, which gets the Default measures.
    return {32, 12, 16, 6, 6, kTextSm};
}

struct Colors {
    QColor background, hover, pressed, foreground, border;
};

Colors colors_for(ButtonStyle style, const Theme& t) {
    using C = ThemeColor;
    switch (style) {
    case ButtonStyle::Primary:
        return {t.color(C::ButtonPrimaryBackground), t.color(C::ButtonPrimaryHoverBackground),
                t.color(C::ButtonPrimaryActiveBackground), t.color(C::ButtonPrimaryForeground), Qt::transparent};
    case ButtonStyle::Secondary:
        return {t.color(C::ButtonSecondaryBackground), t.color(C::ButtonSecondaryHoverBackground),
                t.color(C::ButtonSecondaryActiveBackground), t.color(C::ButtonSecondaryForeground),
                t.color(C::InputBorder)};
    case ButtonStyle::Danger:
        return {t.color(C::DangerBackground), t.color(C::DangerHoverBackground), t.color(C::DangerActiveBackground),
                t.color(C::DangerForeground), Qt::transparent};
    case ButtonStyle::Ghost:
        return {Qt::transparent, t.color(C::GhostHoverBackground), t.color(C::GhostActiveBackground),
                t.color(C::ButtonForeground), Qt::transparent};
    }
    return {};
}

}  // namespace

Button::Button(const QString& id, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(id);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only, so a mouse click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    // A press on the button belongs to the button alone, even while it ignores it.
    setAttribute(Qt::WA_NoMousePropagation);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The arc turns 30 degrees every 60 ms: 12 ticks, or 720 ms, for a full turn.
    spinner_timer_.setInterval(60);
    connect(&spinner_timer_, &QTimer::timeout, this, [this] {
        spinner_angle_ = (spinner_angle_ + 30) % 360;
        update();
    });
}

void Button::set_label(const QString& label) {
    if (label == label_) return;
    label_ = label;
    updateGeometry();
    update();
}

void Button::set_icon(const QString& asset_path) {
    if (asset_path == icon_path_) return;
    icon_path_ = asset_path;
    updateGeometry();
    update();
}

void Button::set_icon_color(std::optional<QColor> color) {
    if (color == icon_color_) return;
    icon_color_ = color;
    update();
}

void Button::set_tooltip(const QString& text) {
    if (text != toolTip()) setToolTip(text);
}

void Button::set_style(ButtonStyle style) {
    if (style == style_) return;
    style_ = style;
    update();
}

void Button::set_size(ButtonSize size) {
    if (size == size_) return;
    size_ = size;
    updateGeometry();
    update();
}

void Button::set_disabled(bool disabled) {
    if (disabled == disabled_) return;
    disabled_ = disabled;
    refresh_enabled();
}

void Button::set_loading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    refresh_enabled();
    refresh_spinner();
    updateGeometry();
}

void Button::set_selected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

// Either flag turns the button off, so ending a load while disabled_ is set leaves it off.
void Button::refresh_enabled() {
    setEnabled(!disabled_ && !loading_);
    setCursor(disabled_ || loading_ ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

// The angle is not reset, so a later load carries on from where the spinner stopped.
void Button::refresh_spinner() {
    if (loading_) spinner_timer_.start();
    else spinner_timer_.stop();
    update();
}

// Without a label the button is a square. With one, the Default size, an icon and 40 px of text
// give 12 * 2 + 40 + 16 + 6 = 86 by 32. The spinner takes the icon's room, so a button with only a
// label grows while loading.
QSize Button::sizeHint() const {
    const Metrics m = metrics_for(size_);
    const bool has_icon = !icon_path_.isEmpty() || loading_;
    if (label_.isEmpty()) return {m.height, m.height};
    const int text = QFontMetrics(ui_font(m.font_px, 500)).horizontalAdvance(label_);
    return {m.padding * 2 + text + (has_icon ? m.icon + m.gap : 0), m.height};
}

void Button::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Button::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void Button::paintEvent(QPaintEvent*) {
    const Theme& t = theme();
    const Metrics m = metrics_for(size_);
    const Colors c = colors_for(style_, t);
    const bool active = isEnabled();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only disabled_ fades the button; one that is merely loading keeps its full strength.
    if (disabled_) painter.setOpacity(0.5);

    QColor background = c.background;
    QColor foreground = c.foreground;
    if (selected_ && style_ != ButtonStyle::Primary) {
        background = t.color(ThemeColor::ListActiveBackground);
        foreground = t.color(ThemeColor::Foreground);
    }
    // Pressed wins over hover, and both replace the selected background, while the selected text
    // colour stays.
    if (active && isDown()) background = c.pressed;
    else if (active && hovered_) background = c.hover;

    // A 1 px pen is centred on its path, so moving the edges in by half a pixel makes the border
    // cover whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(c.border.alpha() ? QPen(c.border, 1) : Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(box, m.radius, m.radius);
    if (hasFocus() && active) {
        painter.setPen(QPen(t.color(ThemeColor::Ring), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, m.radius, m.radius);
    }

    const bool has_icon = !icon_path_.isEmpty() || loading_;
    const int text_width =
        label_.isEmpty() ? 0 : QFontMetrics(ui_font(m.font_px, 500)).horizontalAdvance(label_);
    const int content = (has_icon ? m.icon : 0) + (has_icon && text_width ? m.gap : 0) + text_width;
    int x = (width() - content) / 2;
    const QRect icon_box(x, (height() - m.icon) / 2, m.icon, m.icon);

    if (loading_) {
        painter.setPen(QPen(foreground, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, anticlockwise. The negative start makes the
        // three-quarter arc turn clockwise.
        painter.drawArc(QRectF(icon_box).adjusted(1.5, 1.5, -1.5, -1.5), -spinner_angle_ * 16, 270 * 16);
    } else if (!icon_path_.isEmpty()) {
        painter.drawPixmap(icon_box,
                           icon_pixmap(icon_path_, icon_box.size(), icon_color_.value_or(foreground), devicePixelRatioF()));
    }
    if (has_icon) x += m.icon + (text_width ? m.gap : 0);
    if (text_width) {
        painter.setFont(ui_font(m.font_px, 500));
        painter.setPen(foreground);
        painter.drawText(QRect(x, 0, text_width + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
    }
}

}  // namespace kelto
