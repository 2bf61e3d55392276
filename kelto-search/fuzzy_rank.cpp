#include "kelto-search/fuzzy_rank.hpp"

#include "kelto-search/fuzzy_matcher.hpp"
#include "kelto-search/parallel_chunks.hpp"
#include "kelto-platform/text.hpp"
#include "kelto-platform/utf8.hpp"

#include <algorithm>

namespace kelto {
namespace {

struct Match {
    std::uint32_t score;
    std::uint32_t index;
};

constexpr std::size_t chunk_size = 4096;
constexpr std::size_t prefetch_distance = 8;

// Every match in index order; chunks of the index are matched side by side.
std::vector<Match> match_all(std::span<const WorkspaceFile> files, std::span<const FuzzyAtom> atoms) {
    std::vector<std::vector<Match>> found(chunk_count(files.size(), chunk_size));
    for_each_chunk(files.size(), chunk_size, [&](std::size_t chunk, std::size_t begin, std::size_t end) {
        FuzzyMatcher matcher;
        for (std::size_t i = begin; i < end; ++i) {
            // Each display text lives in its own allocation: fetching a few ahead hides the misses.
            if (i + prefetch_distance < end) {
                const char* ahead = files[i + prefetch_distance].display.data();
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 63);  // texts often cross into a second cache line
            }
            if (const auto score = matcher.score_all(atoms, files[i].display))
                found[chunk].push_back({*score, static_cast<std::uint32_t>(i)});
        }
    });
    std::vector<Match> matches;
    for (const auto& part : found) matches.insert(matches.end(), part.begin(), part.end());
    return matches;
}

RankedFile ranked(const WorkspaceFile& file, std::uint32_t score) {
    return {file.root_name, file.path, file.relative_path, file.display, score};
}

}  // namespace

std::vector<RankedFile> fuzzy_rank_files(std::span<const WorkspaceFile> files, std::string_view query,
                                         std::size_t limit) {
    std::vector<RankedFile> result;
    const std::string_view trimmed = text::trim(query);
    if (trimmed.empty()) {
        for (std::size_t i = 0; i < std::min(limit, files.size()); ++i) result.push_back(ranked(files[i], 0));
        return result;
    }
    std::vector<FuzzyAtom> atoms;
    for (const std::string& text : split_query_atoms(trimmed)) atoms.emplace_back(text);

    std::vector<Match> matches = match_all(files, atoms);
    // A total order (index last), so a partial sort gives exactly the stable sort's first entries.
    const auto better = [&](const Match& a, const Match& b) {
        if (a.score != b.score) return a.score > b.score;
        const std::size_t a_size = files[a.index].display.size(), b_size = files[b.index].display.size();
        if (a_size != b_size) return a_size < b_size;
        return a.index < b.index;
    };
    const auto kept = matches.begin() + static_cast<long>(std::min(limit, matches.size()));
    std::partial_sort(matches.begin(), kept, matches.end(), better);
    for (auto it = matches.begin(); it != kept; ++it) result.push_back(ranked(files[it->index], it->score));
    return result;
}

}  // namespace kelto
