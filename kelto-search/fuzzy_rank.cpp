#include "kelto-search/fuzzy_rank.hpp"

#include "kelto-search/fuzzy_matcher.hpp"
#include "kelto-search/parallel_parts.hpp"
#include "kelto-search/text.hpp"

#include <algorithm>

namespace kelto {
namespace {

struct Match {
    std::uint32_t score;
    std::uint32_t index;
};

// Below this many files per thread, starting a thread costs more than it saves.
constexpr std::size_t files_per_thread = 4096;

// Every match in index order; large indexes are matched in contiguous parts side by side.
std::vector<Match> match_all(std::span<const WorkspaceFile> files, std::span<const FuzzyAtom> atoms) {
    const std::size_t parts = part_count(files.size(), files_per_thread);
    std::vector<std::vector<Match>> found(parts);
    run_parts(parts, files.size(), [&](std::size_t part, std::size_t begin, std::size_t end) {
        FuzzyMatcher matcher;
        for (std::size_t i = begin; i < end; ++i)
            if (const auto score = matcher.score_all(atoms, files[i].display))
                found[part].push_back({*score, static_cast<std::uint32_t>(i)});
    });
    std::vector<Match> matches = std::move(found[0]);
    for (std::size_t part = 1; part < parts; ++part) matches.insert(matches.end(), found[part].begin(), found[part].end());
    return matches;
}

RankedFile ranked(const WorkspaceFile& file, std::uint32_t score) {
    return {file.root_name, file.path, file.relative_path, file.display, score};
}

}  // namespace

std::vector<RankedFile> fuzzy_rank_files(std::span<const WorkspaceFile> files, std::string_view query,
                                         std::size_t limit) {
    std::vector<RankedFile> result;
    const std::string_view trimmed = trim_unicode_whitespace(query);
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
