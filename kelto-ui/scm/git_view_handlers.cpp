// Handlers of the source-control panel's elements: most set one field or hand the values the
// element was drawn with to one operation.

#include "kelto-ui/scm/scm_rules.hpp"
#include "kelto-ui/shell/view.hpp"

namespace kelto {

void KeltoAppView::on_select_repo(std::size_t index) {
    active_repo = index;
    notify();
}

void KeltoAppView::on_repo_filter(bool dirty) {
    repo_filter_dirty = dirty;
    notify();
}

void KeltoAppView::on_commit_style() {
    commit_style = next_commit_style(commit_style);
    settings.commit_style = commit_style;
    (void)save_settings(settings);  // the new value holds in memory even when it cannot be saved
    notify();
}

void KeltoAppView::on_commit_language() {
    commit_language = other_commit_language(commit_language);
    settings.commit_language = commit_language;
    (void)save_settings(settings);  // the new value holds in memory even when it cannot be saved
    notify();
}

void KeltoAppView::on_toggle_branches() {
    branches_expanded = !branches_expanded;
    notify();
}

void KeltoAppView::on_toggle_commits() {
    commits_expanded = !commits_expanded;
    notify();
}

void KeltoAppView::git_pull() { run_remote_op("pull"); }
void KeltoAppView::git_push() { run_remote_op("push"); }
void KeltoAppView::git_fetch() { run_remote_op("fetch"); }

void KeltoAppView::on_stage_all(const std::filesystem::path& repo_path, bool staged) { stage_all(repo_path, !staged); }

void KeltoAppView::on_change_row(const std::filesystem::path& repo_path, const std::string& path, bool staged,
                                 bool untracked) {
    open_file_diff(repo_path, path, staged, untracked);
}

void KeltoAppView::on_change_open(const std::filesystem::path& repo_path, const std::string& path) {
    open_file(repo_path / path_from_utf8(path));
}

void KeltoAppView::on_change_discard(const std::filesystem::path& repo_path, const std::string& path, bool untracked) {
    discard_file(repo_path, path, untracked);
}

void KeltoAppView::on_change_stage(const std::filesystem::path& repo_path, const std::string& path, bool staged) {
    stage_file(repo_path, path, !staged);
}

void KeltoAppView::on_commit_row(const std::filesystem::path& repo_path, const CommitInfo& commit) {
    open_commit_diff(repo_path, commit);
}

void KeltoAppView::on_commit_row_copy(const std::string& hash) { on_copy_commit_hash(hash); }

void KeltoAppView::on_branch_chip(const std::filesystem::path& repo_path, const std::string& branch) {
    checkout_branch(repo_path, branch);
}

}  // namespace kelto
