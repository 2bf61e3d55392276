/*
 * Turns JSON with comments and trailing commas into plain JSON text by two byte-wise passes
 * followed by a UTF-8 repair. Both passes carry an in_string flag and share one helper for string
 * contents, so comment marks and commas inside strings survive. Comments have to go first, since
 * one may stand between a comma and its closing bracket.
 */
#include "kelto-config/workspace.hpp"

#include "kelto-platform/utf8.hpp"

namespace kelto {
namespace {

// Copies a string's byte at `i` (and the byte a backslash escapes); returns the next index and
// whether the string goes on.
std::size_t copy_string_byte(std::string_view in, std::size_t i, std::string& out, bool& in_string) {
    out += in[i];
    // Taking the escaped byte along keeps an escaped quote from ending the string: for a\"b the
    // backslash and quote are copied together and the index moves by 2.
    if (in[i] == '\\' && i + 1 < in.size()) {
        out += in[i + 1];
        return i + 2;
    }
    if (in[i] == '"') in_string = false;
    return i + 1;
}

std::string remove_comments(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    bool in_string = false;
    std::size_t i = 0;
    while (i < in.size()) {
        if (in_string) {
            i = copy_string_byte(in, i, out, in_string);
            continue;
        }
        const char next = i + 1 < in.size() ? in[i + 1] : '\0';
        if (in[i] == '/' && next == '/') {
            i = in.find('\n', i + 2);
            if (i == std::string_view::npos) break;  // the LF itself stays
        } else if (in[i] == '/' && next == '*') {
            i += 2;
            while (i < in.size() && !(in[i] == '*' && i + 1 < in.size() && in[i + 1] == '/')) {
                if (in[i] == '\n') out += '\n';  // keeps line numbers of parse errors right
                ++i;
            }
            // Steps over the closing mark; an unterminated comment has already reached the end of
            // the input.
            i = i < in.size() ? i + 2 : i;
        } else {
            if (in[i] == '"') in_string = true;
            out += in[i++];
        }
    }
    return out;
}

bool is_jsonc_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string remove_trailing_commas(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    bool in_string = false;
    std::size_t i = 0;
    while (i < in.size()) {
        if (in_string) {
            i = copy_string_byte(in, i, out, in_string);
            continue;
        }
        if (in[i] == ',') {
            std::size_t j = i + 1;
            while (j < in.size() && is_jsonc_space(in[j])) ++j;
            // [1, ] becomes [1 ], while in [1,,] just the second comma goes, leaving text that is
            // still not valid JSON.
            if (j < in.size() && (in[j] == ']' || in[j] == '}')) {
                ++i;
                continue;
            }
        }
        if (in[i] == '"') in_string = true;
        out += in[i++];
    }
    return out;
}

}  // namespace

std::string strip_jsonc(std::string_view bytes) { return to_valid_utf8(remove_trailing_commas(remove_comments(bytes))); }

}  // namespace kelto
