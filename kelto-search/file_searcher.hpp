#pragma once
// Searching one file's lines for a plain substring, as the content search does it.

#include "kelto-search/directory_listing.hpp"
#include "kelto-search/line_runs.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelto {

inline constexpr std::size_t max_searched_file_size = 2'097'152;
inline constexpr std::size_t preview_max_chars = 160;

struct LineHit {
    std::uint64_t line;   // 1-based
    std::string preview;  // the trimmed line, cut to 160 characters and "…"
};

// Holds the query and a reusable read buffer; one per thread.
class FileSearcher {
public:
    // `query` is already trimmed. Without `case_sensitive`, ASCII letters compare without case.
    FileSearcher(std::string_view query, bool case_sensitive);

    // The lines of the text that hold the query, at most `cap`, one hit per line. Nothing when
    // the first 2,048 bytes hold a NUL or the text is not valid UTF-8. Lines end at "\n", which
    // takes a "\r" before it along.
    std::vector<LineHit> search_text(std::string_view text, std::size_t cap);

    // The same for a file: nothing unless it is a regular file (links followed) of at most
    // 2,097,152 bytes that can be read. `type` is the entry's own type from its listing.
    std::vector<LineHit> search_file(const std::string& path, EntryType type, std::size_t cap);

private:
    bool searchable() const;
    // Appends the lines of `text` that hold the query to `hits` until it holds `cap`, numbering
    // them from `first_line`, the number of the text's first line.
    void find_lines(std::string_view text, std::uint64_t first_line, std::size_t cap, std::vector<LineHit>& hits);
    // The next place at or after `from` where the query occurs, or npos.
    std::size_t find(std::string_view text, std::size_t from);

    std::string needle_;
    bool fold_case_;
    ReadBuffer buffer_;
    std::string lowered_;  // one block of the text, lower-cased
};

}  // namespace kelto
