// The main view's git jobs: the rescan of every repository, pull / push / fetch and the commit.
// Each starter copies what the work needs and hands it to the view's job runner; while a job's
// result is still to be applied it counts in `git_busy()`.

#include "kelto-git/discovery.hpp"
#include "kelto-kit/text_area.hpp"
#include "kelto-platform/text.hpp"
#include "kelto-ui/scm/scm_rules.hpp"
#include "kelto-ui/shell/view.hpp"

#include <fmt/format.h>

namespace kelto {

std::size_t KeltoAppView::git_busy() const {
    return jobs.pending(kRepoScanJob) + jobs.pending(kRemoteJob) + jobs.pending(kFetchJob) + jobs.pending(kCommitJob);
}

void KeltoAppView::refresh_git() {
    if (!workspace) {
        repos.clear();
        repo_roots.clear();
        return;
    }
    auto folders = workspace_folder_paths(*workspace);
    repo_roots = discover_repos(folders);
    jobs.start(
        kRepoScanJob,
        [folders = std::move(folders), open_diffs = open_file_diff_keys()](const RunControl& control) {
            return repo_scan_job(folders, open_diffs, control);
        },
        [this](RepoScan scan) { apply_repo_scan(std::move(scan)); });
    notify();
}

void KeltoAppView::apply_repo_scan(RepoScan scan) {
    std::optional<std::filesystem::path> remembered;
    if (active_repo < repos.size()) remembered = repos[active_repo].path;
    repo_roots = std::move(scan.roots);
    repos = std::move(scan.repos);
    active_repo = choose_active_repo(remembered, repos);
    // Whatever git operation led here, the open diff tabs show what it left.
    for (FreshDiff& fresh : scan.diffs) show_fresh_diff(fresh.key, fresh.untracked, std::move(fresh.diff));
    notify();
}

void KeltoAppView::run_remote_op(const std::string& operation) {
    if (active_repo >= repos.size()) return;
    // A pull or a push changes the repository and runs to its end even when the window closes.
    const JobKind& kind = operation == "pull" || operation == "push" ? kRemoteJob : kFetchJob;
    jobs.start(
        kind,
        [repo = repos[active_repo].path, operation](const RunControl& control) { return git_remote_job(repo, operation, control); },
        [this, operation](Status result) { apply_git_remote_result(operation, std::move(result)); });
    notify();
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
    jobs.start(
        kCommitJob,
        [repo = repos[active_repo].path, message = std::move(message), push](const RunControl& control) {
            return commit_job(repo, message, push, control);
        },
        [this, push](Result<CommitDone> result) { apply_commit_result(push, std::move(result)); });
    notify();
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
