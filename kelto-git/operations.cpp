#include "kelto-git/operations.hpp"

#include "kelto-git/runner.hpp"
#include "kelto-platform/text.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-platform/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace kelto {
namespace fs = std::filesystem;
namespace {

Status succeeded(Result<std::string> result) {
    if (!result) return fail(std::move(result.error()));
    return {};
}

bool head_exists(const fs::path& repo) { return run_git(repo, {"rev-parse", "--verify", "-q", "HEAD"}).has_value(); }

// Runs `reset`; its failure is reported unless there is no HEAD yet, when `fallback` runs
// instead. A locked index or any other failure must not lead to "rm --cached", which would
// stage the deletion of files.
Status unstage(const fs::path& repo, const GitArgs& reset, const GitArgs& fallback) {
    auto result = run_git(repo, reset);
    if (result || head_exists(repo)) return succeeded(std::move(result));
    return succeeded(run_git(repo, fallback));
}

// The first ".git" entry inside the folder, at any depth, links not followed. A folder that
// cannot be listed may hide one, so any error ends the search as a failure.
Result<std::optional<fs::path>> nested_repository(const fs::path& folder) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename() == ".git") return it->path().parent_path();
    }
    if (ec) return fail(Error::from_error_code(ec));
    return std::nullopt;
}

// A relative path that stays inside the repository: no root, no "..", not empty.
bool stays_inside(const fs::path& relative) {
    if (relative.empty() || relative.has_root_path()) return false;
    return std::none_of(relative.begin(), relative.end(), [](const fs::path& part) { return part == ".."; });
}

Status remove_untracked(const fs::path& repo, const std::string& path) {
    const fs::path relative = path_from_utf8(path);
    if (!stays_inside(relative)) return fail(fmt::format("refusing to remove {}: not inside the repository", path));
    const fs::path full = repo / relative;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(full, ec);
    if (ec || !fs::exists(status)) return {};
    if (fs::is_directory(status)) {
        auto nested = nested_repository(full);
        if (!nested) {
            return fail(std::move(nested.error())
                            .context(fmt::format("refusing to remove {}: cannot check it for a git repository", to_valid_utf8(path))));
        }
        if (*nested) {
            return fail(fmt::format("refusing to remove {}: it holds the git repository {}", to_valid_utf8(path), path_display(**nested)));
        }
        fs::remove_all(full, ec);
    } else {
        fs::remove(full, ec);  // a link goes, its target stays
    }
    if (ec) return fail(Error::from_error_code(ec));
    return {};
}

Status refuse_option_like(const std::string& name) {
    if (name.empty() || name.starts_with('-')) return fail(fmt::format("\"{}\" is not a valid branch name", name));
    return {};
}

}  // namespace

Status stage_path(const fs::path& repo, const std::string& path) { return succeeded(run_git(repo, {"add", "--", path})); }

Status stage_all(const fs::path& repo, const RunControl& control) { return succeeded(run_git(repo, {"add", "-A"}, control)); }

Result<bool> has_staged_changes(const fs::path& repo, const RunControl& control) {
    return !KELTO_TRY(run_git_check(repo, {"diff", "--cached", "--quiet"}, control));
}

Status unstage_path(const fs::path& repo, const std::string& path) {
    return unstage(repo, {"reset", "-q", "HEAD", "--", path}, {"rm", "--cached", "-f", "--", path});
}

Status unstage_all(const fs::path& repo) { return unstage(repo, {"reset", "-q", "HEAD"}, {"rm", "--cached", "-rf", "."}); }

Status apply_hunk_patch(const fs::path& repo, std::string_view patch, bool from_staged_diff) {
    GitArgs args = {"apply", "--cached"};
    if (from_staged_diff) args.push_back("-R");
    args.push_back("--unidiff-zero");
    args.push_back("-");
    return succeeded(run_git_with_stdin(repo, args, patch));
}

Status discard_changes(const fs::path& repo, const std::string& path, bool untracked) {
    if (untracked) return remove_untracked(repo, path);
    return succeeded(run_git(repo, {"checkout", "--", path}));
}

Result<std::string> commit_staged(const fs::path& repo, std::string_view message, const RunControl& control) {
    const std::string_view trimmed = text::trim(message);
    if (trimmed.empty()) return fail("commit message cannot be empty");
    KELTO_TRY(run_git_with_stdin(repo, {"commit", "-F", "-"}, trimmed, control));
    const std::string hash = KELTO_TRY(run_git(repo, {"rev-parse", "--short", "HEAD"}, control));
    return std::string(text::trim(hash));
}

Status checkout_branch(const fs::path& repo, const std::string& name) {
    KELTO_CHECK(refuse_option_like(name));
    // The "--" keeps a name that is also a file name from being read as a path to check out.
    return succeeded(run_git(repo, {"checkout", name, "--"}));
}

Status create_branch(const fs::path& repo, const std::string& name) {
    KELTO_CHECK(refuse_option_like(name));
    return succeeded(run_git(repo, {"checkout", "-b", name}));
}

Status remote_operation(const fs::path& repo, std::string_view name, const RunControl& control) {
    GitArgs args = name == "pull" ? GitArgs{"pull"} : name == "push" ? GitArgs{"push"} : GitArgs{"fetch", "--all", "--prune"};
    if (control.stall_limit) args.push_back("--progress");
    return succeeded(run_git(repo, args, control));
}

}  // namespace kelto
