/*
 * Shows one rail entry: an icon button centred by the layout, with a coloured bar at the left edge
 * and a number badge in the bottom right corner, both positioned by hand. show_state brings in the
 * state and returns early when it equals the last one, so repeated calls cost little. A resize
 * moves the bar and the badge, and a new badge number moves the badge again.
 */
#include "kelto-ui/shell/rail_slot.hpp"

#include "kelto-kit/button.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/pill_badge.hpp"

#include <QHBoxLayout>
#include <QPainter>

namespace kelto {
namespace {
constexpr int kSlotHeight = 42;
constexpr int kIndicatorInset = 8;
constexpr int kIndicatorWidth = 2;
constexpr int kIndicatorRadius = 2;
constexpr int kBadgeInset = 5;

PillStyle badge_style() {
    return {.background = theme().color(ThemeColor::Accent),
            .foreground = theme().color(ThemeColor::WindowBackground),
            .font_px = 10,
            .weight = 700,
            .padding_x = rem(0.25)};
}
}  // namespace

// The bar at the slot's left edge, rounded on its right. Painted rather than styled by a sheet of
// its own: each of those is parsed and polished anew at every change.
class RailIndicator : public QWidget {
public:
    explicit RailIndicator(QWidget* parent) : QWidget(parent) {}

    void set_color(const QColor& color) {
        // An unchanged colour schedules no repaint.
        if (color == color_) return;
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        // With a width and radius of 2, the rectangle below runs from x = -2 to 2; its left arcs
        // lie between -2 and 0 and are cut off by this clip.
        painter.setClipRect(rect());
        // Drawn wider to the left, so only its right corners are round.
        painter.drawRoundedRect(QRectF(-kIndicatorRadius, 0, width() + kIndicatorRadius, height()), kIndicatorRadius,
                                kIndicatorRadius);
    }

private:
    QColor color_;
};

RailSlot::RailSlot(const QString& id, const QString& icon, const QString& tooltip, SidebarTab tab, QWidget* parent)
    : QWidget(parent),
      tab_(tab),
      indicator_(new RailIndicator(this)),
      button_(new Button(id, this)),
      badge_(new PillBadge({}, badge_style(), this)) {
    setFixedHeight(kSlotHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Only the button enters the layout, so the bar and the badge can overlap it without shifting
    // the icon.
    row->addWidget(button_, 0, Qt::AlignCenter);

    indicator_->setObjectName("nav-indicator");
    button_->set_style(ButtonStyle::Ghost);
    button_->set_size(ButtonSize::Small);
    button_->set_icon(icon);
    button_->set_tooltip(tooltip);
    badge_->setObjectName("nav-badge");
    badge_->hide();
}

void RailSlot::show_state(bool active, unsigned long long badge) {
    if (shown_ == std::pair{active, badge}) return;
    shown_ = std::pair{active, badge};
    indicator_->set_color(theme().color(active ? ThemeColor::Accent : ThemeColor::BarBackground));
    button_->set_icon_color(theme().color(active ? ThemeColor::TextPrimary : ThemeColor::TextMuted));
    button_->setProperty("active", active);
    // Zero means no badge, not a badge reading "0".
    badge_->setVisible(badge != 0);
    badge_->set_text(QString::number(badge));
    // Has to follow set_text, since the badge's size hint depends on its text.
    place_badge();
}

void RailSlot::resizeEvent(QResizeEvent*) {
    // At the fixed height of 42 the bar starts at y = 8 and is 42 - 16 = 26 high.
    indicator_->setGeometry(0, kIndicatorInset, kIndicatorWidth, height() - 2 * kIndicatorInset);
    place_badge();
}

void RailSlot::place_badge() {
    badge_->resize(badge_->sizeHint());
    // Anchored at the bottom right, so a longer number grows to the left: in a slot 48 wide, a
    // badge of 14 starts at x = 29 and one of 20 at x = 23.
    badge_->move(width() - kBadgeInset - badge_->width(), height() - kBadgeInset - badge_->height());
    badge_->raise();
}

}  // namespace kelto
