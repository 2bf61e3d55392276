// The explorer panel: the tree's rows from the expanded set and the listing cache, folder
// toggles, refresh and the start card's recent workspaces.

#include "kelto-kit/layers.hpp"
#include "kelto-ui/explorer/explorer_layout.hpp"
#include "kelto-ui/explorer/explorer_panel.hpp"
#include "kelto-ui/explorer/fs_prompt_card.hpp"
#include "kelto-ui/shell/root_layout.hpp"
#include "kelto-ui/shell/view.hpp"

#include <fmt/format.h>

#include <QEvent>
#include <QPointer>

namespace kelto {
namespace {

// The open menu's card is placed again when the window changes size, so it stays inside it.
class MenuFollowsResize : public QObject {
public:
    explicit MenuFollowsResize(KeltoAppView& view) : QObject(&view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize) {
            auto& view = static_cast<KeltoAppView&>(*parent());
            if (view.context_menu) view.notify();
        }
        return QObject::eventFilter(watched, event);
    }
};

using ChangeCounts = std::unordered_map<std::filesystem::path, std::size_t, PathHash, PathEqual>;

// Repositories with pending changes; a later repository of an equal path replaces an earlier one.
ChangeCounts change_counts(const std::vector<RepoStatus>& repos) {
    ChangeCounts counts;
    for (const RepoStatus& repo : repos)
        if (const std::size_t count = repo.staged.size() + repo.unstaged.size(); count > 0)
            counts.insert_or_assign(repo.path, count);
    return counts;
}

}  // namespace

std::vector<TreeRow> KeltoAppView::visible_tree_rows() {
    std::vector<Error> read_errors;
    auto rows = kelto::visible_tree_rows(workspace ? &*workspace : nullptr, expanded_dirs, dir_cache,
                                         settings.show_ignored_files, &read_errors);
    // The folder stays listed as empty; the reason is told once, when the listing is read.
    if (!read_errors.empty()) set_status(fmt::format("Cannot list folder: {}", read_errors.front().outermost()), true);
    return rows;
}

void KeltoAppView::toggle_dir_expanded(std::filesystem::path path) {
    if (!expanded_dirs.erase(path)) expanded_dirs.insert(std::move(path));
    notify();
}

std::string KeltoAppView::workspace_relative_path(const std::filesystem::path& path) const {
    return kelto::workspace_relative_path(workspace ? &*workspace : nullptr, path);
}

void KeltoAppView::refresh_explorer() {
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
    if (!workspace) {
        panel.show_start_card(session.recent_workspaces);
        return;
    }
    std::vector<TreeRow> rows = visible_tree_rows();
    std::optional<std::filesystem::path> menu_path;
    if (const auto* entry = context_menu ? std::get_if<EntryMenu>(&*context_menu) : nullptr) menu_path = entry->path;
    // Compared in full only where the last component matches.
    const auto menu_name = menu_path ? last_name(*menu_path).native() : std::filesystem::path::string_type();
    auto describe = [menu_path, menu_name, counts = change_counts(repos)](const TreeRow& row) {
        const bool highlighted =
            menu_path && row.path().native().ends_with(menu_name) && path_equal(row.path(), *menu_path);
        std::optional<std::size_t> count;
        if (row.is_root)
            if (const auto found = counts.find(row.path()); found != counts.end()) count = found->second;
        return tree_row_description(row, highlighted, count);
    };
    panel.show_workspace({.workspace_name = QString::fromStdString(workspace->name),
                          .root_count = workspace->folders.size(),
                          .show_ignored = settings.show_ignored_files},
                         std::move(rows), std::move(describe));
}

ExplorerPanel* build_explorer_panel(KeltoAppView& view, QWidget* parent) {
    const QPointer<KeltoAppView> weak(&view);
    return new ExplorerPanel(
        {.open_folder = [weak] { if (weak) weak->open_folder_dialog(); },
         .open_workspace_file = [weak] { if (weak) weak->open_workspace_file_dialog(); },
         .toggle_ignored = [weak] { if (weak) weak->toggle_ignored_files(); },
         .refresh = [weak] { if (weak) weak->refresh_explorer(); },
         .recent_clicked = [weak](const std::filesystem::path& path) { if (weak) weak->on_recent_workspace(path); },
         .row_clicked = [weak](const TreeRow& row) { if (weak) weak->on_tree_row_click(row.path(), row.is_dir); },
         .row_right_pressed =
             [weak](const TreeRow& row, QPointF window_pos) {
                 if (weak) weak->open_entry_context_menu(row.path(), row.is_dir, row.is_root, window_pos);
             }},
        parent);
}

FsPromptCard* build_explorer_layers(KeltoAppView& view, LayerStack& layers) {
    const QPointer<KeltoAppView> weak(&view);
    auto* card = new FsPromptCard(*view.fs_prompt_input,
                                  {.cancel = [weak] { if (weak) weak->cancel_fs_prompt(); },
                                   .submit = [weak] { if (weak) weak->explorer_action(); }});
    layers.file_prompt().set_card(card);
    QObject::connect(&layers.file_prompt(), &Layer::dismiss_requested, &view, [weak] {
        if (weak) weak->cancel_fs_prompt();
    });
    QObject::connect(&layers.context_menu(), &Layer::dismiss_requested, &view, [weak] {
        if (weak) weak->close_context_menu();
    });
    view.installEventFilter(new MenuFollowsResize(view));
    return card;
}

}  // namespace kelto
