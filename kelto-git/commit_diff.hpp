#pragma once
// What a commit is about, for the AI engine that writes its message.

#include "kelto-platform/error.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace kelto {

struct CommitDiffContext {
    std::string diff;
    std::vector<std::string> untracked_files;  // in status order; empty when staged_only
    bool staged_only = false;
};

// The staged diff when anything is staged; otherwise the working-tree diff followed by the
// new-file diffs of the first five untracked files, with every untracked path listed.
Result<CommitDiffContext> collect_commit_diff(const std::filesystem::path& repo);

}  // namespace kelto
