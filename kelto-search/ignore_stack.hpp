#pragma once
// The ignore rules in force in one folder of a walk: those of the folders above the walk's root
// and of every walked folder down to this one. ".ignore" rules take precedence over ".gitignore"
// rules, and those over the repository's "info/exclude"; among files of one kind the deepest
// folder's file decides. A copy is cheap: the rules themselves are shared.

#include "kelto-search/directory_listing.hpp"
#include "kelto-search/ignore_rules.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

class IgnoreStack {
public:
    IgnoreStack() = default;

    // The rules of the folders above `root`: their ".ignore" files with `ignore_files`, and with
    // `git_ignore` the ".gitignore" files and "info/exclude" of the repository that holds `root`.
    IgnoreStack(const std::filesystem::path& root, bool ignore_files, bool git_ignore);

    // Adds the rules of a folder of the walk just listed; `folder` is its path ending with a
    // separator. A ".gitignore" counts only inside a repository.
    void enter(const std::string& folder, const DirectoryListing& listing, bool ignore_files, bool git_ignore);

    // True when the rules ignore the entry at `path` (its last component `name`); the part of
    // `path` below the walk's root starts at `root_size`. `scratch` is a buffer to reuse.
    bool ignores(std::string_view path, std::string_view name, bool is_dir, std::size_t root_size,
                 std::string& scratch) const;

    // A point to come back to when the walk leaves a folder.
    struct Mark {
        std::size_t levels;
        std::size_t git_level;
    };
    Mark mark() const { return {levels_.size(), git_level_}; }
    void restore(Mark mark);

private:
    struct Level {
        std::string prefix;      // for folders above the root: the root's path below them, with "/"
        std::size_t rel_offset;  // for folders in the walk: where the path below them starts
        IgnoreRules ignore, gitignore, exclude;
    };
    static constexpr std::size_t no_repository = static_cast<std::size_t>(-1);

    static std::string_view text_for(const Level& level, std::string_view path, std::size_t root_size,
                                     std::string& scratch);

    std::vector<std::shared_ptr<const Level>> levels_;
    std::size_t git_level_ = no_repository;  // the level of the current repository's root
};

}  // namespace kelto
