#include "kelto-search/walker.hpp"

#include "kelto-platform/files.hpp"
#include "kelto-search/git_repository.hpp"
#include "kelto-search/walked_path.hpp"

namespace kelto {
namespace {

// Far beyond any real ignore file; it only keeps a link to a device from filling the memory.
constexpr std::size_t kMaxIgnoreFileBytes = 64 * 1024 * 1024;

IgnoreRules read_rules(const std::filesystem::path& file) {
    const auto text = read_file(file, kMaxIgnoreFileBytes);
    return text ? IgnoreRules::parse(*text) : IgnoreRules{};
}

}  // namespace

DirectoryWalker::DirectoryWalker(std::filesystem::path root, WalkOptions options)
    : options_(std::move(options)), root_(std::move(root)), path_(walked_text(root_)) {
    if (!ends_with_separator(path_)) path_ += walk_separator;
    root_size_ = path_.size();
    add_levels_above_root();
    if (options_.listing_threads > 0) {
        prefetcher_ = std::make_unique<ListingPrefetcher>(
            options_.listing_threads, [filter = options_.entry_filter](std::string_view path, std::string_view name, EntryType type) {
                return !filter || filter(WalkEntry{path, name, type});
            });
    }
}

void DirectoryWalker::add_levels_above_root() {
    if (!options_.ignore_files && !options_.git_ignore) return;
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(root_, ec).lexically_normal();
    if (ec) return;
    if (!folder.has_filename()) folder = folder.parent_path();
    const std::filesystem::path root = folder;

    std::vector<std::filesystem::path> above;  // nearest first
    while (folder.has_relative_path()) {
        folder = folder.parent_path();
        above.push_back(folder);
    }
    std::size_t repository = above.size();
    std::optional<std::filesystem::path> git_dir;
    for (std::size_t i = 0; options_.git_ignore && i < above.size() && !git_dir; ++i)
        if ((git_dir = resolve_git_dir(above[i] / ".git"))) repository = i;

    for (std::size_t i = above.size(); i-- > 0;) {
        IgnoreLevel level{{}, 0, {}, {}, {}};
        append_with_slashes(level.prefix, walked_text(root.lexically_relative(above[i])));
        level.prefix += '/';
        if (options_.ignore_files) level.ignore = read_rules(above[i] / ".ignore");
        if (i <= repository && git_dir) level.gitignore = read_rules(above[i] / ".gitignore");
        if (i == repository) {
            level.exclude = read_rules(info_exclude_path(*git_dir));
            git_level_ = levels_.size();
        } else if (level.ignore.empty() && level.gitignore.empty()) {
            continue;
        }
        levels_.push_back(std::move(level));
    }
}

void DirectoryWalker::enter_folder() {
    if (frames_.size() == depth_) frames_.emplace_back();
    Frame& frame = frames_[depth_];
    if (!ends_with_separator(path_)) path_ += walk_separator;
    if (!(prefetcher_ ? prefetcher_->read(path_, frame.listing) : frame.listing.read(path_))) return;
    frame.next = 0;
    frame.base_size = path_.size();
    frame.levels_size = levels_.size();
    frame.git_level = git_level_;
    ++depth_;

    const DirectoryListing::Entry* ignore_file = nullptr;
    const DirectoryListing::Entry* gitignore_file = nullptr;
    bool has_dot_git = false;
    for (const auto& entry : frame.listing.entries()) {
        const std::string_view name = frame.listing.name(entry);
        if (name.size() < 4 || name[0] != '.') continue;
        if (name == ".ignore") ignore_file = &entry;
        else if (name == ".gitignore") gitignore_file = &entry;
        else if (name == ".git") has_dot_git = true;
    }
    if (!ignore_file && !gitignore_file && !has_dot_git) return;

    const std::filesystem::path folder = walked_path(path_);
    IgnoreLevel level{{}, frame.base_size, {}, {}, {}};
    bool repository_root = false;
    if (options_.git_ignore && has_dot_git) {
        if (const auto git_dir = resolve_git_dir(folder / ".git")) {
            level.exclude = read_rules(info_exclude_path(*git_dir));
            repository_root = true;
        }
    }
    if (options_.ignore_files && ignore_file) level.ignore = read_rules(folder / ".ignore");
    if (options_.git_ignore && gitignore_file && (repository_root || git_level_ != no_repository))
        level.gitignore = read_rules(folder / ".gitignore");
    if (!repository_root && level.ignore.empty() && level.gitignore.empty()) return;
    if (repository_root) git_level_ = levels_.size();
    levels_.push_back(std::move(level));
}

std::string_view DirectoryWalker::text_for(const IgnoreLevel& level) {
    const std::string_view path = path_;
    if (level.prefix.empty() && walk_separator == '/') return path.substr(level.rel_offset);
    scratch_.assign(level.prefix);
    append_with_slashes(scratch_, path.substr(level.prefix.empty() ? level.rel_offset : root_size_));
    return scratch_;
}

bool DirectoryWalker::is_ignored(const WalkEntry& entry) {
    const bool is_dir = entry.type == EntryType::Directory;
    for (std::size_t i = levels_.size(); i-- > 0;) {
        if (levels_[i].ignore.empty()) continue;
        const IgnoreMatch match = levels_[i].ignore.match(text_for(levels_[i]), entry.name, is_dir);
        if (match != IgnoreMatch::None) return match == IgnoreMatch::Ignore;
    }
    if (git_level_ == no_repository) return false;
    for (std::size_t i = levels_.size(); i-- > git_level_;) {
        if (levels_[i].gitignore.empty()) continue;
        const IgnoreMatch match = levels_[i].gitignore.match(text_for(levels_[i]), entry.name, is_dir);
        if (match != IgnoreMatch::None) return match == IgnoreMatch::Ignore;
    }
    const IgnoreLevel& repository = levels_[git_level_];
    return !repository.exclude.empty() &&
           repository.exclude.match(text_for(repository), entry.name, is_dir) == IgnoreMatch::Ignore;
}

const WalkEntry* DirectoryWalker::next() {
    if (!started_) {
        started_ = true;
        path_.resize(root_size_);
        enter_folder();
    } else if (descend_pending_) {
        descend_pending_ = false;
        enter_folder();
    }
    while (depth_ > 0) {
        Frame& frame = frames_[depth_ - 1];
        const auto& entries = frame.listing.entries();
        if (frame.next == entries.size()) {
            levels_.resize(frame.levels_size);
            git_level_ = frame.git_level;
            --depth_;
            continue;
        }
        const auto& listed = entries[frame.next++];
        const std::string_view name = frame.listing.name(listed);
        path_.resize(frame.base_size);
        path_.append(name);
        entry_ = {path_, name, listed.type};
        if (options_.entry_filter && !options_.entry_filter(entry_)) continue;
        if (!levels_.empty() && is_ignored(entry_)) continue;
        descend_pending_ = listed.type == EntryType::Directory;
        return &entry_;
    }
    return nullptr;
}

}  // namespace kelto
