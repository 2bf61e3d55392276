#include "kelto-config/toml_shield.hpp"

#include "kelto-platform/utf8.hpp"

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
