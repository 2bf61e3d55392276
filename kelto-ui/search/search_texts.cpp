/*
 * Turns counts and hits into display text from the arguments alone, without touching the view's
 * state.
 */
#include "kelto-ui/search/search_texts.hpp"

#include "kelto-platform/paths.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kelto {

std::string search_status_text(bool running, std::size_t hit_count) {
    if (running) return "Searching workspace...";
    return fmt::format("{} result(s) (capped at {})", hit_count, kSearchHitCap);
}

std::string search_hit_label(const SearchHit& hit) {
    std::string relative = path_display(hit.relative_path);
    std::ranges::replace(relative, '\\', '/');
    return fmt::format("{}/{} :{}", hit.root_name, relative, hit.line);
}

std::string indexed_files_text(std::size_t count) { return fmt::format("{} indexed files", count); }

}  // namespace kelto
