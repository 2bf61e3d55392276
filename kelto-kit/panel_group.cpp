/*
 * Lays out panels in a QSplitter and takes their sizes from the specs at the first show, because
 * before that the group has no settled extent to share out. Until then add_panel only sets limits
 * and records the panel; showEvent sets sized_ and applies the initial sizes, and a panel added
 * later applies them again to the whole group. Hiding a panel stores its size, and showing it
 * takes the room back from a panel without an initial size. An index into panels_ is also the
 * splitter's index, so panels must come in through add_panel.
 */
#include "kelto-kit/panel_group.hpp"

#include "kelto-kit/kit.hpp"

#include <QPainter>
#include <QSplitterHandle>

namespace kelto {
namespace {

constexpr int kHandleWidth = 4;

// A thin drag strip: invisible at rest, the accent colour while hovered or dragged.
class DividerHandle : public QSplitterHandle {
public:
    // WA_Hover makes Qt repaint the strip when the pointer enters or leaves; without it the accent
    // colour would not appear and vanish on time.
    DividerHandle(Qt::Orientation orientation, QSplitter* parent) : QSplitterHandle(orientation, parent) {
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!underMouse()) return;
        QPainter painter(this);
        painter.fillRect(rect(), theme().color(ThemeColor::Accent));
    }
};

int extent(const QWidget& widget, Qt::Orientation orientation) {
    return orientation == Qt::Horizontal ? widget.width() : widget.height();
}

}  // namespace

PanelGroup::PanelGroup(const QString& id, Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    setObjectName(id);
    setChildrenCollapsible(false);
    setHandleWidth(kHandleWidth);
    setOpaqueResize(true);
}

QSplitterHandle* PanelGroup::createHandle() { return new DividerHandle(orientation(), this); }

int PanelGroup::add_panel(QWidget* panel, const PanelSpec& spec) {
    const int index = count();
    addWidget(panel);
    const int maximum = spec.maximum.value_or(QWIDGETSIZE_MAX);
    if (orientation() == Qt::Horizontal) {
        panel->setMinimumWidth(spec.minimum);
        panel->setMaximumWidth(maximum);
    } else {
        panel->setMinimumHeight(spec.minimum);
        panel->setMaximumHeight(maximum);
    }
    // Panels with a size of their own keep it when the window grows; the others take the rest.
    setStretchFactor(index, spec.initial ? 0 : 1);
    panels_.push_back({panel, spec, spec.initial.value_or(0)});
    if (sized_) apply_initial_sizes();
    return index;
}

void PanelGroup::set_panel_visible(int index, bool visible) {
    Panel& panel = panels_.at(index);
    // isHidden, unlike isVisible, does not depend on the group itself being on screen.
    if (visible == !panel.widget->isHidden()) return;
    if (!visible) {
        // Before the first show the splitter's sizes mean nothing yet, so kept_size stays at the
        // spec's initial size.
        if (sized_) panel.kept_size = sizes().at(index);
        panel.widget->hide();
        return;
    }
    panel.widget->show();
    refresh();  // brings the divider back before the sizes are shared out
    QList<int> current = sizes();
    int filler = -1;  // a panel without its own size gives room back
    for (int i = 0; i < int(panels_.size()); ++i)
        if (i != index && !panels_[i].spec.initial && !panels_[i].widget->isHidden()) filler = i;
    // A filler at 600 px with a kept size of 200 and a 4 px divider is asked to shrink to 396.
    if (filler >= 0) current[filler] = std::max(0, current[filler] - panel.kept_size - handleWidth());
    current[index] = panel.kept_size;
    setSizes(current);
}

bool PanelGroup::is_panel_visible(int index) const { return !panels_.at(index).widget->isHidden(); }

int PanelGroup::panel_size(int index) const {
    const Panel& panel = panels_.at(index);
    return panel.widget->isHidden() ? panel.kept_size : extent(*panel.widget, orientation());
}

void PanelGroup::showEvent(QShowEvent* event) {
    QSplitter::showEvent(event);
    // Only the first show applies the specs, so hiding and showing the group keeps the sizes the
    // user dragged.
    if (!sized_) {
        sized_ = true;
        apply_initial_sizes();
    }
}

void PanelGroup::apply_initial_sizes() {
    const int total = extent(*this, orientation());
    int fixed = 0;
    int fillers = 0;
    for (const Panel& panel : panels_) {
        if (panel.widget->isHidden()) continue;
        if (panel.spec.initial) fixed += *panel.spec.initial;
        else ++fillers;
    }
    // With 1000 px, three visible panels and one initial size of 200, two 4 px dividers leave 792,
    // so the two fillers get 396 each.
    const int rest = std::max(0, total - fixed - handleWidth() * std::max(0, count() - 1));
    QList<int> result;
    for (const Panel& panel : panels_)
        result << (panel.spec.initial ? *panel.spec.initial : (fillers ? rest / fillers : 0));
    // The list has an entry for hidden panels too, because setSizes matches sizes to panels by
    // position.
    setSizes(result);
}

}  // namespace kelto
