/*
 * Prepares a workspace query, hands it to the walk-order search and turns the lines found into
 * hits. The order of the lines is kept, and each line's folder index selects the display name from
 * the same span that was searched.
 */
#include "kelto-search/content_search.hpp"

#include "kelto-search/walk_order_search.hpp"
#include "kelto-search/walked_path.hpp"
#include "kelto-platform/text.hpp"

#include <algorithm>
#include <thread>

namespace kelto {
namespace {

// Threads that list and search, the calling one included.
constexpr std::size_t max_threads = 12;

}  // namespace

std::vector<SearchHit> search_in_workspace(std::span<const WorkspaceFolder> folders, std::string_view query,
                                           bool case_sensitive, bool show_ignored, std::size_t max_results,
                                           std::stop_token stop) {
    const std::string_view trimmed = text::trim(query);
    if (trimmed.empty() || max_results == 0) return {};
    // `hardware_concurrency` may return 0 when the count is unknown; the clamp makes that 1, so
    // `threads - 1` helpers cannot wrap below zero.
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, max_threads);
    std::vector<WalkedLine> lines =
        search_in_walk_order(folders, trimmed, case_sensitive, show_ignored, max_results, threads - 1, stop);
    std::vector<SearchHit> hits;
    hits.reserve(lines.size());
    for (WalkedLine& line : lines)
        hits.push_back({folders[line.folder].name, walked_path(line.path),
                        walked_path(std::string_view(line.path).substr(line.relative_offset)),
                        std::move(line.hit.preview), line.hit.line});
    return hits;
}

}  // namespace kelto
