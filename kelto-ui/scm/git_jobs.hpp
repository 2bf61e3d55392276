#pragma once
// The work of the source-control panel's background jobs, as plain functions: each owns its
// input, runs git on a worker thread and returns one value for the UI thread to apply.

#include "kelto-git/status.hpp"
#include "kelto-platform/error.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelto {

// Roots and their states, entry i of one belonging to entry i of the other.
struct RepoScan {
    std::vector<std::filesystem::path> roots;
    std::vector<RepoStatus> repos;
};

// Discovers the repositories of the workspace folders again and inspects them all. Never fails.
RepoScan repo_scan_job(const std::vector<std::filesystem::path>& folders);

// "pull", "push", or for any other name "fetch --all --prune".
Status git_remote_job(const std::filesystem::path& repo, const std::string& operation);

// A commit that was made: its short hash, and the push's failure when the push after it failed.
struct CommitDone {
    std::string short_sha;
    std::optional<Error> push_error;
};

// Stages everything first when nothing was staged, commits, then pushes when asked. A failure
// before or in the commit is the error; a failed push still reports the commit.
Result<CommitDone> commit_job(const std::filesystem::path& repo, const std::string& message, bool has_staged, bool push);

}  // namespace kelto
