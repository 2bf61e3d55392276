/*
 * Collects ignore rules folder by folder and decides whether an entry of a walk is ignored. The
 * constructor stacks the levels above the root, outermost first, and enter() pushes one for a
 * listed folder that brings rules or starts a repository. ignores() reads that stack from the
 * deepest level back, so push order is what gives deeper files precedence. git_level_ indexes into
 * the same stack, so restore() has to reset both together.
 */
#include "kelto-search/ignore_stack.hpp"

#include "kelto-platform/files.hpp"
#include "kelto-search/git_repository.hpp"
#include "kelto-search/walked_path.hpp"

#include <optional>

namespace kelto {
namespace {

// Far beyond any real ignore file; it only keeps a link to a device from filling the memory.
constexpr std::size_t kMaxIgnoreFileBytes = 64 * 1024 * 1024;

IgnoreRules read_rules(const std::filesystem::path& file) {
    // A file that yields no text counts as one without rules, so callers need not check that it
    // exists.
    const auto text = read_file(file, kMaxIgnoreFileBytes);
    return text ? IgnoreRules::parse(*text) : IgnoreRules{};
}

}  // namespace

IgnoreStack::IgnoreStack(const std::filesystem::path& root_path, bool ignore_files, bool git_ignore) {
    if (!ignore_files && !git_ignore) return;
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(root_path, ec).lexically_normal();
    if (ec) return;
    // "/a/b/." normalizes to "/a/b/", whose parent_path() is "/a/b": without this step the root
    // itself would be listed among the folders above it.
    if (!folder.has_filename()) folder = folder.parent_path();
    const std::filesystem::path root = folder;

    std::vector<std::filesystem::path> above;  // nearest first
    while (folder.has_relative_path()) {
        folder = folder.parent_path();
        above.push_back(folder);
    }
    std::size_t repository = above.size();
    std::optional<std::filesystem::path> git_dir;
    // Stops at the nearest repository; if there is none, `repository` stays one past the last
    // index and no level matches it.
    for (std::size_t i = 0; git_ignore && i < above.size() && !git_dir; ++i)
        if ((git_dir = resolve_git_dir(above[i] / ".git"))) repository = i;

    for (std::size_t i = above.size(); i-- > 0;) {
        Level level{{}, 0, {}, {}, {}};
        // With root "/a/b/c" and the ignore file in "/a", the prefix is "b/c/", so the walked
        // entry "x.txt" is matched as "b/c/x.txt".
        append_with_slashes(level.prefix, walked_text(root.lexically_relative(above[i])));
        level.prefix += '/';
        if (ignore_files) level.ignore = read_rules(above[i] / ".ignore");
        if (i <= repository && git_dir) level.gitignore = read_rules(above[i] / ".gitignore");
        if (i == repository) {
            // This level is pushed even when it has no rules, because git_level_ must point at an
            // existing level.
            level.exclude = read_rules(info_exclude_path(*git_dir));
            git_level_ = levels_.size();
        } else if (level.ignore.empty() && level.gitignore.empty()) {
            continue;
        }
        levels_.push_back(std::make_shared<const Level>(std::move(level)));
    }
}

void IgnoreStack::enter(const std::string& folder_text, const DirectoryListing& listing, bool ignore_files,
                        bool git_ignore) {
    const DirectoryListing::Entry* ignore_file = nullptr;
    const DirectoryListing::Entry* gitignore_file = nullptr;
    bool has_dot_git = false;
    for (const auto& entry : listing.entries()) {
        const std::string_view name = listing.name(entry);
        // ".git" is the shortest name looked for, so most entries drop out before the string
        // comparisons.
        if (name.size() < 4 || name[0] != '.') continue;
        if (name == ".ignore") ignore_file = &entry;
        else if (name == ".gitignore") gitignore_file = &entry;
        else if (name == ".git") has_dot_git = true;
    }
    if (!ignore_file && !gitignore_file && !has_dot_git) return;

    const std::filesystem::path folder = walked_path(folder_text);
    Level level{{}, folder_text.size(), {}, {}, {}};
    bool repository_root = false;
    if (git_ignore && has_dot_git) {
        if (const auto git_dir = resolve_git_dir(folder / ".git")) {
            level.exclude = read_rules(info_exclude_path(*git_dir));
            repository_root = true;
        }
    }
    if (ignore_files && ignore_file) level.ignore = read_rules(folder / ".ignore");
    if (git_ignore && gitignore_file && (repository_root || git_level_ != no_repository))
        level.gitignore = read_rules(folder / ".gitignore");
    if (!repository_root && level.ignore.empty() && level.gitignore.empty()) return;
    // A nested repository takes over here: outer ".gitignore" levels fall below git_level_ and
    // stop counting, while outer ".ignore" levels still apply.
    if (repository_root) git_level_ = levels_.size();
    levels_.push_back(std::make_shared<const Level>(std::move(level)));
}

void IgnoreStack::restore(Mark mark) {
    // The mark must not be deeper than the current stack: growing would add null pointers that
    // ignores() dereferences.
    levels_.resize(mark.levels);
    git_level_ = mark.git_level;
}

std::string_view IgnoreStack::text_for(const Level& level, std::string_view path, std::size_t root_size,
                                       std::string& scratch) {
    // An empty prefix marks a walked folder. Here the result views `path` itself; otherwise it
    // views `scratch` and lasts only until that buffer is reused.
    if (level.prefix.empty() && walk_separator == '/') return path.substr(level.rel_offset);
    scratch.assign(level.prefix);
    append_with_slashes(scratch, path.substr(level.prefix.empty() ? level.rel_offset : root_size));
    return scratch;
}

bool IgnoreStack::ignores(std::string_view path, std::string_view name, bool is_dir, std::size_t root_size,
                          std::string& scratch) const {
    if (levels_.empty()) return false;
    for (std::size_t i = levels_.size(); i-- > 0;) {
        const Level& level = *levels_[i];
        if (level.ignore.empty()) continue;
        const IgnoreMatch match = level.ignore.match(text_for(level, path, root_size, scratch), name, is_dir);
        // A re-inclusion also ends the search, so "!x" in an ".ignore" overrides any ".gitignore".
        if (match != IgnoreMatch::None) return match == IgnoreMatch::Ignore;
    }
    if (git_level_ == no_repository) return false;
    for (std::size_t i = levels_.size(); i-- > git_level_;) {
        const Level& level = *levels_[i];
        if (level.gitignore.empty()) continue;
        const IgnoreMatch match = level.gitignore.match(text_for(level, path, root_size, scratch), name, is_dir);
        if (match != IgnoreMatch::None) return match == IgnoreMatch::Ignore;
    }
    const Level& repository = *levels_[git_level_];
    return !repository.exclude.empty() &&
           repository.exclude.match(text_for(repository, path, root_size, scratch), name, is_dir) == IgnoreMatch::Ignore;
}

}  // namespace kelto
