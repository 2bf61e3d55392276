#pragma once
// One slot of the rail's upper group: the button, the accent bar at its left edge while its tab
// is shown, and the change-count badge.

#include "kelto-ui/shell/view_types.hpp"

#include <optional>
#include <utility>

#include <QWidget>

namespace kelto {

class Button;
class PillBadge;
class RailIndicator;

class RailSlot : public QWidget {
public:
    RailSlot(const QString& id, const QString& icon, const QString& tooltip, SidebarTab tab, QWidget* parent);

    Button* button() const { return button_; }
    SidebarTab tab() const { return tab_; }
    // The badge shows `badge` in full; 0 hides it.
    void show_state(bool active, unsigned long long badge);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place_badge();

    SidebarTab tab_;
    RailIndicator* indicator_;
    Button* button_;
    PillBadge* badge_;
    // What show_state last showed: every frame passes it again, and restyling costs a repaint.
    std::optional<std::pair<bool, unsigned long long>> shown_;
};

}  // namespace kelto
