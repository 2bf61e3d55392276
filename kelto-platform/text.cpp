/*
 * Trims and splits text and reads unsigned numbers from it. The pieces returned are views into the
 * caller's bytes, which must outlive them. Trimming and word splitting decode UTF-8 and look for
 * Unicode white space, whereas lines, fields and digits are found byte by byte.
 */
#include "kelto-platform/text.hpp"

#include "kelto-platform/utf8.hpp"

#include <limits>

namespace kelto::text {

bool is_whitespace(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t cp;
        const std::size_t length = decode_utf8(text, begin, cp);
        if (!is_whitespace(cp)) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && is_utf8_continuation(text[start])) --start;
        char32_t cp;
        const std::size_t length = decode_utf8(text, start, cp);
        // The character found by stepping back must reach exactly to end. In "x\xA0" the step back
        // lands on "x", whose length of 1 leaves the stray byte uncovered, so that byte is kept.
        if (start + length != end || !is_whitespace(cp)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_whitespace(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    // npos means that no word is open, so a run of blanks adds no empty words.
    std::size_t word_start = std::string_view::npos;
    while (pos < text.size()) {
        char32_t cp;
        const std::size_t length = decode_utf8(text, pos, cp);
        if (is_whitespace(cp)) {
            if (word_start != std::string_view::npos) words.push_back(text.substr(word_start, pos - word_start));
            word_start = std::string_view::npos;
        } else if (word_start == std::string_view::npos) {
            word_start = pos;
        }
        pos += length;
    }
    if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
    return words;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::string_view line = text.substr(start, end - start);
        // A last line without a newline was added above and keeps its "\r".
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string_view> split_raw_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        // After the last line this is past the size, which ends the loop.
        start = end + 1;
    }
    return lines;
}

std::vector<std::string_view> split_fields(std::string_view text, char separator, std::size_t max_fields) {
    std::vector<std::string_view> fields;
    // Keeps one place for the rest, so a limit of 3 allows two cuts. Adding 1 here, not
    // subtracting it from max_fields, keeps a limit of 0 from wrapping: it gives the whole text as
    // one field.
    while (fields.size() + 1 < max_fields) {
        const std::size_t cut = text.find(separator);
        if (cut == std::string_view::npos) break;
        fields.push_back(text.substr(0, cut));
        text.remove_prefix(cut + 1);
    }
    fields.push_back(text);
    return fields;
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    // Checked after the sign is gone, so a lone "+" is no number.
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since the result could wrap. After 1844674407370955161 a 5
        // just meets the limit and passes, while a 6 lowers the limit to 1844674407370955160 and
        // is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace kelto::text
