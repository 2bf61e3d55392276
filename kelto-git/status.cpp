#include "kelto-git/status.hpp"

#include "kelto-git/runner.hpp"
#include "kelto-platform/text.hpp"
#include "kelto-platform/paths.hpp"

namespace kelto {

std::string repo_display_name(const std::filesystem::path& repo) {
    const std::filesystem::path last = last_name(repo);  // "work/app/" and "work/app/." are "app"
    if (last.empty() || !path_is_unicode(last)) return "repo";
    return path_to_utf8(last);
}

RepoStatus unreadable_repo_status(const std::filesystem::path& repo) {
    RepoStatus status;
    status.name = repo_display_name(repo);
    status.path = repo;
    status.branch = "error";
    return status;
}

Result<RepoStatus> read_repo_status(const std::filesystem::path& repo, const RunControl& control) {
    RepoStatus status;
    status.name = repo_display_name(repo);
    status.path = repo;

    const std::string output = KELTO_TRY(run_git_bytes(repo, {"status", "--porcelain=v2", "--branch", "-uall", "--no-renames", "-z"}, control));
    ParsedStatus parsed = parse_status(output);
    if (!parsed.branch_head) {
        status.branch = "HEAD";
    } else if (*parsed.branch_head == "(detached)") {
        const auto hash = run_git(repo, {"rev-parse", "--short", "HEAD"}, control);
        status.branch = "detached@" + (hash ? std::string(text::trim(*hash)) : std::string("HEAD"));
    } else {
        status.branch = std::move(*parsed.branch_head);
    }
    status.ahead = parsed.ahead;
    status.behind = parsed.behind;
    status.staged = std::move(parsed.staged);
    status.unstaged = std::move(parsed.unstaged);

    // A tag or remote of the same name must not turn "main" into "heads/main": lstrip, not short.
    if (const auto refs = run_git(repo, {"for-each-ref", "--format=%(HEAD)\t%(refname:lstrip=2)", "refs/heads"}, control)) {
        status.branches = parse_branches(*refs);
    }
    // Fails in a repository without commits; the list stays empty then. Signatures are not
    // checked, whatever log.showSignature says: a rescan must not run the user's signing program.
    if (const auto log = run_git(repo, {"log", "--no-show-signature", "-n15", "--format=%h\t%s\t%an\t%ct\t%P"}, control)) {
        status.commits = parse_commits(*log);
    }
    status.staged_count = status.staged.size();
    status.unstaged_count = status.unstaged.size();
    return status;
}

}  // namespace kelto
