#pragma once
// One slot of the rail's upper group: the button, the accent bar at its left edge while its tab
// is shown, and the change-count badge.

#include "kelto-ui/view_types.hpp"

#include <QWidget>

class QFrame;
class QLabel;
class QToolButton;

namespace kelto {

class RailSlot : public QWidget {
public:
    RailSlot(const QString& id, const QString& tooltip, SidebarTab tab, QWidget* parent);

    QToolButton* button() const { return button_; }
    SidebarTab tab() const { return tab_; }
    // The badge shows `badge` in full; 0 hides it.
    void show_state(bool active, unsigned long long badge);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place_badge();

    SidebarTab tab_;
    QFrame* indicator_;
    QToolButton* button_;
    QLabel* badge_;
};

}  // namespace kelto
