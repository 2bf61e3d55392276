// One frame of the terminal panel, built on every render whether the panel is shown or not.

#include "kelto-terminal/session.hpp"
#include "kelto-kit/to_qstring.hpp"
#include "kelto-kit/weak_listener.hpp"
#include "kelto-ui/shell/view.hpp"
#include "kelto-ui/terminal/terminal_panel.hpp"

#include <QVBoxLayout>

namespace kelto {

TerminalPanel& KeltoAppView::terminal_panel() {
    if (terminal_panel_) return *terminal_panel_;
    TerminalPanel::Listeners listeners{
        .tab_clicked = weak_listener(
            *this, [](KeltoAppView& v, int index) { v.on_terminal_tab_click(static_cast<std::size_t>(index)); }),
        .tab_closed = weak_listener(
            *this, [](KeltoAppView& v, int index) { v.on_terminal_tab_close(static_cast<std::size_t>(index)); }),
        .pick_folder = weak_listener(*this, &KeltoAppView::show_terminal_folder_picker),
        .new_terminal = weak_listener(*this, &KeltoAppView::on_new_terminal),
        .copy_output = weak_listener(*this, &KeltoAppView::copy_terminal_output),
        .open_external = weak_listener(*this, &KeltoAppView::open_external_terminal_here),
        .hide = weak_listener(*this, &KeltoAppView::hide_terminal),
        // The bar acts on the session the last frame showed.
        .jump_to_bottom = weak_listener(*this,
                                        [](KeltoAppView& v) {
                                            if (auto session = v.terminal_panel_->surface()->session())
                                                v.jump_terminal_to_bottom(session);
                                        }),
        .surface = {
            .key_down = weak_listener(*this, &KeltoAppView::on_terminal_key_down),
            .scrolled = weak_listener(*this, &KeltoAppView::notify),
            .left_pressed = weak_listener(*this, &KeltoAppView::focus_terminal_surface),
        },
    };
    terminal_panel_ = new TerminalPanel(std::move(listeners), terminal_focus);
    auto* layout = new QVBoxLayout(terminal_focus);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(terminal_panel_);
    terminal_panel_->show();  // built into a window that may already be on screen
    // Keyboard focus given to the terminal lands on its surface.
    terminal_focus->setFocusProxy(terminal_panel_->surface());
    return *terminal_panel_;
}

void KeltoAppView::render_terminal_panel() {
    // Built when first shown: while hidden it costs the first frame nothing.
    if (!terminal_visible && !terminal_panel_) return;
    TerminalPanel& panel = terminal_panel();
    const auto active = active_terminal_index();
    std::vector<TerminalTabState> tabs;
    tabs.reserve(terminals.size());
    for (std::size_t i = 0; i < terminals.size(); ++i) {
        const TerminalTab& tab = terminals[i];
        const std::string label = tab.session->exited() ? tab.title + " [exited]" : tab.title;
        tabs.push_back({to_qstring(label), active == i});
    }
    std::shared_ptr<TerminalSession> session = active ? terminals[*active].session : nullptr;
    TerminalSnapshot snapshot = session ? session->snapshot() : TerminalSnapshot{};
    const bool focused = terminal_focus->hasFocus();
    panel.show_frame(tabs, std::move(session), std::move(snapshot), focused);
    if (terminal_focus_pending_) {
        terminal_focus_pending_ = false;
        terminal_focus->setFocus();  // now that the surface is shown
    }
}

}  // namespace kelto
