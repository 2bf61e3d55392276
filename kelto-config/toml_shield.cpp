#include "kelto-config/toml_shield.hpp"

#include "kelto-platform/utf8.hpp"

#include <cstdint>

namespace kelto {
namespace {

constexpr char32_t kFirstShielded = 0xA0;
constexpr char32_t kLastShielded = 0xFEFF;
constexpr char32_t kMarker = 0xF0000;              // supplementary private use, above the faulty range
constexpr char32_t kPayloadBase = kMarker + 1;     // kPayloadBase + (c - kFirstShielded)

// Decodes the code point at `i` of valid UTF-8 and advances `i`.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[i + k]); };
    char32_t c;
    std::size_t len;
    if (b(0) < 0x80) {
        c = b(0), len = 1;
    } else if (b(0) < 0xE0) {
        c = (b(0) & 0x1Fu) << 6 | (b(1) & 0x3Fu), len = 2;
    } else if (b(0) < 0xF0) {
        c = (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu), len = 3;
    } else {
        c = (b(0) & 0x07u) << 18 | (b(1) & 0x3Fu) << 12 | (b(2) & 0x3Fu) << 6 | (b(3) & 0x3Fu), len = 4;
    }
    i += len;
    return c;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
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

}  // namespace kelto
