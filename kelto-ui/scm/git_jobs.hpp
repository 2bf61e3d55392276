#pragma once
// The work of the source-control panel's background jobs, as plain functions: each owns its
// input, runs git on a worker thread under its job's control (stop request, stall limit) and
// returns one value for the UI thread to apply.

#include "kelto-git/diff.hpp"
#include "kelto-git/status.hpp"
#include "kelto-platform/error.hpp"
#include "kelto-platform/process.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelto {

// An open file-diff tab, to be read again with its repository.
struct DiffTabKey {
    std::filesystem::path repo;
    std::string path;
    bool staged = false;
};

struct FreshDiff {
    DiffTabKey key;
    bool untracked = false;
    FileDiff diff;
};

// Roots and their states, entry i of one belonging to entry i of the other, and the diffs of
// the open tabs as they are now.
struct RepoScan {
    std::vector<std::filesystem::path> roots;
    std::vector<RepoStatus> repos;
    std::vector<FreshDiff> diffs;
};

// Discovers the repositories of the workspace folders again and inspects them all, then reads
// the diff of each open tab of a scanned repository again (one that fails is left out). Never fails.
RepoScan repo_scan_job(const std::vector<std::filesystem::path>& folders, const std::vector<DiffTabKey>& open_diffs,
                       const RunControl& control);

// "pull", "push", or for any other name "fetch --all --prune".
Status git_remote_job(const std::filesystem::path& repo, const std::string& operation, const RunControl& control);

// A commit that was made: its short hash, and the push's failure when the push after it failed.
struct CommitDone {
    std::string short_sha;
    std::optional<Error> push_error;
};

// Stages everything first when nothing is staged (asked of the repository then, not of the last
// scan: the user may have staged part of the work since), commits, then pushes when asked. A
// failure before or in the commit is the error; a failed push still reports the commit. Only the
// push is held to the stall limit: a commit hook may work a while without a word.
Result<CommitDone> commit_job(const std::filesystem::path& repo, const std::string& message, bool push, const RunControl& control);

}  // namespace kelto
