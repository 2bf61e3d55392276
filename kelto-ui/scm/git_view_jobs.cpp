// The main view's git jobs: the rescan of every repository, pull / push / fetch and the commit.
// Each starter copies what the work needs, counts itself in `git_busy` and runs the work in the
// background; its result is applied on the UI thread unless another workspace was opened since.

#include "kelto-git/discovery.hpp"
#include "kelto-kit/text_area.hpp"
#include "kelto-platform/text.hpp"
#include "kelto-ui/scm/scm_rules.hpp"
#include "kelto-ui/shell/view.hpp"

#include <QPointer>

#include <fmt/format.h>

namespace kelto {
namespace {

template <class Work, class Apply>
void start_git_job(KeltoAppView& view, BackgroundExecutor& executor, Work work, Apply apply) {
    view.git_busy += 1;
    view.notify();
    executor.run(view, std::move(work),
                 [weak = QPointer<KeltoAppView>(&view), generation = view.workspace_generation,
                  apply = std::move(apply)](auto result) mutable {
                     // The count was reset when the other workspace opened.
                     if (!weak || weak->workspace_generation != generation) return;
                     weak->git_busy -= 1;
                     apply(*weak, std::move(result));
                 });
}

std::vector<std::filesystem::path> folder_paths(const Workspace& workspace) {
    std::vector<std::filesystem::path> folders;
    for (const auto& folder : workspace.folders) folders.push_back(folder.path);
    return folders;
}

}  // namespace

void KeltoAppView::refresh_git() {
    if (!workspace) {
        repos.clear();
        repo_roots.clear();
        return;
    }
    auto folders = folder_paths(*workspace);
    repo_roots = discover_repos(folders);
    start_git_job(
        *this, background_, [folders = std::move(folders)] { return repo_scan_job(folders); },
        [](KeltoAppView& view, RepoScan scan) { view.apply_repo_scan(std::move(scan)); });
}

void KeltoAppView::apply_repo_scan(RepoScan scan) {
    std::optional<std::filesystem::path> remembered;
    if (active_repo < repos.size()) remembered = repos[active_repo].path;
    repo_roots = std::move(scan.roots);
    repos = std::move(scan.repos);
    active_repo = choose_active_repo(remembered, repos);
    notify();
}

void KeltoAppView::run_remote_op(const std::string& operation) {
    if (active_repo >= repos.size()) return;
    start_git_job(
        *this, background_, [repo = repos[active_repo].path, operation] { return git_remote_job(repo, operation); },
        [operation](KeltoAppView& view, Status result) { view.apply_git_remote_result(operation, std::move(result)); });
}

void KeltoAppView::apply_git_remote_result(const std::string& operation, Status result) {
    if (!result) {
        set_status(fmt::format("Git {} failed: {}", operation, result.error().outermost()), true);
        return;
    }
    set_status(fmt::format("Git {} completed.", operation), false);
    refresh_git();
}

void KeltoAppView::commit_active_repo(bool push) {
    if (active_repo >= repos.size()) return;
    std::string message = commit_input->value().toStdString();
    if (text::trim(message).empty()) {
        set_status_text("Write or generate a commit message first.", true);
        return;
    }
    const RepoStatus& repo = repos[active_repo];
    start_git_job(
        *this, background_,
        [repo = repo.path, message = std::move(message), has_staged = !repo.staged.empty(), push] {
            return commit_job(repo, message, has_staged, push);
        },
        [push](KeltoAppView& view, Result<CommitDone> result) { view.apply_commit_result(push, std::move(result)); });
}

void KeltoAppView::apply_commit_result(bool push, Result<CommitDone> result) {
    if (!result) {
        set_status(fmt::format("Commit failed: {}", result.error().outermost()), true);
        return;
    }
    // The commit exists whatever the push did: the message is used up and the lists are stale.
    commit_input->set_value({});
    if (result->push_error) {
        set_status(fmt::format("Committed ({}), push failed: {}", result->short_sha, result->push_error->outermost()), true);
    } else {
        set_status(fmt::format("{} ({})", push ? "Committed & pushed" : "Committed", result->short_sha), false);
    }
    refresh_git();
}

}  // namespace kelto
