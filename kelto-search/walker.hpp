#pragma once
// Depth-first walk of one folder that honours ignore files.
//
// Hidden entries are included and links are never followed. A folder's entries come in the order
// the operating system lists them, and a sub-folder's contents come right after the sub-folder
// itself. Ignore rules: ".ignore" files of the walked folders and of the folders above the root
// always; ".gitignore" files and the repository's "info/exclude" only inside a git repository
// (a folder holding a ".git" folder, or a ".git" file that says "gitdir:"), from the repository's
// root down. A ".ignore" rule takes precedence over every ".gitignore" rule, and ".gitignore"
// rules over "info/exclude"; among files of one kind the deepest folder's file decides, and within
// a file the last matching line. The global git excludes file is never read.

#include "kelto-search/directory_listing.hpp"
#include "kelto-search/ignore_stack.hpp"
#include "kelto-search/listing_prefetch.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

struct WalkEntry {
    std::string_view path;  // the root's path joined with the names below it by the native separator
    std::string_view name;
    EntryType type;
};

struct WalkOptions {
    bool ignore_files = true;  // ".ignore" files
    bool git_ignore = true;    // ".gitignore" files and "info/exclude"
    // Returns false to drop an entry: it is not yielded and, when a folder, not entered. Never
    // asked about the root.
    std::function<bool(const WalkEntry&)> entry_filter;
    // Threads that list folders ahead of the walk (see listing_prefetch.hpp); none reads each
    // folder when the walk enters it. The entries and their order are the same either way.
    std::size_t listing_threads = 0;
};

class DirectoryWalker {
public:
    DirectoryWalker(std::filesystem::path root, WalkOptions options);

    // The next entry, valid until the following call; nullptr at the end. A folder that cannot be
    // listed yields nothing below it.
    const WalkEntry* next();

    // Where the part of an entry's path below the root starts.
    std::size_t relative_offset() const { return root_size_; }

private:
    struct Frame {
        DirectoryListing listing;
        std::size_t next = 0;
        std::size_t base_size = 0;  // the folder's path with its trailing separator
        IgnoreStack::Mark rules;    // the rules in force before the folder was entered
    };

    void enter_folder();

    WalkOptions options_;
    std::filesystem::path root_;
    std::string path_;
    std::size_t root_size_ = 0;
    std::vector<Frame> frames_;  // kept when a walk leaves a folder, to reuse their buffers
    std::size_t depth_ = 0;
    IgnoreStack rules_;
    bool started_ = false;
    bool descend_pending_ = false;
    std::string scratch_;
    WalkEntry entry_{};
    std::unique_ptr<ListingPrefetcher> prefetcher_;};

}  // namespace kelto
