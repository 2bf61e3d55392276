#pragma once
// Operations that change a repository: the index, the working tree, commits, branches and the
// remote. Each returns git's failure as its error; none reads the status again.

#include "kelto-platform/error.hpp"
#include "kelto-platform/process.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace kelto {

// "add" "--" path.
Status stage_path(const std::filesystem::path& repo, const std::string& path);
// "add" "-A".
Status stage_all(const std::filesystem::path& repo, const RunControl& control = {});
// Whether the index differs from HEAD (from an empty tree before the first commit), as the
// repository says now: "diff" "--cached" "--quiet".
Result<bool> has_staged_changes(const std::filesystem::path& repo, const RunControl& control = {});

// Takes the path out of the index; only before the first commit (no HEAD to reset to) does it
// fall back to "rm --cached".
Status unstage_path(const std::filesystem::path& repo, const std::string& path);
Status unstage_all(const std::filesystem::path& repo);

// Applies a one-hunk patch to the index: stages it, or with `from_staged_diff` unstages it.
Status apply_hunk_patch(const std::filesystem::path& repo, std::string_view patch, bool from_staged_diff);

// A tracked path is checked out from the index. An untracked one is removed from the disk: a
// link itself (never its target), a folder with its content unless a repository lives inside it.
Status discard_changes(const std::filesystem::path& repo, const std::string& path, bool untracked);

// Commits the index with the trimmed message; returns the new commit's short hash.
Result<std::string> commit_staged(const std::filesystem::path& repo, std::string_view message, const RunControl& control = {});

// Switches to an existing local branch. A name that begins with "-" is refused.
Status checkout_branch(const std::filesystem::path& repo, const std::string& name);
// Creates the branch at HEAD and switches to it. A name that begins with "-" is refused.
Status create_branch(const std::filesystem::path& repo, const std::string& name);

// "pull", "push", or for any other name "fetch --all --prune". With a stall limit git is asked
// for its progress too, so a long transfer that still moves is never taken for a stalled one.
Status remote_operation(const std::filesystem::path& repo, std::string_view name, const RunControl& control = {});

}  // namespace kelto
