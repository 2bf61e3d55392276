/*
 * Appends each path to one shared text buffer and keeps offsets into it, which stay valid when the
 * buffer grows. A display text that differs from its relative path goes to a second buffer.
 * Entries and byte sets grow in step, so one index serves both.
 */
#include "kelto-search/file_list.hpp"

#include "kelto-search/file_index.hpp"
#include "kelto-search/fuzzy_matcher.hpp"
#include "kelto-search/walked_path.hpp"
#include "kelto-platform/utf8.hpp"

#include <algorithm>

namespace kelto {

WorkspaceFileList::WorkspaceFileList(std::vector<std::string> root_names) : root_names_(std::move(root_names)) {}

void WorkspaceFileList::add(std::size_t folder, std::string_view walked_path, std::size_t relative_offset) {
    Entry entry{};
    entry.folder = static_cast<std::uint32_t>(folder);
    entry.path_begin = paths_.size();
    entry.path_size = static_cast<std::uint32_t>(walked_path.size());
    entry.relative_offset = static_cast<std::uint32_t>(relative_offset);
    paths_.append(walked_path);

    const std::string_view relative = walked_path.substr(relative_offset);
    // With one folder, "/w/a.cpp" stored at 100 with relative offset 3 displays from 103, 5 bytes,
    // without a copy.
    if (root_names_.size() < 2 && walk_separator == '/' && is_valid_utf8(relative)) {
        entry.display_in_paths = 1;
        entry.display_begin = entry.path_begin + relative_offset;
        entry.display_size = static_cast<std::uint32_t>(relative.size());
    } else {
        entry.display_begin = displays_.size();
        if (root_names_.size() >= 2) (displays_ += root_names_[folder]) += '/';
        // Taken after the prefix, so the separator replacement leaves the folder's name as it is.
        const std::size_t start = displays_.size();
        displays_.append(walked_display(relative));
        std::replace(displays_.begin() + static_cast<long>(start), displays_.end(), '\\', '/');
        entry.display_size = static_cast<std::uint32_t>(displays_.size() - entry.display_begin);
    }
    entries_.push_back(entry);
    // Must follow the push: display() reads the new entry back.
    display_bytes_.push_back(text_byte_set(display(entries_.size() - 1)));
}

// Counts come on top of what is held; displays_ gets no room here.
void WorkspaceFileList::reserve(std::size_t files, std::size_t bytes) {
    entries_.reserve(entries_.size() + files);
    display_bytes_.reserve(display_bytes_.size() + files);
    paths_.reserve(paths_.size() + bytes);
}

WorkspaceFile WorkspaceFileList::file(std::size_t i) const {
    return {root_name(i), walked_path(walked(i)), walked_path(relative(i)), std::string(display(i))};
}

}  // namespace kelto
