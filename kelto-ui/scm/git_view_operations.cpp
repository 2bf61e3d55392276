// The main view's short git operations: they run on the UI thread, report one status text and
// rescan after a success; a failure changes nothing else.

#include "kelto-git/operations.hpp"
#include "kelto-kit/text_input.hpp"
#include "kelto-platform/text.hpp"
#include "kelto-ui/shell/view.hpp"

#include <fmt/format.h>

namespace kelto {

void KeltoAppView::checkout_branch(const std::filesystem::path& repo_path, const std::string& branch) {
    // The kelto:: prefix is needed: inside this member the bare name finds the member itself and
    // hides the free function.
    if (auto done = kelto::checkout_branch(repo_path, branch); !done) {
        set_status(fmt::format("Checkout failed: {}", done.error().outermost()), true);
        return;
    }
    set_status(fmt::format("Switched to branch {}", branch), false);
    // The rescan runs as a job, so `repos` keeps the old branch and file lists until
    // apply_repo_scan replaces them.
    refresh_git();
}

void KeltoAppView::create_branch() {
    // The index can lie past the end: with an empty list the active index is 0, and no repository
    // is there to take the branch.
    if (active_repo >= repos.size()) return;
    const std::string typed = branch_input->value().toStdString();
    const std::string name(text::trim(typed));
    // A blank name is ignored without a status text.
    if (name.empty()) return;
    if (auto done = kelto::create_branch(repos[active_repo].path, name); !done) {
        set_status(fmt::format("Branch create failed: {}", done.error().outermost()), true);
        return;
    }
    // Cleared only after a success, so a rejected name stays in the input for editing.
    branch_input->set_value({});
    set_status(fmt::format("Created branch {}", typed), false);
    refresh_git();
}

// `stage` is the wanted state, not the current one: on_stage_all passes the negation of what the
// row was drawn with. A success sets no status text and only rescans.
void KeltoAppView::stage_all(const std::filesystem::path& repo_path, bool stage) {
    auto done = stage ? kelto::stage_all(repo_path) : unstage_all(repo_path);
    if (!done) {
        set_status(fmt::format("Git error: {}", done.error().outermost()), true);
        return;
    }
    refresh_git();
}

void KeltoAppView::stage_file(const std::filesystem::path& repo_path, const std::string& path, bool stage) {
    auto done = stage ? stage_path(repo_path, path) : unstage_path(repo_path, path);
    if (!done) {
        set_status(fmt::format("Git error: {}", done.error().outermost()), true);
        return;
    }
    refresh_git();
}

void KeltoAppView::discard_file(const std::filesystem::path& repo_path, const std::string& path, bool untracked) {
    if (auto done = discard_changes(repo_path, path, untracked); !done) {
        set_status(fmt::format("Discard failed: {}", done.error().outermost()), true);
        return;
    }
    set_status(fmt::format("Discarded {}", path), false);
    refresh_git();
}

}  // namespace kelto
