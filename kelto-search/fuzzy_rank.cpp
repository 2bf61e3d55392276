#include "kelto-search/fuzzy_rank.hpp"

#include "kelto-search/fuzzy_matcher.hpp"
#include "kelto-search/parallel_chunks.hpp"
#include "kelto-platform/text.hpp"
#include "kelto-platform/utf8.hpp"

#include <algorithm>

namespace kelto {
namespace {

constexpr std::size_t chunk_size = 4096;
constexpr std::size_t prefetch_distance = 8;

// Every match in index order; chunks of the index are matched side by side. `display(i)` gives
// the text of entry i, and `may_match(i, atoms)` is false for entries that cannot match.
template <class Display, class MayMatch>
std::vector<FileMatch> match_all(std::size_t count, const Display& display, const MayMatch& may_match,
                                 std::span<const FuzzyAtom> atoms) {
    std::vector<std::vector<FileMatch>> found(chunk_count(count, chunk_size));
    for_each_chunk(count, chunk_size, [&](std::size_t chunk, std::size_t begin, std::size_t end) {
        FuzzyMatcher matcher;
        for (std::size_t i = begin; i < end; ++i) {
            // Texts in their own allocations are scattered: fetching a few ahead hides the misses.
            if (i + prefetch_distance < end) {
                const char* ahead = display(i + prefetch_distance).data();
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 63);  // texts often cross into a second cache line
            }
            if (!may_match(i, atoms)) continue;
            if (const auto score = matcher.score_all(atoms, display(i)))
                found[chunk].push_back({*score, static_cast<std::uint32_t>(i)});
        }
    });
    std::vector<FileMatch> matches;
    for (const auto& part : found) matches.insert(matches.end(), part.begin(), part.end());
    return matches;
}

// The best `limit` entries, best first; an empty query keeps the first `limit` in index order.
template <class Display, class MayMatch>
std::vector<FileMatch> rank(std::size_t count, const Display& display, const MayMatch& may_match, std::string_view query,
                            std::size_t limit) {
    const std::string_view trimmed = text::trim(query);
    if (trimmed.empty()) {
        std::vector<FileMatch> first(std::min(limit, count));
        for (std::size_t i = 0; i < first.size(); ++i) first[i] = {0, static_cast<std::uint32_t>(i)};
        return first;
    }
    std::vector<FuzzyAtom> atoms;
    for (const std::string& text : split_query_atoms(trimmed)) atoms.emplace_back(text);

    std::vector<FileMatch> matches = match_all(count, display, may_match, atoms);
    // A total order (index last), so a partial sort gives exactly the stable sort's first entries.
    const auto better = [&](const FileMatch& a, const FileMatch& b) {
        if (a.score != b.score) return a.score > b.score;
        const std::size_t a_size = display(a.index).size(), b_size = display(b.index).size();
        if (a_size != b_size) return a_size < b_size;
        return a.index < b.index;
    };
    const auto kept = matches.begin() + static_cast<long>(std::min(limit, matches.size()));
    std::partial_sort(matches.begin(), kept, matches.end(), better);
    matches.erase(kept, matches.end());
    return matches;
}

}  // namespace

std::vector<RankedFile> fuzzy_rank_files(std::span<const WorkspaceFile> files, std::string_view query,
                                         std::size_t limit) {
    const auto display = [&](std::size_t i) -> std::string_view { return files[i].display; };
    const auto any = [](std::size_t, std::span<const FuzzyAtom>) { return true; };
    std::vector<RankedFile> result;
    for (const FileMatch& match : rank(files.size(), display, any, query, limit)) {
        const WorkspaceFile& file = files[match.index];
        result.push_back({file.root_name, file.path, file.relative_path, file.display, match.score});
    }
    return result;
}

std::vector<FileMatch> fuzzy_rank_file_list(const WorkspaceFileList& files, std::string_view query, std::size_t limit) {
    const auto display = [&](std::size_t i) { return files.display(i); };
    // Only the entries whose byte sets allow a match are read: most are ruled out from one array.
    const auto may_match = [&](std::size_t i, std::span<const FuzzyAtom> atoms) { return may_match_all(files.display_bytes(i), atoms); };
    return rank(files.size(), display, may_match, query, limit);
}

}  // namespace kelto
