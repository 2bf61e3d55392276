/*
 * Packs names end to end in one string, with entries holding offsets and lengths.
 */
#include "kelto-search/directory_listing.hpp"

namespace kelto {

void DirectoryListing::add(std::string_view name, EntryType type) {
    // The offset is the size before the append.
    entries_.push_back({static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()), type});
    names_.append(name);
}

}  // namespace kelto
