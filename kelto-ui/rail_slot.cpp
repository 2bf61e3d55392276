/*
 * Centres a tool button in a slot of fixed height and lays an indicator bar and a count badge over
 * it. The bar and the badge are outside the layout, so resizeEvent places them by hand. show_state
 * recolours the bar, updates the badge and places it again, because its size depends on the number
 * shown.
 */
#include "kelto-ui/rail_slot.hpp"

#include "kelto-ui/layout_palette.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace kelto {
namespace {
constexpr int kSlotHeight = 42;
constexpr int kIndicatorInset = 8;
constexpr int kIndicatorWidth = 2;
constexpr int kBadgeInset = 5;
}  // namespace

RailSlot::RailSlot(const QString& id, const QString& tooltip, SidebarTab tab, QWidget* parent)
    : QWidget(parent), tab_(tab), indicator_(new QFrame(this)), button_(new QToolButton(this)), badge_(new QLabel(this)) {
    setFixedHeight(kSlotHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(button_, 0, Qt::AlignCenter);

    indicator_->setObjectName("nav-indicator");
    button_->setObjectName(id);
    button_->setToolTip(tooltip);
    button_->setAutoRaise(true);
    button_->setCursor(Qt::PointingHandCursor);
    badge_->setObjectName("nav-badge");
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setStyleSheet(QStringLiteral("background: %1; color: %2; font-size: 10px; font-weight: 700;"
                                         "padding: 0px 4px; border-radius: 7px;")
                              .arg(layout_palette::accent.name(), layout_palette::window_background.name()));
    badge_->hide();
    // The bar was created first and so lies lowest among the siblings; this lifts it above the
    // button.
    indicator_->raise();
}

void RailSlot::show_state(bool active, unsigned long long badge) {
    // An inactive bar is not hidden but painted in the rail's own background colour, which makes
    // it blend in.
    const QColor bar = active ? layout_palette::accent : layout_palette::bar_background;
    indicator_->setStyleSheet(
        QStringLiteral("background: %1; border: none; border-top-right-radius: 2px; border-bottom-right-radius: 2px;")
            .arg(bar.name()));
    button_->setProperty("active", active);
    badge_->setVisible(badge != 0);
    badge_->setText(QString::number(badge));
    place_badge();
}

void RailSlot::resizeEvent(QResizeEvent*) {
    // At the fixed height of 42 the bar starts at y = 8 and is 42 - 16 = 26 high.
    indicator_->setGeometry(0, kIndicatorInset, kIndicatorWidth, height() - 2 * kIndicatorInset);
    place_badge();
}

void RailSlot::place_badge() {
    // No layout sizes the badge, so it must fit itself to its text before its width and height are
    // used below. It is anchored at the bottom right corner: a wider number grows to the left.
    badge_->adjustSize();
    badge_->move(width() - kBadgeInset - badge_->width(), height() - kBadgeInset - badge_->height());
    badge_->raise();
}

}  // namespace kelto
