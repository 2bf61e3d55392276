#include "kelto-git/commit_diff.hpp"

#include "kelto-git/diff.hpp"
#include "kelto-git/runner.hpp"
#include "kelto-git/status.hpp"
#include "kelto-platform/utf8.hpp"

namespace kelto {
namespace {

constexpr std::size_t kMaxUntrackedDiffs = 5;

}  // namespace

Result<CommitDiffContext> collect_commit_diff(const std::filesystem::path& repo) {
    const RepoStatus status = KELTO_TRY(read_repo_status(repo));
    CommitDiffContext context;
    if (status.staged_count > 0) {
        GitArgs args = stable_diff_args("diff");
        args.push_back("--cached");
        context.diff = to_valid_utf8(KELTO_TRY(run_git_bytes(repo, args)));
        context.staged_only = true;
        return context;
    }
    std::vector<std::string> untracked;  // the real bytes of the names, for reading the files
    for (const FileChange& change : status.unstaged) {
        if (change.kind == ChangeKind::Untracked) untracked.push_back(change.path);
    }
    for (const std::string& path : untracked) context.untracked_files.push_back(to_valid_utf8(path));
    context.diff = to_valid_utf8(KELTO_TRY(run_git_bytes(repo, stable_diff_args("diff"))));
    // A file that cannot be read still uses up one of the five places.
    const std::size_t count = std::min(kMaxUntrackedDiffs, untracked.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (auto diff = untracked_file_diff(repo, untracked[i])) context.diff += to_valid_utf8(*diff);
    }
    return context;
}

}  // namespace kelto
