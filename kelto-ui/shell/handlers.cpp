// Handlers of the window's actions, the rail, the status bar and the palette's input.
// A handler that switches the side panel or closes an overlay always asks for a redraw, also when
// the operation it then calls changes nothing.

#include "kelto-kit/text_input.hpp"
#include "kelto-search/fuzzy_rank.hpp"
#include "kelto-ui/search/search_widgets.hpp"
#include "kelto-ui/shell/commands.hpp"
#include "kelto-ui/shell/root_layout.hpp"
#include "kelto-ui/shell/view.hpp"

namespace kelto {

void KeltoAppView::on_toggle_sidebar() {
    sidebar_visible = !sidebar_visible;
    notify();
}

void KeltoAppView::on_close_tab() {
    if (active_tab) close_tab(*active_tab);
}

void KeltoAppView::on_quick_open() {
    overlay = OverlayKind::QuickOpen;
    // The stored query and the input's text are emptied together, so the card opens with a list
    // that agrees with its input.
    quick_open_query.clear();
    quick_open_input->set_value({});
    build_overlay_card(*this, *layout_->search, overlay);
    quick_open_input->focus();
    notify();
}

void KeltoAppView::on_command_palette() {
    overlay = OverlayKind::CommandPalette;
    palette_query.clear();
    palette_input->set_value({});
    build_overlay_card(*this, *layout_->search, overlay);
    palette_input->focus();
    notify();
}

void KeltoAppView::on_focus_search() {
    sidebar_tab = SidebarTab::Search;
    sidebar_visible = true;
    search_panel(*this, *layout_->search);
    search_input->focus();
    notify();
}

void KeltoAppView::on_open_settings() {
    overlay = OverlayKind::Settings;
    // No input is focused here, so the card need not be built before the redraw, unlike in the two
    // handlers above.
    notify();
}

void KeltoAppView::on_dismiss_overlay() {
    // One call closes one layer, in the order menu, prompt, overlay. With a context menu open over
    // the palette, the first Escape closes the menu and the second the palette; with nothing open,
    // no redraw is requested.
    if (context_menu) {
        context_menu.reset();
    } else if (fs_prompt) {
        fs_prompt.reset();
    } else if (overlay != OverlayKind::None) {
        overlay = OverlayKind::None;
    } else {
        return;
    }
    notify();
}

void KeltoAppView::on_save_file() { save_active_file(); }

void KeltoAppView::on_focus_git() {
    sidebar_tab = SidebarTab::SourceControl;
    sidebar_visible = true;
    notify();
    refresh_git();
}

void KeltoAppView::on_generate_ai_commit() {
    sidebar_tab = SidebarTab::SourceControl;
    sidebar_visible = true;
    notify();
    generate_ai_commit();
}

void KeltoAppView::on_nav_tab(SidebarTab tab) {
    // Choosing the tab already on show hides the panel. sidebar_tab keeps its value meanwhile, so
    // choosing it again brings the same panel back.
    if (sidebar_visible && sidebar_tab == tab) {
        sidebar_visible = false;
    } else {
        sidebar_tab = tab;
        sidebar_visible = true;
    }
    notify();
}

// Differs from on_focus_git in not refreshing, and from on_nav_tab in that a second click leaves
// the panel open.
void KeltoAppView::on_status_git() {
    sidebar_tab = SidebarTab::SourceControl;
    sidebar_visible = true;
    notify();
}

void KeltoAppView::on_quick_open_input(InputEvent event) {
    if (event == InputEvent::Change) {
        quick_open_query = quick_open_input->value().toStdString();
        notify();
        return;
    }
    // Any event other than Change accepts the best match. The ranking is run afresh with a limit
    // of 1; if nothing matches, the overlay stays open with the query intact.
    const auto best = fuzzy_rank_file_list(file_index, quick_open_query, 1);
    if (best.empty()) return;
    overlay = OverlayKind::None;
    notify();
    open_file(file_index.file(best.front().index).path);
}

void KeltoAppView::on_palette_input(InputEvent event) {
    if (event == InputEvent::Change) {
        palette_query = palette_input->value().toStdString();
        notify();
        return;
    }
    const CommandSpec* command = first_matching_command(palette_query);
    if (!command) return;
    // Must come before run_command, because the command may open an overlay itself:
    // "open_settings" sets Settings, and resetting to None afterwards would close it at once.
    overlay = OverlayKind::None;
    notify();
    run_command(command->id);
}

}  // namespace kelto
