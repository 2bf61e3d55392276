#pragma once
// Ranking the file index against a quick-open query.

#include "kelto-search/file_index.hpp"
#include "kelto-search/fuzzy_matcher.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelto {

struct RankedFile {
    std::string root_name;
    std::filesystem::path path;
    std::filesystem::path relative_path;
    std::string display;
    std::uint32_t score = 0;  // the sum of the atoms' scores; 0 for an empty query
};

// The files whose `display` matches every atom of the query, best first: higher score, then the
// shorter display (in bytes), then index order; at most `limit`. A query that is empty once
// trimmed gives the first `limit` files in index order with score 0. Never fails.
std::vector<RankedFile> fuzzy_rank_files(std::span<const WorkspaceFile> files, std::string_view query,
                                         std::size_t limit);

// One entry of the compact index that matched: its position there and its score.
struct FileMatch {
    std::uint32_t score;
    std::uint32_t index;
};

// The same ranking over the compact index, as positions: nothing is copied but what is shown.
std::vector<FileMatch> fuzzy_rank_file_list(const WorkspaceFileList& files, std::string_view query, std::size_t limit);

// The same ranking for one query after another, as a user types: it keeps every entry the last
// query matched, and a query that can only match among those (each of the last query's atoms
// lies within one of its own, see FuzzyAtom::narrows) reads those entries alone. The results
// are always exactly fuzzy_rank_file_list's.
class FileListRanking {
public:
    std::vector<FileMatch> rank(const WorkspaceFileList& files, std::string_view query, std::size_t limit);
    // Must be called when the index changes: the entries kept are positions in it.
    void forget();

private:
    std::vector<FuzzyAtom> atoms_;         // the last query's; none when it was blank
    std::vector<std::uint32_t> matched_;   // every entry it matched, in index order
};

}  // namespace kelto
