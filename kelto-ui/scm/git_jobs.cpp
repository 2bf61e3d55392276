#include "kelto-ui/scm/git_jobs.hpp"

#include "kelto-git/discovery.hpp"
#include "kelto-git/operations.hpp"

namespace kelto {

RepoScan repo_scan_job(const std::vector<std::filesystem::path>& folders) {
    RepoScan scan{.roots = discover_repos(folders)};
    scan.repos = inspect_repos(scan.roots);
    return scan;
}

Status git_remote_job(const std::filesystem::path& repo, const std::string& operation) {
    return remote_operation(repo, operation);
}

Result<CommitDone> commit_job(const std::filesystem::path& repo, const std::string& message, bool has_staged, bool push) {
    if (!has_staged) KELTO_CHECK(stage_all(repo));
    CommitDone done{.short_sha = KELTO_TRY(commit_staged(repo, message))};
    if (push) {
        if (auto pushed = remote_operation(repo, "push"); !pushed) done.push_error = std::move(pushed.error());
    }
    return done;
}

}  // namespace kelto
