#include "kelto-search/file_searcher.hpp"

#include "kelto-platform/text.hpp"
#include "kelto-platform/utf8.hpp"
#include "kelto-search/file_access.hpp"
#include "kelto-search/line_runs.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kelto {
namespace {

bool has_ascii_letter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
}

std::string preview_of(std::string_view line) {
    const std::string_view trimmed = text::trim(line);
    const std::size_t cut = utf8_prefix_bytes(trimmed, preview_max_chars);
    if (cut == trimmed.size()) return std::string(trimmed);
    return std::string(trimmed.substr(0, cut)) + "\u2026";
}

// Where `needle` first occurs in `text`, or npos: the C library's memmem where there is one, which
// beats the standard find, and elsewhere the standard find, which beats the Boyer-Moore-Horspool
// searcher on source text.
std::size_t find_bytes_plainly(std::string_view text, std::string_view needle) {
#ifdef _WIN32
    return text.find(needle);
#else
    const void* found = memmem(text.data(), text.size(), needle.data(), needle.size());
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
#endif
}

#ifdef __SSE2__
// Sixteen places at a time: only where the needle's first and last bytes both fit are the bytes
// between compared. Source text rarely has both, so this runs several times faster than memmem.
std::size_t find_bytes(std::string_view text, std::string_view needle) {
    const std::size_t n = needle.size();
    if (n < 2 || text.size() < n + 15) return find_bytes_plainly(text, needle);
    const char* const data = text.data();
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    std::size_t at = 0;
    for (; at + n + 15 <= text.size(); at += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + n - 1));
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
        for (; candidates != 0; candidates &= candidates - 1) {
            const std::size_t candidate = at + static_cast<std::size_t>(std::countr_zero(candidates));
            if (std::memcmp(data + candidate + 1, needle.data() + 1, n - 2) == 0) return candidate;
        }
    }
    const std::size_t found = find_bytes_plainly(text.substr(at), needle);
    return found == std::string_view::npos ? found : at + found;
}
#else
std::size_t find_bytes(std::string_view text, std::string_view needle) { return find_bytes_plainly(text, needle); }
#endif

// Matches starting in one block are found in that block's lower-cased copy.
constexpr std::size_t fold_block_size = 16 * 1024;

// The "\n"s in `text`. Every run of a file with hits is counted through, so sixteen bytes a step.
std::uint64_t count_lines(std::string_view text) {
    std::uint64_t count = 0;
    std::size_t at = 0;
#ifdef __SSE2__
    const __m128i newline = _mm_set1_epi8('\n');
    while (at + 16 <= text.size()) {
        // Each byte lane counts up to 255 steps before the lanes are added up.
        __m128i lanes = _mm_setzero_si128();
        const std::size_t steps = std::min<std::size_t>(255, (text.size() - at) / 16);
        for (std::size_t step = 0; step < steps; ++step, at += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, newline));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    return count + static_cast<std::uint64_t>(std::count(text.begin() + static_cast<long>(at), text.end(), '\n'));
}

}  // namespace

FileSearcher::FileSearcher(std::string_view query, bool case_sensitive)
    : needle_(case_sensitive ? std::string(query) : ascii_lowercase(query)),
      fold_case_(!case_sensitive && has_ascii_letter(query)) {}

bool FileSearcher::searchable() const {
    // Lines never hold "\n", so a query with one finds nothing.
    return !needle_.empty() && needle_.find('\n') == std::string::npos;
}

std::vector<LineHit> FileSearcher::search_text(std::string_view text, std::size_t cap) {
    std::vector<LineHit> hits;
    if (!searchable() || cap == 0) return hits;
    if (looks_binary(text)) return hits;
    find_lines(text, 1, cap, hits);
    // Matching first and validating only files with hits gives the same result for less work.
    if (!hits.empty() && !is_valid_utf8(text)) hits.clear();
    return hits;
}

void FileSearcher::find_lines(std::string_view text, std::uint64_t first_line, std::size_t cap,
                              std::vector<LineHit>& hits) {
    std::uint64_t line = first_line;
    std::size_t counted = 0;  // line numbers are counted up to here
    for (std::size_t at = find(text, 0); at != std::string_view::npos && hits.size() < cap;) {
        const std::size_t previous_end = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
        const std::size_t line_start = previous_end == std::string_view::npos ? 0 : previous_end + 1;
        std::size_t line_end = text.find('\n', at);
        const bool terminated = line_end != std::string_view::npos;
        if (!terminated) line_end = text.size();
        // The "\r" of a "\r\n" ending belongs to no line.
        const std::size_t content_end =
            terminated && line_end > line_start && text[line_end - 1] == '\r' ? line_end - 1 : line_end;
        if (at + needle_.size() <= content_end) {
            line += count_lines(text.substr(counted, line_start - counted));
            counted = line_start;
            hits.push_back({line, preview_of(text.substr(line_start, content_end - line_start))});
        }
        at = terminated ? find(text, line_end + 1) : std::string_view::npos;
    }
}

std::size_t FileSearcher::find(std::string_view text, std::size_t from) {
    const std::size_t size = needle_.size();
    if (!fold_case_) {
        if (from >= text.size()) return std::string_view::npos;
        const std::size_t found = find_bytes(text.substr(from), needle_);
        return found == std::string_view::npos ? found : from + found;
    }
    // Lower-cased a block at a time, so the copy is still in the cache when it is searched.
    for (; from + size <= text.size(); from += fold_block_size) {
        const std::size_t end = std::min(text.size(), from + fold_block_size + size - 1);
        if (lowered_.size() < end - from) lowered_.resize(end - from);
        ascii_lowercase_into(text.substr(from, end - from), lowered_.data());
        const std::size_t found = find_bytes(std::string_view(lowered_.data(), end - from), needle_);
        if (found != std::string_view::npos) return from + found;
    }
    return std::string_view::npos;
}

std::vector<LineHit> FileSearcher::search_file(const std::string& path, EntryType type, std::size_t cap) {
    if (type == EntryType::Directory || !searchable() || cap == 0) return {};
    // Only a plain file is opened unasked: opening a device or a pipe may block or have effects.
    if (type != EntryType::File && followed_file_kind(path) != FileKind::Regular) return {};
    ReadableFile file;
    if (!file.open(path, max_searched_file_size)) return {};
    LineRuns runs(file, buffer_, max_searched_file_size);
    std::vector<LineHit> hits;
    // Lines are numbered, and the text checked for UTF-8, only once the file has a hit: most have none.
    bool numbering = false;
    std::uint64_t line = 1;  // of the run's first line, while numbering
    for (std::string_view run; runs.next(run);) {
        if (hits.size() < cap) find_lines(run, line, cap, hits);
        if (!numbering) {
            if (hits.empty()) continue;
            numbering = true;
            // The first hit lies past the first run: the lines before it are counted from the start.
            if (runs.offset() > 0) {
                hits.clear();
                if (!runs.restart()) break;
                continue;
            }
        }
        if (!is_valid_utf8(run)) return {};
        if (hits.size() < cap) line += count_lines(run);
    }
    if (runs.skipped()) return {};
    return hits;
}

}  // namespace kelto
