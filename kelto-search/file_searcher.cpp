#include "kelto-search/file_searcher.hpp"

#include "kelto-platform/utf8.hpp"
#include "kelto-search/text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kelto {
namespace {

bool has_ascii_letter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
}

std::string preview_of(std::string_view line) {
    const std::string_view trimmed = trim_unicode_whitespace(line);
    const std::size_t cut = utf8_prefix_bytes(trimmed, preview_max_chars);
    if (cut == trimmed.size()) return std::string(trimmed);
    return std::string(trimmed.substr(0, cut)) + "\u2026";
}

void lower_ascii_into(std::string_view text, std::string& out) {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        out[i] = static_cast<char>(static_cast<unsigned char>(c - 'A') < 26 ? c + 32 : c);
    }
}

}  // namespace

FileSearcher::FileSearcher(std::string_view query, bool case_sensitive)
    : needle_(case_sensitive ? std::string(query) : ascii_lowercase(query)),
      fold_case_(!case_sensitive && has_ascii_letter(query)) {}

std::vector<LineHit> FileSearcher::search_text(std::string_view text, std::size_t cap) {
    std::vector<LineHit> hits;
    // Lines never hold "\n", so a query with one finds nothing.
    if (needle_.empty() || cap == 0 || needle_.find('\n') != std::string::npos) return hits;
    if (std::memchr(text.data(), 0, std::min(text.size(), binary_sniff_size)) != nullptr) return hits;
    std::string_view haystack = text;
    if (fold_case_) {
        lower_ascii_into(text, lowered_);
        haystack = lowered_;
    }

    std::uint64_t line = 1;
    std::size_t counted = 0;  // line numbers are counted up to here
    std::size_t from = 0;
    while (from < haystack.size()) {
        const void* found = memmem(haystack.data() + from, haystack.size() - from, needle_.data(), needle_.size());
        if (found == nullptr) break;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - haystack.data());
        const std::size_t previous_end = at == 0 ? std::string_view::npos : haystack.rfind('\n', at - 1);
        const std::size_t line_start = previous_end == std::string_view::npos ? 0 : previous_end + 1;
        std::size_t line_end = haystack.find('\n', at);
        const bool terminated = line_end != std::string_view::npos;
        if (!terminated) line_end = haystack.size();
        // The "\r" of a "\r\n" ending belongs to no line.
        const std::size_t content_end = terminated && line_end > line_start && haystack[line_end - 1] == '\r' ? line_end - 1 : line_end;
        if (at + needle_.size() <= content_end) {
            line += static_cast<std::uint64_t>(std::count(haystack.begin() + static_cast<long>(counted),
                                                          haystack.begin() + static_cast<long>(line_start), '\n'));
            counted = line_start;
            hits.push_back({line, preview_of(text.substr(line_start, content_end - line_start))});
            if (hits.size() == cap) break;
        }
        from = line_end + 1;
    }
    // Matching first and validating only files with hits gives the same result for less work.
    if (!hits.empty() && !is_valid_utf8(text)) hits.clear();
    return hits;
}

bool FileSearcher::read_file(const std::string& path, EntryType type, std::string_view& out) {
    if (type == EntryType::Directory) return false;
    struct stat info;
    // Only a plain file is opened unasked: opening a device or a pipe may block or have effects.
    if (type != EntryType::File && (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))) return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) <= max_searched_file_size;
    std::size_t size = 0;
    while (ok) {
        if (size == buffer_size_) {
            const std::size_t grown = std::max<std::size_t>(buffer_size_ * 2, max_searched_file_size + 1);
            auto bigger = std::make_unique_for_overwrite<char[]>(grown);
            if (size > 0) std::memcpy(bigger.get(), buffer_.get(), size);
            buffer_ = std::move(bigger);
            buffer_size_ = grown;
        }
        const ssize_t got = ::read(fd, buffer_.get() + size, buffer_size_ - size);
        if (got < 0) ok = errno == EINTR;
        else if (got == 0) break;
        else size += static_cast<std::size_t>(got);
    }
    close(fd);
    out = std::string_view(buffer_.get(), size);
    return ok;
}

std::vector<LineHit> FileSearcher::search_file(const std::string& path, EntryType type, std::size_t cap) {
    std::string_view text;
    if (!read_file(path, type, text)) return {};
    return search_text(text, cap);
}

}  // namespace kelto
