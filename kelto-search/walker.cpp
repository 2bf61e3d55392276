/*
 * Walks a folder tree one entry per call, with an explicit stack of listings in place of
 * recursion. One path buffer serves the whole walk: it is cut back to the current folder's length
 * before a name is appended. A yielded folder is entered at the start of the following call, while
 * the buffer still holds its path.
 */
#include "kelto-search/walker.hpp"

#include "kelto-search/walked_path.hpp"

namespace kelto {

DirectoryWalker::DirectoryWalker(std::filesystem::path root, WalkOptions options)
    : options_(std::move(options)), root_(std::move(root)), path_(walked_text(root_)) {
    if (!ends_with_separator(path_)) path_ += walk_separator;
    // The separator is counted: root "src" gives "src/" and 4, so "src/a.txt" has its relative
    // part at "a.txt".
    root_size_ = path_.size();
    rules_ = IgnoreStack(root_, options_.ignore_files, options_.git_ignore);
    if (options_.listing_threads > 0) {
        prefetcher_ = std::make_unique<ListingPrefetcher>(
            options_.listing_threads, [filter = options_.entry_filter](std::string_view path, std::string_view name, EntryType type) {
                return !filter || filter(WalkEntry{path, name, type});
            });
    }
}

void DirectoryWalker::enter_folder() {
    if (frames_.size() == depth_) frames_.emplace_back();
    Frame& frame = frames_[depth_];
    if (!ends_with_separator(path_)) path_ += walk_separator;
    // A failed read leaves depth_ and rules_ as they were, so the walk goes on in the parent
    // folder.
    if (!(prefetcher_ ? prefetcher_->read(path_, frame.listing) : frame.listing.read(path_))) return;
    frame.next = 0;
    frame.base_size = path_.size();
    frame.rules = rules_.mark();
    ++depth_;
    rules_.enter(path_, frame.listing, options_.ignore_files, options_.git_ignore);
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
            rules_.restore(frame.rules);
            --depth_;
            continue;
        }
        const auto& listed = entries[frame.next++];
        const std::string_view name = frame.listing.name(listed);
        path_.resize(frame.base_size);
        path_.append(name);
        entry_ = {path_, name, listed.type};
        // A rejection here or by the ignore rules skips the line that sets descend_pending_, so a
        // rejected folder is not entered.
        if (options_.entry_filter && !options_.entry_filter(entry_)) continue;
        if (rules_.ignores(path_, name, listed.type == EntryType::Directory, root_size_, scratch_)) continue;
        descend_pending_ = listed.type == EntryType::Directory;
        return &entry_;
    }
    return nullptr;
}

}  // namespace kelto
