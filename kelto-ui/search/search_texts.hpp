#pragma once
// The limits of the file index, the content search and quick open's list, and the texts the
// search panel and quick open show for the view's state.

#include "kelto-search/content_search.hpp"

#include <cstddef>
#include <string>

namespace kelto {

inline constexpr std::size_t kSearchHitCap = 250;
inline constexpr std::size_t kFileIndexLimit = 25'000;
inline constexpr std::size_t kQuickOpenRows = 30;

// "Searching workspace..." while a search runs, else the count of hits with the cap.
std::string search_status_text(bool running, std::size_t hit_count);

// "{folder}/{relative path with "/"} :{line}", the folder leading also in a one-folder workspace.
std::string search_hit_label(const SearchHit& hit);

std::string indexed_files_text(std::size_t count);

}  // namespace kelto
