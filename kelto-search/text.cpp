/*
 * Decodes UTF-8 by hand, trims white space, measures prefixes and lowers ASCII letters, all
 * without allocating. Trimming relies on decode_utf8 at both ends; because a bad sequence decodes
 * to U+FFFD, which is not white space, trimming stops there and keeps the bytes.
 */
#include "kelto-search/text.hpp"

#include <cstdint>

namespace kelto {
namespace {

bool is_unicode_whitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool is_continuation(char c) { return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80; }

}  // namespace

// Needs pos < text.size(), as the first byte is read unchecked. The result is at least 1, so a
// loop that adds it always advances.
std::size_t decode_utf8(std::string_view text, std::size_t pos, char32_t& out) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t b0 = byte(pos);
    out = 0xFFFD;
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t need;
    char32_t value;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, value = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, value = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, value = b0 & 0x07, min = 0x10000;
    } else {
        return 1;
    }
    if (pos + need >= text.size()) return 1;
    for (std::size_t k = 1; k <= need; ++k) {
        if (!is_continuation(text[pos + k])) return 1;
        value = (value << 6) | (byte(pos + k) & 0x3F);
    }
    // Rejects overlong forms, surrogates and values past U+10FFFF. For example, E0 80 80 gives 0,
    // below the minimum 0x800 for three bytes.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 1;
    out = value;
    return need + 1;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t c;
        const std::size_t len = decode_utf8(text, begin, c);
        if (!is_unicode_whitespace(c)) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Steps back over continuation bytes to a possible lead byte. The decoded length must then
        // reach end exactly, so stray continuation bytes after a space are kept.
        std::size_t start = end - 1;
        while (start > begin && is_continuation(text[start])) --start;
        char32_t c;
        const std::size_t len = decode_utf8(text, start, c);
        if (start + len != end || !is_unicode_whitespace(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::size_t utf8_prefix_bytes(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
        ++pos;
        while (pos < text.size() && is_continuation(text[pos])) ++pos;
    }
    return pos;
}

// The __restrict pointers promise that text and out don't overlap, so lowering in place is not
// allowed.
void ascii_lowercase_into(std::string_view text, char* out) {
    // Plain pointers and no branch, so the compiler vectorises the loop.
    const auto* __restrict from = reinterpret_cast<const unsigned char*>(text.data());
    auto* __restrict to = reinterpret_cast<unsigned char*>(out);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = from[i];
        // Bytes below 'A' wrap to large values, so one comparison tests both bounds: '@' gives 255
        // and stays, 'Z' gives 25 and becomes 'z'.
        to[i] = static_cast<unsigned char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
    }
}

}  // namespace kelto
