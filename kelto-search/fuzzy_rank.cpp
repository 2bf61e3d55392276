#include "kelto-search/fuzzy_rank.hpp"

#include "kelto-search/parallel_chunks.hpp"
#include "kelto-platform/text.hpp"

#include <algorithm>

namespace kelto {
namespace {

constexpr std::size_t chunk_size = 2048;
constexpr std::size_t prefetch_distance = 8;

// The atoms of the query; none for a query that is empty once trimmed.
std::vector<FuzzyAtom> query_atoms(std::string_view query) {
    std::vector<FuzzyAtom> atoms;
    for (const std::string& text : split_query_atoms(text::trim(query))) atoms.emplace_back(text);
    return atoms;
}

// Every match among `count` candidates, in their order; chunks of them are matched side by side.
// `entry(p)` is the index entry of candidate p, `display(i)` the text of entry i, and
// `may_match(i, atoms)` is false for entries that cannot match.
template <class Entry, class Display, class MayMatch>
std::vector<FileMatch> match_all(std::size_t count, const Entry& entry, const Display& display,
                                 const MayMatch& may_match, std::span<const FuzzyAtom> atoms) {
    std::vector<std::vector<FileMatch>> found(chunk_count(count, chunk_size));
    for_each_chunk(count, chunk_size, [&](std::size_t chunk, std::size_t begin, std::size_t end) {
        FuzzyMatcher matcher;
        found[chunk].reserve(end - begin);  // a query's first letters match most entries
        for (std::size_t p = begin; p < end; ++p) {
            // Texts in their own allocations are scattered: fetching a few ahead hides the misses.
            if (p + prefetch_distance < end) {
                const char* ahead = display(entry(p + prefetch_distance)).data();
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 63);  // texts often cross into a second cache line
            }
            const std::size_t i = entry(p);
            if (!may_match(i, atoms)) continue;
            if (const auto score = matcher.score_all(atoms, display(i)))
                found[chunk].push_back({*score, static_cast<std::uint32_t>(i)});
        }
    });
    std::vector<FileMatch> matches;
    for (const auto& part : found) matches.insert(matches.end(), part.begin(), part.end());
    return matches;
}

// The best `limit` of the matches, best first.
template <class Display>
std::vector<FileMatch> best_first(std::vector<FileMatch> matches, const Display& display, std::size_t limit) {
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

// What a blank query shows: the first `limit` entries in index order.
std::vector<FileMatch> first_entries(std::size_t count, std::size_t limit) {
    std::vector<FileMatch> first(std::min(limit, count));
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = {0, static_cast<std::uint32_t>(i)};
    return first;
}

// Every entry of the compact index that matches the atoms, among the candidates given by
// `entry(p)` for p < count.
template <class Entry>
std::vector<FileMatch> match_file_list(const WorkspaceFileList& files, std::size_t count, const Entry& entry,
                                       std::span<const FuzzyAtom> atoms) {
    const auto display = [&](std::size_t i) { return files.display(i); };
    // Only the entries whose byte sets allow a match are read: most are ruled out from one array.
    const auto may_match = [&](std::size_t i, std::span<const FuzzyAtom> all) { return may_match_all(files.display_bytes(i), all); };
    return match_all(count, entry, display, may_match, atoms);
}

std::vector<FileMatch> match_whole_file_list(const WorkspaceFileList& files, std::span<const FuzzyAtom> atoms) {
    return match_file_list(files, files.size(), [](std::size_t i) { return i; }, atoms);
}

// True when every text that matches all of `atoms` matches all of `earlier` too.
bool narrows(std::span<const FuzzyAtom> atoms, std::span<const FuzzyAtom> earlier) {
    return std::all_of(earlier.begin(), earlier.end(), [&](const FuzzyAtom& wider) {
        return std::any_of(atoms.begin(), atoms.end(), [&](const FuzzyAtom& atom) { return atom.narrows(wider); });
    });
}

}  // namespace

std::vector<RankedFile> fuzzy_rank_files(std::span<const WorkspaceFile> files, std::string_view query,
                                         std::size_t limit) {
    const auto display = [&](std::size_t i) -> std::string_view { return files[i].display; };
    const std::vector<FuzzyAtom> atoms = query_atoms(query);
    std::vector<FileMatch> ranked;
    if (atoms.empty()) {
        ranked = first_entries(files.size(), limit);
    } else {
        const auto entry = [](std::size_t i) { return i; };
        const auto any = [](std::size_t, std::span<const FuzzyAtom>) { return true; };
        ranked = best_first(match_all(files.size(), entry, display, any, atoms), display, limit);
    }
    std::vector<RankedFile> result;
    for (const FileMatch& match : ranked) {
        const WorkspaceFile& file = files[match.index];
        result.push_back({file.root_name, file.path, file.relative_path, file.display, match.score});
    }
    return result;
}

std::vector<FileMatch> fuzzy_rank_file_list(const WorkspaceFileList& files, std::string_view query, std::size_t limit) {
    const std::vector<FuzzyAtom> atoms = query_atoms(query);
    if (atoms.empty()) return first_entries(files.size(), limit);
    const auto display = [&](std::size_t i) { return files.display(i); };
    return best_first(match_whole_file_list(files, atoms), display, limit);
}

std::vector<FileMatch> FileListRanking::rank(const WorkspaceFileList& files, std::string_view query,
                                             std::size_t limit) {
    std::vector<FuzzyAtom> atoms = query_atoms(query);
    if (atoms.empty()) {
        forget();
        start_chunk_helpers();  // the keystrokes to come rank on them: started now, not by the first
        return first_entries(files.size(), limit);
    }
    std::vector<FileMatch> matches =
        !atoms_.empty() && narrows(atoms, atoms_)
            ? match_file_list(files, matched_.size(), [&](std::size_t p) { return matched_[p]; }, atoms)
            : match_whole_file_list(files, atoms);
    atoms_ = std::move(atoms);
    matched_.resize(matches.size());
    std::transform(matches.begin(), matches.end(), matched_.begin(), [](const FileMatch& match) { return match.index; });
    const auto display = [&](std::size_t i) { return files.display(i); };
    return best_first(std::move(matches), display, limit);
}

void FileListRanking::forget() {
    atoms_.clear();
    matched_.clear();
}

}  // namespace kelto
