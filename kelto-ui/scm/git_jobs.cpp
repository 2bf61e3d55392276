/*
 * Runs git work from plain arguments and returns the outcome as values, keeping no state between
 * calls. A scan goes from folders to roots to repository states to diffs, each step using the one
 * before it.
 */
#include "kelto-ui/scm/git_jobs.hpp"

#include "kelto-git/discovery.hpp"
#include "kelto-git/operations.hpp"
#include "kelto-platform/paths.hpp"

#include <algorithm>

namespace kelto {

RepoScan repo_scan_job(const std::vector<std::filesystem::path>& folders, const std::vector<DiffTabKey>& open_diffs,
                       const RunControl& control) {
    RepoScan scan{.roots = discover_repos(folders)};
    scan.repos = inspect_repos(scan.roots, control);
    for (const DiffTabKey& key : open_diffs) {
        const auto repo = std::ranges::find_if(scan.repos, [&](const RepoStatus& r) { return path_equal(r.path, key.repo); });
        if (repo == scan.repos.end()) continue;
        // A staged tab is not looked up at all; otherwise both the path and the Untracked kind
        // must match an unstaged change.
        const bool untracked = !key.staged && std::ranges::find(repo->unstaged, FileChange{key.path, ChangeKind::Untracked}) != repo->unstaged.end();
        if (auto diff = read_file_diff(key.repo, key.path, key.staged, untracked, control))
            scan.diffs.push_back({key, untracked, std::move(*diff)});
    }
    return scan;
}

Status git_remote_job(const std::filesystem::path& repo, const std::string& operation, const RunControl& control) {
    return remote_operation(repo, operation, control);
}

Result<CommitDone> commit_job(const std::filesystem::path& repo, const std::string& message, bool push, const RunControl& control) {
    // Carries over the stop request alone, so staging and committing can still be cancelled.
    const RunControl unlimited{.stop = control.stop};
    if (!KELTO_TRY(has_staged_changes(repo, unlimited))) KELTO_CHECK(stage_all(repo, unlimited));
    CommitDone done{.short_sha = KELTO_TRY(commit_staged(repo, message, unlimited))};
    if (push) {
        // The commit already exists here, so the error is stored beside its hash instead of being
        // returned.
        if (auto pushed = remote_operation(repo, "push", control); !pushed) done.push_error = std::move(pushed.error());
    }
    return done;
}

}  // namespace kelto
