#include "kelto-search/file_searcher.hpp"

#include "kelto-platform/text.hpp"
#include "kelto-platform/utf8.hpp"
#include "kelto-search/file_access.hpp"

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

// A file up to this size is read at once; a larger one first only as far as tells a binary file.
constexpr std::size_t whole_read_size = 16 * 1024;
static_assert(whole_read_size >= binary_sniff_size && whole_read_size < max_searched_file_size);

// Matches starting in one block are found in that block's lower-cased copy.
constexpr std::size_t fold_block_size = 16 * 1024;

}  // namespace

FileSearcher::FileSearcher(std::string_view query, bool case_sensitive)
    : needle_(case_sensitive ? std::string(query) : ascii_lowercase(query)),
      fold_case_(!case_sensitive && has_ascii_letter(query)) {}

std::vector<LineHit> FileSearcher::search_text(std::string_view text, std::size_t cap) {
    std::vector<LineHit> hits;
    // Lines never hold "\n", so a query with one finds nothing.
    if (needle_.empty() || cap == 0 || needle_.find('\n') != std::string::npos) return hits;
    if (std::memchr(text.data(), 0, std::min(text.size(), binary_sniff_size)) != nullptr) return hits;
    std::uint64_t line = 1;
    std::size_t counted = 0;  // line numbers are counted up to here
    for (std::size_t at = find(text, 0); at != std::string_view::npos;) {
        const std::size_t previous_end = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
        const std::size_t line_start = previous_end == std::string_view::npos ? 0 : previous_end + 1;
        std::size_t line_end = text.find('\n', at);
        const bool terminated = line_end != std::string_view::npos;
        if (!terminated) line_end = text.size();
        // The "\r" of a "\r\n" ending belongs to no line.
        const std::size_t content_end =
            terminated && line_end > line_start && text[line_end - 1] == '\r' ? line_end - 1 : line_end;
        if (at + needle_.size() <= content_end) {
            line += static_cast<std::uint64_t>(std::count(text.begin() + static_cast<long>(counted),
                                                          text.begin() + static_cast<long>(line_start), '\n'));
            counted = line_start;
            hits.push_back({line, preview_of(text.substr(line_start, content_end - line_start))});
            if (hits.size() == cap) break;
        }
        at = terminated ? find(text, line_end + 1) : std::string_view::npos;
    }
    // Matching first and validating only files with hits gives the same result for less work.
    if (!hits.empty() && !is_valid_utf8(text)) hits.clear();
    return hits;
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

bool FileSearcher::read_file(const std::string& path, EntryType type, std::string_view& out) {
    if (type == EntryType::Directory) return false;
    // Only a plain file is opened unasked: opening a device or a pipe may block or have effects.
    if (type != EntryType::File && followed_file_kind(path) != FileKind::Regular) return false;
    ReadableFile file;
    if (!file.open(path, max_searched_file_size)) return false;
    // The file may have grown since its size was checked: one byte past the limit tells, and
    // such a file is skipped like any other that is too large.
    constexpr std::size_t capacity = max_searched_file_size + 1;
    if (buffer_size_ < capacity) {
        buffer_ = std::make_unique_for_overwrite<char[]>(capacity);
        buffer_size_ = capacity;
    }
    std::size_t size = 0;
    bool sniffed = false;
    // A first small read of a larger file, so that a binary file is told before most of it is
    // read: a small one is read whole, in one call either way.
    const std::size_t first_read = file.size_when_opened() < whole_read_size ? whole_read_size : binary_sniff_size;
    while (size < capacity) {
        const std::size_t wanted = (sniffed ? capacity : first_read) - size;
        const std::ptrdiff_t got = file.read(buffer_.get() + size, wanted);
        if (got < 0) return false;
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
        // A binary file is told by its first bytes: the rest need not be read.
        if (!sniffed && size >= binary_sniff_size) {
            sniffed = true;
            if (std::memchr(buffer_.get(), 0, binary_sniff_size) != nullptr) return false;
        }
        // A short read that ends where the file ended when it was opened is its end: asking
        // once more only to hear so costs a system call per file.
        if (size == file.size_when_opened() && static_cast<std::size_t>(got) < wanted) break;
    }
    if (size > max_searched_file_size) return false;
    out = std::string_view(buffer_.get(), size);
    return true;
}

std::vector<LineHit> FileSearcher::search_file(const std::string& path, EntryType type, std::size_t cap) {
    std::string_view text;
    if (!read_file(path, type, text)) return {};
    return search_text(text, cap);
}

}  // namespace kelto
