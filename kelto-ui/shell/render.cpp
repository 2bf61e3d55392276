// One frame: brings the frame's widgets in line with the view's fields.

#include "kelto-kit/button.hpp"
#include "kelto-kit/elided_label.hpp"
#include "kelto-kit/kit.hpp"
#include "kelto-kit/panel_group.hpp"
#include "kelto-kit/to_qstring.hpp"
#include "kelto-ui/shell/rail_slot.hpp"
#include "kelto-ui/shell/root_layout.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QLabel>
#include <QStackedWidget>

#include <fmt/format.h>

#include <numeric>

namespace kelto {
namespace {

// Adds up the entries of the staged and unstaged lists over the repositories, so a file present in
// both lists counts twice. One repository with 2 staged and 1 unstaged and another with 4 unstaged
// give 7; no repositories give 0, which hides the badge.
unsigned long long total_change_count(const std::vector<RepoStatus>& repos) {
    return std::accumulate(repos.begin(), repos.end(), 0ull, [](unsigned long long sum, const RepoStatus& r) {
        return sum + r.staged.size() + r.unstaged.size();
    });
}

const char* side_title(SidebarTab tab) {
    switch (tab) {
        case SidebarTab::Explorer: return "EXPLORER";
        case SidebarTab::Search: return "SEARCH";
        case SidebarTab::SourceControl: return "SOURCE CONTROL";
    }
    return "";
}

// A slot is active only while the sidebar is visible, so hiding the sidebar also takes the accent
// bar off the remembered tab's slot.
void render_nav_button(RailSlot& slot, bool sidebar_visible, SidebarTab sidebar_tab, unsigned long long badge) {
    slot.show_state(sidebar_visible && slot.tab() == sidebar_tab, badge);
}

std::string upper_cased(std::string_view text) {
    std::string upper(text);
    // toupper is undefined for negative values other than EOF, and a signed char is negative for
    // non-ASCII bytes, hence the cast to unsigned char first.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The texts at the right of the status bar, by the kind of the active tab.
std::array<std::string, 3> right_status_texts(const KeltoAppView& view) {
    // An index past the end of the tabs is treated like no active tab, which keeps the access
    // below in range.
    if (!view.active_tab || *view.active_tab >= view.tabs.size()) return {"", "", "UTF-8"};
    return std::visit(
        [](const auto& tab) -> std::array<std::string, 3> {
            using T = std::decay_t<decltype(tab)>;
            if constexpr (std::is_same_v<T, EditorTab>) {
                const CaretPosition caret = tab.editor->caret_position();
                return {fmt::format("Ln {}, Col {}", caret.line + 1, caret.column + 1),
                        upper_cased(tab.language), tab.crlf ? "CRLF" : "LF"};
            } else {
                return {tab.unified ? "Diff Unified" : "Diff Split", "DIFF", "LF"};
            }
        },
        view.tabs[*view.active_tab]);
}

}  // namespace

// The first request queues a render, and later ones return early until render() clears the flag.
// Because the call is queued, a handler may go on changing fields after notify() and still have
// them shown. The view is the call's context object, so Qt drops the call if the view is destroyed
// first.
void KeltoAppView::notify() {
    if (render_pending_) return;
    render_pending_ = true;
    QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
}

void KeltoAppView::render() {
    // Cleared before the work, so that a notify() made during this render queues another one
    // instead of being lost.
    render_pending_ = false;
    auto& l = *layout_;
    const Theme& t = theme();

    const auto changes = total_change_count(repos);
    render_nav_button(*l.nav_slots[0], sidebar_visible, sidebar_tab, 0);
    render_nav_button(*l.nav_slots[1], sidebar_visible, sidebar_tab, 0);
    render_nav_button(*l.nav_slots[2], sidebar_visible, sidebar_tab, changes);
    l.nav_terminal->set_icon_color(t.color(terminal_visible ? ThemeColor::TextPrimary : ThemeColor::TextMuted));
    l.nav_terminal->setProperty("active", terminal_visible);

    l.side_title->setText(side_title(sidebar_tab));
    // The explorer and source-control panels are updated even while the sidebar is hidden; the
    // search panel waits until it is visible.
    if (sidebar_tab == SidebarTab::Explorer) render_explorer();
    if (sidebar_visible && sidebar_tab == SidebarTab::Search) render_search_panel();
    if (sidebar_tab == SidebarTab::SourceControl) render_git_panel();
    l.side_body->setCurrentIndex(static_cast<int>(sidebar_tab));
    // These indexes follow the order of the add_panel calls: the side panel is 0 in the main
    // split, the terminal is 1 in the editor split.
    l.main_split->set_panel_visible(0, sidebar_visible);
    l.editor_terminal_split->set_panel_visible(1, terminal_visible);

    l.workspace.text->set_text(workspace ? to_qstring(workspace->name) : QStringLiteral("No Workspace"));
    // active_repo is a plain index that starts at 0, so an empty repository list fails this test
    // and shows the idle text.
    l.git.text->set_text(active_repo < repos.size()
                             ? to_qstring(fmt::format("{}: {}", repos[active_repo].name, repos[active_repo].branch))
                             : QStringLiteral("Git: Ready"));
    l.terminal.text->set_text(terminals.empty() ? QStringLiteral("Terminal")
                                                : to_qstring(fmt::format("Terminal ({})", terminals.size())));
    l.message->setVisible(status.has_value());
    if (status) {
        l.message->set_text(to_qstring(status->text));
        l.message->set_color(t.color(status->status_is_error ? ThemeColor::Danger : ThemeColor::Success));
    }

    render_tab_strip();
    render_editor_area();
    render_terminal_panel();
    render_overlay();
    render_fs_prompt();
    render_context_menu();

    const auto right = right_status_texts(*this);
    // A hidden label gives up its space in the row, so without an active tab just "UTF-8" remains.
    for (std::size_t i = 0; i < right.size(); ++i) {
        l.right_texts[i]->setText(to_qstring(right[i]));
        l.right_texts[i]->setVisible(!right[i].empty());
    }
}

}  // namespace kelto
