#include "kelto-search/file_list.hpp"

#include "kelto-search/file_index.hpp"
#include "kelto-search/walked_path.hpp"
#include "kelto-platform/utf8.hpp"

#include <algorithm>

namespace kelto {

WorkspaceFileList::WorkspaceFileList(std::vector<std::string> root_names) : root_names_(std::move(root_names)) {}

void WorkspaceFileList::add(std::size_t folder, std::string_view walked_path, std::size_t relative_offset) {
    Entry entry{};
    entry.folder = static_cast<std::uint32_t>(folder);
    entry.path_begin = paths_.size();
    entry.relative_begin = entry.path_begin + relative_offset;
    paths_.append(walked_path);
    entry.path_end = paths_.size();

    entry.display_begin = displays_.size();
    if (root_names_.size() >= 2) (displays_ += root_names_[folder]) += '/';
    const std::string_view relative = walked_path.substr(relative_offset);
    const std::size_t start = displays_.size();
    if (is_valid_utf8(relative)) displays_.append(relative);
    else displays_.append(walked_display(relative));
    std::replace(displays_.begin() + static_cast<long>(start), displays_.end(), '\\', '/');
    entry.display_end = displays_.size();
    entries_.push_back(entry);
}

WorkspaceFile WorkspaceFileList::file(std::size_t i) const {
    return {root_name(i), walked_path(walked(i)), walked_path(relative(i)), std::string(display(i))};
}

}  // namespace kelto
