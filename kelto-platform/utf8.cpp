/*
 * Two decoders walk UTF-8 here. The validators and the repair step take the strict length of each
 * sequence, negative when it is invalid, and the validators jump over ASCII runs in between. The
 * scalar decoder instead checks the value it has assembled and moves one byte past bad input. The
 * ASCII case helpers work on single bytes, which leaves multi-byte sequences intact because all
 * their bytes are 0x80 or above.
 */
#include "kelto-platform/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace kelto {
namespace {

// Length of the valid UTF-8 sequence starting at `pos`, or the length of the maximal invalid
// subpart (at least 1) negated.
long sequence_length(std::string_view s, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t b0 = byte(pos);
    if (b0 < 0x80) return 1;
    std::size_t need;
    // Bounds for the second byte only; later bytes take the full 0x80 to 0xBF. Narrowing them
    // rejects overlong forms (E0 80 80), surrogates (ED A0 80) and values past U+10FFFF (F4 90 80
    // 80) without computing the value.
    std::uint8_t lo = 0x80, hi = 0xBF;
    // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return -1;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        // A sequence cut off by the end counts the k bytes that were good so far: "E2 82" at the
        // end gives -2.
        if (pos + k >= s.size()) return -static_cast<long>(k);
        const std::uint8_t b = byte(pos + k);
        const std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) return -static_cast<long>(k);
    }
    return static_cast<long>(need + 1);
}

// The first byte at or after `pos` that is not ASCII (or the end). Source text is mostly ASCII,
// so it is skipped 16 bytes a step, at about the speed memory is read.
std::size_t skip_ascii(std::string_view s, std::size_t pos) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    for (; pos + 16 <= s.size(); pos += 16) {
        std::uint64_t words[2];
        // Copying lets the words be read from any alignment.
        std::memcpy(words, s.data() + pos, sizeof words);
        // A set top bit marks a non-ASCII byte somewhere in the block; the byte loop below then
        // finds which one, and also handles a tail under 16 bytes.
        if (((words[0] | words[1]) & kHighBits) != 0) break;
    }
    while (pos < s.size() && static_cast<std::uint8_t>(s[pos]) < 0x80) ++pos;
    return pos;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) { return valid_utf8_prefix(bytes) == bytes.size(); }

std::size_t valid_utf8_prefix(std::string_view bytes) {
    std::size_t pos = skip_ascii(bytes, 0);
    while (pos < bytes.size()) {
        const long len = sequence_length(bytes, pos);
        if (len < 0) break;
        // Stepping by the whole sequence keeps `pos` on a sequence start, so on a break it is the
        // length of the valid part.
        pos = skip_ascii(bytes, pos + static_cast<std::size_t>(len));
    }
    return pos;
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const long len = sequence_length(bytes, pos);
        // The length is never 0, so each round moves forward. For "E2 82 41" it is -2: one U+FFFD
        // replaces two bytes, and "A" is then read normally.
        if (len > 0) {
            out.append(bytes.substr(pos, static_cast<std::size_t>(len)));
            pos += static_cast<std::size_t>(len);
        } else {
            out += "\xEF\xBF\xBD";
            pos += static_cast<std::size_t>(-len);
        }
    }
    return out;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    // Lowering keeps the length, so texts of different sizes cannot match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// `pos` must be inside the text, since the first byte is read unchecked. Here "E2 82 41" gives
// U+FFFD with length 1, so the caller meets 82 next and gets a second U+FFFD.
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
    // The smallest value that needs this many bytes; anything below it is an overlong form.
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
        if (!is_utf8_continuation(text[pos + k])) return 1;
        value = (value << 6) | (byte(pos + k) & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 1;
    out = value;
    return need + 1;
}

std::size_t utf8_prefix_bytes(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
        // The first byte is taken whatever it is, then its continuation bytes, so a cut never
        // falls inside a sequence.
        ++pos;
        while (pos < text.size() && is_utf8_continuation(text[pos])) ++pos;
    }
    return pos;
}

void ascii_lowercase_into(std::string_view text, char* out) {
    // Plain pointers and no branch, so the compiler vectorises the loop.
    const auto* __restrict from = reinterpret_cast<const unsigned char*>(text.data());
    // `__restrict` promises that the two buffers do not overlap, so `out` must not point into
    // `text`.
    auto* __restrict to = reinterpret_cast<unsigned char*>(out);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = from[i];
        // The subtraction wraps within a byte, so one comparison tests both ends: "@" gives 255
        // and "a" gives 32, both outside 0 to 25.
        to[i] = static_cast<unsigned char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
    }
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace kelto
