/*
 * Finds the folder that holds a repository's git data from its ".git" entry, and from that folder
 * the path of its exclude file. A caller passes the result of the first step to the second. The
 * paths are only built: whether the named folder or the exclude file exists is not checked.
 */
#include "kelto-search/git_repository.hpp"

#include "kelto-platform/files.hpp"
#include "kelto-platform/paths.hpp"
#include "kelto-platform/text.hpp"
#include "kelto-platform/utf8.hpp"

#include <string_view>

namespace kelto {
namespace {

// A ".git" file and "commondir" hold one path.
constexpr std::size_t kMaxGitFileBytes = 64 * 1024;

std::optional<std::string> first_line_after(const std::string& text, std::string_view key) {
    std::string_view rest = text;
    if (!rest.starts_with(key)) return std::nullopt;
    rest.remove_prefix(key.size());
    rest = rest.substr(0, rest.find('\n'));
    rest = text::trim(rest);
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
}

}  // namespace

std::optional<std::filesystem::path> resolve_git_dir(const std::filesystem::path& dot_git) {
    std::error_code ec;
    // Symbolic links are followed, so a ".git" link to a folder is returned as the link's own
    // path.
    const auto status = std::filesystem::status(dot_git, ec);
    if (ec) return std::nullopt;
    if (std::filesystem::is_directory(status)) return dot_git;
    if (!std::filesystem::is_regular_file(status)) return std::nullopt;
    const auto text = read_file(dot_git, kMaxGitFileBytes);
    if (!text) return std::nullopt;
    const auto target = first_line_after(*text, "gitdir:");
    if (!target) return std::nullopt;
    return dot_git.parent_path() / path_from_utf8(*target);  // an absolute target replaces the folder
}

std::filesystem::path info_exclude_path(const std::filesystem::path& git_dir) {
    if (const auto common = read_file(git_dir / "commondir", kMaxGitFileBytes)) {
        const std::string_view relative = text::trim(*common);
        // With "../.." in "/r/.git/worktrees/w" the result is
        // "/r/.git/worktrees/w/../../info/exclude", left unnormalised; an absolute path replaces
        // the git folder.
        if (!relative.empty()) return git_dir / path_from_utf8(relative) / "info" / "exclude";
    }
    return git_dir / "info" / "exclude";
}

}  // namespace kelto
