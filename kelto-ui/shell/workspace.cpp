// Opening a folder or a workspace manifest, and showing or hiding the ignored folders.

#include "kelto-platform/paths.hpp"
#include "kelto-ui/shell/view.hpp"

#include <fmt/format.h>

namespace kelto {
namespace {
// With more roots than this, every root starts collapsed.
constexpr std::size_t kMaxExpandedRoots = 3;
}  // namespace

void KeltoAppView::open_workspace(std::filesystem::path path) {
    auto loaded = load_workspace(path);
    if (!loaded) {
        // Written out rather than through set_status: an error starts no clear timer.
        status_generation += 1;
        status = StatusMessage{fmt::format("Failed to open workspace: {}", loaded.error().outermost()), true};
        notify();
        return;
    }
    dir_cache.clear();
    expanded_dirs.clear();
    if (loaded->folders.size() <= kMaxExpandedRoots)
        for (const auto& folder : loaded->folders) expanded_dirs.insert(folder.path);
    workspace = std::move(*loaded);
    // Jobs still running belong to the previous workspace: their results are dropped, so a
    // search of it never comes back to end its running state.
    jobs.next_generation();
    search_running = false;
    session.remember_workspace(workspace->path);
    session_writer.save(session);
    rebuild_file_index();
    refresh_git();  // finds the repositories the message counts
    set_status(fmt::format("Loaded '{}' ({} root(s), {} git repo(s))", workspace->name, workspace->folders.size(),
                           repo_roots.size()),
               false);
}

void KeltoAppView::open_folder_dialog() {
    if (auto folder = services_.desktop->pick_folder(QStringLiteral("Open Project Folder")))
        open_workspace(std::move(*folder));
}

void KeltoAppView::open_workspace_file_dialog() {
    const FileFilter filter{QStringLiteral("Workspaces"), {"code-workspace", "sublime-project", "kelto-workspace"}};
    if (auto file = services_.desktop->pick_file(QStringLiteral("Open Workspace File"), filter))
        open_workspace(std::move(*file));
}

void KeltoAppView::toggle_ignored_files() {
    settings.show_ignored_files = !settings.show_ignored_files;
    (void)save_settings(settings);  // the new value holds in memory even when it cannot be saved
    dir_cache.clear();
    rebuild_file_index();
    notify();
}

}  // namespace kelto
