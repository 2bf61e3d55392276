// The explorer panel: the tree's rows from the expanded set and the listing cache, folder
// toggles, refresh and the start card's recent workspaces.

#include "kelto-kit/layers.hpp"
#include "kelto-kit/to_qstring.hpp"
#include "kelto-kit/weak_listener.hpp"
#include "kelto-ui/explorer/explorer_layout.hpp"
#include "kelto-ui/explorer/explorer_panel.hpp"
#include "kelto-ui/explorer/fs_prompt_card.hpp"
#include "kelto-ui/shell/root_layout.hpp"
#include "kelto-ui/shell/view.hpp"

#include <fmt/format.h>

#include <QEvent>

namespace kelto {
namespace {

// The open menu's card is placed again when the window changes size, so it stays inside it.
class MenuFollowsResize : public QObject {
public:
    // The view is the parent, which ties the filter's lifetime to it and is also how eventFilter()
    // finds its way back to the view.
    explicit MenuFollowsResize(KeltoAppView& view) : QObject(&view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize) {
            // The downcast holds because the constructor accepts nothing but a KeltoAppView as
            // parent.
            auto& view = static_cast<KeltoAppView&>(*parent());
            // The menu's state has not changed; notify() is called so that the card is placed
            // anew. Without an open menu there is nothing to move.
            if (view.context_menu) view.notify();
        }
        // The base class returns false, so the resize still reaches the view itself.
        return QObject::eventFilter(watched, event);
    }
};

// Repositories with pending changes; a later repository of an equal path replaces an earlier one.
ChangeCounts change_counts(const std::vector<RepoStatus>& repos) {
    ChangeCounts counts;
    // Repositories without changes get no entry. Staged and unstaged entries are added up, so 2
    // staged and 3 unstaged give 5, and a file present in both lists counts twice.
    for (const RepoStatus& repo : repos)
        if (const std::size_t count = repo.staged.size() + repo.unstaged.size(); count > 0)
            counts.insert_or_assign(repo.path, count);
    return counts;
}

}  // namespace

std::vector<TreeRow> KeltoAppView::visible_tree_rows() {
    std::vector<Error> read_errors;
    // The kelto:: prefix is needed: without it the name would find this member function instead of
    // the free one. A null workspace stands for none being open. Of several read errors only the
    // first is shown.
    auto rows = kelto::visible_tree_rows(workspace ? &*workspace : nullptr, expanded_dirs, dir_cache,
                                         settings.show_ignored_files, &read_errors);
    // The folder stays listed as empty; the reason is told once, when the listing is read.
    if (!read_errors.empty()) set_status(fmt::format("Cannot list folder: {}", read_errors.front().outermost()), true);
    return rows;
}

void KeltoAppView::toggle_dir_expanded(std::filesystem::path path) {
    // erase() returns how many entries it removed, so 0 means the folder was collapsed and it is
    // added. The path is moved only after that lookup.
    if (!expanded_dirs.erase(path)) expanded_dirs.insert(std::move(path));
    notify();
}

std::string KeltoAppView::workspace_relative_path(const std::filesystem::path& path) const {
    return kelto::workspace_relative_path(workspace ? &*workspace : nullptr, path);
}

void KeltoAppView::refresh_explorer() {
    // Dropping the cached listings lets the next render read the folders again. expanded_dirs is
    // left alone, so open folders stay open.
    dir_cache.clear();
    rebuild_file_index();
    notify();
}

void KeltoAppView::on_recent_workspace(std::filesystem::path path) { open_workspace(std::move(path)); }

void KeltoAppView::on_tree_row_click(const std::filesystem::path& path, bool is_dir) {
    if (is_dir)
        toggle_dir_expanded(path);
    else
        open_file(path);
}

void KeltoAppView::render_explorer() {
    ExplorerPanel& panel = *layout_->explorer;
    // The return matters as much as the card: the code below dereferences workspace.
    if (!workspace) {
        panel.show_start_card(session.recent_workspaces);
        return;
    }
    TreeMarks marks{.change_counts = change_counts(repos)};
    // The entry is null both when no menu is open and when the open one belongs to a repository,
    // so menu_path is set just for a menu opened on a tree entry.
    if (const auto* entry = context_menu ? std::get_if<EntryMenu>(&*context_menu) : nullptr) marks.menu_path = entry->path;
    panel.show_workspace({.workspace_name = to_qstring(workspace->name),
                          .root_count = workspace->folders.size(),
                          .show_ignored = settings.show_ignored_files},
                         visible_tree_rows(), std::move(marks));
}

// Connects the panel's callbacks to the view's methods. The two row callbacks unpack a TreeRow
// into the path and flags those methods take; is_root later decides whether the menu offers rename
// and delete. The right-press position is passed on as window coordinates, which
// render_context_menu() counts on.
ExplorerPanel* build_explorer_panel(KeltoAppView& view, QWidget* parent) {
    return new ExplorerPanel(
        {.open_folder = weak_listener(view, &KeltoAppView::open_folder_dialog),
         .open_workspace_file = weak_listener(view, &KeltoAppView::open_workspace_file_dialog),
         .toggle_ignored = weak_listener(view, &KeltoAppView::toggle_ignored_files),
         .refresh = weak_listener(view, &KeltoAppView::refresh_explorer),
         .recent_clicked = weak_listener(view, &KeltoAppView::on_recent_workspace),
         .row_clicked = weak_listener(view, [](KeltoAppView& v, const TreeRow& row) { v.on_tree_row_click(row.path(), row.is_dir); }),
         .row_right_pressed = weak_listener(view,
                                            [](KeltoAppView& v, const TreeRow& row, QPointF window_pos) {
                                                v.open_entry_context_menu(row.path(), row.is_dir, row.is_root, window_pos);
                                            })},
        parent);
}

// Dismissing a layer changes the view's state instead of hiding the layer directly:
// close_context_menu() clears context_menu, and render_context_menu() then hides the layer. Call
// this once per view, as each call adds another set of connections and another resize filter.
void build_explorer_layers(KeltoAppView& view, LayerStack& layers) {
    QObject::connect(&layers.file_prompt(), &Layer::dismiss_requested, &view,
                     weak_listener(view, &KeltoAppView::cancel_fs_prompt));
    QObject::connect(&layers.context_menu(), &Layer::dismiss_requested, &view,
                     weak_listener(view, &KeltoAppView::close_context_menu));
    view.installEventFilter(new MenuFollowsResize(view));
}

FsPromptCard& fs_prompt_card(KeltoAppView& view, LayerStack& layers) {
    ModalLayer& layer = layers.file_prompt();
    // The card is built on the first call and reused after that. The static cast does no check, so
    // no other kind of card may be set on this layer.
    if (auto* built = static_cast<FsPromptCard*>(layer.card())) return *built;
    // fs_prompt_input is dereferenced here, so it must be set before the first call.
    auto* card = new FsPromptCard(*view.fs_prompt_input,
                                  {.cancel = weak_listener(view, &KeltoAppView::cancel_fs_prompt),
                                   .submit = weak_listener(view, &KeltoAppView::explorer_action)});
    layer.set_card(card);
    return *card;
}

}  // namespace kelto
