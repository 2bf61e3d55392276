#include "kelto-config/toml_shield.hpp"

#include "kelto-platform/utf8.hpp"

#include <algorithm>
#include <vector>

namespace kelto {
namespace {

constexpr char32_t kFirstShielded = 0xA0;
constexpr char32_t kLastShielded = 0xFEFF;
constexpr char32_t kMarker = 0xF0000;              // supplementary private use, above the faulty range
constexpr char32_t kPayloadBase = kMarker + 1;     // kPayloadBase + (c - kFirstShielded)

// Decodes the code point at `i` and advances `i` past it.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    char32_t c;
    i += decode_utf8(s, i, c);
    return c;
}

std::size_t quote_run(std::string_view text, std::size_t at, char quote) {
    std::size_t end = at;
    while (end < text.size() && text[end] == quote) ++end;
    return end - at;
}

// Where the string that starts at `at` ends (one past its closing quotes, or the end of the
// text), counting the line ends inside it. Basic strings take escapes, literal ones do not. A
// one-line string stops at its line's end, where the reader fails anyway; a multi-line one may
// end in up to two quotes of its own before the closing three.
std::size_t skip_string(std::string_view text, std::size_t at, std::size_t& line) {
    const char quote = text[at];
    const bool multi_line = quote_run(text, at, quote) >= 3;
    std::size_t i = at + (multi_line ? 3 : 1);
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\' && quote == '"') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++line;
            i += 2;
        } else if (c == '\n') {
            if (!multi_line) return i;
            ++line;
            ++i;
        } else if (c != quote) {
            ++i;
        } else if (!multi_line) {
            return i + 1;
        } else if (const std::size_t run = quote_run(text, i, quote); run >= 3) {
            return i + std::min<std::size_t>(run, 5);
        } else {
            i += run;
        }
    }
    return text.size();
}

}  // namespace

std::string shield_toml_text(std::string_view utf8) {
    if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);  // the reader skips it too
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t c = next_code_point(utf8, i);
        if (c == kMarker) {
            append_utf8(out, kMarker);
            append_utf8(out, kMarker);
        } else if (c >= kFirstShielded && c <= kLastShielded) {
            append_utf8(out, kMarker);
            append_utf8(out, kPayloadBase + (c - kFirstShielded));
        } else {
            out.append(utf8.substr(start, i - start));
        }
    }
    return out;
}

std::string unshield_toml_text(std::string_view shielded) {
    std::string out;
    out.reserve(shielded.size());
    for (std::size_t i = 0; i < shielded.size();) {
        const std::size_t start = i;
        if (next_code_point(shielded, i) != kMarker || i == shielded.size()) {
            out.append(shielded.substr(start, i - start));
            continue;
        }
        const char32_t payload = next_code_point(shielded, i);
        append_utf8(out, payload == kMarker ? kMarker : kFirstShielded + (payload - kPayloadBase));
    }
    return out;
}

bool spells_shield_marker(std::string_view utf8) {
    for (std::size_t at = utf8.find("\\U000"); at != std::string_view::npos; at = utf8.find("\\U000", at + 1))
        if (ascii_lowercase(utf8.substr(at + 5, 5)) == "f0000") return true;
    return false;
}

std::optional<std::size_t> line_nested_deeper_than(std::string_view text, std::size_t limit) {
    // Each open inline table or array is a frame whose depth counts every level above it; the
    // dots seen since the current entry began add the parts of its key.
    std::vector<std::size_t> frames{0};
    std::size_t dots = 0;
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        switch (c) {
            case '"':
            case '\'':
                i = skip_string(text, i, line);
                continue;
            case '#':
                i = text.find('\n', i);
                if (i == std::string_view::npos) return std::nullopt;
                continue;
            case '\n':
                ++line;
                dots = 0;
                break;
            case ',':
                dots = 0;
                break;
            case '.':
                ++dots;
                if (frames.back() + dots + 1 > limit) return line;
                break;
            case '[':
            case '{':
                frames.push_back(frames.back() + dots + 1);
                dots = 0;
                if (frames.back() > limit) return line;
                break;
            case ']':
            case '}':
                if (frames.size() > 1) frames.pop_back();
                dots = 0;
                break;
            default:
                break;
        }
        ++i;
    }
    return std::nullopt;
}

}  // namespace kelto
